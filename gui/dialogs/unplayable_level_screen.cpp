/*
 * Builds the notice about a level whose pictures are missing or damaged. Its OK button goes
 * through the Enter action, and its body comes from the skin's text table, with one line per
 * picture put in for "%pictures%". The body is then placed with a fixed side margin.
 */
#include "gui/dialogs/unplayable_level_screen.h"

#include "larkui/skin.h"
#include "larkui/spots.h"

namespace tovre::varnok::gui {

namespace {

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains `what` is not replaced again.
void unplayable_replace(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The body's margin inside the frame, left and right.
constexpr int unplayable_margin = 36;

}  // namespace

UnplayableLevelScreen::UnplayableLevelScreen(ScreenSystem& system, const std::vector<Picture>& pictures)
    : AcceptDialog(system, DialogKind::unplayable_level, true) {
    // The click runs the same Enter action as the key; for this kind that queues the pop and calls
    // the accept callback.
    add_button("ok", [this] { on_accept_key(); });
    larkui::Skin* skin = larkui::Skin::primary();
    // With no skin loaded, the key itself stands in for its text.
    auto text_of = [&](const std::string& key) { return skin ? skin->text(key) : key; };
    std::string lines;
    for (const Picture& p : pictures) {
        std::string line = text_of(node() + (p.missing ? "/missing/@text" : "/damaged/@text"));
        unplayable_replace(line, "%path%", p.file);
        // Lines are joined by a backslash and an n, the written form of a line break in the body
        // texts.
        if (!lines.empty()) lines += "\\n";
        lines += line;
    }
    std::string body = text_of(node() + "/@text");
    unplayable_replace(body, "%pictures%", lines);
    message_ = body;
    text().set_text(body);
    // With a frame 600 wide, the body starts at x 36 and is 528 wide (600 − 2 × 36); it keeps its
    // skin y and fills the height below it.
    text().set_position({unplayable_margin, text().position().y});
    text().set_size({size().width - 2 * unplayable_margin, size().height - text().position().y});
}

UnplayableLevelScreen::~UnplayableLevelScreen() = default;

}  // namespace tovre::varnok::gui
