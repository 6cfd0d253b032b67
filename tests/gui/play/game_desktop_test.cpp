// The game desktop's step (pause, camera, play time, ambient sounds, the
// fairy's timer), the end of a mission, the cursor, the light hint, its
// input and the creator's hooks, over the demo levels.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/app/cursors.h"
#include "gui/dialogs/dialogs.h"
#include "larkui/buttons.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/effect_renderers.h"
#include "larkui/tooltip.h"
#include "logic/inventory.h"
#include "logic/obj.h"
#include "logic/placed_objs.h"
#include "platform/messages.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/play/game_screen_fixture.h"
#include "tovre/exception.h"
#include "tovre/player_notices.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

class GameDesktopTest : public gui_test::GameScreenFixture {
protected:
    // Sends a key press straight to the screen manager as a platform key-down message, with the
    // key code carried in the message's wide parameter; key_up below releases it the same way.
    void key_down(int code) { screens().process_message(platform::msg::key_down, uint64_t(code), 0); }
    void key_up(int code) { screens().process_message(platform::msg::key_up, uint64_t(code), 0); }
    // The scroll position used by the scrolling tests is the x of the level's first plane;
    // scrolling the scene left makes it smaller.
    float plane_x() { return game().plane(0)->x; }
    // The application told that the pointer is over the window, as a move
    // there tells it (the edge zones scroll only then).
    void pointer_over_window() {
        // A mouse move to the window's middle (400, 300), passed through the window procedure and
        // then the message queue, is what sets mouse_in_window(); the ASSERT makes this helper a
        // fatal failure, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        platform::WindowMessage m;
        m.message = platform::msg::mouse_move;
        m.lparam = platform::make_point_param(400, 300);
        app.window_procedure(m);
        app.process_queued_messages(false);
        ASSERT_TRUE(app.mouse_in_window());
    }
    core::CampaignPlayer& player() { return *controller().session().profile()->campaign_player(); }
};

// A ghost that counts the clicks it gets; the tests set the desktop's mode.
class FakeGhost : public GhostRenderer {
public:
    // Setting normal mode here puts every test that makes this ghost into a known mode first; the
    // tests switch it to false for a big ghost flying.
    explicit FakeGhost(GameDesktop& d) : GhostRenderer(d, make_small_ghost(d)) { d.set_normal_mode(true); }
    bool is_expired() override { return false; }
    void draw(Lark::Graphics&) override {}
    void draw_shadow(Lark::Graphics&) override {}
    void update(float) override {}
    bool predicate() override { return true; }
    // Every click delivered to the ghost is counted, whether or not the logic sees the same click
    // later.
    void on_click(int, int) override { ++clicks; }
    // A ghost is clickable only while big is true; it starts true.
    bool is_clickable() const override { return big; }
    int clicks = 0;
    bool big = true;
};

TEST_F(GameDesktopTest, APausedLevelSkipsItsStepAndForgetsTheScrollKeys) {
    open_level("demo_by_title", false);
    // The key is held for one step so the desktop records it in scroll_left_key before the pause.
    key_down(37);
    step();
    EXPECT_TRUE(impl().scroll_left_key);
    desktop().pause();
    const float t = game().elapsed_time();
    step(3);
    // Three paused steps leave the game's elapsed time exactly where it was, so the level's step
    // did not run.
    EXPECT_FLOAT_EQ(game().elapsed_time(), t);
    EXPECT_FALSE(impl().scroll_left_key);
    desktop().resume();
    // Resuming and releasing the key leave the desktop unpaused with no key held for the fixture's
    // tear-down.
    key_up(37);
}

