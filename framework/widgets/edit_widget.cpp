/*
 * A single-line text field that edits through process_key, which both on_char (characters) and
 * on_key_down (key codes) feed. Each edit runs in order: the key's action, the max_chars and pixel
 * limits, clamping the cursor, rebuilding display_text, scrolling left_pos to the cursor, and the
 * listener's allow_text veto, which restores the earlier state. cursor and hilite are positions
 * between characters, with hilite -1 meaning no selection. Widths are measured on display_text, so
 * a password field lays out its masking characters.
 */
#include "framework/widgets/edit_widget.h"

#include <algorithm>

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

namespace {
// Charset argument for the default SysFont.
constexpr int32_t edit_charset = 0;
}

// The default listener accepts every key, character and text and ignores enter and limit reports.
void EditListener::on_edit_enter(int32_t, const std::string&) {}
bool EditListener::allow_key(int32_t, int32_t) { return true; }
bool EditListener::allow_char(int32_t, char) { return true; }
bool EditListener::allow_text(int32_t, const std::string&) { return true; }
void EditListener::on_edit_limit(int32_t) {}

EditWidget::EditWidget(int32_t edit_id, EditListener* edit_listener) : id(edit_id), listener(edit_listener) {
    // Color roles as paint uses them: 0 background fill, 1 border, 2 text, 3 selection fill, 4
    // selected text.
    colors = {Color(255, 255, 255), Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), Color(255, 255, 255)};
}

EditWidget::~EditWidget() = default;

void EditWidget::ensure_font() {
    // The default font is created on first need, also after set_font was given null.
    if (!font) font = std::make_unique<SysFont>("Arial Unicode MS", 10, edit_charset, false, false, false);
}

// The width-check font gets limit -1, which apply_width_limits reads as "use max_pixels"; earlier
// checks are dropped.
void EditWidget::set_font(const Font* f, const Font* width_check_font) {
    font.reset(f ? f->duplicate() : nullptr);
    width_checks.clear();
    if (width_check_font) width_checks.emplace_back(std::unique_ptr<Font>(width_check_font->duplicate()), -1);
}

void EditWidget::refresh_display_text() {
    // Password fields show one password_char per byte of text.
    display_text = password_char ? std::string(text.size(), password_char) : text;
}

int32_t EditWidget::width_to(int32_t i) {
    ensure_font();
    // Positions past the end count as the end, so callers may pass a cursor not yet clamped.
    i = std::clamp(i, 0, int32_t(display_text.size()));
    return font->string_width(display_text.substr(0, size_t(i)));
}

// Without a manager no key counts as held.
bool EditWidget::held(int32_t key) const { return manager && manager->key_down(key); }

