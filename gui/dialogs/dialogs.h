// The game's small modal dialogs. Each is a text dialog (title and body from
// the text table, in the frame its node's "type" names) with push buttons
// built from sub-nodes of its node; a click on a button does what the
// matching key does (see gui/dialogs/modal_dialogs.h for the Enter/Escape table).
//
//   dialog                       node                          built by
//   ConfirmCloseGameScreen       "menu/confirm-close-game"      controller getter
//   ConfirmRemovePlayerScreen    "menu/confirm-remove-player"   controller getter (player name)
//   ConfirmRemoveResultsScreen   "menu/confirm-remove-results"  controller getter
//   GlideNeedShuffleScreen       "menu/glide_need_shuffle"      create()
//   ContinueSavedGameScreen      "menu/continue-saved-game"     controller getter
//   GameBreakScreen              "menu/game-break"              controller getter
//   MissionFailedScreen          "menu/mission-failed"          controller getter
//   LoseLifeScreen               "menu/lose-life"               controller getter
//   LevelCompleteScreen          "menu/LevelCompleteScreen"     constructor (continue callback),
//                                or another node (a mini-game's)
//   GamePauseScreen              "menu/game-pause"              controller getter
//   PlayerNoticeScreen           "menu/player-notice"           controller (create_notice_screen)
//   UnplayableLevelScreen        "menu/unplayable-level"        constructor (unplayable_level_screen.h)
//
// The opener sets the result callbacks before it pushes the dialog modally.
// Confirmations queue their own pop and then call back; the dialogs with a
// ButtonId result, the lost life and the level complete leave the pop to
// their callback's owner.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/basic_screen.h"
#include "gui/dialogs/modal_dialogs.h"

namespace tovre {
struct PlayerNotice;
}

namespace tovre::larkui {
class ImageTextPushButton;
class StringSpot;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class WavePushScreenEffect;

// What every dialog of this file shares: the result callbacks applied by
// the keys, the buttons and the optional wave transition.
class TextDialog : public ModalScreenWithText {
public:
    ~TextDialog() override;

    void on_accept_key() override;
    void on_cancel_key() override;
    larkui::PushScreenEffect* create_push_effect() override;

    DialogKind kind() const { return results_.kind(); }
    // The button built from node + "/" + name, or null.
    larkui::ImageTextPushButton* button(const std::string& name) const;
    // The wave transition, or null for the dialogs that enter at once.
    WavePushScreenEffect* wave() const { return wave_.get(); }

protected:
    TextDialog(ScreenSystem& system, DialogKind kind, bool wave);
    // A dialog of that kind built from another skin and text node.
    TextDialog(ScreenSystem& system, DialogKind kind, const std::string& node, bool wave);
    // A button from node + "/" + name on the root control.
    void add_button(const std::string& name, std::function<void()> on_click);
    DialogResults& results() { return results_; }

private:
    struct Button;
    DialogResults results_;
    std::vector<std::unique_ptr<Button>> buttons_;
    std::unique_ptr<WavePushScreenEffect> wave_;
};

// A dialog whose first result callback takes no argument.
class AcceptDialog : public TextDialog {
public:
    void set_dialog_result_callback(std::function<void()> accept) {
        results().set_dialog_result_callback(std::move(accept));
    }

protected:
    using TextDialog::TextDialog;
};

class ConfirmCloseGameScreen : public AcceptDialog {
public:
    explicit ConfirmCloseGameScreen(ScreenSystem& system);
    ~ConfirmCloseGameScreen() override;
    // A second close request while it is up is ignored.
    CloseRequest close_request() const override { return CloseRequest::ignore; }
    void set_cancel_callback(std::function<void()> cancel) { results().set_cancel_callback(std::move(cancel)); }
};

class ConfirmRemovePlayerScreen : public AcceptDialog {
public:
    ConfirmRemovePlayerScreen(ScreenSystem& system, const std::string& player_name);
    ~ConfirmRemovePlayerScreen() override;

    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::StringSpot& name_spot() { return *name_; }

private:
    std::unique_ptr<larkui::StringSpot> name_;
};

class ConfirmRemoveResultsScreen : public AcceptDialog {
public:
    explicit ConfirmRemoveResultsScreen(ScreenSystem& system);
    ~ConfirmRemoveResultsScreen() override;
};

class GlideNeedShuffleScreen : public AcceptDialog {
public:
    explicit GlideNeedShuffleScreen(ScreenSystem& system);
    ~GlideNeedShuffleScreen() override;
    // A new notice, to be handed to SessionControllerBase::push_modal_screen.
    static std::shared_ptr<GlideNeedShuffleScreen> create(ScreenSystem& system);
    // Queues the pop, then calls the accept callback.
    void accept() { on_accept_key(); }
};

class ContinueSavedGameScreen : public TextDialog {
public:
    enum ButtonId { cancel = 0, load_saved_game = 1, start_new_game = 2 };

