/*
 * Builds the game's modal dialogs on one base, TextDialog, which owns named skin buttons and a
 * results handler that pops the screen. Each dialog's constructor adds its buttons and wires each
 * click to the accept key, the cancel key, or a result id passed to the handler, and callbacks
 * typed by button id are wrapped as integer callbacks. PlayerNoticeScreen tells the player about a
 * kept file that could not be saved or read, or a folder that cannot be written. It picks a skin
 * node from the kept-file table, fills the text's placeholders, then wraps the text to the
 * dialog's width with the font.
 */
#include "gui/dialogs/dialogs.h"

#include <utility>

#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/save_paths.h"
#include "Core/stats_file.h"
#include "framework/app/settings_store.h"
#include "framework/font/font.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/app/transitions.h"
#include "larkui/app.h"
#include "larkui/buttons.h"
#include "larkui/property_files.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "tovre/player_notices.h"

namespace tovre::varnok::gui {

namespace {

// A one-line spot styled from node + "/font" (font) and node (colour).
std::unique_ptr<larkui::StringSpot> styled_spot(const std::string& node) {
    // With no primary skin the spot keeps its default font, colour and position.
    auto spot = std::make_unique<larkui::StringSpot>();
    if (larkui::Skin* skin = larkui::Skin::primary()) {
        spot->set_font(skin->node_font(node + "/font"));
        spot->set_color(skin->color(node));
        spot->set_position(skin->position(node));
    }
    return spot;
}

// A ButtonId callback as the integer callback the keys and buttons call.
template <class Id>
std::function<void(int)> as_int_result(std::function<void(Id)> result) {
    // An empty callback stays empty, so the caller still sees no callback at all.
    if (!result) return {};
    // The integer id the button reports is cast back to the dialog's own ButtonId.
    return [result = std::move(result)](int id) { result(static_cast<Id>(id)); };
}

}  // namespace

// ------------------------------------------------------------------ base

struct TextDialog::Button {
    std::string name;
    larkui::ImageTextPushButton control;
    Button(larkui::Control& parent, std::string button_name, const std::string& node)
        : name(std::move(button_name)), control(&parent, node) {}
};

TextDialog::TextDialog(ScreenSystem& system, DialogKind kind, bool wave)
    : TextDialog(system, kind, std::string(gui::dialog_node(kind)), wave) {}

TextDialog::TextDialog(ScreenSystem& system, DialogKind kind, const std::string& node, bool wave)
    : ModalScreenWithText(system, node), results_(kind, [this] { this->system().queue_pop_screen(); }) {
    // Without a wave, create_push_effect returns null.
    if (wave) wave_ = std::make_unique<WavePushScreenEffect>(*this);
}

TextDialog::~TextDialog() = default;

void TextDialog::on_accept_key() { results_.on_accept_key(); }
void TextDialog::on_cancel_key() { results_.on_cancel_key(); }

larkui::PushScreenEffect* TextDialog::create_push_effect() { return wave_.get(); }

larkui::ImageTextPushButton* TextDialog::button(const std::string& name) const {
    // Linear search, first match by name, and null when no button has that name.
    for (const auto& b : buttons_)
        if (b->name == name) return &b->control;
    return nullptr;
}

void TextDialog::add_button(const std::string& name, std::function<void()> on_click) {
    // Each button reads its skin from the dialog node plus its name, so node "menu/x" and name
    // "ok" give "menu/x/ok". The buttons are held by unique_ptr, so pointers from button() stay
    // valid as more are added.
    auto b = std::make_unique<Button>(control(), name, node() + "/" + name);
    b->control.set_on_click(std::move(on_click));
    buttons_.push_back(std::move(b));
}

// ---------------------------------------------------------- confirmations

ConfirmCloseGameScreen::ConfirmCloseGameScreen(ScreenSystem& system)
    : AcceptDialog(system, DialogKind::confirm_close_game, true) {
    add_button("ok", [this] { on_accept_key(); });
    add_button("cancel", [this] { on_cancel_key(); });
}

ConfirmCloseGameScreen::~ConfirmCloseGameScreen() = default;

ConfirmRemovePlayerScreen::ConfirmRemovePlayerScreen(ScreenSystem& system, const std::string& player_name)
    : AcceptDialog(system, DialogKind::confirm_remove_player, true) {
    add_button("ok", [this] { on_accept_key(); });
    add_button("cancel", [this] { on_cancel_key(); });
    name_ = styled_spot(node() + "/name");
    name_->set_text(player_name);
    // The spot is sized to its text, then centred across the dialog: dialog width 400 and text
    // width 120 give x 140, and y stays as the skin placed it.
    const auto measured = name_->text_size();
    name_->set_size(measured);
    name_->set_position({(size().width - measured.width) / 2, name_->position().y});
}

ConfirmRemovePlayerScreen::~ConfirmRemovePlayerScreen() = default;

void ConfirmRemovePlayerScreen::on_screen_control_draw(Lark::Graphics& g) {
    AcceptDialog::on_screen_control_draw(g);
    name_->draw(g);
}

ConfirmRemoveResultsScreen::ConfirmRemoveResultsScreen(ScreenSystem& system)
    : AcceptDialog(system, DialogKind::confirm_remove_results, true) {
    add_button("ok", [this] { on_accept_key(); });
    add_button("cancel", [this] { on_cancel_key(); });
}

ConfirmRemoveResultsScreen::~ConfirmRemoveResultsScreen() = default;

GlideNeedShuffleScreen::GlideNeedShuffleScreen(ScreenSystem& system)
    : AcceptDialog(system, DialogKind::glide_need_shuffle, false) {
    // This dialog's only button calls accept() directly instead of going through on_accept_key.
    add_button("ok", [this] { accept(); });
}

GlideNeedShuffleScreen::~GlideNeedShuffleScreen() = default;

std::shared_ptr<GlideNeedShuffleScreen> GlideNeedShuffleScreen::create(ScreenSystem& system) {
    return std::make_shared<GlideNeedShuffleScreen>(system);
}

// ------------------------------------------------------- result dialogs

ContinueSavedGameScreen::ContinueSavedGameScreen(ScreenSystem& system)
    : TextDialog(system, DialogKind::continue_saved_game, true) {
    // Each button hands its own ButtonId to the results handler, which passes it to the callback
    // set below.
    add_button("load-saved-game", [this] { results().on_result_button(load_saved_game); });
    add_button("start-new-game", [this] { results().on_result_button(start_new_game); });
    add_button("cancel", [this] { results().on_result_button(cancel); });
    // Nothing in the game sets these two texts: they stay empty.
    score_ = styled_spot(node() + "/score");
    game_stage_ = styled_spot(node() + "/game-stage");
}

ContinueSavedGameScreen::~ContinueSavedGameScreen() = default;

void ContinueSavedGameScreen::set_dialog_result_callback(std::function<void(ButtonId)> result) {
    // The typed callback is stored as an integer callback.
    results().set_dialog_result_callback(as_int_result(std::move(result)));
}

void ContinueSavedGameScreen::on_screen_control_draw(Lark::Graphics& g) {
    TextDialog::on_screen_control_draw(g);
    score_->draw(g);
    game_stage_->draw(g);
}

GameBreakScreen::GameBreakScreen(ScreenSystem& system) : TextDialog(system, DialogKind::game_break, true) {
    add_button("continue", [this] { results().on_result_button(resume); });
    add_button("options", [this] { results().on_result_button(options); });
    add_button("exit", [this] { results().on_result_button(exit); });
}

GameBreakScreen::~GameBreakScreen() = default;

void GameBreakScreen::set_dialog_result_callback(std::function<void(ButtonId)> result) {
    results().set_dialog_result_callback(as_int_result(std::move(result)));
}

MissionFailedScreen::MissionFailedScreen(ScreenSystem& system)
    : TextDialog(system, DialogKind::mission_failed, false) {
    add_button("restart", [this] { results().on_result_button(restart); });
}

MissionFailedScreen::~MissionFailedScreen() = default;

void MissionFailedScreen::set_dialog_result_callback(std::function<void(ButtonId)> result) {
    results().set_dialog_result_callback(as_int_result(std::move(result)));
}

LoseLifeScreen::LoseLifeScreen(ScreenSystem& system) : AcceptDialog(system, DialogKind::lose_life, false) {
    // Continue acts as the cancel key.
    add_button("continue", [this] { on_cancel_key(); });
}

LoseLifeScreen::~LoseLifeScreen() = default;

LevelCompleteScreen::LevelCompleteScreen(ScreenSystem& system, std::function<void()> on_continue)
    : TextDialog(system, DialogKind::level_complete, true) {
    add_continue(std::move(on_continue));
}

namespace {

// True only when a primary skin exists and gives this node a "position".
bool has_place(const std::string& node) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin && skin->has_value(node, "position");
}

}  // namespace