bool EditWidget::is_part_of_word(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters, digits and underscore count; bytes from 128 up never join a word.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// With hilite 0 and the cursor at the end, the whole new text is selected; an empty text has no
// selection because both are 0.
void EditWidget::set_text(const std::string& new_text, bool reset_view) {
    text = new_text;
    refresh_display_text();
    cursor = int32_t(text.size());
    hilite = 0;
    if (reset_view)
        left_pos = 0;
    else
        focus_cursor(true);
    invalidate();
}

void EditWidget::invalidate() {
    // An opaque background repaints only this widget; otherwise the parent is repainted too, since
    // it shows through.
    if (color(0).alpha == 255)
        Widget::invalidate();
    else
        invalidate_with_parent();
}

void EditWidget::place(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    Widget::place(nx, ny, nw, nh);
    focus_cursor(false);
}

// Scrolls left_pos in steps of 10 (big_jump) or 1 until the cursor lies within the visible width,
// which is width less 4 pixels of padding on each side, matching paint's clip. Fields narrower
// than 9 pixels only scroll left.
void EditWidget::focus_cursor(bool big_jump) {
    const int32_t step = big_jump ? 10 : 1;
    // A text that fits the field shows from its first character (a
    // character typed past a limit may have moved the view before the
    // limit cut it off again).
    if (left_pos > 0 && width >= 9 && width_to(int32_t(display_text.size())) < width - 8) {
        left_pos = 0;
        invalidate();
    }
    while (cursor < left_pos) {
        left_pos = std::max(0, left_pos - step);
        invalidate();
    }
    const int32_t last = std::max(0, int32_t(display_text.size()) - 1);
    // This loop never moves left_pos past the last character.
    while (width >= 9 && width_to(cursor) - width_to(left_pos) >= width - 8 && left_pos < last) {
        left_pos = std::min(last, left_pos + step);
        invalidate();
    }
}

void EditWidget::update() {
    Widget::update();
    if (!has_focus) return;
    // With blink_period 40, the caret toggles every 41 updates while focused.
    if (++blink_counter > blink_period) {
        invalidate();
        blink_counter = 0;
        caret_shown = !caret_shown;
    }
}

void EditWidget::on_focus_in() {
    Widget::on_focus_in();
    caret_shown = true;
    blink_counter = 0;
    invalidate();
}

void EditWidget::on_focus_out() {
    Widget::on_focus_out();
    caret_shown = false;
    blink_counter = 0;
    invalidate();
}

// Characters reach process_key with key 0, and key codes with character 0.
void EditWidget::on_char(int32_t character) { process_key(0, character); }

void EditWidget::on_key_down(int32_t key) {
    // Letter keys arrive as characters.
    if (!(key >= 65 && key <= 89) && (!listener || listener->allow_key(id, key))) process_key(key, 0);
    // tab_focus sees every key, refused or not.
    tab_focus(key);
}

void EditWidget::on_pointer_enter() { set_app_cursor(3); }
void EditWidget::on_pointer_leave() { set_app_cursor(0); }

// Leaves the cursor at the start of the removed range; display_text is rebuilt later by
// process_key, not here.
bool EditWidget::delete_selection() {
    if (hilite < 0 || hilite == cursor) return false;
    const int32_t lo = std::min(cursor, hilite), hi = std::max(cursor, hilite);
    text.erase(size_t(lo), size_t(hi - lo));
    cursor = lo;
    hilite = -1;
    return true;
}

// Cuts characters off the end of the text, not at the cursor, until it fits. Without checks, the
// field's font is measured against max_pixels. Otherwise each check font is measured against its
// own positive limit or else max_pixels, and checks with neither are skipped.
void EditWidget::apply_width_limits() {
    if (max_pixels <= 0 && width_checks.empty()) return;
    if (width_checks.empty()) {
        ensure_font();
        while (!text.empty() && font->string_width(text) > max_pixels) text.pop_back();
        return;
    }
    for (auto& check : width_checks) {
        const int32_t limit = check.second > 0 ? check.second : max_pixels;
        if (limit <= 0) continue;
        while (!text.empty() && check.first->string_width(text) > limit) text.pop_back();
    }
}

void EditWidget::process_key(int32_t key, int32_t c) {
    // Keys 16 and 17 alone do nothing; they are only read as held modifiers.
    if (key == 16 || key == 17) return;
    ensure_font();
    const bool shift = held(16);
    const bool ctrl = held(17);
    // The first shifted action drops an anchor at the cursor, so moving the cursor then grows a
    // selection from there.
    if (shift && (hilite < 0 || hilite == cursor)) hilite = cursor;
    // Snapshots for the undo step and for restoring after a veto.
    const std::string old_text = text;
    const int32_t old_cursor = cursor;
    const int32_t old_hilite = hilite;
    // Without shift the selection is cleared after the action, except after a copy, an undo or a
    // character that was not typed.
    bool clear_after = !shift;
    bool new_undo = false;
    const bool has_selection = hilite >= 0 && hilite != cursor;
    // lo and hi are only used where has_selection holds.
    const int32_t lo = std::min(cursor, hilite), hi = std::max(cursor, hilite);
    const int32_t length = int32_t(text.size());

    // Characters 3 and 24 copy the selection to the clipboard, and 24 also deletes it. The copy
    // comes from display_text, so a password field copies its masking characters.
    if ((c == 3 || c == 24) && has_selection) {
        if (manager) manager->set_clipboard_text(display_text.substr(size_t(lo), size_t(hi - lo)));
        if (c == 24) {
            delete_selection();
            new_undo = true;
        } else {
            clear_after = false;  // a copy keeps the selection
        }
    } else if (c == 22) {
        std::string clip = manager ? manager->get_clipboard_text() : std::string();
        // Only the clipboard's first line is pasted. Each character needs a nonzero width in the
        // font and the listener's approval; refused ones are dropped and the rest kept.
        clip = clip.substr(0, clip.find_first_of("\r\n"));
        if (!clip.empty()) {
            std::string accepted;
            for (char ch : clip)
                if (font->char_width(ch) != 0 && (!listener || listener->allow_char(id, ch))) accepted += ch;
            if (has_selection) {
                text.replace(size_t(lo), size_t(hi - lo), accepted);
                cursor = lo;
            } else {
                text.insert(size_t(std::clamp(cursor, 0, length)), accepted);
            }
            cursor += int32_t(accepted.size());
            hilite = -1;
            new_undo = true;
        }
    } else if (c == 26) {
        // Swapping instead of copying means a second undo brings back the text the first one
        // replaced.
        std::swap(text, undo_text);
        std::swap(cursor, undo_cursor);
        std::swap(hilite, undo_hilite);
        last_modify = -1;
        clear_after = false;
    } else {
        switch (key) {
            case 8:
                if (text.empty()) break;
                if (delete_selection()) {
                    new_undo = true;
                } else if (cursor > 0) {
                    // Consecutive backspaces share one undo step. At cursor 5, last_modify becomes
                    // 3 and the cursor 4, so the next backspace finds 4 == 3 + 1 and adds no new
                    // step.
                    if (cursor != last_modify + 1) new_undo = true;
                    last_modify = cursor - 2;
                    text.erase(size_t(cursor - 1), 1);
                    --cursor;
                }
                break;
            case 46:
                if (text.empty()) break;
                if (delete_selection()) {
                    new_undo = true;
                } else if (cursor < length) {
                    // Deleting forward keeps the cursor in place, so repeated deletes at the same
                    // position share one undo step.
                    if (cursor != last_modify) new_undo = true;
                    last_modify = cursor;
                    text.erase(size_t(cursor), 1);
                }
                break;
            case 13:
                if (listener) listener->on_edit_enter(id, text);
                break;
            case 36:
                cursor = 0;
                break;
            case 35:
                cursor = length;
                break;
            case 37:
                // With ctrl the cursor moves to the start of the previous word: first over
                // non-word characters, then over the word.
                if (ctrl) {
                    while (cursor > 0 && !is_part_of_word(text[size_t(cursor - 1)])) --cursor;
                    while (cursor > 0 && is_part_of_word(text[size_t(cursor - 1)])) --cursor;
                } else if (shift || !has_selection) {
                    // At position 0 this gives -1; the clamp after the switch brings it back to 0,
                    // as it does for a right move past the end.
                    --cursor;
                } else {
                    // Without shift, a left move over a selection collapses it to its start; a
                    // right move collapses it to its end.
                    cursor = lo;
                }
                break;
            case 39:
                if (ctrl) {
                    while (cursor < length - 1 && is_part_of_word(text[size_t(cursor + 1)])) ++cursor;
                    while (cursor < length - 1 && !is_part_of_word(text[size_t(cursor + 1)])) ++cursor;
                }
                if (shift || !has_selection)
                    ++cursor;
                else
                    cursor = hi;
                break;
            default: {
                // Without a manager, or when it allows extended characters, bytes up to 255 are
                // accepted, otherwise up to 127. Unhandled key codes arrive here with character 0
                // and leave text and selection as they are.
                const int32_t top = manager && !manager->allow_extended_chars ? 127 : 255;
                const char ch = static_cast<char>(c);
                if (c >= 32 && c <= top && font->char_width(ch) != 0 && (!listener || listener->allow_char(id, ch))) {
                    if (has_selection) {
                        text.replace(size_t(lo), size_t(hi - lo), 1, ch);
                        cursor = lo;
                        new_undo = true;
                    } else {
                        // Typing at the position right after the last typed character continues
                        // the same undo step.
                        if (cursor != last_modify + 1) new_undo = true;
                        last_modify = cursor;
                        text.insert(size_t(std::clamp(cursor, 0, length)), 1, ch);
                    }
                    hilite = -1;
                    ++cursor;
                    refresh_display_text();
                    focus_cursor(false);
                } else {
                    clear_after = false;  // nothing typed: the selection stays
                }
                break;
            }
        }
    }

    const size_t unlimited_size = text.size();
    // A negative max_chars means no length limit; the limit cuts from the end.
    if (max_chars >= 0 && int32_t(text.size()) > max_chars) text.resize(size_t(max_chars));
    apply_width_limits();
    // What was typed or pasted did not fit whole.
    const bool limited = text.size() < unlimited_size;
    // Clamped after the limits, which may have shortened the text below the cursor.
    cursor = std::clamp(cursor, 0, int32_t(text.size()));
    // Any cursor move restarts the blink with the caret shown.
    if (cursor != old_cursor) {
        blink_counter = 0;
        caret_shown = true;
    }
    refresh_display_text();
    focus_cursor(true);
    // A shifted move back onto the anchor leaves no selection.
    if (clear_after || hilite == cursor) hilite = -1;

    // A vetoed text restores text, cursor and selection from before this call, and no undo step is
    // recorded; left_pos stays where focus_cursor put it.
    if (listener && !listener->allow_text(id, text)) {
        text = old_text;
        cursor = old_cursor;
        hilite = old_hilite;
        refresh_display_text();
    } else if (new_undo) {
        undo_text = old_text;
        undo_cursor = old_cursor;
        undo_hilite = old_hilite;
    }
    invalidate();
    // Reported even when the veto restored the old text.
    if (limited && listener) listener->on_edit_limit(id);
}

void EditWidget::select_word() {
    const int32_t length = int32_t(display_text.size());
    // At or past the end there is no character to start from.
    if (cursor >= length) return;
    // Grows the selection left to the word's start and moves the cursor right to one past its end.
    // In "ab cd" with the cursor at 3, hilite stays 3 and the cursor ends at 5, selecting "cd".
    hilite = cursor;
    while (hilite > 0 && is_part_of_word(display_text[size_t(hilite - 1)])) --hilite;
    while (cursor + 1 < length && is_part_of_word(display_text[size_t(cursor + 1)])) ++cursor;
    ++cursor;
}

// Returns the position after the last visible character whose midpoint plus 5 pixels the pointer
// has reached, or left_pos when there is none. With 6-pixel characters the first midpoint is 3, so
// px 8 to 13 gives left_pos + 1.
int32_t EditWidget::char_pos_at(int32_t px) {
    ensure_font();
    int32_t result = left_pos;
    const int32_t length = int32_t(display_text.size());
    for (int32_t i = left_pos; i < length; ++i) {
        const int32_t before = font->string_width(display_text.substr(size_t(left_pos), size_t(i - left_pos)));
        const int32_t through = font->string_width(display_text.substr(size_t(left_pos), size_t(i - left_pos + 1)));
        if (px >= (before + through) / 2 + 5) result = i + 1;
    }
    return result;
}

// Double and further clicks select the clicked word and set word_drag, so the release selects
// again at the release position.
void EditWidget::on_button_down(int32_t px, int32_t, int32_t, int32_t clicks) {
    hilite = -1;
    cursor = char_pos_at(px);
    if (clicks > 1) {
        word_drag = true;
        select_word();
    }
    invalidate();
    focus_cursor(false);
}

void EditWidget::on_pointer_drag(int32_t px, int32_t) {
    // A drag with no selection anchors at the press position.
    if (hilite < 0) hilite = cursor;
    cursor = char_pos_at(px);
    invalidate();
    focus_cursor(false);
}

void EditWidget::on_button_up(int32_t px, int32_t, int32_t, int32_t) {
    // A click without movement leaves no selection.
    if (hilite == cursor) hilite = -1;
    if (word_drag) {
        hilite = -1;
        cursor = char_pos_at(px);
        word_drag = false;
        select_word();
    }
    invalidate();
}

void EditWidget::paint(Graphics& g) {
    ensure_font();
    g.set_color(color(0));
    g.fill_rect(0, 0, width, height);
    g.set_font(font.get());
    // The text is centered vertically, and the band below uses the same top.
    const int32_t top = (height - font->get_height()) / 2;
    const int32_t baseline = top + font->get_ascent();
    const std::string shown = display_text.substr(size_t(std::min<int32_t>(left_pos, int32_t(display_text.size()))));
    {
        Graphics text_g(g);
        text_g.set_clip_rect(4, 0, width - 8, height);
        text_g.set_color(color(2));
        text_g.draw_string(shown, 4, baseline);
    }
    const int32_t origin = width_to(left_pos);
    const int32_t cx = width_to(cursor) - origin;
    const bool has_selection = hilite >= 0 && hilite != cursor;
    // Without a selection the band runs from the caret to 2 pixels right of it, drawing a 2-pixel
    // caret. While the caret is hidden both ends are cx + 2, so the band is empty.
    int32_t other = has_selection ? width_to(hilite) - origin : cx + 2;
    int32_t caret = caret_shown ? cx : cx + 2;
    // Both ends are kept within the visible text width.
    other = std::clamp(other, 0, std::max(0, width - 8));
    caret = std::clamp(caret, 0, std::max(0, width - 8));
    {
        Graphics band(g);
        band.set_clip_rect(std::min(other, caret) + 4, top, std::abs(other - caret), font->get_height());
        // With focus, or with show_selection_unfocused, the band is filled and the text redrawn in
        // the selection colors. Otherwise it is redrawn in the plain text color, so neither
        // selection nor caret shows.
        if (has_focus || show_selection_unfocused) {
            band.set_color(color(3));
            band.fill_rect(0, 0, width, height);
            band.set_color(color(4));
        } else {
            band.set_color(color(2));
        }
        band.draw_string(shown, 4, baseline);
    }
    // The border is drawn last, over background and text.
    g.set_color(color(1));
    g.draw_rect(0, 0, width - 1, height - 1);
}

}  // namespace Lark
