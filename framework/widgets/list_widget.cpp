/*
 * Keeps a list's lines as two parallel vectors, texts and colours, and mirrors most row changes
 * across a chain of lists linked by prev_list and next_list, so that side-by-side columns stay
 * row-aligned. Adding, removing, clearing, sorting, colouring, selecting and highlighting all go
 * through chain(), which walks back to the head and then forward, stopping at a repeat so that a
 * ring ends. The scroll position is a fractional line index. A ScrollbarWidget sets it through
 * on_scroll_position, which passes it down next_list, and paint draws only the lines from that
 * index through one page. Pointer moves turn y into a line index and update every list's
 * highlight, while clicks are only reported to the listener.
 */
#include "framework/widgets/list_widget.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

// The default listener methods do nothing, so a subclass overrides only the events it cares about.
void ListListener::on_list_clicked(int32_t, int32_t, int32_t) {}
void ListListener::on_list_closed(int32_t) {}
void ListListener::on_list_hilite_changed(int32_t, int32_t, int32_t) {}

// item_height is -1 without a font. line_height then falls back to 1, and paint reads -1 as "no
// vertical centering offset".
ListWidget::ListWidget(int32_t list_id, Font* list_font, ListListener* listener)
    : id(list_id), font(list_font), list_listener(listener), item_height(list_font ? list_font->get_height() : -1) {
    // Colour slots as paint and add_line use them: 0 background, 1 outline, 2 default line text, 3
    // highlighted text, 4 fill behind selected or highlighted lines, 5 selected text.
    colors = {Color(255, 255, 255), Color(255, 255, 255), Color(0, 0, 0),
              Color(0, 192, 0),     Color(0, 0, 128),     Color(255, 255, 255)};
}

ListWidget::~ListWidget() = default;

// First walks prev_list to the head, stopping if it comes back to this list. It then collects
// forward along next_list, and the find check ends the walk at the first repeat. Example: with
// A<->B<->C, a call from C gives {A, B, C}. An unlinked list gives {this}.
std::vector<ListWidget*> ListWidget::chain() {
    ListWidget* head = this;
    while (head->prev_list && head->prev_list != this) head = head->prev_list;
    std::vector<ListWidget*> lists;
    for (ListWidget* l = head; l && std::find(lists.begin(), lists.end(), l) == lists.end(); l = l->next_list)
        lists.push_back(l);
    return lists;
}

int32_t ListWidget::line_height() const {
    if (item_height > 0) return item_height;
    // Without a font there is no height to take; one pixel keeps the maths sound.
    return font && font->get_height() > 0 ? font->get_height() : 1;
}

// at() throws std::out_of_range for an index outside this list's lines.
std::string ListWidget::line_text(int32_t index) const { return line_texts.at(size_t(index)); }

int32_t ListWidget::line_count() const { return int32_t(line_texts.size()); }

// Only this list's text changes; the other lists of the chain keep theirs for that row.
void ListWidget::set_line(int32_t index, const std::string& text) {
    line_texts.at(size_t(index)) = text;
    invalidate();
}

// The first exact match wins, and -1 means no line has that text.
int32_t ListWidget::find_line(const std::string& text) const {
    auto it = std::find(line_texts.begin(), line_texts.end(), text);
    return it == line_texts.end() ? -1 : int32_t(it - line_texts.begin());
}

// An unknown text gives -1, which set_line_color ignores.
void ListWidget::set_line_color_by_text(const std::string& text, const Color& c) { set_line_color(find_line(text), c); }

// The index is checked against this list's count. Each chained list sets the colour only if it has
// that row, but every list is repainted.
void ListWidget::set_line_color(int32_t index, const Color& c) {
    if (index < 0 || index >= line_count()) return;
    for (ListWidget* l : chain()) {
        if (size_t(index) < l->line_colors.size()) l->line_colors[size_t(index)] = c;
        l->invalidate();
    }
}

// The new line goes at the end unless sorted. In that case it goes before the first line that
// compares greater, so it lands after any equal lines. Example: with {"Apple", "pear"}, adding
// "Zebra" gives at = 1, because 'Z' sorts before 'p'.
int32_t ListWidget::add_line(const std::string& text, bool sorted) {
    int32_t at = line_count();
    if (sorted && !line_texts.empty()) {
        // Byte-wise, unsigned: upper-case letters sort before lower-case ones.
        auto it = std::find_if(line_texts.begin(), line_texts.end(), [&](const std::string& l) { return text < l; });
        if (it != line_texts.end()) at = int32_t(it - line_texts.begin());
    }
    for (ListWidget* l : chain()) {
        const size_t pos = std::min(size_t(at), l->line_texts.size());
        // This list gets the text and every other list of the chain gets a "-" placeholder in the
        // same row. The position is capped at each list's own size.
        l->line_texts.insert(l->line_texts.begin() + long(pos), l == this ? text : std::string("-"));
        // The new row's colour is each list's own colour slot 2.
        l->line_colors.insert(l->line_colors.begin() + long(std::min(pos, l->line_colors.size())), l->color(2));
        l->invalidate();
    }
    // The bar's range is counted in lines, the same unit as scroll_position.
    if (scrollbar) scrollbar->set_max_value(line_count());
    return at;
}