LevelCompleteScreen::LevelCompleteScreen(ScreenSystem& system, const std::string& node,
                                         std::function<void()> on_continue)
    : TextDialog(system, DialogKind::level_complete, node, !has_place(node)), placed_(has_place(node)) {
    // Skin::primary() is non-null here, since placed_ could only be true with a skin.
    if (placed_) place_ = larkui::Skin::primary()->position(node);
    add_continue(std::move(on_continue));
}

LevelCompleteScreen::~LevelCompleteScreen() = default;

void LevelCompleteScreen::add_continue(std::function<void()> on_continue) {
    add_button("continue", [callback = std::move(on_continue)] {
        // An empty callback makes the button do nothing.
        if (callback) callback();
    });
}

void LevelCompleteScreen::on_activated() {
    TextDialog::on_activated();
    // The skin position is applied after the base activation, on every activation.
    if (placed_) control().set_position(place_);
}

// ------------------------------------------------------------------ pause

GamePauseScreen::GamePauseScreen(ScreenSystem& system)
    : TextDialog(system, DialogKind::game_pause, true),
      any_key_(std::make_unique<DummyAnyKeyScreenControl>(control())),
      pause_(nullptr, [this] { this->system().queue_pop_screen(); }) {
    // The any-key control covers the whole dialog, so a key or click anywhere reaches on_any_key.
    any_key_->set_position({0, 0});
    any_key_->set_dimensions(size());
    any_key_->set_callback([this] { on_any_key(); });
}

