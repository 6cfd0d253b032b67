/*
 * Tests the mini-game screen from the outside. Each test opens a screen over the base through
 * MiniGameFixture, then plays input through the screen system or changes the game's state
 * directly, steps the system, and checks the screen stack, the recorded game actions and the
 * callback calls. SetUp hooks listeners that record game-action types into `actions`. `open` hooks
 * the screen's complete, close and popped callbacks into `calls`, so a test can check the order of
 * callbacks against the stack's pops. MiniGameSettingsFileTest writes its own settings file into a
 * temporary levels folder to check the errors raised by create_minigame_screen.
 */
#include "gui/minigames/minigame_screen.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/app/cursors.h"
#include "gui/dialogs/dialogs.h"
#include "larkui/buttons.h"
#include "larkui/minigame.h"
#include "larkui/sound_helpers.h"
#include "larkui/spots.h"
#include "gears/gears.h"
#include "logic/game_action.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "platform/messages.h"
#include "puzzle/puzzle.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/minigames/minigame_support.h"
#include "tests/larkui/fake_sound.h"
#include "tovre/random.h"

namespace {

using tovre::varnok::gui::MiniGameScreen;

class MiniGameScreenTest : public minigame_test::MiniGameFixture {
protected:
    MiniGameScreenTest() {
        // The application made itself the image host; the fixture's stays.
        Lark::set_image_host(&host.images);
    }
    // The fixture's reference to the screen is dropped first, and then every sound is stopped, so
    // no test's sounds carry over into the next.
    ~MiniGameScreenTest() override {
        screen.reset();
        tovre::larkui::stop_all_sounds();
    }

    void SetUp() override {
        MiniGameFixture::SetUp();
        // Records only the type of each action with these codes. The tests below expect 15 on
        // completion, 16 for each gear dropped and 17 for each puzzle drag.
        for (int code : {15, 16, 17, 18})
            controller().session().game_action_listeners().add(
                code, [this](const tovre::varnok::logic::GameAction& a) { actions.push_back(a.type); });
    }

    // The screen over the base, with callbacks that record their calls.
    void open(const std::string& type, const std::string& node) {
        // The base class seeds the random numbers, pushes the screen and waits until it is on top;
        // the callbacks are hooked after that. The close callback stores the stack size at the
        // moment of the call: "close 1" means the game screen was still above the base, which is
        // how a test sees that on-close runs before the pop.
        MiniGameFixture::open(type, node);
        screen->set_on_complete([this] { calls.push_back("complete"); });
        screen->set_on_close([this] { calls.push_back("close " + std::to_string(stack_size())); });
        screen->set_on_popped([this] { calls.push_back("popped"); });
    }
    void step_until_top(tovre::screens::Screen* s) {
        // At most 50 steps, then the assertion fails the test if `s` has still not come to the
        // top.
        for (int i = 0; i < 50 && top() != s; ++i) step();
        ASSERT_EQ(top(), s);
    }
    // Screens above the base.
    int stack_size() {
        // Counts from the top down through `below` until it reaches the base or the bottom. For
        // example, the game screen with a notice over it gives 2.
        int n = 0;
        for (tovre::screens::Screen* s = top(); s && s != base(); s = below(s)) ++n;
        return n;
    }
    tovre::screens::Screen* below(tovre::screens::Screen* s) {
        const auto& stack = system().stack();
        // Index 0 is the bottom of the stack, so the screen under `s` sits one index lower. The
        // result is null when `s` is at the bottom or not on the stack at all.
        for (std::size_t i = 1; i < stack.size(); ++i)
            if (stack[i] == s) return stack[i - 1];
        return nullptr;
    }