TEST_F(GameDesktopTest, TheLeftKeyInTheRightScrollZoneNetsNothing) {
    open_level("demo_by_title", false);
    const float start = plane_x();
    // A negative start leaves room to scroll both ways, so a move in either direction shows up in
    // plane_x.
    ASSERT_LT(start, 0.0f) << "the wide front plane starts in the middle";
    ASSERT_NO_FATAL_FAILURE(pointer_over_window());
    // x = 750 lies inside a 200-wide right zone of an 800-wide window (600 to 800).
    move(750, 300);  // the right zone (200 wide)
    step();
    const float right = plane_x();
    EXPECT_LT(right, start) << "the right zone scrolls the scene left";
    key_down(37);
    step(2);
    // The left key and the right zone push the camera by equal amounts each step, so two steps
    // with both active leave plane_x at the value reached after the zone alone.
    EXPECT_FLOAT_EQ(plane_x(), right) << "both scroll in one step";
    key_up(37);
    move(400, 300);
}

TEST_F(GameDesktopTest, WithoutScrollZonesOnlyTheKeysScroll) {
    // A zone width of 0 turns the edge zones off; the value is put back to 200 at the end so later
    // tests scroll as usual.
    set_app_config("game/@scrolling_zone_width", "0");
    open_level("demo_by_title", false);
    // x = 799 would be inside a right zone if zones were on, so an unchanged plane_x shows that no
    // zone is left.
    move(799, 300);
    const float start = plane_x();
    step(2);
    EXPECT_FLOAT_EQ(plane_x(), start);
    key_down(39);
    step();
    EXPECT_LT(plane_x(), start);
    key_up(39);
    set_app_config("game/@scrolling_zone_width", "200");
}

TEST_F(GameDesktopTest, AutoScrollMovesBySpeedTimesStepThenTheRestExactly) {
    open_level("demo_by_title", false);
    // Auto-scroll is driven directly through the impl's fields, without any input, so only
    // update_camera moves it.
    impl().auto_scroll = true;
    impl().auto_scroll_remaining = 250.0f;
    int steps = 0;
    float previous = 250.0f;
    while (impl().auto_scroll && steps < 1000) {
        // Each call takes speed times step from the remaining distance; a step of 0.033 s removes
        // 3.3, which implies a speed of 100 per second.
        impl().update_camera(0.033f);
        ++steps;
        if (impl().auto_scroll) {
            // Every call that leaves auto-scroll on must remove exactly 3.3; the last call, which
            // ends auto-scroll, is left out because it removes only what remains.
            EXPECT_NEAR(previous - impl().auto_scroll_remaining, 3.3f, 1e-4f);
            previous = impl().auto_scroll_remaining;
        }
    }
    // 250 / 3.3 gives 75 full steps (247.5), and the 76th call removes the last 2.5 and switches
    // auto-scroll off.
    EXPECT_EQ(steps, 76) << "75 steps of 3.3, then the 2.5 left";
    EXPECT_EQ(impl().auto_scroll_remaining, 0.0f);
}

TEST_F(GameDesktopTest, PlayTimeGrowsOnlyWhileACampaignLevelRuns) {
    // Play time is kept per campaign level, so the level is opened with an id (0, 0, 0) for it to
    // be counted.
    open_level("demo_by_title", true);
    const core::LevelID id(0, 0, 0);
    const float level_time = player().level_time(id);
    const float play_time = player().progress[0].play_time;
    step(10);
    // Ten steps of 0.01 s add 0.1 to the level's own time and the same amount to group 0's play
    // time.
    EXPECT_NEAR(player().level_time(id) - level_time, 0.1f, 1e-4f);
    EXPECT_NEAR(player().progress[0].play_time - play_time, 0.1f, 1e-4f);
    // After the mission fails, further steps must leave the level's time unchanged.
    game().mission()->fail();
    const float at_end = player().level_time(id);
    step(3);
    EXPECT_FLOAT_EQ(player().level_time(id), at_end);
}

