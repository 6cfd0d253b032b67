// The modal dialogs as screens over the demo data: what their keys and
// buttons do, their transitions, the pause dialog's flag window and keys,
// and the extra spots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/app/session_controller.h"
#include "gui/app/transitions.h"
#include "gui/app/screen_factory.h"
#include "gui/session/game_screen_factory.h"
#include "platform/messages.h"
#include "tests/gui/over_base_screen.h"
#include "larkui/buttons.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "tovre/player_notices.h"

namespace {

using namespace tovre::varnok::gui;
using Events = std::vector<std::string>;

// The user setting that the tests switch on or off with set_user_config before they build a
// dialog. With it true a wave transition runs over several steps; with it false the wave ends
// after its first step (see WithoutThreeDTheWaveEndsAtTheFirstStep).
const char* const accel_key = "screen/@acceleration_3d";

// Drives dialogs through the base fixture's screen stack, keys, clicks and steps, and records what
// their callbacks report, in order, in `journal`, so that each test compares one list of events.
class Dialogs : public gui_test::OverBaseScreen {
public:
    // Pushes the dialog modally (unless it was queued already) and steps
    // until its transition has ended.
    void open(TextDialog& dialog) {
        // The push is skipped when the dialog is already on top or a screen change is underway, so
        // a dialog the test has queued itself (as open_pause does) is not pushed a second time.
        if (top() != &dialog && !screens().busy()) screens().queue_push_modal_screen(&dialog);
        // The loop is capped at 100 steps so that a transition that never ends fails the
        // assertions below instead of hanging. It stops as soon as the dialog is on top with no
        // effect running.
        for (int i = 0; i < 100 && (top() != &dialog || dialog.running_effect()); ++i) step();
        // An ASSERT in a void helper only returns from the helper, so the calling test goes on and
        // its later expectations may fail as well.
        ASSERT_EQ(top(), &dialog);
        ASSERT_EQ(dialog.running_effect(), nullptr);
    }
    // A click in the middle of the dialog's button `name`.
    void press(TextDialog& dialog, const std::string& name) {
        // The button is found by its skin name; a null result means the dialog has no button of
        // that name.
        tovre::larkui::ImageTextPushButton* b = dialog.button(name);
        ASSERT_NE(b, nullptr) << name;
        const auto at = b->absolute_position();
        const auto size = b->dimensions();
        // A zero width would put the click on the button's edge rather than inside it, so this
        // checks that the button was laid out before clicking.
        ASSERT_GT(size.width, 0) << name;
        // absolute_position is in screen coordinates, so the click goes through the screen stack
        // the way a real mouse click would.
        click(at.x + size.width / 2, at.y + size.height / 2);
    }
    // What a callback records: its name, after "pop" when the dialog's pop
    // was already queued at that moment.
    std::function<void()> note(const std::string& what) {
        // `what` is captured by value, so the callback stays valid after the caller's string is
        // gone. has_pending_pop is read when the callback runs, which records whether the dialog
        // queued its pop before calling back.
        return [this, what] {
            if (screens().has_pending_pop()) journal.push_back("pop");
            journal.push_back(what);
        };
    }
    template <class Dialog>
    void note_results(Dialog& dialog) {
        // The button id is written as its number, so `result 1` means the button whose ButtonId
        // converts to 1. The "pop" rule is the same as in note.
        dialog.set_dialog_result_callback([this](typename Dialog::ButtonId id) {
            if (screens().has_pending_pop()) journal.push_back("pop");
            journal.push_back("result " + std::to_string(int(id)));
        });
    }