    // Turns the pipes into the solution at once.
    void solve_pipe() {
        // Turns the pieces directly instead of sending input. Each click pixel is mapped back to
        // its cell by taking away the board position and dividing by the cell size; for example,
        // with the board at (200, 150) and 40 x 40 cells, a click at (260, 170) lands on cell (1,
        // 0). A left click turns a quarter forward, a right click a quarter back.
        for (const minigame_test::Click& c : minigame_test::pipe_solution(pipe())) {
            const auto& s = pipe().settings();
            tovre::pipe::PipeElement* e = pipe().element(
                {(c.x - s.board_position.x) / s.cell_size.width, (c.y - s.board_position.y) / s.cell_size.height});
            e->set_rotation(e->rotation() + (c.button == 1 ? 1 : -1));
        }
        ASSERT_TRUE(pipe().is_complete());
    }
    void click_button(tovre::larkui::Control& button) {
        // The press goes to the middle of the control in screen coordinates, so the widget
        // dispatcher and the fixture's click both hit it.
        const auto at = button.absolute_position();
        const int x = at.x + button.dimensions().width / 2, y = at.y + button.dimensions().height / 2;
        widgets.dispatch_button_press(x, y, 1);
        click(x, y);
        widgets.dispatch_button_release(x, y, 1);
    }
    tovre::varnok::gui::LevelCompleteScreen* notice() {
        // Null unless the top screen is the completion notice, so tests can poll for it while
        // stepping.
        return dynamic_cast<tovre::varnok::gui::LevelCompleteScreen*>(top());
    }
    void remember_player_in_session() {
        remember_player("Ann");
        // Making Ann the session's profile gives the campaign a player whose progress can be read
        // by play_time.
        controller().session().set_profile(profiles.find("Ann"));
    }
    float play_time() {
        // Needs a profile in the session, because it reads the first progress entry of its
        // campaign player.
        return controller().session().profile()->campaign_player()->progress[0].play_time;
    }

    // A fake sound app; `sound.sounds->asked` lists the names of the sounds that were asked for.
    sound_test::SoundApp sound;
    std::vector<int> actions;
    std::vector<std::string> calls;
};

TEST_F(MiniGameScreenTest, EachGameOpensOnItsSkinNodeWithTheCloseButtonInTheCorner) {
    struct Case {
        const char* type;
        const char* node;
        const char* skin;
        const char* completion;
    };
    for (const Case& c : {Case{"pipe", "demo_pipe_1", "menu/minigame_pipe", "menu/LockOpen"},
                          Case{"puzzle", "demo_puzzle_1", "menu/minigame_puzzle", "menu/ObjectComplete"},
                          Case{"gears", "demo_gears_1", "menu/minigame_gears", "menu/LockOpen"},
                          Case{"glide", "demo_glide_1", "menu/minigame_glide", "menu/GlideComplete"}}) {
        open(c.type, c.node);
        EXPECT_EQ(screen->skin_path(), c.skin);
        EXPECT_EQ(screen->type(), c.type);
        EXPECT_EQ(screen->completion_node(), c.completion);
        EXPECT_EQ(screen->size(), tovre::larkui::IntSize(800, 600));
        // 36 x 36 at the offset (20, 20) from the top-right corner.
        EXPECT_EQ(screen->close_button().position(), tovre::larkui::IntPoint(800 - 36 - 20, 20));
        EXPECT_FALSE(screen->game()->is_complete());
        EXPECT_TRUE(screen->playlist_random());
        // Closing only queues the pop. Two steps bring the base back to the top before the next
        // case opens.
        screen->close();
        step(2);
        EXPECT_EQ(top(), base());
    }
}

TEST_F(MiniGameScreenTest, ASolvedGameReportsShowsTheNoticeAndContinuePopsBothThenCompletes) {
    remember_player_in_session();
    open("pipe", "demo_pipe_1");
    solve_pipe();
    // The first step after solving reports the completion (action 15) and asks for the completion
    // sound; the notice is pushed one step later.
    step();
    EXPECT_EQ(actions, (std::vector<int>{15}));
    ASSERT_FALSE(sound.sounds->asked.empty());
    EXPECT_NE(sound.sounds->asked.back().find("mini_game_complete"), std::string::npos);
    step();
    auto* shown = notice();
    ASSERT_NE(shown, nullptr);
    // Two screens above the base: the game screen and the notice.
    EXPECT_EQ(stack_size(), 2);
    EXPECT_EQ(shown->title().text(), "Solved!");
    EXPECT_EQ(shown->text().text(), "The board is\nsolved, and\nthe lock\ngives way.");
    // The game is solved, the notice on top: nothing runs twice.
    step(3);
    EXPECT_EQ(actions, (std::vector<int>{15}));
    ASSERT_NE(shown->button("continue"), nullptr);
    // Waits up to 100 steps for the notice's entry effect to end, so the continue button takes the
    // click.
    for (int i = 0; i < 100 && shown->running_effect(); ++i) step();
    click_button(*shown->button("continue"));
    EXPECT_EQ(calls, (std::vector<std::string>{"complete"})) << "on-complete runs once the pops are queued";
    // Both pops were queued by the click; two steps carry them out, and the popped callback runs
    // after complete.
    step(2);
    EXPECT_EQ(top(), base());
    EXPECT_EQ(calls, (std::vector<std::string>{"complete", "popped"}));
}

TEST_F(MiniGameScreenTest, ThePuzzleNoticeHasThePictureTexts) {
    open("puzzle", "demo_puzzle_1");
    for (const auto& p : puzzle().pieces()) p->fix_in_place();
    step(2);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->title().text(), "Mended!");
}

