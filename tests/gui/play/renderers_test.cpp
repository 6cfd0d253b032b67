// The small renderers of the playfield: timed effect children, moving
// sprites, the take, open and tip effects and one-shot animations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/movable_animation_spot.h"
#include "gui/play/animation_renderer.h"
#include "gui/play/effect_renderers.h"
#include "gui/play/level_info.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/spot_renderer.h"
#include "logic/game.h"
#include "logic/placed_objs.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;

// A renderer that records what it is asked and expires after `lives` updates.
class Probe : public BasicRenderer {
public:
    // Built with no desktop and depth 0; the default of 1000 lives keeps a probe alive through
    // every update any test here gives it, so only an explicit count makes it expire.
    explicit Probe(int lives = 1000) : BasicRenderer(nullptr, 0), lives_(lives) {}
    bool is_expired() override { return lives_ <= 0; }
    void draw(Lark::Graphics&) override { ++draws; }
    void draw_shadow(Lark::Graphics&) override {}
    // Each step is recorded, so a test can tell both whether a child was started and the step it
    // received first.
    void update(float dt) override {
        updates.push_back(dt);
        --lives_;
    }
    // Returning false leaves the effect's own predicate to be checked on its own; the test expects
    // that false as well.
    bool predicate() override { return false; }
    std::vector<float> updates;
    int draws = 0;

private:
    int lives_;
};

// A strip of `rows` cels of 4 x 4 opaque white pixels, one above the other.
std::unique_ptr<Lark::MemoryImage> strip(int rows) {
    // For rows = 4 the image is 4 wide and 16 tall, so the fill loop below writes 64 pixels, 16
    // per cel.
    auto image = std::make_unique<Lark::MemoryImage>(nullptr);
    image->create(4, 4 * rows);
    uint32_t* px = image->get_bits();
    for (int i = 0; i < 16 * rows; ++i) px[i] = 0xFFFFFFFFu;
    image->bits_changed();
    // The image is split into `rows` cels; the spot renderers below centre themselves on one 4 x 4
    // cel.
    image->set_cel_layout(rows, 1);
    return image;
}

// Only the low three bytes of each pixel are tested and the top byte is ignored. A cleared canvas
// counts 0, and one drawn cel counts 16.
int lit_pixels(Lark::MemoryImage& canvas) {
    int n = 0;
    const uint32_t* px = canvas.get_bits();
    for (int i = 0; i < canvas.get_width() * canvas.get_height(); ++i) n += (px[i] & 0x00FFFFFFu) != 0;
    return n;
}

// The children start at 0 and 0.01 seconds; the effect's depth is the given 5000, and its layer is
// -1 when no layer is set.
TEST(EffectRenderer, AChildStartsWithTheFirstUpdateThatReachesItsTimeAndLeavesWhenExpired) {
    auto at_once = std::make_shared<Probe>(2);
    auto later = std::make_shared<Probe>();
    EffectRendererSimple effect(nullptr, {{0.0f, at_once}, {0.01f, later}}, 5000);
    EXPECT_EQ(effect.depth(), 5000);
    EXPECT_EQ(effect.layer(), -1);
    EXPECT_FALSE(effect.predicate());
    Lark::MemoryImage canvas(nullptr);
    canvas.create(8, 8);
    Lark::Graphics g(&canvas);

    // The first pass of a frame whose clock stood still.
    effect.update(0.0f);
    effect.draw(g);
    EXPECT_EQ(at_once->draws, 1);
    EXPECT_EQ(later->draws, 0) << "not started: the time elapsed is still 0";
    EXPECT_TRUE(later->updates.empty());

    // Elapsed 0.005 is below the second child's 0.01, so it stays idle. This is the first child's
    // second update, which uses up its two lives, so it is dropped from the children.
    effect.update(0.005f);
    effect.draw(g);
    EXPECT_TRUE(later->updates.empty());
    EXPECT_EQ(effect.children().size(), 1u) << "the first child expired in its second update";

    // Elapsed 0.011 now passes 0.01. The child gets the whole 0.006 rather than the 0.001 that
    // lies past its start time.
    effect.update(0.006f);
    effect.draw(g);
    ASSERT_EQ(later->updates.size(), 1u);
    EXPECT_FLOAT_EQ(later->updates[0], 0.006f) << "the whole step, also in the child's first one";
    EXPECT_EQ(later->draws, 1);
    // The effect stays alive as long as it has an unexpired child.
    EXPECT_FALSE(effect.is_expired());

    // An effect with no children expires at once.
    EffectRendererSimple empty(nullptr, {}, 0);
    EXPECT_TRUE(empty.is_expired());
}