TEST_F(GameDesktopTest, AWonLevelCompletesOnceAfterTheTakeEffectsAndCarriesItsLives) {
    open_level("demo_by_title", true);
    int completes = 0;
    screen->set_level_complete_callback([&] { ++completes; });
    // While take effects are marked unfinished, a won mission must not show its dialog yet.
    desktop().set_take_effects_finished(false);
    game().mission()->complete();
    step(3);
    EXPECT_EQ(dynamic_cast<LevelCompleteScreen*>(top()), nullptr) << "a take effect still runs";
    desktop().set_take_effects_finished(true);
    step();
    LevelCompleteScreen* dialog = nullptr;
    // The dialog appears some steps after the win, so the test polls for it for up to 100 steps.
    for (int i = 0; i < 100 && !(dialog = dynamic_cast<LevelCompleteScreen*>(top())); ++i) step();
    ASSERT_NE(dialog, nullptr);
    auto complete_sounds = [&] { return asked("game_level_complete_0") + asked("game_level_complete_1"); };
    // The level plays one of its two complete sounds; the sum counts whichever of the two was
    // asked for.
    EXPECT_EQ(complete_sounds(), 1) << "one of the level's variants";
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "stop_music"), 1);
    ASSERT_TRUE(player().has_saved_position());
    // The carried position stores the lives in x (and the counter in y), so a won level keeps the
    // lives it ended with for the next one.
    EXPECT_EQ(player().saved_position().x, static_cast<int32_t>(game().lives()));
    step(5);
    // Five more steps with the mission still won must not play the complete sound again.
    EXPECT_EQ(complete_sounds(), 1) << "shown once, though the mission stays won";
    // The test waits for the dialog's running effect to finish before clicking its continue
    // button.
    for (int i = 0; i < 100 && dialog->running_effect(); ++i) step();
    click_at(centre_of(*dialog->button("continue")));
    step(2);
    // The complete callback runs once, and only after continue is clicked.
    EXPECT_EQ(completes, 1);
}

// The win is recorded the step it happens, before the last take effect ends
// and the dialog shows: the won callback (where the campaign completes the
// level's action) runs once and the players are on disk with the level's
// end, so a program killed on the dialog keeps it.
TEST_F(GameDesktopTest, AWinIsRecordedAndSavedAtOnceBeforeItsDialogShows) {
    open_level("demo_by_title", true);
    int won = 0, completes = 0;
    screen->set_level_won_callback([&] { ++won; });
    screen->set_level_complete_callback([&] { ++completes; });
    // The players are saved where the test can read them back.
    varnok_test::TempDir saves;
    // The profiles are pointed at a file in a temporary folder so a second Profiles object can
    // read the saved state back.
    const std::string file = saves.path("profiles.dat");
    profiles.open(file);
    // The guard reopens the profile list on an empty path when the test ends, even after a failed
    // ASSERT; it is declared after the TempDir, so it runs before the folder is removed.
    struct Forget {
        tovre::varnok::core::Profiles& list;
        ~Forget() { list.open(""); }
    } forget{profiles};
    desktop().set_take_effects_finished(false);
    // The distinctive counter of 1234 is expected to show up as the y of the saved position on
    // disk.
    game().set_counter(1234);
    game().mission()->complete();
    step();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(dynamic_cast<LevelCompleteScreen*>(top()), nullptr) << "a take effect still runs";
    {
        // A fresh Profiles object reads the file independently, so this checks what actually
        // reached the disk, not what is held in memory.
        tovre::varnok::core::Profiles on_disk;
        on_disk.open(file);
        const auto profile = on_disk.find(controller().session().profile()->name());
        ASSERT_TRUE(profile);
        const auto stored = profile->campaign_player();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->stored_has_saved_position()) << "the lives and points carried on";
        EXPECT_EQ(stored->saved_position().y, 1234);
    }
    step(3);
    // Later steps with the mission still won must not run the won callback again.
    EXPECT_EQ(won, 1) << "recorded once, though the mission stays won";
    desktop().set_take_effects_finished(true);
    LevelCompleteScreen* dialog = nullptr;
    for (int i = 0; i < 100 && !(dialog = dynamic_cast<LevelCompleteScreen*>(top())); ++i) step();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(won, 1);
    // Unlike the won callback, the complete callback waits until the dialog is closed.
    EXPECT_EQ(completes, 0) << "the dialog is still open";
    for (int i = 0; i < 100 && dialog->running_effect(); ++i) step();
    click_at(centre_of(*dialog->button("continue")));
    step(2);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(won, 1);
}