TEST_F(MiniGameScreenTest, EachNoticeStandsBesideItsSolvedBoardWithItsOwnTexts) {
    // The boards' rectangles on the screen (the cells of the pipe and the
    // glide, the puzzle's picture, the gears' chain of points).
    struct Case {
        const char* type;
        const char* node;
        tovre::larkui::IntPoint board_at;
        tovre::larkui::IntSize board_size;
        const char* title;
    };
    for (const Case& c : {Case{"pipe", "demo_pipe_1", {200, 150}, {400, 320}, "Solved!"},
                          Case{"puzzle", "demo_puzzle_1", {240, 170}, {320, 240}, "Mended!"},
                          Case{"gears", "demo_gears_1", {26, 26}, {572, 548}, "Solved!"},
                          Case{"glide", "demo_glide_1", {204, 100}, {392, 392}, "Lined up!"}}) {
        SCOPED_TRACE(c.type);
        open(c.type, c.node);
        // Completes the game without solving it, which is enough to bring up the notice.
        screen->complete();
        for (int i = 0; i < 10 && !notice(); ++i) step();
        auto* shown = notice();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->node(), "menu/MiniGameComplete");
        EXPECT_EQ(shown->title().text(), c.title);
        EXPECT_EQ(shown->running_effect(), nullptr) << "it enters at once";
        // Right of the board, inside the screen's frame (12 pixels), below
        // the close button.
        const tovre::larkui::IntPoint at = shown->control().position();
        const tovre::larkui::IntSize size = shown->size();
        // The same place for every board; the checks below show why it fits. For example, the pipe
        // board ends at x = 200 + 400 = 600 and the gears board at 26 + 572 = 598, both left of
        // 620.
        EXPECT_EQ(at, tovre::larkui::IntPoint(620, 150));
        EXPECT_GE(at.x, c.board_at.x + c.board_size.width);
        // The frame takes 12 pixels on each side, so the notice must end by x = 788 and y = 588.
        EXPECT_LE(at.x + size.width, 800 - 12);
        EXPECT_LE(at.y + size.height, 600 - 12);
        EXPECT_GE(at.y, screen->close_button().position().y + screen->close_button().dimensions().height);
        // Every line of the body and the title inside the frame, clear of
        // its border (12 pixels).
        EXPECT_GE(shown->title().position().x, 12);
        EXPECT_LE(shown->title().position().x + shown->title().size().width, size.width - 12);
        EXPECT_LE(shown->text().text_size().width, size.width - 24);
        ASSERT_NE(shown->button("continue"), nullptr);
        const auto button = shown->button("continue");
        EXPECT_GE(button->position().x, 12);
        EXPECT_LE(button->position().x + button->dimensions().width, size.width - 12);
        EXPECT_GE(button->position().y, shown->text().position().y + shown->text().text_size().height);
        click_button(*button);
        step(3);
        EXPECT_EQ(top(), base());
        // Clears the calls made by this case so the next one starts with none.
        calls.clear();
    }
}