    // Cleared at the start of each run and wherever a test compares only the events that follow.
    Events journal;
    // Level-complete notices are not handed out by the controller, so the fixture owns them.
    // Keeping the pointer here keeps the notice alive while it is on the stack; the next make
    // replaces it only after it has been popped.
    std::unique_ptr<LevelCompleteScreen> level_complete_;
};

// Builds a fresh dialog with its callbacks recording into the journal.
using Maker = std::function<TextDialog*(Dialogs&)>;

// One input given to a dialog and the journal it must produce.
struct Action {
    std::string input;  // "enter", "escape" or a button name
    Events expected;    // ends with "pop" when a pop is pending afterwards
};

// One dialog of the table: its skin node, how to build it, whether it has a wave transition, and
// the inputs to try on it.
struct Row {
    const char* node;
    Maker make;
    bool wave;
    std::vector<Action> actions;
};

class DialogTable : public Dialogs {
public:
    // Each maker is called once per action, so every action starts on a dialog with fresh
    // callbacks.
    static std::vector<Row> rows() {
        return {
            {"menu/confirm-close-game",
             [](Dialogs& t) -> TextDialog* {
                 // The controller hands out the screen by raw pointer; the test neither owns nor
                 // deletes it.
                 ConfirmCloseGameScreen* d = t.controller().confirm_close_game_screen();
                 d->set_dialog_result_callback(t.note("accept"));
                 d->set_cancel_callback(t.note("cancel"));
                 return d;
             },
             true,
             {{"enter", {"pop", "accept"}},
              {"ok", {"pop", "accept"}},
              {"escape", {"pop", "cancel"}},
              {"cancel", {"pop", "cancel"}}}},
            {"menu/confirm-remove-player",
             [](Dialogs& t) -> TextDialog* {
                 // The name passed here is the text that name_spot shows (see TheRemovePlayerName
                 // test).
                 ConfirmRemovePlayerScreen* d = t.controller().confirm_remove_player_screen("Mira");
                 d->set_dialog_result_callback(t.note("accept"));
                 return d;
             },
             true,
             {{"enter", {"pop", "accept"}}, {"ok", {"pop", "accept"}}, {"escape", {"pop"}}, {"cancel", {"pop"}}}},
            {"menu/confirm-remove-results",
             [](Dialogs& t) -> TextDialog* {
                 ConfirmRemoveResultsScreen* d = t.controller().confirm_remove_results_screen();
                 d->set_dialog_result_callback(t.note("accept"));
                 return d;
             },
             true,
             {{"enter", {"pop", "accept"}}, {"ok", {"pop", "accept"}}, {"escape", {"pop"}}, {"cancel", {"pop"}}}},
            {"menu/glide_need_shuffle",
             [](Dialogs& t) -> TextDialog* {
                 // create returns a shared pointer. Storing it in held_screens keeps the notice
                 // alive while it is on the stack, and run's controller().update() releases it
                 // after the pop.
                 auto d = GlideNeedShuffleScreen::create(t.system());
                 d->set_dialog_result_callback(t.note("accept"));
                 t.controller().held_screens().push_back(d);  // as push_modal_screen would
                 return d.get();
             },
             false,
             {{"enter", {"pop", "accept"}}, {"ok", {"pop", "accept"}}, {"escape", {"pop"}}}},
            {"menu/continue-saved-game",
             [](Dialogs& t) -> TextDialog* {
                 // note_results is used instead of note because this dialog's result callback
                 // receives a ButtonId.
                 ContinueSavedGameScreen* d = t.controller().continue_saved_game_screen();
                 t.note_results(*d);
                 return d;
             },
             true,
             {{"enter", {}},
              {"escape", {"result 0"}},
              {"load-saved-game", {"result 1"}},
              {"start-new-game", {"result 2"}},
              {"cancel", {"result 0"}}}},
            {"menu/game-break",
             [](Dialogs& t) -> TextDialog* {
                 // Escape reports result 1, the same as the continue button, and nothing queues a
                 // pop; run closes the dialog itself.
                 GameBreakScreen* d = t.controller().game_break_screen();
                 t.note_results(*d);
                 return d;
             },
             true,
             {{"enter", {}},
              {"escape", {"result 1"}},
              {"continue", {"result 1"}},
              {"options", {"result 2"}},
              {"exit", {"result 0"}}}},
            {"menu/mission-failed",
             [](Dialogs& t) -> TextDialog* {
                 // Enter and Escape report nothing here; only the restart button gives a result.
                 MissionFailedScreen* d = t.controller().mission_failed_screen();
                 t.note_results(*d);
                 return d;
             },
             false,
             {{"enter", {}}, {"escape", {}}, {"restart", {"result 0"}}}},
            {"menu/lose-life",
             [](Dialogs& t) -> TextDialog* {
                 // Every input reports accept with no pop pending: this dialog leaves its pop to
                 // the opener, so run queues one.
                 LoseLifeScreen* d = t.controller().lose_life_screen();
                 d->set_dialog_result_callback(t.note("accept"));
                 return d;
             },
             false,
             {{"enter", {"accept"}}, {"escape", {"accept"}}, {"continue", {"accept"}}}},
            {"menu/LevelCompleteScreen",
             [](Dialogs& t) -> TextDialog* {
                 // Assigning a new notice destroys the previous one, which the earlier run has
                 // already popped.
                 t.level_complete_ = std::make_unique<LevelCompleteScreen>(t.system(), t.note("continue"));
                 return t.level_complete_.get();
             },
             true,
             {{"enter", {}}, {"escape", {}}, {"continue", {"continue"}}}},
            {"menu/MiniGameComplete",
             [](Dialogs& t) -> TextDialog* {
                 // The constructor that takes a node builds the same class with the
                 // MiniGameComplete layout; it has no wave (row below).
                 t.level_complete_ =
                     std::make_unique<LevelCompleteScreen>(t.system(), "menu/MiniGameComplete", t.note("continue"));
                 return t.level_complete_.get();
             },
             false,
             {{"enter", {}}, {"escape", {}}, {"continue", {"continue"}}}},
            {"menu/game-pause",
             [](Dialogs& t) -> TextDialog* {
                 // Enter and Escape record nothing here; the pause dialog resumes only on space or
                 // a left click (see the PauseDialog tests).
                 GamePauseScreen* d = t.controller().game_pause_screen();
                 d->set_resume_callback(t.note("resume"));
                 return d;
             },
             true,
             {{"enter", {}}, {"escape", {}}}},
        };
    }