// Opening a level is an ordinary event: the log says which level the game
// screen plays and when it is ready as information, and an ordinary level
// (every picture there) logs no error on the way.
TEST_F(GameDesktopTest, AnOpenedLevelIsLoggedAsInformationWithoutErrors) {
    varnok_test::LogCapture log;
    open_level("demo_by_title", true);
    step(3);
    const std::string text = log.text();
    // The opening and the ready messages both name the level's data path and end with a newline,
    // so each is matched as a whole line.
    EXPECT_NE(text.find("[Varnok.GameScreen] game screen for level \"data/logic/levels/demo_by_title\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Varnok.GameScreen] level ready: \"data/logic/levels/demo_by_title\"\n"), std::string::npos)
        << text;
    // Any "error:" anywhere in the captured log fails the test.
    EXPECT_EQ(text.find("error:"), std::string::npos) << text;
}

// A save of the players that fails while a level is played (at its end,
// with its autosave) is logged by its notice for the player, and not again
// by the play view.
struct PlayersSaveCase {
    const char* name;
    // true tests the save made when the level ends, false the save made by the level's autosave.
    bool at_the_end;  // else with the level's autosave
};

// Google Test uses this overload to print a case by its name in failure messages.
void PrintTo(const PlayersSaveCase& c, std::ostream* out) { *out << c.name; }

class PlayersSaveInPlay : public gui_test::GameScreenFixture,
                          public ::testing::WithParamInterface<PlayersSaveCase> {};