TEST_F(MiniGameScreenTest, WithoutAutomaticCompletionASolvedGameStaysUntilClosed) {
    set_app_config("game/@auto_mission_complete", "false");
    open("pipe", "demo_pipe_1");
    solve_pipe();
    // With automatic completion off, five steps on a solved board push no notice and report no
    // action.
    step(5);
    EXPECT_EQ(top(), screen.get());
    EXPECT_TRUE(actions.empty());
    click_button(screen->close_button());
    EXPECT_EQ(calls, (std::vector<std::string>{"close 1"})) << "on-close runs before the pop";
    step();
    EXPECT_EQ(top(), base());
    EXPECT_EQ(calls, (std::vector<std::string>{"close 1", "popped"}));
}

TEST_F(MiniGameScreenTest, TheDebugKeyCompletesOnceEvenWhenPressedTwice) {
    set_app_config("debug/@cheating", "true");
    open("pipe", "demo_pipe_1");
    // A second press while the first is still being handled must not complete the game again.
    key('C');
    key('C');
    step(2);
    EXPECT_EQ(actions, (std::vector<int>{15}));
    EXPECT_EQ(stack_size(), 2) << "one notice";
    EXPECT_FALSE(pipe().is_complete()) << "completed without being solved";
}

TEST_F(MiniGameScreenTest, WithoutTheDebugSwitchTheKeyDoesNothing) {
    open("pipe", "demo_pipe_1");
    key('C');
    step(2);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(top(), screen.get());
}

TEST_F(MiniGameScreenTest, FocusLossPausesAndOpensOnePauseScreen) {
    open("pipe", "demo_pipe_1");
    // Losing the window's focus pauses the game and pushes a single pause screen, even over
    // several steps.
    system().set_inactive(true);
    step(4);
    EXPECT_TRUE(screen->game()->is_paused());
    EXPECT_EQ(stack_size(), 2) << "one pause screen";
    ASSERT_NE(dynamic_cast<tovre::varnok::gui::GamePauseScreen*>(top()), nullptr);
    const float frozen = screen->game()->play_time();
    step(3);
    // While paused, the game's own play time does not move.
    EXPECT_EQ(screen->game()->play_time(), frozen);
    // Back in focus: the pause screen closes with a key and the game goes on.
    system().set_inactive(false);
    step_until_top(top());
    auto* pause = dynamic_cast<tovre::varnok::gui::GamePauseScreen*>(top());
    // Waits for the pause screen's entry effect to end, so that the key is taken.
    for (int i = 0; i < 100 && pause->running_effect(); ++i) step();
    pause->on_any_key();
    step(3);
    EXPECT_EQ(top(), screen.get());
    EXPECT_FALSE(screen->game()->is_paused());
    // One more step after resuming, so the play time can grow again.
    step();
    EXPECT_GT(screen->game()->play_time(), frozen);
}

TEST_F(MiniGameScreenTest, ACoveringScreenPausesAndTheTopResumes) {
    open("pipe", "demo_pipe_1");
    tovre::varnok::gui::BasicScreen cover(system(), "menu/main");
    // A plain screen covering the game pauses it. The stack size of 2 counts the cover, not a
    // pause screen.
    system().queue_push_modal_screen(&cover);
    step(2);
    EXPECT_TRUE(screen->game()->is_paused());
    EXPECT_EQ(stack_size(), 2) << "no pause screen while the window has focus";
    system().queue_pop_screen();
    step(2);
    EXPECT_EQ(top(), screen.get());
    EXPECT_FALSE(screen->game()->is_paused());
}