void ListWidget::remove_line(int32_t index) {
    if (index < 0 || index >= line_count()) return;
    // The row is taken out of every chained list that has it, so the columns stay aligned.
    for (ListWidget* l : chain()) {
        if (size_t(index) < l->line_texts.size()) l->line_texts.erase(l->line_texts.begin() + index);
        if (size_t(index) < l->line_colors.size()) l->line_colors.erase(l->line_colors.begin() + index);
        l->invalidate();
    }
    if (scrollbar) scrollbar->set_max_value(line_count());
}

// Highlight and selection are reset too, because they would otherwise point at rows that no longer
// exist.
void ListWidget::remove_all() {
    for (ListWidget* l : chain()) {
        l->line_texts.clear();
        l->line_colors.clear();
        l->hilite_index = -1;
        l->select_index = -1;
        l->invalidate();
    }
    if (scrollbar) scrollbar->set_max_value(0);
}

// There is no range check. -1 clears the selection in every list, and an index past the last line
// selects nothing that gets drawn.
void ListWidget::set_select(int32_t index) {
    for (ListWidget* l : chain()) {
        l->select_index = index;
        l->invalidate();
    }
}

// The widest of this list's texts plus a 16 px margin, or just 16 without a font.
int32_t ListWidget::optimal_width() {
    int32_t widest = 0;
    if (font)
        for (const std::string& line : line_texts) widest = std::max(widest, font->string_width(line));
    return widest + 16;
}

// The 8 is the 4 px padding above and below that paint leaves. Example: 10 lines of 14 px give
// 148.
int32_t ListWidget::optimal_height() { return line_height() * line_count() + 8; }

// Short keys are padded on the left with '0' up to sort_pad_width, so digit strings compare by
// value. With width 3, "7" becomes "007" and sorts before "012". The next list's key for the same
// row is then appended, or prepended when sort_next_first is set, recursing down the chain.
std::string ListWidget::line_sort_key(int32_t index) {
    std::string key = line_texts.at(size_t(index));
    if (int32_t(key.size()) < sort_pad_width) key.insert(0, size_t(sort_pad_width) - key.size(), '0');
    if (next_list && index < next_list->line_count()) {
        const std::string next = next_list->line_sort_key(index);
        return sort_next_first ? next + key : key + next;
    }
    return key;
}