    // Runs one action on a fresh, open dialog; what happened.
    Events run(const Row& row, const std::string& input) {
        // Earlier actions' events are dropped, so only this action's events are compared.
        journal.clear();
        TextDialog* dialog = row.make(*this);
        open(*dialog);
        // 13 and 27 are the Enter and Escape key codes.
        if (input == "enter")
            key(13);
        else if (input == "escape")
            key(27);
        else
            press(*dialog, input);
        // The copy is taken before the test queues its own pop, so that pop does not show in the
        // result.
        Events out = journal;
        // "pop" is added only when a pop is pending and the callbacks did not already record one
        // first. Example: confirm-remove-player has no cancel callback, so Escape leaves the
        // journal empty with a pop pending, and the result is {"pop"}. Lose-life's accept leaves
        // no pop pending, so it stays {"accept"}.
        if (screens().has_pending_pop() && (out.empty() || out.front() != "pop")) out.push_back("pop");
        // The dialogs that leave the pop to their opener are closed here.
        if (!screens().has_pending_pop()) screens().queue_pop_screen();
        // One step carries out the queued pop, so the next action starts with the base screen on
        // top.
        step();
        EXPECT_EQ(top(), base());
        controller().update();  // releases a held notice
        return out;
    }
};

// Every action of every row runs on a newly built, open dialog through run.
TEST_F(DialogTable, KeysAndButtonsDoWhatTheTableSays) {
    for (const Row& row : rows()) {
        for (const Action& action : row.actions) {
            SCOPED_TRACE(std::string(row.node) + " " + action.input);
            EXPECT_EQ(run(row, action.input), action.expected);
        }
    }
}

// 3D is on here, so each wave is still running after the single step below.
TEST_F(DialogTable, EveryDialogIsBuiltFromItsNodeWithItsButtonsTextsAndTransition) {
    set_user_config(accel_key, true);
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.node);
        TextDialog* dialog = row.make(*this);
        // node() must be the row's node, which ties each maker to its layout.
        EXPECT_EQ(dialog->node(), row.node);
        // Title and body come from the text table, not the key path.
        EXPECT_EQ(dialog->title().text(), tovre::larkui::Skin::primary()->text(std::string(row.node) + "/@title"));
        // An '@' left in the title or body would mean a key path was shown in place of its text.
        EXPECT_EQ(dialog->title().text().find('@'), std::string::npos);
        EXPECT_EQ(dialog->text().text().find('@'), std::string::npos);
        for (const Action& action : row.actions) {
            // Enter and Escape are keys, not buttons, so there is nothing to look up for them.
            if (action.input == "enter" || action.input == "escape") continue;
            tovre::larkui::ImageTextPushButton* b = dialog->button(action.input);
            ASSERT_NE(b, nullptr) << action.input;
            // A missing normal-state image would leave the button undrawn in its resting state.
            EXPECT_NE(b->state_image(tovre::larkui::ImageTextPushButton::normal), nullptr) << action.input;
            EXPECT_FALSE(b->text().empty()) << action.input;
            EXPECT_EQ(b->text().find("menu/"), std::string::npos) << action.input;
        }
        // The wave is the transition the push plays; it sways with 3D on.
        EXPECT_EQ(dialog->wave() != nullptr, row.wave);
        // The push effect is the wave object itself (both null when there is none), so pushing the
        // dialog plays that wave.
        EXPECT_EQ(dialog->create_push_effect(), static_cast<tovre::larkui::PushScreenEffect*>(dialog->wave()));
        // One step pushes and draws the dialog; a wave with 3D on has not finished after it.
        screens().queue_push_modal_screen(dialog);
        step();
        if (row.wave) {
            EXPECT_EQ(dialog->running_effect(), dialog->wave());
            EXPECT_LT(dialog->wave()->progress(), 1.0f);
        } else {
            EXPECT_EQ(dialog->running_effect(), nullptr);
        }
        // Popping and then calling controller().update() also releases the held glide notice
        // before the next row is built.
        screens().queue_pop_screen();
        step();
        controller().update();
    }
}

// Only rows with a wave are checked; for the others there is no transition to time.
TEST_F(DialogTable, WithoutThreeDTheWaveEndsAtTheFirstStep) {
    set_user_config(accel_key, false);
    for (const Row& row : rows()) {
        if (!row.wave) continue;
        SCOPED_TRACE(row.node);
        TextDialog* dialog = row.make(*this);
        screens().queue_push_modal_screen(dialog);
        step();  // pushed and drawn: the transition steps once per drawn frame
        ASSERT_EQ(dialog->running_effect(), dialog->wave());
        // The second drawn frame brings the wave's progress to 1.0 and clears the running effect.
        step();
        EXPECT_EQ(dialog->running_effect(), nullptr);
        EXPECT_EQ(dialog->wave()->progress(), 1.0f);
        screens().queue_pop_screen();
        step();
    }
}