TEST_F(MiniGameScreenTest, SpacePausesUnlessPausedOrSolvedAndEscapeAndEnterDoNothing) {
    open("pipe", "demo_pipe_1");
    // Escape (27) and Enter (13) neither leave the screen nor pause the game.
    for (int code : {27, 13}) {
        key(code);
        step(2);
        EXPECT_EQ(top(), screen.get()) << code;
        EXPECT_FALSE(screen->game()->is_paused()) << code;
    }
    // Two Space presses before any step still give one pause screen.
    key(32);
    key(32);
    step(2);
    EXPECT_EQ(stack_size(), 2) << "one pause screen for two presses";
    auto* pause = dynamic_cast<tovre::varnok::gui::GamePauseScreen*>(top());
    ASSERT_NE(pause, nullptr);
    for (int i = 0; i < 100 && pause->running_effect(); ++i) step();
    pause->on_any_key();
    step(3);
    ASSERT_EQ(top(), screen.get());
    EXPECT_FALSE(screen->game()->is_paused());

    // Automatic completion is turned off so the solved game stays on top and a Space press on it
    // can be tested.
    set_app_config("game/@auto_mission_complete", "false");
    solve_pipe();
    step();
    key(32);
    step(2);
    EXPECT_EQ(top(), screen.get()) << "a solved game does not pause";
}

TEST_F(MiniGameScreenTest, TheCampaignPlayTimeGrowsEveryStepPausedOrSolved) {
    remember_player_in_session();
    set_app_config("game/@auto_mission_complete", "false");
    open("pipe", "demo_pipe_1");
    const float start = play_time();
    step(10);
    // Each step adds 0.010 to the campaign play time, so 10 steps add 0.1. The same holds after
    // pausing (0.2 after 20 steps) and after solving (0.3 after 30).
    EXPECT_NEAR(play_time() - start, 10 * 0.010f, 1e-4f);
    screen->game()->pause();
    step(10);
    EXPECT_NEAR(play_time() - start, 20 * 0.010f, 1e-4f);
    screen->game()->resume();
    solve_pipe();
    step(10);
    EXPECT_NEAR(play_time() - start, 30 * 0.010f, 1e-4f);
}