// Keys come from this list and the lists after it, but the resulting order is applied to every
// list of the chain.
void ListWidget::sort(bool ascending) {
    const int32_t n = line_count();
    std::vector<std::string> keys;
    for (int32_t i = 0; i < n; ++i) keys.push_back(line_sort_key(i));
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Bubble sort: equal keys keep their order.
    for (int32_t pass = 0; pass < n; ++pass) {
        bool swapped = false;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const std::string& a = keys[size_t(order[size_t(i)])];
            const std::string& b = keys[size_t(order[size_t(i + 1)])];
            if (ascending ? a > b : a < b) {
                std::swap(order[size_t(i)], order[size_t(i + 1)]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    // Each chained list is rebuilt in the new order. Rows that a shorter list lacks are skipped.
    for (ListWidget* l : chain()) {
        std::vector<std::string> texts;
        std::vector<Color> line_cols;
        for (int32_t i : order) {
            if (size_t(i) < l->line_texts.size()) texts.push_back(l->line_texts[size_t(i)]);
            if (size_t(i) < l->line_colors.size()) line_cols.push_back(l->line_colors[size_t(i)]);
        }
        l->line_texts = std::move(texts);
        l->line_colors = std::move(line_cols);
        l->invalidate();
    }
}

// page_size is how many lines fit between the 4 px paddings, as a fraction. Example: height 100
// and 14 px lines give 92/14 ≈ 6.57. If even one line plus padding does not fit, it is 1.0.
void ListWidget::place(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    Widget::place(nx, ny, nw, nh);
    const int32_t h = line_height();
    page_size = h + 8 < height ? double(height - 8) / h : 1.0;
    // The bar needs the page size in lines to size its thumb and clamp its value.
    if (scrollbar) scrollbar->set_page_size(page_size);
}

void ListWidget::on_pointer_move(int32_t, int32_t py) {
    int32_t line = int32_t(std::trunc(double(py - 4) / line_height() + scroll_position));
    if (line < 0 || line >= line_count()) line = -1;
    // Nothing happens when the line is unchanged, so listeners are not called on every move.
    if (line == hilite_index) return;
    for (ListWidget* l : chain()) {
        const int32_t old = l->hilite_index;
        l->hilite_index = line;
        // Each list reports its own change with its own id, and only if its old highlight
        // differed.
        if (old != line && l->list_listener) l->list_listener->on_list_hilite_changed(l->id, old, line);
        l->invalidate();
    }
    // Cursor kind 1 is used only over a line when hand_on_hilite is set; 0 otherwise.
    set_app_cursor(line >= 0 && hand_on_hilite ? 1 : 0);
}

void ListWidget::on_pointer_leave() {
    for (ListWidget* l : chain()) {
        if (l->hilite_index != -1 && l->list_listener) l->list_listener->on_list_hilite_changed(l->id, l->hilite_index, -1);
        l->hilite_index = -1;
        l->invalidate();
    }
    set_app_cursor(0);
}

// The line is the one highlighted by the last pointer move. The selection is not changed here,
// because the listener decides what a click does.
void ListWidget::on_button_down(int32_t, int32_t, int32_t, int32_t clicks) {
    if (hilite_index >= 0 && list_listener) list_listener->on_list_clicked(id, hilite_index, clicks);
}

void ListWidget::on_button_up(int32_t, int32_t, int32_t, int32_t) {}

// The wheel moves five lines against the delta's sign. set_value clamps and calls back into
// on_scroll_position.
void ListWidget::on_wheel(int32_t delta) {
    if (!scrollbar || delta == 0) return;
    scrollbar->set_value(scrollbar->value + (delta > 0 ? -5 : 5));
}

void ListWidget::on_scroll_position(int32_t scroll_id, double value) {
    // The position is passed only forward along next_list, so lists before this one in the chain
    // do not move.
    if (next_list) next_list->on_scroll_position(scroll_id, value);
    scroll_position = value;
    invalidate();
}

void ListWidget::on_reordered() {
    if (!manager) return;
    // Keeps the next list and the scroll bar directly in front of this list in the manager's
    // order. Moving the next list calls its own on_reordered, which pulls its own next list along.
    if (next_list) manager->put_in_front(next_list, this);
    if (scrollbar) manager->put_in_front(scrollbar, this);
}

void ListWidget::on_removed_from_manager(WidgetManager* m) {
    // The base class takes the children out of the manager first; the listener is told afterwards.
    Widget::on_removed_from_manager(m);
    if (list_listener) list_listener->on_list_closed(id);
}

void ListWidget::paint(Graphics& g) {
    g.set_color(color(0));
    g.fill_rect(0, 0, width, height);
    // Two clipped copies of g: text stays inside a 4 px border on every side, while the fills span
    // the full width but keep the top and bottom padding.
    Graphics text_g(g);
    text_g.set_clip_rect(4, 4, width - 8, height - 8);
    Graphics back_g(g);
    back_g.set_clip_rect(0, 4, width, height - 8);
    const int32_t h = line_height();
    const int32_t font_height = font ? font->get_height() : 0;
    // Centers the text vertically when item_height was set. Example: item 20 and font 14 give an
    // offset of 3.
    const int32_t offset = item_height == -1 ? 0 : (item_height - font_height) / 2;
    const int32_t first = int32_t(std::trunc(scroll_position));
    // Covers the partly visible lines at both ends: the first is truncated down, and one extra
    // line is drawn past the page.
    const int32_t last = std::min(line_count() - 1, first + int32_t(std::trunc(page_size)) + 1);
    if (font) text_g.set_font(font);
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const int32_t ly = int32_t(std::trunc((i - scroll_position) * h)) + 4;
        if (i == select_index || (fill_hilited_line && i == hilite_index)) {
            back_g.set_color(color(4));
            back_g.fill_rect(0, ly, width, h);
        }
        if (!font) continue;
        const Color& line_color = size_t(i) < line_colors.size() ? line_colors[size_t(i)] : color(2);
        // Colour precedence is highlight, then selection (slot 5 when six colours exist), then the
        // line's own colour.
        if (i == hilite_index)
            text_g.set_color(color(3));
        else if (i == select_index)
            text_g.set_color(colors.size() >= 6 ? color(5) : line_color);
        else
            text_g.set_color(line_color);
        const std::string& text = line_texts[size_t(i)];
        int32_t tx = 4;
        // 1 centers the text, 0 left-aligns it at 4 px, and any other value right-aligns it with a
        // 4 px margin.
        if (justification == 1)
            tx = (width - font->string_width(text)) / 2;
        else if (justification != 0)
            tx = width - font->string_width(text) - 4;
        text_g.draw_string(text, tx, ly + font->get_ascent() + offset);
    }
    if (draw_outline) {
        g.set_color(color(1));
        g.draw_rect(0, 0, width - 1, height - 1);
    }
}

}  // namespace Lark
