// The widget tree: every visible element of the user interface is a
// rectangle in a tree whose root is the widget manager. WidgetContainer holds
// the children (bottom first, sorted by z-order) and what the tree walks need;
// Widget adds visibility, input state, a colour table, hit-test insets, focus
// links and the input hooks the manager calls.
//
// A container never deletes its children unless detach_all_children is asked
// to; whoever made a widget deletes it after detaching it. Single-threaded.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/graphics/color.h"

namespace Lark {

class Font;
class Graphics;
class Image;
class Widget;
class WidgetManager;

enum WidgetFlag : int32_t {
    flag_update = 1,
    flag_mark_dirty = 2,
    flag_draw = 4,
    flag_clip = 8,
    flag_allow_mouse = 16,
    flag_allow_focus = 32,
};

struct WidgetFlagsMod {
    int32_t add = 0;
    int32_t remove = 0;
    int32_t apply(int32_t mask) const { return (mask | add) & ~remove; }
};

struct WidgetFlagState {
    int32_t above = 0;
    int32_t below = 0;
    bool is_above = true;
    int32_t in_force() const { return is_above ? above : below; }
};

struct WidgetPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class WidgetContainer {
public:
    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    virtual ~WidgetContainer();

    virtual IntRect get_rect() const;
    virtual bool intersects(const WidgetContainer* other) const;
    virtual void attach_child(Widget* widget);
    virtual void detach_child(Widget* widget);
    virtual bool has_child(const Widget* widget) const;
    virtual void forget_widget(Widget* widget);
    virtual void detach_all_children(bool delete_them, bool recursive);
    virtual void set_focus(Widget* widget);
    virtual bool is_below(const Widget* a, const Widget* b) const;
    virtual void invalidate_all();
    virtual void bring_to_front(Widget* child);
    virtual void bring_to_back(Widget* child);
    virtual void put_behind(Widget* child, Widget* reference);
    virtual void put_in_front(Widget* child, Widget* reference);
    virtual WidgetPoint absolute_position() const;
    virtual void invalidate_child(Widget* child);
    virtual void invalidate();
    virtual void invalidate_child_full(Widget* child);
    virtual void invalidate_with_parent();
    virtual void on_added_to_manager(WidgetManager* manager);
    virtual void on_removed_from_manager(WidgetManager* manager);
    virtual void update();
    virtual void update_all(WidgetFlagState& state);
    virtual void update_fraction(float fraction);
    virtual void update_all_fraction(WidgetFlagState& state, float fraction);
    virtual void paint(Graphics& g);
    virtual void paint_all(WidgetFlagState& state, Graphics& g);
    virtual void system_colors_changed_all();
    virtual void system_colors_changed();

    // The topmost widget under (x, y) (this container's coordinates) whose
    // flags allow the mouse; null when none. `local` gets the point in the
    // found widget's own coordinates.
    Widget* hit_test_widget(int32_t x, int32_t y, int32_t flags, WidgetPoint& local);

    std::list<Widget*> children;
    WidgetManager* manager = nullptr;
    WidgetContainer* parent = nullptr;
    bool iterator_modified = false;
    std::list<Widget*>::iterator update_iterator;
    uint32_t last_update_count = 0;
    int32_t update_count = 0;
    bool dirty = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool has_alpha = false;
    bool clip = true;
    WidgetFlagsMod flags_mod;
    int32_t priority = 0;
    int32_t z_order = 0;

protected:
    // Inserts by the z-order rule, starting the search at `where`.
    void insert_child(std::list<Widget*>::iterator where, Widget* widget);
    // Takes the child out of the list, keeping a running walk valid.
    void unlink_child(std::list<Widget*>::iterator position);
    std::list<Widget*>::iterator find_child(const Widget* widget);
    // Takes a widget of this tree out of its manager (children first).
    static void take_out_of_manager(Widget* widget);
    // Walks the children for update or paint while tolerating detaches.
    template <class Fn>
    void walk_children(Fn&& fn) {
        update_iterator = children.begin();
        while (update_iterator != children.end()) {
            iterator_modified = false;
            fn(*update_iterator);
            if (!iterator_modified) ++update_iterator;
        }
        iterator_modified = true;
        update_iterator = children.end();
    }
};

class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    virtual void on_reordered();
    virtual void set_shown(bool shown);
    virtual void set_colors_rgba(const int32_t (*table)[4], int32_t count);
    virtual void set_colors_rgb(const int32_t (*table)[3], int32_t count);
    virtual void set_color(int32_t index, const Color& color);
    virtual const Color& color_or(int32_t index, const Color& fallback) const;
    virtual const Color& color(int32_t index) const;
    virtual void set_input_disabled(bool disabled);
    virtual void set_hand_cursor(bool hand);
    virtual void place_rect(const IntRect& rect);
    virtual void place(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void place_at(int32_t x, int32_t y);
    virtual bool wants_focus() const;
    virtual void draw_overlay_at_priority(Graphics& g, int32_t priority);
    virtual void draw_overlay(Graphics& g);
    virtual void on_focus_in();
    virtual void on_focus_out();
    virtual void on_char(int32_t character);
    virtual void on_key_down(int32_t key);
    virtual void on_key_up(int32_t key);
    virtual void on_pointer_enter();
    virtual void on_pointer_leave();
    virtual void on_pointer_move(int32_t x, int32_t y);
    // button: 0 left, 1 right, 2 middle.
    virtual void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks);
    virtual void on_click_code_down(int32_t x, int32_t y, int32_t code);
    virtual void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks);
    virtual void on_click_code_up(int32_t x, int32_t y, int32_t code);
    virtual void on_release_at(int32_t x, int32_t y);
    virtual void on_pointer_drag(int32_t x, int32_t y);
    virtual void on_wheel(int32_t delta);
    virtual bool is_point_visible(int32_t x, int32_t y) const;
    virtual IntRect write_centered_line_shadowed(Graphics& g, int32_t y, const std::string& text,
                                                 const Color& text_color, const Color& shadow_color,
                                                 int32_t offset);
    virtual IntRect write_centered_line(Graphics& g, int32_t y, const std::string& text);
    virtual int32_t write_string(Graphics& g, const std::string& text, int32_t x, int32_t y, int32_t width,
                                 int32_t justification, bool draw, int32_t start, int32_t length);
    virtual int32_t write_wrapped(Graphics& g, const IntRect& rect, const std::string& text, int32_t line_spacing,
                                  int32_t justification);
    virtual int32_t wrapped_height(Graphics& g, int32_t width, const std::string& text, int32_t line_spacing);
    virtual int32_t digit_count(int32_t n) const;
    virtual void draw_number_strip(Graphics& g, int32_t n, int32_t x, int32_t y, Image* strip, int32_t spacing);
    virtual bool contains_point(int32_t x, int32_t y) const;
    virtual IntRect hit_rect() const;

    bool visible = true;
    bool mouse_visible = true;
    bool disabled = false;
    bool has_focus = false;
    bool is_down = false;
    bool is_over = false;
    bool has_transparencies = false;
    std::vector<Color> colors;
    int32_t mouse_insets[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool hand_cursor = false;
    // The `wants_focus` field (the operation of the same name reads it).
    bool wants_focus_flag = false;
    Widget* tab_prev = nullptr;
    Widget* tab_next = nullptr;

protected:
    // Asks the application for a cursor kind (nothing outside a manager).
    void set_app_cursor(int32_t kind);
    // Moves the focus on Tab: to tab_prev with Shift held, else tab_next.
    void tab_focus(int32_t key);
};

// The framework-wide colour-codes switch used by the text operations above.
extern bool widget_color_codes;

}  // namespace Lark
