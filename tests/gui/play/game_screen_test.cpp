// The game screen over a demo level: the first step prepares, a campaign
// level waits under its loading screen, the pause, break, options and
// mission-failed dialogs pause the level and every way back resumes it once.
#include <gtest/gtest.h>

#include "gui/dialogs/dialogs.h"
#include "larkui/buttons.h"
#include "gui/menus/options_screen.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;

class GameScreenTest : public gui_test::GameScreenFixture {
protected:
    // Steps until the dialog is on top with its entry transition over.
    template <class Dialog>
    Dialog* wait_for_dialog() {
        // Gives up after 200 steps, so a dialog that never comes fails the test instead of hanging
        // it.
        for (int i = 0; i < 200; ++i) {
            // Returns a dialog only once it is on top and its entry effect has finished. The
            // dynamic_cast gives null for any other screen on top, and also for a null top.
            if (auto* d = dynamic_cast<Dialog*>(top()); d && !d->running_effect()) return d;
            step();
        }
        ADD_FAILURE() << "no dialog of the kind came";
        return nullptr;
    }
    // Clicks at the centre of the named button. ASSERT_NE inside a void helper only returns from
    // the helper, so the test goes on after a missing button.
    void press(TextDialog& dialog, const std::string& name) {
        tovre::larkui::ImageTextPushButton* b = dialog.button(name);
        ASSERT_NE(b, nullptr) << name;
        click_at(centre_of(*b));
    }
    // Steps at most 200 times until the given screen is on top, then asserts that it is.
    void step_until_top(tovre::screens::Screen* s) {
        for (int i = 0; i < 200 && top() != s; ++i) step();
        ASSERT_EQ(top(), s);
    }
};