// With an empty node the two-argument constructor builds the level's own notice, which is centred.
// MiniGameComplete takes its place from its node instead.
TEST_F(Dialogs, ACompleteNoticeWithAPlaceStandsThereTheLevelsIsCentred) {
    struct Case {
        const char* node;  // "" for the level's own notice
        tovre::larkui::IntPoint at;
        tovre::larkui::IntSize size;
    };
    // The centred case in the 800 x 600 frame: (800 - 480) / 2 = 160 and (600 - 330) / 2 = 135.
    for (const Case& c : {Case{"", {160, 135}, {480, 330}}, Case{"menu/MiniGameComplete", {620, 150}, {164, 270}}}) {
        SCOPED_TRACE(c.node);
        auto notice = *c.node ? std::make_unique<LevelCompleteScreen>(system(), c.node, note("continue"))
                              : std::make_unique<LevelCompleteScreen>(system(), note("continue"));
        open(*notice);
        EXPECT_EQ(notice->control().position(), c.at);
        EXPECT_EQ(notice->size(), c.size);
        // Opening records nothing, and clearing here makes sure the comparison covers only the
        // press.
        journal.clear();
        press(*notice, "continue");
        EXPECT_EQ(journal, Events{"continue"}) << "its continue is where it is drawn";
        screens().queue_pop_screen();
        step();
        EXPECT_EQ(top(), base());
    }
}

// Without callbacks, ok still queues the confirmation's pop, while the game-break dialog (which
// never pops itself) simply stays on top.
TEST_F(Dialogs, UnsetCallbacksLeaveTheConfirmationsOnlyTheirPop) {
    ConfirmCloseGameScreen* close = controller().confirm_close_game_screen();
    open(*close);
    press(*close, "ok");
    EXPECT_TRUE(screens().has_pending_pop());
    step();
    EXPECT_EQ(top(), base());
    GameBreakScreen* pause_menu = controller().game_break_screen();
    open(*pause_menu);
    // Escape and then exit: neither queues a pop when no result callback is set.
    key(27);
    press(*pause_menu, "exit");
    EXPECT_FALSE(screens().has_pending_pop());
    EXPECT_EQ(top(), pause_menu);
}

// Escape gives result 0 and Enter nothing; the three buttons give 1, 2 and 0. No input queues a
// pop, so after three steps the dialog is still on top and the journal has no "pop".
TEST_F(Dialogs, TheContinueSavedGameDialogNeverPopsItself) {
    ContinueSavedGameScreen* saved = controller().continue_saved_game_screen();
    note_results(*saved);
    open(*saved);
    key(27);
    key(13);
    for (const char* name : {"load-saved-game", "start-new-game", "cancel"}) press(*saved, name);
    step(3);
    EXPECT_EQ(top(), saved);
    EXPECT_EQ(journal, (Events{"result 0", "result 1", "result 2", "result 0"}));
}

TEST_F(Dialogs, TheRemovePlayerNameIsCentredAtItsNodesHeightAndDrawnAfterTheTexts) {
    ConfirmRemovePlayerScreen* remove = controller().confirm_remove_player_screen("Mira");
    tovre::larkui::StringSpot& name = remove->name_spot();
    EXPECT_EQ(name.text(), "Mira");
    ASSERT_NE(name.font(), nullptr);
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    EXPECT_EQ(name.font(), skin.node_font("menu/confirm-remove-player/name/font"));
    EXPECT_EQ(name.size(), name.text_size());
    // The name is centred across the dialog's width. For example, in a 400-wide dialog a 80-wide
    // name starts at (400 - 80) / 2 = 160.
    EXPECT_EQ(name.left(), (remove->size().width - name.text_size().width) / 2);
    // The vertical place comes from the name node's position, not from centring.
    EXPECT_EQ(name.top(), skin.position("menu/confirm-remove-player/name").y);

    // The name's pixels: a frame drawn with the name and one without.
    open(*remove);
    // Paints a frame with the name visible, so that it can be compared with a frame in which the
    // name is hidden.
    paint();
    Lark::MemoryImage with_name;
    with_name.create(800, 600);
    // The frame is 800 x 600, and the copy counts pixels (elements of get_bits), not bytes.
    std::copy_n(frame.get_bits(), 800 * 600, with_name.get_bits());
    name.hide();
    // Without a redraw request the next paint may leave the dialog as it was, and the frames would
    // not differ.
    remove->control().request_redraw();
    paint();
    const auto at = remove->control().absolute_position();
    int changed = 0;
    // Walks the name's rectangle in screen coordinates: the dialog's absolute position plus the
    // name's offsets inside it.
    for (int y = at.y + name.top(); y < at.y + name.top() + name.height(); ++y)
        for (int x = at.x + name.left(); x < at.x + name.left() + name.width(); ++x)
            changed += with_name.get_bits()[y * 800 + x] != frame.get_bits()[y * 800 + x];
    // More than 20 changed pixels inside that rectangle shows that the name was visible in the
    // first frame.
    EXPECT_GT(changed, 20);
}