TEST_F(MiniGameScreenTest, WithoutAPlayerTheGameRunsAndNoTimeIsKept) {
    // A known player who does not play now.
    remember_player("Ann");
    ASSERT_FALSE(controller().session().has_profile());
    open("pipe", "demo_pipe_1");
    const float before = screen->game()->play_time();
    step(5);
    // The game's own clock still runs: 5 steps add 0.05.
    EXPECT_NEAR(screen->game()->play_time() - before, 5 * 0.010f, 1e-4f);
    EXPECT_FALSE(controller().session().has_profile()) << "no player is taken for the game";
    const auto ann = profiles.find("Ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->campaign_player()->progress[0].play_time, 0.0f) << "no time is kept for anyone";
}

TEST_F(MiniGameScreenTest, ThePointerFollowsTheGamesCodeAndStaysOnceSolved) {
    set_app_config("game/@auto_mission_complete", "false");
    set_user_config("screen/@custom_cursors", true);
    open("puzzle", "demo_puzzle_1");
    tovre::varnok::CursorManager& cursors = system().cursor_manager();
    ASSERT_TRUE(cursors.is_enabled());
    std::vector<int> kinds;
    // An empty rectangle to avoid, so any pixel of the piece may be used.
    const auto drag = minigame_test::next_puzzle_drag(puzzle(), {0, 0, 0, 0});
    ASSERT_TRUE(drag);
    move(drag->from_x, drag->from_y);
    step();
    kinds.push_back(cursors.current_kind());
    // The press goes straight to the system, so the cursor is read between the press and the move.
    system().process_message(platform::msg::left_button_down, 0, platform::make_point_param(drag->from_x, drag->from_y));
    step();
    // A one-pixel move starts the drag, so the second reading shows the dragging pointer.
    move(drag->from_x + 1, drag->from_y);
    step();
    kinds.push_back(cursors.current_kind());
    move(drag->to_x, drag->to_y);
    step();
    kinds.push_back(cursors.current_kind());
    // Hand over a piece, dragging, near home (the puzzle's code 3: kind 6).
    EXPECT_EQ(kinds, (std::vector<int>{11, 12, 6}));
    // Solved: the pointer stays as it was, whatever the game reports.
    for (const auto& p : puzzle().pieces()) p->fix_in_place();
    // Once the puzzle is solved, the pointer set here is kept, even after a move and three steps.
    cursors.set_cursor(3);
    move(5, 5);
    step(3);
    EXPECT_EQ(cursors.current_kind(), 3);
}

TEST_F(MiniGameScreenTest, ThePipeIsWonByClicksOnTheScreen) {
    open("pipe", "demo_pipe_1");
    const std::vector<minigame_test::Click> clicks = minigame_test::pipe_solution(pipe());
    ASSERT_FALSE(clicks.empty());
    for (const minigame_test::Click& c : clicks) {
        ASSERT_FALSE(pipe().is_complete());
        // Each click is played only while the board is unsolved; play_click waits until the pieces
        // are at rest.
        play_click(c);
    }
    // Each click adds one action, and the last click adds the completion after its own action.
    EXPECT_EQ(actions.size(), clicks.size() + 1) << "one player action per click, then the completion";
    EXPECT_EQ(actions.back(), 15);
    step();
    EXPECT_NE(notice(), nullptr);
}

TEST_F(MiniGameScreenTest, ThePuzzleIsWonByDragsOnTheScreen) {
    open("puzzle", "demo_puzzle_1");
    const auto drags = play_puzzle_drags();
    // One action 17 for each drag played.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 17), std::ptrdiff_t(drags.size()));
    // The last piece's drop can take several steps to finish, so this waits up to 200 steps for
    // the notice.
    for (int i = 0; i < 200 && !notice(); ++i) step();
    EXPECT_EQ(actions.back(), 15);
    EXPECT_NE(notice(), nullptr);
}

TEST_F(MiniGameScreenTest, TheGearsAreWonByDragsOnTheScreen) {
    open("gears", "demo_gears_1");
    const auto drags = minigame_test::gears_solution(gears());
    // The demo gears board needs a chain of three loose gears.
    ASSERT_EQ(drags.size(), 3u);
    for (const auto& drag : drags) play_drag(drag);
    EXPECT_EQ(actions, (std::vector<int>{16, 16, 16, 15})) << "a player action per gear dropped, then solved";
    for (int i = 0; i < 50 && !notice(); ++i) step();
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->title().text(), "Solved!");
}

TEST_F(MiniGameScreenTest, TheGearsDebugKeysWorkOnlyWithTheDebugSwitch) {
    open("gears", "demo_gears_1");
    varnok_test::TempDir folder;
    auto keys = [&] {
        // The points file goes to the current folder.
        varnok_test::ScopedCurrentFolder current(folder.path());
        // E, G and S are pressed inside the temporary folder, because the points file is written
        // to the current folder.
        for (int k : {'E', 'G', 'S'}) key(k);
        step();
    };
    keys();
    EXPECT_EQ(gears().mode(), tovre::gears::Gears::play_mode);
    EXPECT_FALSE(gears().outlines_shown());
    // Without the debug switch none of the three keys has an effect, and no file is written.
    EXPECT_FALSE(folder.exists("gears_points.xml"));

    set_app_config("debug/@cheating", "true");
    keys();
    EXPECT_EQ(gears().mode(), tovre::gears::Gears::edit_mode);
    EXPECT_TRUE(gears().outlines_shown());
    // rfind with position 0 tests only whether the file starts with the points element.
    EXPECT_EQ(folder.read("gears_points.xml").rfind("<points\n  point0 = \"", 0), 0u) << folder.read("gears_points.xml");
    // G and P together bring the board back to play mode with the outlines hidden.
    key('G');
    key('P');
    step();
    EXPECT_EQ(gears().mode(), tovre::gears::Gears::play_mode);
    EXPECT_FALSE(gears().outlines_shown());
    EXPECT_EQ(top(), screen.get()) << "no key of the gears completes the game";
}

