/*
 * One table gives each dialog kind its skin and text node and what Enter and Escape do on it, and
 * the code here carries those actions out. The three lookups scan that table by kind.
 * DialogResults::run applies one action: it queues the pop first, then calls the matching
 * callback. GamePauseLogic only marks a close request and carries it out at the next calculation.
 */
#include "gui/dialogs/modal_dialogs.h"

#include "gui/dialogs/dialogs.h"
#include "gui/app/game_services.h"

namespace tovre::varnok::gui {

namespace {

using Call = DialogKeyAction::Call;

// One row per DialogKind; `enter` and `escape` are the actions DialogResults::on_accept_key and
// on_cancel_key run.
struct DialogRow {
    DialogKind kind;
    std::string_view node;
    DialogKeyAction enter;
    DialogKeyAction escape;
};

// No pop and Call::none, so the key does nothing at all.
constexpr DialogKeyAction nothing{};

// Rows with pop false leave the pop to the callback's owner. For example, Escape on game_break
// calls the ButtonId callback with resume (1) and queues no pop. The rows need not follow the
// enum's order, because row_of searches by kind.
constexpr DialogRow dialog_rows[] = {
    {DialogKind::confirm_close_game, "menu/confirm-close-game", {true, Call::accept}, {true, Call::cancel}},
    {DialogKind::confirm_remove_player, "menu/confirm-remove-player", {true, Call::accept}, {true, Call::none}},
    {DialogKind::confirm_remove_results, "menu/confirm-remove-results", {true, Call::accept}, {true, Call::none}},
    {DialogKind::glide_need_shuffle, "menu/glide_need_shuffle", {true, Call::accept}, {true, Call::none}},
    {DialogKind::continue_saved_game, "menu/continue-saved-game", nothing,
     {false, Call::result, ContinueSavedGameScreen::cancel}},
    {DialogKind::game_break, "menu/game-break", nothing, {false, Call::result, GameBreakScreen::resume}},
    {DialogKind::mission_failed, "menu/mission-failed", nothing, nothing},
    {DialogKind::lose_life, "menu/lose-life", {false, Call::accept}, {false, Call::accept}},
    {DialogKind::level_complete, "menu/LevelCompleteScreen", nothing, nothing},
    {DialogKind::game_pause, "menu/game-pause", nothing, nothing},
    {DialogKind::player_notice, "menu/player-notice", {true, Call::accept}, {true, Call::accept}},
    {DialogKind::unplayable_level, "menu/unplayable-level", {true, Call::accept}, {true, Call::accept}},
};

// Linear search over the dozen rows; a kind without a row would get the first row's actions.
const DialogRow& row_of(DialogKind kind) {
    for (const DialogRow& row : dialog_rows)
        if (row.kind == kind) return row;
    return dialog_rows[0];  // every kind has a row
}

}  // namespace

DialogKeyAction dialog_enter_action(DialogKind kind) { return row_of(kind).enter; }
DialogKeyAction dialog_escape_action(DialogKind kind) { return row_of(kind).escape; }
std::string_view dialog_node(DialogKind kind) { return row_of(kind).node; }

// The pop is queued before the callback runs, so the callback may push its own screen on the
// stack. A callback that was never set is skipped, and the key then only pops.
void DialogResults::run(const DialogKeyAction& action) {
    if (action.pop && pop_) pop_();
    switch (action.call) {
    case Call::none: break;
    case Call::accept:
        if (accept_) accept_();
        break;
    case Call::cancel:
        if (cancel_) cancel_();
        break;
    case Call::result:
        if (result_) result_(action.result);
        break;
    }
}

// The flag goes to the sink given at construction, else to the game services installed now; with
// neither, the flag goes nowhere.
void GamePauseLogic::set_flag(int shown) {
    if (PauseFlagSink* sink = app_ ? app_ : game_services()) sink->set_pause_screen_shown(shown);
}

// The request is cleared before pop and resume run, so one request closes the dialog once even if
// a callback starts another calculation.
void GamePauseLogic::on_calculate() {
    if (!close_) return;
    close_ = false;
    if (pop_) pop_();
    if (resume_) resume_();
}

}  // namespace tovre::varnok::gui