TEST_F(Dialogs, TheContinueSavedGameSpotsAreStyledAndStayEmpty) {
    ContinueSavedGameScreen* saved = controller().continue_saved_game_screen();
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    // Both spots take their fonts from their own nodes; their texts stay empty because nothing
    // fills them.
    EXPECT_EQ(saved->score_spot().font(), skin.node_font("menu/continue-saved-game/score/font"));
    EXPECT_EQ(saved->game_stage_spot().font(), skin.node_font("menu/continue-saved-game/game-stage/font"));
    EXPECT_NE(saved->score_spot().font(), nullptr);
    EXPECT_TRUE(saved->score_spot().text().empty());
    EXPECT_TRUE(saved->game_stage_spot().text().empty());
}

// ------------------------------------------------------------------ pause

class PauseDialog : public Dialogs {
protected:
    // The 3D setting is applied before the dialog is built. The push is queued but not stepped, so
    // a test can watch the transition from its very first frame.
    GamePauseScreen* open_pause(bool with_3d) {
        set_user_config(accel_key, with_3d);
        GamePauseScreen* pause = controller().game_pause_screen();
        pause->set_resume_callback(note("resume"));
        screens().queue_push_modal_screen(pause);
        return pause;
    }
    // The pause flags in the order they were sent, as recorded by the fixture's services.
    const std::vector<int>& flags() const { return services.pause_flags; }
};

// Expected sequence: nothing while the wave runs, 1 when it ends, 0 when a dialog is pushed above,
// and no new 1 when the pause dialog is on top again.
TEST_F(PauseDialog, TheFlagIsOneOnlyFromTheEndOfTheTransitionToTheDeactivation) {
    GamePauseScreen* pause = open_pause(true);
    step();
    ASSERT_EQ(top(), pause);
    ASSERT_NE(pause->running_effect(), nullptr);
    step(3);
    EXPECT_TRUE(flags().empty()) << "still swimming in";
    int steps = 0;
    while (pause->running_effect() && steps++ < 200) step();
    EXPECT_EQ(flags(), (std::vector<int>{1}));

    // Another dialog above it deactivates it: 0, and 0 stays when it is
    // the top again.
    ConfirmCloseGameScreen* close = controller().confirm_close_game_screen();
    screens().queue_push_modal_screen(close);
    step();
    EXPECT_EQ(flags(), (std::vector<int>{1, 0}));
    screens().queue_pop_screen();
    // Two steps let the pop finish and the pause dialog become the top again; no flag is sent by
    // that.
    step(2);
    EXPECT_EQ(top(), pause);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0}));
}

// The wave ends while the confirmation is above the pause dialog, so no 1 may be sent.
TEST_F(PauseDialog, ATransitionEndingBelowAnotherDialogLeavesTheFlagAlone) {
    GamePauseScreen* pause = open_pause(true);
    step();
    ASSERT_NE(pause->running_effect(), nullptr);
    ConfirmCloseGameScreen* close = controller().confirm_close_game_screen();
    screens().queue_push_modal_screen(close);
    step();
    for (int i = 0; i < 200 && pause->running_effect(); ++i) step();
    EXPECT_EQ(top(), close);
    // This also passes when no flag was sent at all; it only rules out a 1.
    for (int flag : flags()) EXPECT_EQ(flag, 0);
}

TEST_F(PauseDialog, SpaceOrALeftClickCloseItOnlyAsTopOtherInputDoesNothing) {
    GamePauseScreen* pause = open_pause(false);
    open(*pause);
    const auto at = pause->control().absolute_position();
    // A point 40 pixels inside the dialog's top-left corner, used for every click of this test.
    const int x = at.x + 40, y = at.y + 40;

    // Other keys and the right button.
    for (int code : {13, 27, int('A')}) key(code);
    // The right button is sent as raw messages at the same point, since click() gives a left
    // click.
    screens().process_message(platform::msg::right_button_down, 0, platform::make_point_param(x, y));
    screens().process_message(platform::msg::right_button_up, 0, platform::make_point_param(x, y));
    step(2);
    EXPECT_EQ(top(), pause);
    EXPECT_TRUE(journal.empty());

    // Below another dialog: neither space nor a click closes it.
    ConfirmCloseGameScreen* close = controller().confirm_close_game_screen();
    // With the confirmation on top, the pause dialog must ignore space and the left click.
    screens().queue_push_modal_screen(close);
    step();
    key(32);
    click(x, y);
    step(2);
    EXPECT_TRUE(journal.empty());
    screens().queue_pop_screen();
    step();
    ASSERT_EQ(top(), pause);

    struct Input {
        const char* what;
        std::function<void()> send;
    };
    // The lambdas capture x, y and the fixture by reference; both stay alive for the loop.
    const Input inputs[] = {{"space", [&] { key(32); }}, {"left click", [&] { click(x, y); }}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.what);
        // The first input has closed the pause dialog, so it is built and opened again for the
        // second.
        if (top() != pause) {
            pause = open_pause(false);
            open(*pause);
        }
        journal.clear();
        input.send();
        EXPECT_TRUE(journal.empty()) << "closes at its next step";
        EXPECT_FALSE(screens().has_pending_pop());
        step();
        // One step queues the pop and calls resume; "pop" comes first, so the pop is queued before
        // the callback runs.
        EXPECT_EQ(journal, (Events{"pop", "resume"}));
        step();
        EXPECT_EQ(top(), base());
        EXPECT_EQ(journal, (Events{"pop", "resume"})) << "once";
    }
}