// Settings files of the test's own, in a levels folder of its own.
class MiniGameSettingsFileTest : public MiniGameScreenTest {
protected:
    void use_file(const std::string& xml) {
        // Writes the settings file into the test's own folder and points the application's levels
        // folder at it.
        levels.write("mini_games.xml", xml);
        set_app_config("levels/@dir", levels.path());
    }
    varnok_test::TempDir levels;
};

TEST_F(MiniGameSettingsFileTest, AMissingFileOrAnUnknownTypeMakesNoScreen) {
    set_app_config("levels/@dir", levels.path("nowhere"));
    try {
        // Deletes the screen if one was made, so that a failure does not also leak it. The message
        // names the full path of the missing file.
        delete tovre::varnok::gui::create_minigame_screen(system(), "pipe", "demo_pipe_1");
        ADD_FAILURE() << "a screen was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not load: " + levels.path("nowhere") + "/mini_games.xml");
    }
    // The file loads, but the type "chess" is rejected before node "x" is used.
    use_file(R"(<mini_games><x screen_skin_name="minigame_pipe"/></mini_games>)");
    try {
        delete tovre::varnok::gui::create_minigame_screen(system(), "chess", "x");
        ADD_FAILURE() << "a screen was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Incorrect mini-game type: chess");
    }
    step();
    EXPECT_EQ(top(), base());
}

TEST_F(MiniGameSettingsFileTest, ANodeWithoutASkinNameGetsTheMenuNodeAndTheWholeScreen) {
    // The `pipe` node holds the element types; the `bare` node has only a board and no
    // screen_skin_name.
    use_file(R"(<mini_games><pipe><elements size="40;40"><element0 id="a" connection0="UD"/></elements></pipe>
                <bare><board pos="10;10" rows_cols="1;1"/></bare></mini_games>)");
    std::unique_ptr<MiniGameScreen> bare(tovre::varnok::gui::create_minigame_screen(system(), "pipe", "bare"));
    EXPECT_EQ(bare->skin_path(), "menu/");
    EXPECT_EQ(bare->size(), tovre::larkui::IntSize(800, 600));
}

TEST_F(MiniGameSettingsFileTest, BadBoardsAndPicturesAreClearErrors) {
    struct Case {
        const char* type;
        std::string xml;
        const char* message_part;
    };
    // Each case is one bad file. Only a part of the error message is checked, because the full
    // text may add details.
    const Case cases[] = {
        {"pipe", R"(<mini_games><pipe><elements size="0;40"/></pipe><n><board rows_cols="1;1"/></n></mini_games>)",
         "the cell size must be positive"},
        {"pipe", R"(<mini_games><pipe><elements size="4;4"/></pipe><n><board rows_cols="2;2"/></n></mini_games>)",
         "no element type"},
        {"puzzle", R"(<mini_games><n image_fname="data/none" mask_fname="data/none" back_fname="data/none"/></mini_games>)",
         "Could not load image"},
    };
    for (const Case& c : cases) {
        use_file(c.xml);
        try {
            delete tovre::varnok::gui::create_minigame_screen(system(), c.type, "n");
            ADD_FAILURE() << c.message_part;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

}  // namespace
