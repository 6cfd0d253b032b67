// The hint fairy: when she comes, how a click catches her, how she fades
// at the tip button and what her catch adds to the tip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Core/game_action_listeners.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/fairy_renderer.h"
#include "gui/play/ghost.h"
#include "gui/play/interface.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

// The helpers drive a FairyRenderer directly, outside the desktop's renderer list unless a test
// adds her. click_at hands her a click action as the desktop would, drawn_brightness measures what
// she paints, and wandering_fairy gives a fresh one three seconds into her flight.
class Fairy : public gui_test::GameScreenFixture {
protected:
    // A click on the playfield as the desktop reports it; true when it
    // still goes on to the logic.
    bool click_at(FairyRenderer& fairy, int x, int y) {
        // The click action's data holds no coordinates, so the pointer is moved to the point
        // first.
        move(x, y);
        auto data = boost::shared_ptr<lg::GameActionData_OnClick>(new lg::GameActionData_OnClick);
        fairy.on_click(lg::GameAction(lg::GameActionType::click, data));
        // proceed is the fairy's answer: left true when the click goes on to the logic, set false
        // when she takes it.
        return data->proceed;
    }
    tovre::math::Point2<int> centre(const FairyRenderer& fairy) { return to_int_point(fairy.position()); }
    // The brightness she adds to a black screen when drawn now.
    static long drawn_brightness(FairyRenderer& fairy) {
        Lark::MemoryImage canvas(nullptr);
        canvas.create(800, 600);
        // Opaque black (alpha 0xFF, colour 0) before drawing, so every unit of the sum below comes
        // from her.
        for (int i = 0; i < 800 * 600; ++i) canvas.get_bits()[i] = 0xFF000000u;
        // The bits were written directly, so the image is told they changed before anything draws
        // on it.
        canvas.bits_changed();
        Lark::Graphics g(&canvas);
        fairy.draw(g);
        long sum = 0;
        // R + G + B over all 480,000 pixels; at most 480,000 * 765 = 367,200,000, which fits in a
        // long.
        for (int i = 0; i < 800 * 600; ++i) {
            const uint32_t p = canvas.get_bits()[i];
            sum += long((p >> 16) & 0xFF) + long((p >> 8) & 0xFF) + long(p & 0xFF);
        }
        return sum;
    }
    int tip_distance(const FairyRenderer& fairy) {
        const IntBox box = desktop().interface().tip_button_box();
        const auto p = centre(fairy);
        // The button's centre is found with integer division, for example left 700 and right 751
        // give 725.
        const double dx = p.x - (box.left + box.right) / 2, dy = p.y - (box.top + box.bottom) / 2;
        return int(std::sqrt(dx * dx + dy * dy));
    }
    // The fairy inside the playfield after a few seconds of wandering.
    std::shared_ptr<FairyRenderer> wandering_fairy() {
        auto fairy = make_fairy_renderer(desktop());
        // EXPECT rather than ASSERT because the helper returns a value; on failure it returns null
        // and each caller asserts on that.
        EXPECT_TRUE(fairy);
        if (fairy)
            for (int i = 0; i < 300; ++i) fairy->update(0.01f);
        return fairy;
    }
};

TEST_F(Fairy, SheComesOnlyWhileTheTipIsNotFullAndIsAnnounced) {
    open_level("demo_by_title", false);
    ASSERT_EQ(game().tip_charge(), 1.0f);
    // Setting her due time to 0 makes the next timer update decide whether she comes.
    impl().fairy_next = 0.0f;
    impl().update_fairy_timer();
    EXPECT_TRUE(std::isinf(impl().fairy_next)) << "a full tip cancels her";
    EXPECT_EQ(asked("fairy_appear"), 0);

    game().add_tip_charge(-0.5f);
    ASSERT_LT(game().tip_charge(), 1.0f);
    std::weak_ptr<FairyRenderer> announced;
    // A weak_ptr, so the listener's copy does not keep her alive after the test.
    auto handle = controller().session().game_action_listeners().add(lg::GameActionType::fairy, [&](const lg::GameAction& a) {
        if (auto* data = dynamic_cast<GameActionData_Fairy*>(a.data.get())) announced = data->fairy;
    });
    impl().update_fairy_timer();
    // The next visit is planned 10 to 15 seconds of level time ahead.
    const float wait = impl().fairy_next - desktop().game_time();
    EXPECT_GE(wait, 10.0f);
    EXPECT_LE(wait, 15.0f);
    // Making her due now, so that this update brings her and sends the fairy action.
    impl().fairy_next = desktop().game_time();
    impl().update_fairy_timer();
    controller().session().game_action_listeners().remove(handle);
    EXPECT_EQ(asked("fairy_appear"), 1);
    ASSERT_FALSE(announced.expired());
    EXPECT_EQ(announced.lock(), desktop().renderers().back());
}

TEST_F(Fairy, AClickWithin69PixelsCatchesHerAt70ItMisses) {
    open_level("demo_by_title", false);
    auto fairy = wandering_fairy();
    ASSERT_TRUE(fairy);
    const auto p = centre(*fairy);
    // 70 pixels right of her centre lies outside her reach: a miss, passed on to the logic.
    EXPECT_TRUE(click_at(*fairy, p.x + 70, p.y)) << "passed on to the logic";
    EXPECT_FALSE(fairy->caught());
    EXPECT_EQ(asked("fairy_miss"), 1);
    EXPECT_FALSE(click_at(*fairy, p.x + 69, p.y)) << "taken by the fairy";
    EXPECT_TRUE(fairy->caught());
    EXPECT_EQ(asked("fairy_kill"), 1);
    const IntBox box = desktop().interface().tip_button_box();
    // Once caught she flies to the tip button's centre, computed with the same integer division as
    // tip_distance.
    EXPECT_EQ(fairy->movement().target(),
              (tovre::math::Point2f{float((box.left + box.right) / 2), float((box.top + box.bottom) / 2)}));
    // Caught again on her way: she heads for the button again.
    fairy->update(0.05f);
    const auto q = centre(*fairy);
    EXPECT_FALSE(click_at(*fairy, q.x, q.y + 10));
    EXPECT_EQ(asked("fairy_kill"), 2);
    EXPECT_TRUE(fairy->movement().has_target());
}