TEST_P(PlayersSaveInPlay, AFailureIsLoggedByItsNoticeOnly) {
    open_level("demo_by_title", true);
    // The level runs a few steps before the save is made to fail.
    step(5);
    varnok_test::TempDir saves;
    const std::string file = saves.path("profiles.dat");
    profiles.open(file);
    struct Forget {
        tovre::varnok::core::Profiles& list;
        // The reset clears the notices this test raised, so they do not carry into later tests.
        ~Forget() {
            list.open("");
            tovre::reset_player_notices();
        }
    } forget{profiles};
    // A folder where the file should go: the rename cannot replace it.
    saves.write("profiles.dat/keep", "keep");
    // Notices are reset just before the save, so the warning checked below comes from this save.
    tovre::reset_player_notices();
    varnok_test::LogCapture log;
    // Both paths save the players: completing the mission takes one step to do so, and
    // autosave_if_running saves at once.
    if (GetParam().at_the_end) {
        game().mission()->complete();
        step();
    } else {
        desktop().autosave_if_running();
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("[tovre.PlayerNotices] warning: The players file " + tovre::shown_path(file) +
                        " could not be saved"),
              std::string::npos)
        << text;
    // The failure must appear only as the player notice's warning: neither the desktop nor the
    // autosave may log it again.
    EXPECT_EQ(text.find("[Varnok.GameDesktop]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Varnok.Autosave]"), std::string::npos) << text;
    // The folder that blocked the save, and the file inside it, are left unchanged.
    EXPECT_EQ(saves.read("profiles.dat/keep"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Savers, PlayersSaveInPlay,
                         ::testing::Values(PlayersSaveCase{"TheLevelsEnd", true},
                                           PlayersSaveCase{"TheLevelsAutosave", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameDesktopTest, WithoutCallbacksTheLevelsEndsStillClose) {
    open_level("demo_by_title", true);
    // The failed callback is cleared, and the fixture sets no complete callback, so the level's
    // end runs with neither callback set.
    desktop().set_mission_failed_callback(nullptr);
    game().mission()->complete();
    LevelCompleteScreen* dialog = nullptr;
    for (int i = 0; i < 100 && !(dialog = dynamic_cast<LevelCompleteScreen*>(top())); ++i) step();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 100 && dialog->running_effect(); ++i) step();
    click_at(centre_of(*dialog->button("continue")));
    // After continue, the test steps until the game screen is back on top.
    for (int i = 0; i < 50 && top() != screen.get(); ++i) step();
    EXPECT_EQ(top(), screen.get()) << "the dialog closed, and no unset callback was called";
}

TEST_F(GameDesktopTest, ALostLevelIsHandledOnceAndOnlyWithoutABigGhost) {
    open_level("demo_by_title", true);
    // The saved position is set before the loss so the test can see it cleared.
    player().set_has_saved_position(true);
    int failed = 0;
    desktop().set_mission_failed_callback([&] { ++failed; });
    // Normal mode off stands for a big ghost in flight; a lost level waits for it to end before it
    // is handled.
    desktop().set_normal_mode(false);
    game().mission()->fail();
    step(3);
    EXPECT_EQ(failed, 0) << "a big ghost still flies";
    desktop().set_normal_mode(true);
    step(3);
    // The loss is handled in the first steps after normal mode returns, and only once over those
    // three steps.
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(player().has_saved_position()) << "no lives are carried after a loss";
}

TEST_F(GameDesktopTest, NoFairyIsDueWhileTheTipIsFull) {
    open_level("demo_by_title", false);
    step();
    // An infinite fairy_next means no fairy is scheduled while the tip is full.
    EXPECT_TRUE(std::isinf(impl().fairy_next));
    game().use_tip();
    ASSERT_LT(game().tip_charge(), 1.0f);
    step();
    // Once the tip is used, the fairy is due 10 to 15 s of game time ahead; the lower bound allows
    // for the one 0.01 s step taken since it was scheduled.
    const float due = impl().fairy_next - game().elapsed_time();
    EXPECT_GE(due, 10.0f - 0.011f);
    EXPECT_LE(due, 15.0f);
    // Filling the tip again cancels the scheduled fairy and sets fairy_next back to infinity.
    game().add_tip_charge(1.0f);
    step();
    EXPECT_TRUE(std::isinf(impl().fairy_next));
}

TEST_F(GameDesktopTest, TheGhostCursorShowsAfterAKickAndGivesWayWhenPaused) {
    open_level("demo_by_title", false);
    auto ghost = std::make_shared<FakeGhost>(desktop());
    desktop().add_renderer(ghost);
    EXPECT_TRUE(desktop().is_ghost_alive());
    desktop().set_normal_mode(false);
    // Custom cursors are switched on and reloaded so the manager reports the desktop's cursor
    // kinds.
    set_user_config("screen/@custom_cursors", true);
    CursorManager& cursors = screens().cursor_manager();
    cursors.reload();
    cursors.set_enabled(true);
    // A kick shows the inside ghost cursor for 0.5 s.
    desktop().note_ghost_kick();
    step();
    EXPECT_EQ(cursors.current_kind(), lg::CursorKind::ghost_inside);
    // Sixty steps of 0.01 s come to 0.6 s, past the kick time, so the cursor falls back to the
    // outside ghost cursor.
    step(60);  // past the kick time of 0.5 s
    EXPECT_EQ(cursors.current_kind(), lg::CursorKind::ghost_outside);
    desktop().pause();
    step();
    EXPECT_NE(cursors.current_kind(), lg::CursorKind::ghost_outside) << "a paused level gives the cursor back";
    desktop().resume();
    desktop().set_normal_mode(true);
}

TEST_F(GameDesktopTest, AClickGoesToTheGhostsAndListenersThenToTheLogicInNormalModeOnly) {
    open_level("demo_by_title", false);
    auto ghost = std::make_shared<FakeGhost>(desktop());
    desktop().add_renderer(ghost);
    int clicks_heard = 0;
    bool take_it = false;
    auto handle = controller().session().game_action_listeners().add(
        lg::GameActionType::click, [&](const lg::GameAction& a) {
            ++clicks_heard;
            // Clearing proceed in the click's data is how a listener keeps the click from reaching
            // the logic.
            if (take_it) static_cast<lg::GameActionData_OnClick&>(*a.data).proceed = false;
        });
    auto bad_clicks = [&] { return game().bad_clicks().error(); };
    // A click on empty ground is a bad click for the logic.
    const float before = bad_clicks();
    // The bottom-right corner (790, 590) is empty ground in the demo level.
    click(790, 590);
    step();
    EXPECT_EQ(ghost->clicks, 1);
    EXPECT_EQ(clicks_heard, 1);
    // The logic counts a click on empty ground as a bad click, which raises the error.
    EXPECT_GT(bad_clicks(), before);
    // A listener takes the click: the logic does not see it.
    take_it = true;
    const float after_first = bad_clicks();
    click(790, 590);
    step();
    EXPECT_EQ(clicks_heard, 2);
    // LE rather than EQ: the check is only that the taken click added no bad click.
    EXPECT_LE(bad_clicks(), after_first);
    // A big ghost flies: clicks reach it, never the logic.
    take_it = false;
    desktop().set_normal_mode(false);
    const float under_ghost = bad_clicks();
    click(790, 590);
    step();
    // The ghost got all three clicks, including the one the listener took.
    EXPECT_EQ(ghost->clicks, 3);
    EXPECT_LE(bad_clicks(), under_ghost);
    desktop().set_normal_mode(true);
    controller().session().game_action_listeners().remove(handle);
}

// With "debug/@play_open_obj" every click opens every drawn dynamic object
// again: one open-object effect each; without it a click adds none.
TEST_F(GameDesktopTest, TheOpenObjectDebugKeyReplaysTheEffectOnEveryClick) {
    open_level("demo_by_title", false);
    step();
    int drawn = 0;
    // The loop walks dynamic objects until the weak pointer no longer locks, counting each one
    // that has an object renderer.
    for (int i = 0;; ++i) {
        const auto obj = game().nth_dyn_obj(i).lock();
        if (!obj) break;
        drawn += desktop().find_object_renderer(obj.get()) != nullptr;
    }
    ASSERT_GT(drawn, 0) << "the level has drawn dynamic objects";
    auto effects = [&] {
        int n = 0;
        // Open-object effects are counted as the OpenObjRenderer entries in the desktop's renderer
        // list.
        for (const auto& r : desktop().renderers()) n += dynamic_cast<const OpenObjRenderer*>(r.get()) != nullptr;
        return n;
    };
    const int before = effects();
    click(790, 590);
    step();
    EXPECT_EQ(effects(), before) << "off by default";
    set_app_config("debug/@play_open_obj", "true");
    click(790, 590);
    step();
    // With the key set, a single click adds one effect for every drawn dynamic object.
    EXPECT_EQ(effects(), before + drawn);
    set_app_config("debug/@play_open_obj", "false");
}

TEST_F(GameDesktopTest, EscapeIsConsumedAndSpaceIsNot) {
    open_level("demo_by_title", false);
    int breaks = 0, pauses = 0;
    desktop().set_break_callback([&] { ++breaks; });
    desktop().set_pause_callback([&] { ++pauses; });
    tovre::larkui::Input input;
    tovre::larkui::EventResult result;
    tovre::larkui::KeyPressEvent escape(input, 27, 0);
    desktop().handle_event(result, escape);
    // Escape is reported as handled, while space below is left unhandled for other handlers.
    EXPECT_TRUE(result.get());
    tovre::larkui::EventResult space_result;
    tovre::larkui::KeyPressEvent space(input, 32, 0);
    desktop().handle_event(space_result, space);
    EXPECT_FALSE(space_result.get());
    // Together the two keys ran the break callback and the pause callback once each.
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(pauses, 1);
    // C and X change nothing without the level editor.
    for (int code : {67, 88}) {
        tovre::larkui::KeyPressEvent k(input, code, 0);
        tovre::larkui::EventResult r;
        desktop().handle_event(r, k);
    }
    // The mission still runs after C and X, so neither key ended it.
    EXPECT_EQ(game().mission()->state(), lg::Mission::running);
}

TEST_F(GameDesktopTest, ARefreshedObjectEndsWithOneRendererAtTheEnd) {
    open_level("demo_by_title", false);
    const RendererList& list = desktop().renderers();
    ASSERT_GE(list.size(), 2u);
    const auto first = list.front()->object().lock();
    ASSERT_TRUE(first);
    auto hook = impl().creator.object_refresh_hook();
    // The first renderer's object is refreshed twice to show that repeated refreshes do not add
    // extra renderers.
    hook(first.get());
    hook(first.get());
    int count = 0;
    for (const auto& r : list) count += r->object().lock() == first;
    EXPECT_EQ(count, 1);
    // The refreshed object's single renderer now sits at the end of the list, not where the first
    // one was.
    EXPECT_EQ(list.back()->object().lock(), first);
}

TEST_F(GameDesktopTest, AShapeForAnObjectWithoutRendererIsRefused) {
    open_level("demo_by_title", false);
    // The object is never added to the level, so the desktop has no renderer for it.
    auto stray = boost::shared_ptr<lg::MaterialObj>(new lg::StaticObj);
    try {
        desktop().obj_shape_function(stray.get());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The message is compared exactly, so the test fails if its text changes.
        EXPECT_STREQ(e.what(), "Can not find Renderer for MaterialObj");
    }
}

TEST_F(GameDesktopTest, LivesCarryOverAfterAWonLevelOnly) {
    // x is the lives and y the counter that a previously won level left behind.
    player().set_saved_position({1, 40});
    player().set_has_saved_position(true);
    open_level("demo_by_title", true);
    // With a saved position, the level starts with the carried values instead of the group's 3
    // lives.
    EXPECT_EQ(game().lives(), 1u);
    EXPECT_EQ(game().counter(), 40);
}

TEST(LightHint, ALightSourceThePlayerCannotLightYetAsksForWhatIsMissing) {
    lg::LightSourceNames names;
    names.light_part_name = "candle";
    names.compound_name = "candlestick";
    names.key_obj_name = "matches";
    names.compound_presentation = "candlestick_empty";
    names.light_part_presentation = "candlestick_candle";
    lg::Inventory none(nullptr);
    lg::Inventory with_candle(nullptr), with_matches(nullptr);
    with_candle.add_item("candle");
    with_matches.add_item("matches");
    // With an empty holder and no candle, the hint asks for the candle.
    EXPECT_EQ(light_hint_key(names, "candlestick_empty", false, none), "menu/tips/need_candle");
    // Holding the missing part turns the hint off.
    EXPECT_EQ(light_hint_key(names, "candlestick_empty", false, with_candle), "");
    // With the candle in place but not lit, the hint asks for a match unless the player already
    // holds one.
    EXPECT_EQ(light_hint_key(names, "candlestick_candle", false, none), "menu/tips/need_match");
    EXPECT_EQ(light_hint_key(names, "candlestick_candle", true, none), "") << "it burns already";
    EXPECT_EQ(light_hint_key(names, "candlestick_candle", false, with_matches), "");
    // A presentation that is neither of the source's two gives no hint.
    EXPECT_EQ(light_hint_key(names, "apple", false, none), "");
}

TEST(LevelSounds, ItemsMustStartAtZeroAndTimedOnesPlayEveryIntervalOfGameTime) {
    varnok_test::TempDir dir;
    auto write = [&](const std::string& name, const std::string& items) {
        std::ofstream(dir.path() + "/" + name) << "<?xml version=\"1.0\"?><root><sounds>" << items
                                               << "</sounds></root>";
        return dir.path() + "/" + name;
    };
    lg::Game game;
    LevelSoundsPlayer from_one(game);
    // The items here start at sound1, with no sound0, so the file gives no entries at all.
    from_one.init(write("one.xml", "<sound1 fname=\"wind\" looped=\"false\" time_interval=\"10;10\"/>"));
    EXPECT_TRUE(from_one.entries().empty());
    LevelSoundsPlayer player(game);
    player.init(write("two.xml",
                      "<sound0 fname=\"drip\" looped=\"false\" time_interval=\"10;10\"/>"
                      "<sound1 fname=\"../../secret\" looped=\"false\" time_interval=\"1;1\"/>"));
    // Only the drip sound is kept: the entry whose name climbs out of the sound folder with ".."
    // is dropped.
    ASSERT_EQ(player.entries().size(), 1u) << "a name leaving the sound folder is refused";
    // With an interval of "10;10", the first play falls at 10 s of game time.
    EXPECT_FLOAT_EQ(player.entries()[0].next, 10.0f);
}

}  // namespace