TEST(SpotRenderer, ItMovesByItsAccelerationAndLivesFromStartToEnd) {
    auto image = strip(4);
    const Point2f zero{0.0f, 0.0f};
    SpotRenderer still(nullptr, image.get(), {10.0f, 20.0f}, 0.0f, zero, zero, 0.0f, 1.0f, 1.0f, false, 5000,
                       false, true);
    // The 4 x 4 cel is centred on (10, 20), so its top-left corner is (10 - 2, 20 - 2) = (8, 18).
    EXPECT_EQ(still.spot().position(), (tovre::math::Point2<int>{8, 18})) << "centred on its cel";
    still.update(0.1f);
    still.update(0.1f);
    EXPECT_EQ(still.position(), (Point2f{10.0f, 20.0f}));

    // The acceleration is 10 down. Velocity is raised before it moves the sprite: step one gives v
    // = 1 and moves 0.1, step two gives v = 2 and moves 0.2, for 0.3 in all.
    SpotRenderer falling(nullptr, image.get(), {10.0f, 20.0f}, 0.0f, zero, {0.0f, 10.0f}, 0.0f, 1.0f, 1.0f,
                         false, 5000, false, true);
    falling.update(0.1f);
    falling.update(0.1f);
    EXPECT_NEAR(falling.position().y - 20.0f, 0.3f, 1e-5f) << "0.1 in the first step, 0.2 in the second";
    EXPECT_NEAR(falling.velocity().y, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(falling.position().x, 10.0f);

    // With a start time of 0.2 and an end of 1.0, the life is 0.8, and the strip is already 200 ms
    // into its play.
    SpotRenderer late(nullptr, image.get(), zero, 0.0f, zero, zero, 0.2f, 1.0f, 1.0f, false, 5000, false, true);
    EXPECT_FLOAT_EQ(late.life(), 0.8f);
    EXPECT_EQ(late.spot().elapsed_ms(), 200) << "the strip plays from the start time";
    // After 0.79 of the 0.8 life, 0.01 is left; the next 0.02 passes the end.
    late.update(0.79f);
    EXPECT_FALSE(late.is_expired());
    late.update(0.02f);
    EXPECT_TRUE(late.is_expired());

    // The loop flag makes the life infinite, so even 1000 seconds of updates never expire it.
    SpotRenderer looped(nullptr, image.get(), zero, 0.0f, zero, zero, 0.0f, 1.0f, 1.0f, false, 5000, true, true);
    EXPECT_EQ(looped.life(), std::numeric_limits<float>::infinity());
    for (int i = 0; i < 100; ++i) looped.update(10.0f);
    EXPECT_FALSE(looped.is_expired());

    // The spot moves by the offset rounded to whole pixels: (8 + 5, 18 - 3).
    falling.move_by({5.0f, -3.0f});
    EXPECT_EQ(falling.spot().position(), (tovre::math::Point2<int>{13, 15}));
}

TEST(SpotRenderer, WithoutTheSoftwareFlagItIsDrawnOnlyIn3D) {
    auto image = strip(1);
    const Point2f zero{0.0f, 0.0f};
    for (bool software : {false, true}) {
        // With the sprite centred at (8, 8), its single cel covers pixels 6 to 9 on each axis, so
        // drawing it in software lights 16 pixels.
        SpotRenderer star(nullptr, image.get(), {8.0f, 8.0f}, 0.0f, zero, zero, 0.0f, 1.0f, 1.0f, false, 5000,
                          false, software);
        Lark::MemoryImage canvas(nullptr);
        canvas.create(16, 16);
        canvas.clear();
        Lark::Graphics g(&canvas);
        star.update(0.0f);
        star.draw(g);
        // Tests run without 3D drawing.
        EXPECT_EQ(lit_pixels(canvas), software ? 16 : 0) << "software " << software;
    }
}

// The reference is a plain AnimationSpot that uses the same image and duration.
TEST(MovableAnimationSpot, AStillSpotReportsItsAnimationAMovingOneAlwaysTrue) {
    auto image = strip(4);
    struct Case {
        Point2f velocity, acceleration;
        float step;
    };
    for (const Case& c : {Case{{0, 0}, {0, 0}, 0.01f}, Case{{0, 0}, {0, 0}, 0.3f}, Case{{1, 0}, {0, 0}, 0.01f},
                          Case{{0, 0}, {0, 2}, 0.01f}}) {
        // Every case starts from a fresh pair of spots, so no earlier step is carried over.
        MovableAnimationSpot spot(image.get(), {10.0f, 10.0f}, 1.0f, false, false, true);
        tovre::larkui::AnimationSpot plain;
        plain.set_image(image.get());
        plain.set_duration(1.0f);
        plain.play();
        spot.velocity = c.velocity;
        spot.acceleration = c.acceleration;
        // The spot counts as moving if either its velocity or its acceleration is nonzero.
        const bool moving = c.velocity != Point2f{} || c.acceleration != Point2f{};
        // A still spot must return whatever the plain spot returns for the same step, both for
        // 0.01 and for 0.3.
        const bool expected = plain.update(c.step);
        EXPECT_EQ(spot.update(c.step), moving ? true : expected) << c.step;
    }
}

class TestObjRenderer : public ObjRenderer {
public:
    // This subclass lets an ObjRenderer be made and shared without a desktop or an object.
    TestObjRenderer() = default;
};

TEST(EffectTipRenderer, ItEndsWithTheObjectsRenderer) {
    auto renderer = std::make_shared<TestObjRenderer>();
    // The tip does not keep the object renderer alive: once the test drops its last pointer, the
    // tip expires even though its child still lives.
    EffectTipRenderer tip(nullptr, {{0.0f, std::make_shared<Probe>()}}, renderer, 5000);
    tip.update(0.1f);
    EXPECT_FALSE(tip.is_expired());
    renderer.reset();
    EXPECT_TRUE(tip.is_expired());
}

class EffectsOnALevel : public gui_test::GameScreenFixture {
protected:
    // The first material object whose presentation lies on plane 0; null if there is none.
    lg::MaterialObjPtr first_object() {
        for (const auto& o : game().objects())
            if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->presentation().plane_index == 0)
                return m;
        return {};
    }
};