TEST_F(Fairy, ACaughtFairyFadesInTheLast100PixelsAndAddsHerShareWhenGone) {
    open_level("demo_by_title", false);
    // Half the charge is taken, so the quarter she adds (0.5 + 0.25 = 0.75) stays below a full
    // tip.
    game().add_tip_charge(-0.5f);
    const float charge = game().tip_charge();
    auto fairy = wandering_fairy();
    ASSERT_TRUE(fairy);
    const auto p = centre(*fairy);
    click_at(*fairy, p.x, p.y);
    ASSERT_TRUE(fairy->caught());
    const long full = drawn_brightness(*fairy);
    ASSERT_GT(full, 0);
    bool saw_50 = false;
    // Steps of a millisecond, so the whole-pixel distance passes through exactly 50 and the check
    // at 50 runs once.
    for (int i = 0; i < 20000 && !fairy->is_expired(); ++i) {
        fairy->update(0.001f);
        const int d = tip_distance(*fairy);
        if (d >= 100) {
            ASSERT_EQ(fairy->alpha(), 255) << d;
        } else if (d == 50 && !saw_50) {
            saw_50 = true;
            // 50 of the last 100 pixels gives half of 255, 127.5, expected as 127.
            EXPECT_EQ(fairy->alpha(), 127);
            // Drawn at half strength: about half the light of before.
            const long half = drawn_brightness(*fairy);
            // A wide band of a quarter to three quarters of the full light allows for blending and
            // rounding.
            EXPECT_GT(half, full / 4);
            EXPECT_LT(half, full * 3 / 4);
        }
    }
    EXPECT_TRUE(saw_50);
    EXPECT_TRUE(fairy->is_expired()) << "arrived";
    EXPECT_LE(fairy->alpha(), 10);
    // Her share is added only when her renderer is destroyed, here when the test drops its
    // pointer.
    EXPECT_EQ(game().tip_charge(), charge) << "not before she is gone";
    fairy.reset();
    EXPECT_FLOAT_EQ(game().tip_charge(), charge + 0.25f);
}

TEST_F(Fairy, TwoFairiesBothAnswerAClickAndOneLeftUnpickedAddsNothing) {
    open_level("demo_by_title", false);
    game().add_tip_charge(-0.5f);
    const float charge = game().tip_charge();
    auto first = wandering_fairy();
    auto second = wandering_fairy();
    ASSERT_TRUE(first && second);
    // Added to the desktop, so that the desktop's click reaches both of them as listeners.
    desktop().add_renderer(first);
    desktop().add_renderer(second);
    // Far from both: the desktop's click goes to both listeners.
    const auto a = centre(*first), b = centre(*second);
    int x = 0, y = 0;
    // Tries the four corners and keeps the last that is more than 100 pixels from both; x stays 0
    // when none fits.
    for (int cx : {5, 795})
        for (int cy : {5, 595})
            if (std::hypot(cx - a.x, cy - a.y) > 100 && std::hypot(cx - b.x, cy - b.y) > 100) x = cx, y = cy;
    ASSERT_NE(x, 0);
    click(x, y);
    EXPECT_EQ(asked("fairy_miss"), 2);
    auto& list = impl().renderers;
    // The first is removed uncaught and dropped: an uncaught fairy adds nothing to the tip.
    list.erase(std::find(list.begin(), list.end(), first));
    first.reset();
    EXPECT_EQ(game().tip_charge(), charge);
}

TEST_F(Fairy, SheLeavesByTheBorderAfterHerStay) {
    open_level("demo_by_title", false);
    auto fairy = wandering_fairy();
    ASSERT_TRUE(fairy);
    // Her stay ends 20 to 30 seconds of level time after she appears.
    EXPECT_GE(fairy->leave_time() - desktop().game_time(), 20.0f);
    EXPECT_LE(fairy->leave_time() - desktop().game_time(), 30.0f);
    // Her stay is over when the level clock reaches it (the steps are not
    // painted: only the clock matters here).
    for (int i = 0; i < 20000 && desktop().game_time() < fairy->leave_time(); ++i) screens().calculate();
    ASSERT_GE(desktop().game_time(), fairy->leave_time());
    for (int i = 0; i < 3000 && !fairy->is_expired(); ++i) fairy->update(0.01f);
    ASSERT_TRUE(fairy->is_expired());
    const auto p = fairy->position();
    const auto size = fairy->image_size();
    // Gone means wholly outside a screen edge: her centre at least half her image past it, within
    // 1 pixel; for a 64-pixel-wide image x is at most -31 or at least 831.
    EXPECT_TRUE(p.x <= -size.x / 2 + 1 || p.x >= 800 + size.x / 2 - 1 || p.y <= -size.y / 2 + 1 ||
                p.y >= 600 + size.y / 2 - 1)
        << p.x << ", " << p.y;
}

}  // namespace