TEST_F(Dialogs, TheGlideNoticeIsHeldUntilItsPopAndThenReleased) {
    // The weak pointer watches the notice without keeping it alive, so expired() shows when every
    // owner has let go.
    std::weak_ptr<GlideNeedShuffleScreen> watch;
    {
        auto notice = GlideNeedShuffleScreen::create(screens());
        watch = notice;
        notice->set_dialog_result_callback(note("accept"));
        // Once the block ends, the controller's shared ownership is the only thing that keeps the
        // notice alive.
        controller().push_modal_screen(notice);
    }
    step();
    ASSERT_FALSE(watch.expired());
    ASSERT_EQ(top(), watch.lock().get());
    key(13);
    // Enter queues the pop before the accept callback runs.
    EXPECT_EQ(journal, (Events{"pop", "accept"}));
    // After the pop is carried out, nothing holds the notice any more, so the weak pointer
    // expires.
    step(2);
    EXPECT_EQ(top(), base());
    EXPECT_TRUE(watch.expired());
}

// Where the laid-out lines of `text` break it other than at a blank or a
// line break and not right after a "/": the line that ends there and the
// next ("" when there is none).
std::string broken_inside_a_word(std::string text, const std::vector<std::string>& lines) {
    // The text table writes a line break as a backslash followed by n. These are turned into real
    // newlines so that the text matches the laid-out lines.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
        text.replace(at, 2, "\n");
    // Position in the text up to which the lines have been matched.
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // Newlines are stripped from each line so that only its visible characters are compared
        // with the text.
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        // Each line must be the next piece of the text; a mismatch is reported separately from a
        // bad break.
        if (text.compare(at, line.size(), line) != 0) return "not the text: " + line;
        at += line.size();
        if (at >= text.size() || i + 1 == lines.size()) break;
        // A break at a blank or a newline uses up that one character. Example: "One.\n\nTwo." with
        // the lines {"One.", "", "Two."} consumes the newline at 4, matches the empty line,
        // consumes the newline at 5, and then matches "Two.".
        if (text[at] == ' ' || text[at] == '\n') {
            ++at;
        } else if (line.empty() || line.back() != '/') {
            return line + " | " + lines[i + 1];
        }
    }
    return "";
}

