// The glide elements: idle timer, the layers of their states, drawing and the
// pictures shared by one kind.
#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"
#include "tests/glide/glide_test_support.h"

namespace {

using namespace glide_test;

// The element's picture as drawn on black at the origin of cell (0, 0).
std::uint32_t drawn(GlideElement& e) {
    // Opaque black underneath, so additive layers add onto zero and the read pixel is just the
    // layers' sum.
    Lark::MemoryImage canvas;
    varnok_test::set_pixels(canvas, 100, 100, {}, 0xFF000000u);
    Lark::Graphics g(&canvas);
    g.set_color(Lark::Color(255, 255, 255));
    e.draw(g);
    // Alpha is masked off, so every comparison sees RGB only.
    return varnok_test::pixel_at(canvas, 35, 25) & 0xFFFFFFu;
}

// Adds two colours channel by channel over the three low bytes, clamping each at 255, and drops
// alpha. For example, 0xC0 + 0x80 = 0x140 is clamped to 0xFF.
std::uint32_t add(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= std::min<std::uint32_t>(((a >> shift) & 255) + ((b >> shift) & 255), 255) << shift;
    return out;
}

// Each element's constructor takes one scripted draw for its idle timer, scaled over the board's
// range as min + draw / 32767 * (max - min). For example, 16383 gives about 3.0 s and 32767 gives
// the full 4.0 s.
TEST(GlideElement, IdleTimerIsDrawnBetweenTheMinimumAndTheMaximum) {
    Board b(3, 3, 3, 3);
    b.create();
    for (std::int32_t draw : {0, 16383, 32767}) {
        b.random.script = {draw};
        GlideElement e(b.game, {0, 0}, 1);
        EXPECT_FLOAT_EQ(e.idle_timer(), 2.0f + float(draw) / 32767.0f * 2.0f) << draw;
        EXPECT_EQ(e.state(), GlideElement::normal0);
        EXPECT_TRUE(e.layer(GlideElement::normal0).is_playing());
    }
}

// Only normal0 spends the idle timer. It is held while the element is active, also when the
// element is hinted too, and it runs again once the element is back in normal0.
TEST(GlideElement, TheIdleTimerRunsDownOnlyInStateZero) {
    Board b(3, 3, 3, 3);
    b.create();
    b.random.script = {32767};
    GlideElement e(b.game, {0, 0}, 0);
    ASSERT_FLOAT_EQ(e.idle_timer(), 4.0f);
    // 4.0 - 0.5 = 3.5.
    e.update(0.5f);
    EXPECT_FLOAT_EQ(e.idle_timer(), 3.5f);
    e.set_active(true);
    e.update(0.5f);
    ASSERT_EQ(e.state(), GlideElement::active);
    const float held = e.idle_timer();
    for (int i = 0; i < 6; ++i) e.update(0.5f);  // the active layer loops
    EXPECT_EQ(e.state(), GlideElement::active);
    EXPECT_TRUE(e.layer(GlideElement::active).is_playing());
    EXPECT_EQ(e.idle_timer(), held);
    e.set_hinted(true);
    e.update(0.5f);
    EXPECT_EQ(e.idle_timer(), held);
    EXPECT_FALSE(e.layer(GlideElement::hint_layer).is_playing()) << "no hint layer while active";
    e.set_active(false);
    e.update(0.5f);
    EXPECT_EQ(e.state(), GlideElement::normal0);
    EXPECT_LT(e.idle_timer(), held);
}

// The pause is fixed at 0.7 s. The switch to normal1 waits for an end of the normal0 strip after
// the timer expires, so it comes at the end at 1.2 s and not at 0.7 s.
TEST(GlideElement, NormalOnePlaysOnceOverNormalZeroAdditively) {
    Board b(3, 3, 3, 3);
    b.settings->normal1_pause_min = b.settings->normal1_pause_max = 0.7f;
    b.create();
    GlideElement e(b.game, {0, 0}, 2);
    const std::uint32_t n0 = picture_colour(2, 0) & 0xFFFFFFu, n1 = picture_colour(2, 1) & 0xFFFFFFu;
    EXPECT_EQ(drawn(e), n0);
    // normal0 (0.5 s) plays to its end again and again until 0.7 s have run down.
    float t = 0.0f;
    while (e.state() == GlideElement::normal0 && t < 5.0f) {
        e.update(0.1f);
        t += 0.1f;
    }
    ASSERT_EQ(e.state(), GlideElement::normal1);
    EXPECT_NEAR(t, 1.2f, 1e-4f) << "the first end of normal0 (every 0.6 s) after the timer ran out";
    EXPECT_TRUE(e.layer(GlideElement::normal0).is_playing());
    EXPECT_TRUE(e.layer(GlideElement::normal1).is_playing());
    // normal1 is drawn over normal0 additively, so the pixel is their clamped sum.
    EXPECT_EQ(drawn(e), add(n0, n1));
    // normal1 (0.3 s) plays once; then normal0 with a new timer.
    e.update(0.1f);
    e.update(0.1f);
    EXPECT_EQ(e.state(), GlideElement::normal1);
    // After 0.35 s normal1 has finished. The new timer is charged with the whole 0.15 s step,
    // which leaves 0.55 s.
    e.update(0.15f);
    EXPECT_EQ(e.state(), GlideElement::normal0);
    EXPECT_FLOAT_EQ(e.idle_timer(), 0.7f - 0.15f) << "a new timer, already running";
    EXPECT_EQ(drawn(e), n0);
}

// A pause of 0 makes normal1 due at each end of normal0. While hinted, the hint picture (index 4)
// replaces normal1 on top of normal0, even though the state reads normal1.
TEST(GlideElement, AHintedElementShowsTheHintOverNormalZeroEvenInStateOne) {
    Board b(3, 3, 3, 3);
    b.settings->normal1_pause_min = b.settings->normal1_pause_max = 0.0f;
    b.create();
    GlideElement e(b.game, {0, 0}, 1);
    const std::uint32_t n0 = picture_colour(1, 0) & 0xFFFFFFu, hint = picture_colour(1, 4) & 0xFFFFFFu;
    e.set_hinted(true);
    e.update(0.1f);
    EXPECT_EQ(e.state(), GlideElement::normal0);
    EXPECT_EQ(drawn(e), add(n0, hint));
    for (int i = 0; i < 10 && e.state() != GlideElement::normal1; ++i) e.update(0.1f);
    ASSERT_EQ(e.state(), GlideElement::normal1);
    EXPECT_TRUE(e.layer(GlideElement::hint_layer).is_playing());
    EXPECT_EQ(drawn(e), add(n0, hint)) << "the hint layer, not normal1";
    e.set_hinted(false);
    e.update(0.01f);
    EXPECT_FALSE(e.layer(GlideElement::hint_layer).is_playing());
    // Once the hint is cleared, normal1 shows over normal0 again.
    EXPECT_EQ(drawn(e), add(n0, picture_colour(1, 1) & 0xFFFFFFu));
}

TEST(GlideElement, AnActiveElementMarkedForConsumptionStaysDisappearingUntilGone) {
    Board b(3, 3, 3, 3);
    b.create();
    GlideElement e(b.game, {0, 0}, 0);
    e.set_active(true);
    e.update(0.05f);
    ASSERT_EQ(e.state(), GlideElement::active);
    // Forcing disappear draws its picture alone, with no normal0 or active layer under it.
    e.set_state(GlideElement::disappear);
    EXPECT_EQ(drawn(e), picture_colour(0, 3) & 0xFFFFFFu);
    e.update(0.1f);
    e.set_active(false);
    e.update(0.05f);
    // After 0.15 s of the 0.2 s strip the element is not gone, and toggling active does not pull
    // it out of disappear.
    EXPECT_EQ(e.state(), GlideElement::disappear);
    EXPECT_FALSE(e.is_gone());
    e.set_active(true);
    e.update(0.1f);  // past the 0.2 s of the disappear strip
    EXPECT_EQ(e.state(), GlideElement::disappear);
    EXPECT_TRUE(e.is_gone());
    for (int i = 0; i < 5; ++i) e.update(0.1f);
    EXPECT_TRUE(e.is_gone()) << "disappear plays once";
    EXPECT_EQ(drawn(e), 0u) << "a gone element draws nothing";
}

// The Board's own create already built sixteen elements, and three more kind-1 elements are made
// here. Still, each of the 15 pictures is loaded exactly once, and elements of one kind share the
// same image pointers.
TEST(GlideElement, ElementsOfOneKindShareTheirFivePictures) {
    Board b(4, 4, 3, 3);
    b.create();
    GlideElement first(b.game, {0, 0}, 1), second(b.game, {1, 1}, 1), other(b.game, {2, 2}, 2);
    for (int i = 0; i < tovre::glide::state_count; ++i) {
        EXPECT_EQ(first.image(i), second.image(i));
        EXPECT_NE(first.image(i), other.image(i));
        EXPECT_EQ(first.image(i)->get_cel_rows(), 2) << "rows in animation of the state";
        EXPECT_EQ(first.image(i)->get_cel_height(), 10);
    }
    EXPECT_EQ(b.pictures.loads.size(), 15u) << "five pictures of each of three kinds";
    for (const auto& [path, count] : b.pictures.loads) EXPECT_EQ(count, 1) << path;
}

}  // namespace