    explicit ContinueSavedGameScreen(ScreenSystem& system);
    ~ContinueSavedGameScreen() override;
    void set_dialog_result_callback(std::function<void(ButtonId)> result);

    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::StringSpot& score_spot() { return *score_; }
    larkui::StringSpot& game_stage_spot() { return *game_stage_; }

private:
    std::unique_ptr<larkui::StringSpot> score_;
    std::unique_ptr<larkui::StringSpot> game_stage_;
};

class GameBreakScreen : public TextDialog {
public:
    // "/continue" is `resume`: continue is a keyword.
    enum ButtonId { exit = 0, resume = 1, options = 2 };

    explicit GameBreakScreen(ScreenSystem& system);
    ~GameBreakScreen() override;
    void set_dialog_result_callback(std::function<void(ButtonId)> result);
};

class MissionFailedScreen : public TextDialog {
public:
    enum ButtonId { restart = 0 };

    explicit MissionFailedScreen(ScreenSystem& system);
    ~MissionFailedScreen() override;
    void set_dialog_result_callback(std::function<void(ButtonId)> result);
};

class LoseLifeScreen : public AcceptDialog {
public:
    explicit LoseLifeScreen(ScreenSystem& system);
    ~LoseLifeScreen() override;
};

class LevelCompleteScreen : public TextDialog {
public:
    // "/continue" calls `on_continue`; the keys do nothing.
    LevelCompleteScreen(ScreenSystem& system, std::function<void()> on_continue);
    // The same notice built from another node (its frame type, body and
    // button). When that node has a "position" the notice stands there, not
    // in the middle of the screen (a mini-game's notice beside its board),
    // and enters at once.
    LevelCompleteScreen(ScreenSystem& system, const std::string& node, std::function<void()> on_continue);
    ~LevelCompleteScreen() override;

    void on_activated() override;

private:
    void add_continue(std::function<void()> on_continue);

    bool placed_ = false;
    larkui::IntPoint place_;
};

class GamePauseScreen : public TextDialog {
public:
    explicit GamePauseScreen(ScreenSystem& system);
    ~GamePauseScreen() override;

    // Called when the dialog closes (after it queued its pop).
    void set_resume_callback(std::function<void()> resume) { pause_.set_resume_callback(std::move(resume)); }
    // A left press or the space key: closes the dialog at its next step when
    // it is the top of the stack.
    void on_any_key();

    void on_calculate() override;
    void on_push_effect_finished() override;
    void on_deactivated() override;

    DummyAnyKeyScreenControl& any_key_control() { return *any_key_; }

private:
    std::unique_ptr<DummyAnyKeyScreenControl> any_key_;
    GamePauseLogic pause_;
};

// What the player must know about the files kept for them (a save that
// failed, a folder where nothing can be saved, a damaged file set aside):
// one notice of tovre/player_notices.h in the large frame, its title and
// body from the text node of its kind and the table of the game's kept
// files, "%path%", "%title%" (the file's title, else its path), "%copy%"
// (the copy's name) and "%reason%" put in, the body laid out in lines that
// break a path only after a separator; OK, Enter and Escape close it.
class PlayerNoticeScreen : public AcceptDialog {
public:
    PlayerNoticeScreen(ScreenSystem& system, const tovre::PlayerNotice& notice);
    ~PlayerNoticeScreen() override;

    // "menu/player-notice/" + the node of the table's row for the notice's
    // file and kind ("not-saved-players", "damaged-level-autosave", ...),
    // or for a folder "unwritable" (the player's whole folder) or
    // "unwritable-" + what it keeps ("unwritable-settings").
    static std::string text_node(const tovre::PlayerNotice& notice);
    // The kinds of kept file the table has texts for.
    static std::vector<std::string> kept_file_kinds();
    // The body as shown (before it is laid out in lines).
    const std::string& message() const { return message_; }
    // The body of the notice's dialog, its file, title, copy and reason put
    // in (without the skin: the text node). With `what_happened`, only what
    // happened, in one paragraph: the text's first one (the rest tells how
    // the game goes on), then for a damaged file where its copy lies or why
    // it stays (without the skin: the text node, the path and the reason).
    static std::string body_of(const tovre::PlayerNotice& notice, bool what_happened);

    // The lines of `text` at most `limit` wide (as `width` measures them):
    // broken at blanks, and a word wider than a line after its "/" (never
    // elsewhere unless one name alone is wider than a line). Line breaks
    // (also written as backslash and n) start a new line.
    static std::vector<std::string> break_lines(const std::string& text,
                                                const std::function<int(const std::string&)>& width, int limit);

private:
    std::string message_;
};

}  // namespace tovre::varnok::gui