TEST_F(Dialogs, APlayerNoticeSaysWhatWhereAndWhyAndClosesByOkEnterOrEscape) {
    using tovre::PlayerNotice;
    auto notice = [](PlayerNotice::Kind kind, std::string file_kind, std::string path, std::string copy,
                     std::string reason, std::string title = {}) {
        PlayerNotice n;
        n.kind = kind;
        n.file_kind = std::move(file_kind);
        n.path = std::move(path);
        n.copy = std::move(copy);
        n.reason = std::move(reason);
        n.title = std::move(title);
        return n;
    };
    const std::string saves = "/home/ann/.local/share/Tovrenna54/Varnok/saves/";
    // The level's key in the autosave paths; it must never appear in a message (checked below).
    const std::string save_key = "0123456789abcdef0123456789ABCDEF";
    const struct {
        PlayerNotice notice;
        const char* node;
        const char* title;
        std::string body;
        const char* input;
    } cases[] = {
        {notice(PlayerNotice::Kind::save_failed, "players", saves + "profiles.dat", "", "read-only file system"),
         "menu/player-notice/not-saved-players", "Not saved",
         "Your players and their progress could not be saved to " + saves +
             "profiles.dat: read-only file system.\\n\\nThe game goes on, but what you do now will not be kept.",
         "ok"},
        // A level's autosave by the level's title, never by its key.
        {notice(PlayerNotice::Kind::save_failed, "level-autosave", saves + "autosave/" + save_key + "/level3", "",
                "no space left on device", "The Lantern Hall"),
         "menu/player-notice/not-saved-level-autosave", "Not saved",
         "The level you left, The Lantern Hall, could not be saved: no space left on device.\\n\\nThe game "
         "goes on. The next time you play the level, it goes on from where it was saved before, or starts from "
         "the beginning if it was never saved.",
         "enter"},
        {notice(PlayerNotice::Kind::folder_unwritable, "", "/home/ann/.local/share", "", "read-only file system"),
         "menu/player-notice/unwritable", "Nothing can be saved",
         "Nothing can be saved in /home/ann/.local/share: read-only file system.\\n\\nYou can play, but nothing "
         "you do will be kept when the game ends.",
         "escape"},
        // One folder of the player's: what it keeps, not everything.
        {notice(PlayerNotice::Kind::folder_unwritable, "settings", "/home/ann/.local/share/Tovrenna54/Varnok/config", "",
                "read-only file system"),
         "menu/player-notice/unwritable-settings", "Settings not kept",
         "Your settings cannot be saved in /home/ann/.local/share/Tovrenna54/Varnok/config: read-only file "
         "system.\\n\\nYou can play, but the changes to your settings will be lost when the game ends.",
         "ok"},
        {notice(PlayerNotice::Kind::folder_unwritable, "saves", saves.substr(0, saves.size() - 1), "",
                "permission denied"),
         "menu/player-notice/unwritable-saves", "Progress not kept",
         "Your players, their progress, the best results and the statistics cannot be saved in " +
             saves.substr(0, saves.size() - 1) + ": permission denied.\\n\\nYou can play, but none of them will be kept when the game ends.",
         "enter"},
        {notice(PlayerNotice::Kind::damaged_file, "players", saves + "profiles.dat", saves + "profiles.dat.bad-2",
                ""),
         "menu/player-notice/damaged-players", "Damaged file",
         "The file of your players, " + saves +
             "profiles.dat, is damaged. Only the players that could be read from it are listed.\\n\\nThe damaged "
             "file was kept beside it as profiles.dat.bad-2.",
         "ok"},
        {notice(PlayerNotice::Kind::damaged_file, "level-autosave", saves + "autosave/" + save_key + "/level3",
                saves + "autosave/" + save_key + "/level3.bad", "", "The Lantern Hall"),
         "menu/player-notice/damaged-level-autosave", "Damaged file",
         "The saved game of the level The Lantern Hall is damaged, so the level starts from the beginning.\\n\\n"
         "The damaged file was kept beside it as level3.bad.",
         "enter"},
        {notice(PlayerNotice::Kind::damaged_file, "statistics", saves + "stats.dat", "", "permission denied"),
         "menu/player-notice/damaged-statistics", "Damaged file",
         "The statistics file " + saves +
             "stats.dat is damaged, so the statistics that could not be read start again.\\n\\nIt could not be "
             "moved aside (permission denied), so it stays where it is and the game will not save over it.",
         "enter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        std::weak_ptr<BasicScreen> watch;
        PlayerNoticeScreen* dialog = nullptr;
        {
            // A notice screen is returned as a shared BasicScreen; the dynamic_cast checks that it
            // is a PlayerNoticeScreen.
            std::shared_ptr<BasicScreen> made = controller().create_notice_screen(c.notice);
            dialog = dynamic_cast<PlayerNoticeScreen*>(made.get());
            ASSERT_NE(dialog, nullptr);
            watch = made;
            // After this block the controller's ownership is the only one left, so the weak
            // pointer shows when it is released.
            controller().push_modal_screen(made);
        }
        // The text node is chosen by notice kind and file kind. For example, save_failed with
        // "players" gives not-saved-players, and folder_unwritable with no file kind gives the
        // plain unwritable node.
        EXPECT_EQ(PlayerNoticeScreen::text_node(c.notice), c.node);
        // All notices share one layout node; only the texts differ.
        EXPECT_EQ(dialog->node(), "menu/player-notice");
        EXPECT_EQ(dialog->title().text(), c.title);
        EXPECT_EQ(dialog->message(), c.body);
        EXPECT_EQ(dialog->message().find(save_key), std::string::npos);
        open(*dialog);
        // The body is laid out in lines inside the frame, clear of its
        // edges; a path is broken only after a separator, and no line
        // starts with what follows it.
        const std::vector<std::string>& lines = dialog->text().lines();
        // The two line breaks alone make three lines, so at least four means the body was also
        // wrapped.
        EXPECT_GE(lines.size(), 4u);
        EXPECT_EQ(broken_inside_a_word(c.body, lines), "");
        EXPECT_GT(dialog->text().position().x, 0);
        // The text must end at least 20 pixels before the dialog's right edge.
        EXPECT_LE(dialog->text().position().x + dialog->text().width(), dialog->size().width - 20);
        const std::string input = c.input;
        if (input == "enter") key(13);
        else if (input == "escape") key(27);
        else press(*dialog, input);
        // ok, Enter and Escape each queue the pop at once.
        EXPECT_TRUE(screens().has_pending_pop()) << input;
        step(2);
        EXPECT_EQ(top(), base());
        EXPECT_TRUE(watch.expired()) << "released once popped";
    }
}

// Where no dialog can show a notice any more (standard error at the end),
// its words say what happened in one paragraph: the dialog's first one,
// and for a damaged file where its copy lies or why it stays.
TEST_F(Dialogs, ANoticeNoDialogCanShowSaysWhatHappenedInTheDialogsWords) {
    using tovre::PlayerNotice;
    const std::string saves = "/home/ann/.local/share/Tovrenna54/Varnok/saves/";
    auto notice = [](PlayerNotice::Kind kind, std::string file_kind, std::string path, std::string copy,
                     std::string reason, std::string title = {}) {
        PlayerNotice n;
        n.kind = kind;
        n.file_kind = std::move(file_kind);
        n.path = std::move(path);
        n.copy = std::move(copy);
        n.reason = std::move(reason);
        n.title = std::move(title);
        return n;
    };
    const struct {
        PlayerNotice notice;
        std::string words;
    } cases[] = {
        {notice(PlayerNotice::Kind::save_failed, "level-autosave", saves + "autosave/0123/level3", "",
                "no space left on device", "The Lantern Hall"),
         "The level you left, The Lantern Hall, could not be saved: no space left on device."},
        {notice(PlayerNotice::Kind::save_failed, "program-settings", "/home/ann/x/settings.reg", "",
                "read-only file system"),
         "The game's own settings could not be saved to /home/ann/x/settings.reg: read-only file system."},
        {notice(PlayerNotice::Kind::folder_unwritable, "", "/home/ann/.local/share", "", "not a directory"),
         "Nothing can be saved in /home/ann/.local/share: not a directory."},
        {notice(PlayerNotice::Kind::damaged_file, "players", saves + "profiles.dat", saves + "profiles.dat.bad", ""),
         "The file of your players, " + saves +
             "profiles.dat, is damaged. Only the players that could be read from it are listed. The damaged file "
             "was kept beside it as profiles.dat.bad."},
        {notice(PlayerNotice::Kind::damaged_file, "statistics", saves + "stats.dat", "", "permission denied"),
         "The statistics file " + saves +
             "stats.dat is damaged, so the statistics that could not be read start again. It could not be moved "
             "aside (permission denied), so it stays where it is and the game will not save over it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // For example, the save_failed autosave case keeps only the first paragraph of its dialog,
        // while the damaged-file cases join their second paragraph to the first with one space.
        EXPECT_EQ(game_screen_factory().notice_words(c.notice), c.words);
    }
}

TEST(PlayerNoticeLines, APathIsBrokenOnlyAfterItsSeparators) {
    // One unit a character: the lines' widths are their lengths.
    const auto width = [](const std::string& text) { return static_cast<int>(text.size()); };
    const struct {
        const char* text;
        // The widest line allowed, in the units of the width function (here characters).
        int limit;
        std::vector<std::string> lines;
    } cases[] = {
        // Words fill the line; a path that fits on a line of its own goes there.
        {"Nothing can be saved in /home/ann/data: read-only.", 24,
         {"Nothing can be saved in", "/home/ann/data:", "read-only."}},
        // A path wider than a line: broken after a "/", never inside a name,
        // and the colon stays with the name it follows.
        {"Saved to /tmp/kp/ro/Tovrenna54/Varnok/saves/profiles.dat: read-only file system.", 30,
         {"Saved to /tmp/kp/ro/", "Tovrenna54/Varnok/saves/", "profiles.dat: read-only file", "system."}},
        // Line breaks, as the text table writes them, start new lines.
        {"One.\\n\\nTwo.", 30, {"One.", "", "Two."}},
        // Only one name wider than a line is broken elsewhere.
        {"at /abcdefghijkl/x", 8, {"at /", "abcdefgh", "ijkl/x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Example, the last case: "at /abcdefghijkl/x" with limit 8 breaks after "/", then splits
        // the 12-letter name at 8 characters, because that name alone is wider than a line.
        EXPECT_EQ(PlayerNoticeScreen::break_lines(c.text, width, c.limit), c.lines);
    }
}

TEST_F(Dialogs, EveryKeptFileOfTheTableHasItsTextsInTheData) {
    using tovre::PlayerNotice;
    // The seven files the game keeps; all but the layout files are set
    // aside when damaged.
    const std::pair<const char*, bool> kept[] = {
        {"players", true},         {"settings", true},         {"best-results", true}, {"statistics", true},
        {"level-autosave", true},  {"program-settings", true}, {"layout", false},
    };
    // The kinds must match the seven listed here: the same count, and each listed kind found among
    // them.
    std::vector<std::string> kinds = PlayerNoticeScreen::kept_file_kinds();
    ASSERT_EQ(kinds.size(), std::size(kept));
    for (const auto& [kind, damaged] : kept) {
        SCOPED_TRACE(kind);
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end());
        for (const PlayerNotice::Kind notice_kind : {PlayerNotice::Kind::save_failed, PlayerNotice::Kind::damaged_file}) {
            // Layout files have no damaged-file texts, so only their save_failed texts are
            // checked.
            if (notice_kind == PlayerNotice::Kind::damaged_file && !damaged) continue;
            PlayerNotice n;
            n.kind = notice_kind;
            n.file_kind = kind;
            n.path = "/home/ann/saves/file";
            n.title = "The Lantern Hall";
            n.reason = "read-only file system";
            // The dialog is built directly on the stack and never pushed; only its texts are read.
            PlayerNoticeScreen dialog(screens(), n);
            // A text the data lacks shows as its node's name.
            EXPECT_EQ(dialog.message().find("menu/"), std::string::npos) << dialog.message();
            // The title must contain something other than blanks.
            EXPECT_NE(dialog.title().text().find_first_not_of(' '), std::string::npos);
        }
    }
}

}  // namespace