TEST_F(GameScreenTest, TheFirstStepOnlyPreparesThenEveryStepRunsTheLevel) {
    // A LevelInfo built from a path alone carries no LevelID. This is the "level without an id" of
    // the expectations below.
    screen = controller().create_game_screen(std::make_shared<LevelInfo>(level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    // This single step starts the screen and prepares the desktop, yet the level clock stays at 0.
    step();
    ASSERT_TRUE(screen->started());
    EXPECT_TRUE(desktop().prepared());
    EXPECT_TRUE(desktop().is_enabled()) << "a level without an id plays at once";
    EXPECT_FLOAT_EQ(game().elapsed_time(), 0.0f) << "the first step runs no update";
    step();
    // From the second step on, each step advances the level clock by 0.01 s.
    EXPECT_FLOAT_EQ(game().elapsed_time(), 0.01f);
    EXPECT_EQ(asked("start_level"), 0) << "only a campaign level greets with its sound";
}

TEST_F(GameScreenTest, ACampaignLevelWaitsUnderItsLoadingScreenThenGreetsOnce) {
    screen = controller().create_game_screen(
        std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    step(2);
    ASSERT_TRUE(screen->started());
    EXPECT_FALSE(desktop().is_enabled());
    EXPECT_NE(dynamic_cast<LevelLoadingScreen*>(top()), nullptr);
    const float before = game().elapsed_time();
    // Steps up to 400 times until loading ends, which shows as the desktop becoming enabled.
    for (int i = 0; i < 400 && !desktop().is_enabled(); ++i) step();
    ASSERT_TRUE(desktop().is_enabled());
    // Exact equality means no step during loading advanced the level.
    EXPECT_EQ(game().elapsed_time(), before) << "the level stands still while it loads";
    step(5);
    // The greeting sound is asked for once, after loading has ended.
    EXPECT_EQ(asked("start_level"), 1);
    EXPECT_GT(game().elapsed_time(), before);
}

TEST_F(GameScreenTest, LosingTheFocusOpensExactlyOnePauseDialog) {
    open_level("demo_by_title", false);
    // Marking the screen stack inactive stands for the window losing focus.
    screens().set_inactive(true);
    step();
    auto* pause = wait_for_dialog<GamePauseScreen>();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(game().pause_count(), 1);
    // Focus comes back and is lost again while the pause dialog is on top; the expectations below
    // require that this opens no second dialog and adds no second pause.
    screens().set_inactive(false);
    step();
    screens().set_inactive(true);
    step(3);
    EXPECT_EQ(top(), pause) << "the game screen is not on top: nothing more opens";
    EXPECT_EQ(game().pause_count(), 1);
    // Gives focus back so the stack is not left inactive.
    screens().set_inactive(false);
}

TEST_F(GameScreenTest, ABreakRequestOverTheBreakDialogIsIgnored) {
    open_level("demo_by_title", false);
    // Key 27 is Escape, which opens the break dialog.
    key(27);
    step();
    auto* dialog = wait_for_dialog<GameBreakScreen>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(game().pause_count(), 1);
    // A direct break request while the break dialog is on top must leave the same dialog and a
    // pause count of 1.
    screen->open_game_break_screen();
    step(2);
    EXPECT_EQ(top(), dialog);
    EXPECT_EQ(game().pause_count(), 1);
}

TEST_F(GameScreenTest, EveryWayBackResumesTheLevelOnce) {
    open_level("demo_by_title", false);
    // The break dialog's "continue".
    screen->open_game_break_screen();
    press(*wait_for_dialog<GameBreakScreen>(), "continue");
    step_until_top(screen.get());
    EXPECT_EQ(game().pause_count(), 0);
    // The pause dialog, closed by a click.
    screen->open_pause_screen();
    // A second call comes before any step; it must neither add a pause nor open a second dialog.
    screen->open_pause_screen();
    EXPECT_EQ(game().pause_count(), 1) << "a paused level opens no second pause dialog";
    GamePauseScreen* pause = wait_for_dialog<GamePauseScreen>();
    ASSERT_NE(pause, nullptr);
    // Closes the pause dialog through its any-key handler.
    pause->on_any_key();
    step_until_top(screen.get());
    EXPECT_EQ(game().pause_count(), 0);
    // Options from the break dialog, then closed.
    screen->open_game_break_screen();
    press(*wait_for_dialog<GameBreakScreen>(), "options");
    OptionsScreen* options = nullptr;
    // Steps up to 200 times until the options screen has replaced the break dialog on top.
    for (int i = 0; i < 200 && !(options = dynamic_cast<OptionsScreen*>(top())); ++i) step();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(game().pause_count(), 1) << "the level stays paused under the options";
    // Waits for the options screen to be fully shown before Escape is sent to close it.
    step_until_shown(options);
    key(27);
    step_until_top(screen.get());
    EXPECT_EQ(game().pause_count(), 0);
}

TEST_F(GameScreenTest, ExitLeavesACampaignLevelForTheScreenUnderTheCampaign) {
    // A stand-in for the campaign screen between the menu and the level.
    BasicScreen campaign(screens(), "menu/game");
    screens().queue_push_screen(&campaign);
    step();
    open_level("demo_by_title", true);
    step(5);
    // No autosave exists yet, so the later check shows that exit itself wrote one.
    ASSERT_FALSE(controller().session().has_level_autosave(0));
    screen->open_game_break_screen();
    press(*wait_for_dialog<GameBreakScreen>(), "exit");
    step_until_top(controller().slot(ScreenSlot::main_menu));
    EXPECT_FALSE(desktop().prepared());
    EXPECT_TRUE(controller().session().has_level_autosave(0)) << "the level left running is saved";
}

TEST_F(GameScreenTest, AFailedMissionAsksThenRestartLeavesTheLevelAndFiresExit) {
    open_level("demo_by_title", true);
    int exits = 0;
    screen->set_exit_callback([&] { ++exits; });
    // Fails the mission directly. The next step must open MissionFailedScreen and ask for the
    // failure sound once.
    game().mission()->fail();
    step();
    MissionFailedScreen* failed = wait_for_dialog<MissionFailedScreen>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(asked("game_level_failed"), 1);
    // Three more steps must not open a second failure dialog.
    step(3);
    EXPECT_EQ(dynamic_cast<MissionFailedScreen*>(top()), failed) << "the failure is handled once";
    press(*failed, "restart");
    // Restart leads to the main menu slot, fires the exit callback exactly once and leaves the
    // desktop unprepared.
    step_until_top(controller().slot(ScreenSlot::main_menu));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(desktop().prepared());
}

TEST_F(GameScreenTest, DestroyingTheScreenWhileItsLevelLoadsStopsTheWorker) {
    screen = controller().create_game_screen(
        std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    step(2);
    LevelLoadingScreen* loading = nullptr;
    // Finds the loading screen among the screens the controller holds.
    for (const auto& held : controller().held_screens())
        if (auto* l = dynamic_cast<LevelLoadingScreen*>(held.get())) loading = l;
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(loading->worker().running());
    // Only this test holds the game screen now; it goes while the loading
    // screen still stands over it.
    controller().held_screens().remove(std::static_pointer_cast<BasicScreen>(screen));
    screen.reset();
    EXPECT_FALSE(loading->worker().running()) << "the worker was stopped and joined";
    // Pops the loading screen, which is still on the stack.
    screens().queue_pop_screen();
}

}  // namespace
