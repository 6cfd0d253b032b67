// The game's small modal dialogs: which dialog does what on the Enter and
// Escape keys, and how a key or button result reaches the opener's
// callbacks. The dialog screens route their keys and buttons through
// DialogResults so that a click and the matching key do the same thing.
#pragma once

#include <functional>
#include <string_view>

#include "gui/app/game_services.h"

// The dialog screens themselves, with their ButtonId results, are in
// gui/dialogs/dialogs.h.

namespace tovre::varnok::gui {

enum class DialogKind {
    confirm_close_game,
    confirm_remove_player,
    confirm_remove_results,
    glide_need_shuffle,
    continue_saved_game,
    game_break,
    mission_failed,
    lose_life,
    level_complete,
    game_pause,
    player_notice,
    unplayable_level,
};

// What a key does on a dialog.
struct DialogKeyAction {
    enum class Call { none, accept, cancel, result };
    bool pop = false;   // the dialog queues a pop of the top screen first
    Call call = Call::none;
    int result = -1;    // for Call::result

    bool operator==(const DialogKeyAction&) const = default;
};

DialogKeyAction dialog_enter_action(DialogKind kind);
DialogKeyAction dialog_escape_action(DialogKind kind);
// The skin and text node of the dialog, e.g. "menu/confirm-close-game".
std::string_view dialog_node(DialogKind kind);

// A dialog's result callbacks and the way its keys use them. `pop` queues a
// pop of the top screen on the screen system; it runs before the callback,
// which runs at once (the pop is applied at the next calculation of the
// stack). A callback never set makes the key do only its pop.
class DialogResults {
public:
    DialogResults(DialogKind kind, std::function<void()> pop) : kind_(kind), pop_(std::move(pop)) {}

    // The first result callback: the accept callback of the accept dialogs.
    void set_dialog_result_callback(std::function<void()> accept) { accept_ = std::move(accept); }
    // The first result callback of the dialogs with a ButtonId result.
    void set_dialog_result_callback(std::function<void(int)> result) { result_ = std::move(result); }
    // The second callback (the close confirmation's cancel).
    void set_cancel_callback(std::function<void()> cancel) { cancel_ = std::move(cancel); }

    void on_accept_key() { run(dialog_enter_action(kind_)); }
    void on_cancel_key() { run(dialog_escape_action(kind_)); }
    // A result button: calls the ButtonId callback with `id`; no pop.
    void on_result_button(int id) { run({false, DialogKeyAction::Call::result, id}); }

    DialogKind kind() const { return kind_; }

private:
    void run(const DialogKeyAction& action);

    DialogKind kind_;
    std::function<void()> pop_;
    std::function<void()> accept_;
    std::function<void()> cancel_;
    std::function<void(int)> result_;
};

// The pause dialog's behaviour apart from drawing: the flag is 1 only from
// the end of its entry transition (when it is top) to its deactivation; a
// space key or a left click closes it only while it is top; the close
// happens at its next calculation, which queues the pop and calls resume.
// The flag goes to `app`, or with null to the game services installed at
// the moment (gui/app/game_services.h; none installed: nowhere).
class GamePauseLogic {
public:
    explicit GamePauseLogic(PauseFlagSink* app, std::function<void()> pop) : app_(app), pop_(std::move(pop)) {}

    void set_resume_callback(std::function<void()> resume) { resume_ = std::move(resume); }

    // Any key or click of the any-key control; only `closes` ones count.
    void on_any_key(bool is_top, bool closes) { if (is_top && closes) close_ = true; }
    void on_calculate();
    void on_push_effect_finished(bool is_top) { if (is_top) set_flag(1); }
    void on_deactivated() { set_flag(0); }

private:
    void set_flag(int shown);

    PauseFlagSink* app_;
    std::function<void()> pop_;
    std::function<void()> resume_;
    bool close_ = false;
};

}  // namespace tovre::varnok::gui
