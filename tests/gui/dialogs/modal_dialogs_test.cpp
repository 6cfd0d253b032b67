// The dialogs' Enter/Escape behaviour and the pause dialog's flag window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/modal_dialogs.h"

namespace {

using namespace tovre::varnok::gui;

// Records pops and callbacks in the order they happen.
struct Journal {
    // The journal of pops and callbacks, in the order they fire on one dialog.
    std::vector<std::string> events;
    // Every dialog built here logs "pop" through the function given to its constructor. When
    // with_callbacks is false, neither callback is set, so only pops can appear.
    DialogResults make(DialogKind kind, bool with_callbacks = true) {
        DialogResults d(kind, [this] { events.push_back("pop"); });
        if (with_callbacks) {
            // These three kinds get a callback that takes the int result and logs it as "result
            // N". All other kinds get a parameterless accept callback.
            if (kind == DialogKind::continue_saved_game || kind == DialogKind::game_break ||
                kind == DialogKind::mission_failed)
                d.set_dialog_result_callback([this](int r) { events.push_back("result " + std::to_string(r)); });
            else
                d.set_dialog_result_callback([this] { events.push_back("accept"); });
            d.set_cancel_callback([this] { events.push_back("cancel"); });
        }
        return d;
    }
};

using Events = std::vector<std::string>;

// The expected journals after one Enter and one Escape. An empty list means the key does nothing
// on that kind.
struct KeyCase {
    DialogKind kind;
    const char* node;
    Events enter;
    Events escape;
};

TEST(ModalDialogs, EnterAndEscapeTable) {
    // When a pop and a callback both fire, the pop comes first, as in confirm_close_game's {"pop",
    // "accept"}. continue_saved_game and game_break answer Escape with a result and no pop.
    // lose_life accepts on both keys without popping.
    const KeyCase cases[] = {
        {DialogKind::confirm_close_game, "menu/confirm-close-game", {"pop", "accept"}, {"pop", "cancel"}},
        {DialogKind::confirm_remove_player, "menu/confirm-remove-player", {"pop", "accept"}, {"pop"}},
        {DialogKind::confirm_remove_results, "menu/confirm-remove-results", {"pop", "accept"}, {"pop"}},
        {DialogKind::glide_need_shuffle, "menu/glide_need_shuffle", {"pop", "accept"}, {"pop"}},
        {DialogKind::continue_saved_game, "menu/continue-saved-game", {}, {"result 0"}},
        {DialogKind::game_break, "menu/game-break", {}, {"result 1"}},
        {DialogKind::mission_failed, "menu/mission-failed", {}, {}},
        {DialogKind::lose_life, "menu/lose-life", {"accept"}, {"accept"}},
        {DialogKind::level_complete, "menu/LevelCompleteScreen", {}, {}},
        {DialogKind::game_pause, "menu/game-pause", {}, {}},
        {DialogKind::player_notice, "menu/player-notice", {"pop", "accept"}, {"pop", "accept"}},
    };
    // Each key gets its own Journal and its own dialog, so one key's events never leak into the
    // other's list.
    for (const KeyCase& c : cases) {
        // Failures then name the dialog's node.
        SCOPED_TRACE(c.node);
        EXPECT_EQ(dialog_node(c.kind), c.node);
        Journal enter;
        enter.make(c.kind).on_accept_key();
        EXPECT_EQ(enter.events, c.enter);
        Journal escape;
        escape.make(c.kind).on_cancel_key();
        EXPECT_EQ(escape.events, c.escape);
    }
}

// Only the close dialog pops, once per key, which gives the two pops. The game_break key and
// button pop nothing, and with no callbacks set they log nothing either.
TEST(ModalDialogs, UnsetCallbacksLeaveOnlyThePop) {
    Journal j;
    DialogResults close = j.make(DialogKind::confirm_close_game, false);
    close.on_accept_key();
    close.on_cancel_key();
    DialogResults brk = j.make(DialogKind::game_break, false);
    brk.on_cancel_key();
    brk.on_result_button(GameBreakScreen::options);
    EXPECT_EQ(j.events, (Events{"pop", "pop"}));
}

// The expected journal takes load_saved_game as 1, start_new_game as 2 and cancel as 0. None of
// these presses pops the dialog.
TEST(ModalDialogs, ResultButtonsReportTheirIdWithoutPopping) {
    Journal j;
    DialogResults cont = j.make(DialogKind::continue_saved_game);
    cont.on_result_button(ContinueSavedGameScreen::load_saved_game);
    cont.on_result_button(ContinueSavedGameScreen::start_new_game);
    cont.on_result_button(ContinueSavedGameScreen::cancel);
    EXPECT_EQ(j.events, (Events{"result 1", "result 2", "result 0"}));
}

// This keeps every write, so the test can check redundant writes as well as the current value.
// flag() reads 0 until the first write.
struct FlagApp : PauseFlagSink {
    std::vector<int> writes;
    void set_pause_screen_shown(int shown) override { writes.push_back(shown); }
    int flag() const { return writes.empty() ? 0 : writes.back(); }
};

TEST(GamePause, FlagIsSetOnlyFromTheEndOfTheTransitionToDeactivation) {
    FlagApp app;
    GamePauseLogic pause(&app, [] {});
    EXPECT_EQ(app.flag(), 0);
    pause.on_push_effect_finished(false);  // something was pushed above it meanwhile
    EXPECT_EQ(app.flag(), 0);
    pause.on_push_effect_finished(true);
    EXPECT_EQ(app.flag(), 1);
    pause.on_deactivated();
    EXPECT_EQ(app.flag(), 0);
    // Exactly two writes: construction writes nothing, and the false finish writes nothing.
    EXPECT_EQ(app.writes, (std::vector<int>{1, 0}));
}

TEST(GamePause, ClosesOnlyAsTopAndOnlyOnceAtItsNextCalculation) {
    FlagApp app;
    Events events;
    GamePauseLogic pause(&app, [&] { events.push_back("pop"); });
    pause.set_resume_callback([&] { events.push_back("resume"); });
    pause.on_any_key(true, false);  // another key or a right click
    pause.on_any_key(false, true);  // space while another dialog is on top
    // Neither earlier key closes the pause dialog.
    pause.on_calculate();
    EXPECT_TRUE(events.empty());
    pause.on_any_key(true, true);
    EXPECT_TRUE(events.empty());  // only at the next calculation
    // The pop comes before the resume, and two calculations still close the dialog only once.
    pause.on_calculate();
    pause.on_calculate();
    EXPECT_EQ(events, (Events{"pop", "resume"}));
}

}  // namespace