GamePauseScreen::~GamePauseScreen() = default;

// The pause helper is told whether this dialog is on top, since a key pressed while another screen
// covers it is handled differently there.
void GamePauseScreen::on_any_key() { pause_.on_any_key(is_top(), true); }

void GamePauseScreen::on_calculate() {
    TextDialog::on_calculate();
    // Each hook runs the base first, then forwards to the pause helper.
    pause_.on_calculate();
}

void GamePauseScreen::on_push_effect_finished() {
    TextDialog::on_push_effect_finished();
    pause_.on_push_effect_finished(is_top());
}

void GamePauseScreen::on_deactivated() {
    TextDialog::on_deactivated();
    pause_.on_deactivated();
}

// ------------------------------------------------------------------ notices

namespace {

// The files the game keeps for the player (tovre/kept_files.h), by the kind
// their savers give them, and the texts that tell the player about each:
// "menu/player-notice/" + the node. A new kept file gets a row here and its
// texts in the data.
struct KeptFileTexts {
    const char* kind;
    const char* not_saved;  // a save failed
    const char* damaged;    // it could not be read (null: it is never set aside)
};

// Row order is the order kept_file_kinds() returns. Only the layout row has no damaged text.
constexpr KeptFileTexts kept_file_texts[] = {
    {core::players_file_kind, "not-saved-players", "damaged-players"},
    {larkui::user_config_file_kind, "not-saved-settings", "damaged-settings"},
    {core::best_results_file_kind, "not-saved-best-results", "damaged-best-results"},
    {core::statistics_file_kind, "not-saved-statistics", "damaged-statistics"},
    {core::level_autosave_file_kind, "not-saved-level-autosave", "damaged-level-autosave"},
    {Lark::settings_file_kind, "not-saved-program-settings", "damaged-program-settings"},
    {larkui::layout_file_kind, "not-saved-layout", nullptr},
};

// Linear lookup by kind, and null for a kind with no row.
const KeptFileTexts* kept_file_texts_of(const std::string& kind) {
    for (const KeptFileTexts& row : kept_file_texts)
        if (kind == row.kind) return &row;
    return nullptr;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    // Searching resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The body's margin inside the frame, left and right.
constexpr int notice_margin = 36;

// The file's name without its folder.
std::string notice_file_name(const std::string& path) {
    // Only '/' counts as a separator: "saves/p/players.dat" gives "players.dat", and a name with
    // no slash comes back whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pieces a word may be broken into: after each "/" of a path.
std::vector<std::string> notice_word_pieces(const std::string& word) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // A slash ends a piece unless it is the word's last character: "a/b/c" gives "a/", "b/", "c";
    // "dir/" stays one piece; "/x" gives "/" and "x".
    for (std::size_t slash = word.find('/'); slash != std::string::npos; slash = word.find('/', slash + 1)) {
        if (slash + 1 < word.size()) {
            pieces.push_back(word.substr(from, slash + 1 - from));
            from = slash + 1;
        }
    }
    pieces.push_back(word.substr(from));
    return pieces;
}

}  // namespace

// Greedy wrapping: each word joins the current line while the measured width stays within the
// limit; otherwise it starts a new line. A word too wide even alone is split into path pieces. The
// result holds one line per output row, without line-break characters.
std::vector<std::string> PlayerNoticeScreen::break_lines(const std::string& text,
                                                         const std::function<int(const std::string&)>& width,
                                                         int limit) {
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string& candidate) { return width(candidate) <= limit; };
    auto end_line = [&] {
        lines.push_back(line);
        line.clear();
    };
    // Paragraphs end at line breaks (written as the two characters \ and n).
    std::string plain = text;
    replace_all(plain, "\\n", "\n");
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = plain.find('\n', at);
        const std::string paragraph = plain.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t word_at = 0;
        // `<=` lets the last word, which has no blank after it, be read; once it is read word_at
        // passes the size and the loop stops. Repeated blanks yield empty words, which are
        // skipped.
        while (word_at <= paragraph.size()) {
            std::size_t blank = paragraph.find(' ', word_at);
            if (blank == std::string::npos) blank = paragraph.size();
            const std::string word = paragraph.substr(word_at, blank - word_at);
            word_at = blank + 1;
            if (word.empty()) continue;
            const std::string joined = line.empty() ? word : line + " " + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (fits(word)) {
                end_line();
                line = word;
                continue;
            }
            // Wider than a line (a path): broken after its separators, each
            // line as full as it goes; a piece wider than a line on its own
            // is all that is ever broken elsewhere.
            bool first = true;
            for (const std::string& piece : notice_word_pieces(word)) {
                // Only the first piece is joined with a space; later pieces of the same word
                // continue it directly.
                const std::string next = line.empty() ? piece : line + (first ? " " : "") + piece;
                first = false;
                if (fits(next)) {
                    line = next;
                    continue;
                }
                if (!line.empty()) end_line();
                line = piece;
                // A piece still too wide is cut at the longest prefix that fits: if four
                // characters fit, "abcdef" gives "abcd" and leaves "ef". A single character is
                // kept even when it does not fit.
                while (!fits(line) && line.size() > 1) {
                    std::size_t keep = line.size() - 1;
                    while (keep > 1 && !fits(line.substr(0, keep))) --keep;
                    lines.push_back(line.substr(0, keep));
                    line = line.substr(keep);
                }
            }
        }
        // Every paragraph ends its line, so an empty paragraph, as between "\n\n", gives an empty
        // line.
        end_line();
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string PlayerNoticeScreen::text_node(const tovre::PlayerNotice& notice) {
    const std::string base = std::string(gui::dialog_node(DialogKind::player_notice)) + "/";
    // A folder: the player's whole folder, or one that keeps a part of what
    // is theirs ("unwritable-settings").
    if (notice.kind == tovre::PlayerNotice::Kind::folder_unwritable)
        return base + "unwritable" + (notice.file_kind.empty() ? "" : "-" + notice.file_kind);
    const KeptFileTexts* texts = kept_file_texts_of(notice.file_kind);
    const char* node = nullptr;
    // A failed save takes the not_saved text; every other kind takes damaged, so the layout row's
    // null falls through to the built node below.
    if (texts) node = notice.kind == tovre::PlayerNotice::Kind::save_failed ? texts->not_saved : texts->damaged;
    // (A kind without texts shows its node, which the log names too.)
    return base + (node ? node : (notice.kind == tovre::PlayerNotice::Kind::save_failed ? "not-saved-" : "damaged-") +
                                     notice.file_kind);
}

std::vector<std::string> PlayerNoticeScreen::kept_file_kinds() {
    std::vector<std::string> kinds;
    for (const KeptFileTexts& row : kept_file_texts) kinds.emplace_back(row.kind);
    return kinds;
}

std::string PlayerNoticeScreen::body_of(const tovre::PlayerNotice& notice, bool what_happened) {
    larkui::Skin* skin = larkui::Skin::primary();
    const std::string node = text_node(notice);
    // With no skin the body is built from the node name, and when what_happened is set it gets
    // %path% and %reason% slots that are filled below.
    std::string body = skin ? skin->text(node + "/@text") : what_happened ? node + ": %path%: %reason%" : node;
    // What happened is the text's first paragraph (the rest says how the
    // game goes on).
    if (what_happened) body = body.substr(0, body.find("\\n\\n"));
    // A damaged file: where its copy lies (beside it), or why it stays.
    if (notice.kind == tovre::PlayerNotice::Kind::damaged_file) {
        const std::string second = std::string(gui::dialog_node(DialogKind::player_notice)) +
                                    (notice.copy.empty() ? "/no-copy" : "/copy") + "/@text";
        // In the short form the copy text follows on the same line after a space; otherwise it
        // becomes a paragraph of its own.
        body += (what_happened ? " " : "\\n\\n") + (skin ? skin->text(second) : second);
    }
    replace_all(body, "%path%", notice.path);
    // An empty title falls back to the path, the copy shows its file name only, and an empty
    // reason reads "unknown error".
    replace_all(body, "%title%", notice.title.empty() ? notice.path : notice.title);
    replace_all(body, "%copy%", notice_file_name(notice.copy));
    replace_all(body, "%reason%", notice.reason.empty() ? std::string("unknown error") : notice.reason);
    return body;
}

PlayerNoticeScreen::PlayerNoticeScreen(ScreenSystem& system, const tovre::PlayerNotice& notice)
    : AcceptDialog(system, DialogKind::player_notice, true) {
    add_button("ok", [this] { on_accept_key(); });
    // The dialog's other texts come from the same node the body is taken from.
    set_texts_from(text_node(notice));
    larkui::Skin* skin = larkui::Skin::primary();
    const std::string body = body_of(notice, false);
    // message_ keeps the whole body unwrapped.
    message_ = body;
    text().set_position({notice_margin, text().position().y});
    // The text box is inset by the margin on both sides and runs to the dialog's bottom: width 500
    // gives 428.
    text().set_size({size().width - 2 * notice_margin, size().height - text().position().y});
    // Laid out here: a path is broken after its separators, never inside a
    // name nor before the text that follows it.
    Lark::Font* font = skin ? skin->node_font(dialog_node() + "/text/font") : nullptr;
    // Without a font nothing can be measured, so the body is shown unwrapped.
    if (!font) {
        text().set_text(body);
        return;
    }
    std::string laid;
    for (const std::string& line : break_lines(body, [font](const std::string& t) { return font->string_width(t); },
                                               text().width())) {
        // The wrapped lines are joined with real newlines.
        if (!laid.empty()) laid += '\n';
        laid += line;
    }
    text().set_text(laid);
}

PlayerNoticeScreen::~PlayerNoticeScreen() = default;

}  // namespace tovre::varnok::gui