TEST_F(EffectsOnALevel, TakeEffectsHoldTheLevelCompleteUntilTheLastHasEndedAndFollowThePlane) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    // The take renderer takes a boost shared pointer, so ownership of the strip moves from the
    // unique_ptr into one.
    auto picture = boost::shared_ptr<Lark::MemoryImage>(strip(1).release());
    // The effect starts 5 pixels left of and 7 above the object's screen position; the offset is
    // undone below when the plane's movement is measured.
    const Point2f at = presentation_screen_position(game(), obj->presentation()) + Point2f{-5.0f, -7.0f};
    auto star = std::make_shared<SpotRenderer>(&desktop(), picture.get(), at, 0.0f, Point2f{}, Point2f{}, 0.0f,
                                               0.6f, 0.6f, true, 5000, false, true);
    auto first = std::make_unique<TakeObjRenderer>(&desktop(), EffectChildren{{0.0f, star}}, picture, at,
                                                   obj->presentation(), 5000);
    auto second = std::make_unique<TakeObjRenderer>(&desktop(), EffectChildren{}, picture, at,
                                                    obj->presentation(), 5000);
    // Creating the take renderers clears the flag that marks the level as complete.
    EXPECT_FALSE(impl().take_effects_finished);

    // The plane scrolls: the picture and its stars go with it.
    const Point2f star_before = star->position();
    game().scroll_planes(-30.0f);
    // This is how far the object's screen x has moved since `at` was taken; adding back the 5
    // cancels the offset used above.
    const float moved = presentation_screen_position(game(), obj->presentation()).x - (at.x + 5.0f);
    ASSERT_NE(moved, 0.0f);
    first->update(0.5f);
    // Half of the one-second fade has passed, so alpha is 255 * 0.5.
    EXPECT_FLOAT_EQ(first->alpha(), 127.5f);
    // On update, the followed point and the child star are both moved by the plane's shift.
    EXPECT_FLOAT_EQ(first->followed_point().x, at.x + moved);
    EXPECT_FLOAT_EQ(star->position().x, star_before.x + moved);
    EXPECT_FALSE(first->is_expired());
    // After a full second the picture has faded out.
    first->update(0.5f);
    EXPECT_TRUE(first->is_expired()) << "faded out and its star is gone";

    // The flag is raised only when the last take renderer is destroyed, not when one expires.
    first.reset();
    EXPECT_FALSE(impl().take_effects_finished) << "the second one still runs";
    second.reset();
    EXPECT_TRUE(impl().take_effects_finished);
}

