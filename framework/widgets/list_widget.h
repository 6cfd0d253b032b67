// A vertical list of text lines with per-line colours, a hover highlight
// that follows the pointer, a separate selected line, smooth scrolling
// through a scroll bar, and sorting. Lists can be chained into columns that
// share lines, highlight, selection and scrolling. Clicks go to a
// ListListener; the list itself does not change the selection on a click.
#pragma once

#include <string>
#include <vector>

#include "framework/widgets/scrollbar_widget.h"

namespace Lark {

class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void on_list_clicked(int32_t id, int32_t line, int32_t clicks);
    // The list left its manager.
    virtual void on_list_closed(int32_t id);
    virtual void on_list_hilite_changed(int32_t id, int32_t old_line, int32_t new_line);
};

class ListWidget : public Widget, public ScrollListener {
public:
    ListWidget(int32_t id, Font* font, ListListener* listener);
    ~ListWidget() override;

    virtual std::string line_sort_key(int32_t index);
    virtual void sort(bool ascending);
    virtual std::string line_text(int32_t index) const;
    virtual int32_t add_line(const std::string& text, bool sorted);
    virtual void set_line(int32_t index, const std::string& text);
    virtual int32_t line_count() const;
    virtual int32_t find_line(const std::string& text) const;
    virtual void set_line_color_by_text(const std::string& text, const Color& color);
    virtual void set_line_color(int32_t index, const Color& color);
    virtual void remove_line(int32_t index);
    virtual void remove_all();
    virtual int32_t optimal_width();
    virtual int32_t optimal_height();
    virtual void set_select(int32_t index);

    void on_removed_from_manager(WidgetManager* m) override;
    void paint(Graphics& g) override;
    void on_reordered() override;
    void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void on_pointer_leave() override;
    void on_pointer_move(int32_t x, int32_t y) override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_wheel(int32_t delta) override;
    void on_scroll_position(int32_t id, double value) override;

    int32_t id;
    Font* font;
    ScrollbarWidget* scrollbar = nullptr;
    int32_t justification = 0;  // 0 left, 1 centred, other right
    std::vector<std::string> line_texts;
    std::vector<Color> line_colors;
    double scroll_position = 0;
    double page_size = 0;
    int32_t hilite_index = -1;
    int32_t select_index = -1;
    ListListener* list_listener;
    ListWidget* prev_list = nullptr;
    ListWidget* next_list = nullptr;
    bool sort_next_first = false;
    bool draw_outline = true;
    int32_t sort_pad_width = 0;
    int32_t item_height;
    bool fill_hilited_line = false;
    bool hand_on_hilite = true;

private:
    // Every list of the chain, head first.
    std::vector<ListWidget*> chain();
    // The item height in use (at least 1).
    int32_t line_height() const;
};

}  // namespace Lark