TEST_F(EffectsOnALevel, AnOpenEffectCallsBackOnceWhenDestroyed) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    int calls = 0;
    {
        // A child with one life expires in the first update, and the effect with it.
        OpenObjRenderer open(&desktop(), EffectChildren{{0.0f, std::make_shared<Probe>(1)}}, {100.0f, 100.0f},
                             obj->presentation(), [&] { ++calls; }, 5000);
        open.update(0.1f);
        EXPECT_TRUE(open.is_expired());
        // Expiry alone does not run the callback; destruction does, and only once.
        EXPECT_EQ(calls, 0);
    }
    EXPECT_EQ(calls, 1);
    { OpenObjRenderer quiet(&desktop(), {}, {0.0f, 0.0f}, obj->presentation(), {}, 5000); }
}

TEST_F(EffectsOnALevel, AnAnimationPlaysOnceAtThePresentationsJunction) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    lg::ObjPresentation p = obj->presentation();
    // Level 33 becomes the animation's depth, and the plane index becomes its layer.
    p.level = 33;
    AnimationRenderer animation(desktop(), "jack_box_opening", p, 0.8f);
    EXPECT_EQ(animation.layer(), p.plane_index);
    EXPECT_EQ(animation.depth(), 33);
    EXPECT_TRUE(animation.predicate());
    // At 0.1 of a 0.8 duration it is still playing; 0.1 + 0.75 = 0.85 then passes the end.
    animation.update(0.1f);
    EXPECT_FALSE(animation.is_expired());
    const Point2f screen = presentation_screen_position(game(), p);
    // The demo animation's junction point is (32, 62).
    EXPECT_EQ(animation.spot().position(),
              (tovre::math::Point2<int>{int(std::trunc(screen.x - 32.0f)), int(std::trunc(screen.y - 62.0f))}));
    EXPECT_EQ(animation.spot().frame_count(), 4) << "the presentation's four rows";
    animation.update(0.75f);
    EXPECT_TRUE(animation.is_expired());

    // An unknown name gives an animation that is expired from the start.
    AnimationRenderer missing(desktop(), "no_such_animation", p, 0.8f);
    EXPECT_TRUE(missing.is_expired());
}

}  // namespace
