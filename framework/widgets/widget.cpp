/*
 * Forms the base of the widget tree. WidgetContainer keeps its children in a std::list ordered
 * back to front by z_order, tracks parent and manager, and routes repaint requests. invalidate
 * marks up to the root, and the root also dirties siblings that overlap a changed child. Attaching
 * and detaching tie a widget into and out of its manager and clear the manager's references to it.
 * Update, fractional update and paint walk the tree with a WidgetFlagState whose masks each
 * container modifies and MaskRestore puts back, while hit testing walks front to back. Widget adds
 * geometry, colours, input defaults, tab focus and text helpers.
 */
#include "framework/widgets/widget.h"

#include <algorithm>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

// Read by write_string and write_wrapped to decide whether Graphics interprets colour codes in
// text.
bool widget_color_codes = true;

namespace {
const Color& shared_black() {
    // A static object, so the reference that color() returns for a missing slot stays valid.
    static const Color black(0, 0, 0, 255);
    return black;
}
}  // namespace

// ---------------------------------------------------------------- container

WidgetContainer::WidgetContainer() : update_iterator(children.end()) {}

// Children are only unparented, never deleted, here.
WidgetContainer::~WidgetContainer() {
    // Children outlive their container only as detached widgets.
    for (Widget* child : children) child->parent = nullptr;
}

IntRect WidgetContainer::get_rect() const { return IntRect(x, y, width, height); }

bool WidgetContainer::intersects(const WidgetContainer* other) const {
    const IntRect a = get_rect();
    const IntRect b = other->get_rect();
    // The rectangles are half-open, so rectangles that only touch do not intersect. Example:
    // (0,0,10,10) and (10,0,5,5) do not overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::list<Widget*>::iterator WidgetContainer::find_child(const Widget* widget) {
    return std::find(children.begin(), children.end(), widget);
}

bool WidgetContainer::has_child(const Widget* widget) const {
    return std::find(children.begin(), children.end(), widget) != children.end();
}

// Keeps the list sorted by z_order. A search forward from where finds the first child with an
// equal or higher z. If none is found, or it is higher and not first, the walk goes back to just
// after the last child with z at or below. From end(), the widget lands in front of its z group;
// from begin(), behind it.
void WidgetContainer::insert_child(std::list<Widget*>::iterator where, Widget* widget) {
    const int32_t z = widget->z_order;
    auto it = where;
    for (; it != children.end(); ++it) {
        if ((*it)->z_order >= z) {
            if (it == children.begin() || (*it)->z_order == z) {
                children.insert(it, widget);
                return;
            }
            break;
        }
    }
    while (it != children.begin()) {
        auto before = std::prev(it);
        if ((*before)->z_order <= z) {
            children.insert(it, widget);
            return;
        }
        it = before;
    }
    children.push_front(widget);
}

void WidgetContainer::unlink_child(std::list<Widget*>::iterator position) {
    // An update walk holding this iterator is moved past the erased node and told through
    // iterator_modified.
    if (position == update_iterator) {
        ++update_iterator;
        iterator_modified = true;
    }
    children.erase(position);
}

void WidgetContainer::attach_child(Widget* widget) {
    // Null and already-attached widgets are ignored. The manager is set before
    // on_added_to_manager, which passes it on to the widget's own children.
    if (!widget || has_child(widget)) return;
    insert_child(children.end(), widget);
    widget->manager = manager;
    widget->parent = this;
    if (manager) {
        widget->on_added_to_manager(manager);
        widget->invalidate_with_parent();
        manager->recheck_hover();
    }
    invalidate();
}

void WidgetContainer::take_out_of_manager(Widget* widget) {
    WidgetManager* m = widget->manager;
    if (!m) return;
    // The deepest widgets go first. Each widget then leaves the manager's tables and every modal
    // record, gets its callback, and repaints its area before its manager pointer is cleared.
    for (Widget* child : widget->children) take_out_of_manager(child);
    m->forget_widget(widget);
    for (ModalRecord& record : m->modal_stack) {
        if (record.saved_base_modal == widget) record.saved_base_modal = nullptr;
        if (record.saved_focus == widget) record.saved_focus = nullptr;
    }
    widget->on_removed_from_manager(m);
    widget->invalidate_with_parent();
    widget->manager = nullptr;
}

void WidgetContainer::detach_child(Widget* widget) {
    auto it = find_child(widget);
    if (it == children.end()) return;
    // Taken out while still linked, so the repaint still reaches this parent. The iterator is
    // looked up again after the callbacks have run.
    take_out_of_manager(widget);
    widget->parent = nullptr;
    unlink_child(find_child(widget));
}

void WidgetContainer::forget_widget(Widget*) {}

void WidgetContainer::detach_all_children(bool delete_them, bool recursive) {
    while (!children.empty()) {
        Widget* child = children.front();
        // The child is deleted only after detaching, so its destructor finds no parent.
        detach_child(child);
        if (recursive) child->detach_all_children(delete_them, recursive);
        if (delete_them) delete child;
    }
}

void WidgetContainer::set_focus(Widget*) {}

namespace {
// Pre-order search: 1 when a is met first, 2 when b is, 0 when neither.
int first_met(const WidgetContainer* container, const Widget* a, const Widget* b) {
    // Depth first: a child is checked before its descendants, and those before its later siblings.
    for (const Widget* child : container->children) {
        if (child == a) return 1;
        if (child == b) return 2;
        if (int found = first_met(child, a, b)) return found;
    }
    return 0;
}
}  // namespace

// True only when a is met first, meaning a is painted before b. Returns false when neither is
// found.
bool WidgetContainer::is_below(const Widget* a, const Widget* b) const { return first_met(this, a, b) == 1; }

void WidgetContainer::invalidate_all() {
    invalidate();
    for (Widget* child : children) {
        // dirty is set directly on each child, since invalidate on an already-dirty widget stops
        // early.
        child->dirty = true;
        child->invalidate_all();
    }
}

void WidgetContainer::bring_to_front(Widget* child) {
    auto it = find_child(child);
    if (it == children.end()) return;
    unlink_child(it);
    insert_child(children.end(), child);
    child->on_reordered();
}

void WidgetContainer::bring_to_back(Widget* child) {
    auto it = find_child(child);
    if (it == children.end()) return;
    unlink_child(it);
    insert_child(children.begin(), child);
    child->on_reordered();
}

void WidgetContainer::put_behind(Widget* child, Widget* reference) {
    auto it = find_child(child);
    if (it == children.end() || child == reference) return;
    unlink_child(it);
    insert_child(find_child(reference), child);
    child->on_reordered();
}

void WidgetContainer::put_in_front(Widget* child, Widget* reference) {
    auto it = find_child(child);
    if (it == children.end() || child == reference) return;
    unlink_child(it);
    auto ref = find_child(reference);
    insert_child(ref == children.end() ? ref : std::next(ref), child);
    child->on_reordered();
}

WidgetPoint WidgetContainer::absolute_position() const {
    if (!parent) return {x, y};
    // Sums the offsets of every ancestor.
    WidgetPoint p = parent->absolute_position();
    return {x + p.x, y + p.y};
}

void WidgetContainer::invalidate() {
    if (parent)
        parent->invalidate_child(static_cast<Widget*>(this));
    else
        dirty = true;
}

void WidgetContainer::invalidate_with_parent() {
    if (parent)
        parent->invalidate_child_full(static_cast<Widget*>(this));
    else
        dirty = true;
}

void WidgetContainer::invalidate_child(Widget* child) {
    // An already-dirty child ends the recursion, which keeps overlapping siblings from dirtying
    // each other forever.
    if (child->dirty) return;
    invalidate();
    child->dirty = true;
    // Only the root container spreads damage to siblings. Below the root, marking upward is
    // enough.
    if (parent) return;
    if (child->has_alpha) {
        invalidate_child_full(child);
        return;
    }
    auto it = find_child(child);
    if (it == children.end()) return;
    // Children after this one are drawn over it, so each visible one that overlaps it is dirtied
    // as well.
    for (++it; it != children.end(); ++it)
        if ((*it)->visible && (*it)->intersects(child)) invalidate_child(*it);
}

void WidgetContainer::invalidate_child_full(Widget* child) {
    invalidate_with_parent();
    child->dirty = true;
    if (parent) return;
    auto pos = find_child(child);
    if (pos == children.end()) return;
    // Walks backward through the siblings behind the child. It stops at the first opaque, visible
    // sibling that covers both corners of the child's on-screen area, because nothing further back
    // can show through.
    for (auto it = pos; it != children.begin();) {
        --it;
        Widget* sibling = *it;
        if (!sibling->visible) continue;
        if (!sibling->has_transparencies && !sibling->has_alpha) {
            const IntRect area = child->get_rect().intersection(IntRect(0, 0, width, height));
            if (sibling->contains_point(area.x, area.y) &&
                sibling->contains_point(area.x + area.width - 1, area.y + area.height - 1)) {
                sibling->invalidate();
                break;
            }
        }
        if (sibling->intersects(child)) invalidate_child(sibling);
    }
    // Siblings from this one forward are dirtied where they overlap it.
    for (auto it = pos; it != children.end(); ++it)
        if ((*it)->visible && (*it)->intersects(child)) invalidate_child(*it);
}

void WidgetContainer::on_added_to_manager(WidgetManager* m) {
    for (Widget* child : children) {
        child->manager = m;
        child->on_added_to_manager(m);
    }
    invalidate();
}

void WidgetContainer::on_removed_from_manager(WidgetManager* m) {
    for (Widget* child : children) {
        // Children already taken out, deepest first, are skipped.
        if (!child->manager) continue;  // already taken out, deepest first
        m->forget_widget(child);
        child->on_removed_from_manager(m);
        child->manager = nullptr;
    }
    if (m->popup_widget == this) m->popup_widget = nullptr;
}

// The default update only counts its calls.
void WidgetContainer::update() { ++update_count; }

namespace {
// Restores the masks of a walk state when a walk step ends (also by a throw).
struct MaskRestore {
    WidgetFlagState& state;
    int32_t above;
    int32_t below;
    // Saves both masks on construction, and the destructor restores them, even when an exception
    // leaves the step.
    explicit MaskRestore(WidgetFlagState& s) : state(s), above(s.above), below(s.below) {}
    ~MaskRestore() {
        state.above = above;
        state.below = below;
    }
};
}  // namespace

void WidgetContainer::update_all(WidgetFlagState& state) {
    MaskRestore restore(state);
    // Each container's flag modifier applies to its whole subtree, and MaskRestore undoes it for
    // the siblings that follow.
    state.above = flags_mod.apply(state.above);
    state.below = flags_mod.apply(state.below);
    const int32_t f = state.in_force();
    if (f & flag_mark_dirty) invalidate();
    if (!manager) return;
    // update() runs at most once per manager tick, because last_update_count records the tick
    // already handled.
    if ((f & flag_update) && uint32_t(manager->update_count) != last_update_count) {
        last_update_count = uint32_t(manager->update_count);
        update();
    }
    walk_children([&](Widget* child) {
        // Once the walk reaches the base modal widget, that widget and everything walked after it
        // are marked as above it.
        if (manager && child == manager->base_modal_widget) state.is_above = true;
        child->update_all(state);
    });
}

void WidgetContainer::update_fraction(float) {}

void WidgetContainer::update_all_fraction(WidgetFlagState& state, float fraction) {
    MaskRestore restore(state);
    state.above = flags_mod.apply(state.above);
    state.below = flags_mod.apply(state.below);
    if (state.in_force() & flag_update) update_fraction(fraction);
    walk_children([&](Widget* child) {
        if (manager && child == manager->base_modal_widget) state.is_above = true;
        child->update_all_fraction(state, fraction);
    });
}

void WidgetContainer::paint(Graphics&) {}

void WidgetContainer::paint_all(WidgetFlagState& state, Graphics& g) {
    // Overlays of a lower priority are drawn before this container paints.
    if (manager && manager->lowest_overlay_priority < priority) manager->draw_pending_overlays(priority);
    MaskRestore restore(state);
    state.above = flags_mod.apply(state.above);
    state.below = flags_mod.apply(state.below);
    const int32_t f = state.in_force();
    if (clip && (f & flag_clip)) g.set_clip_rect(0, 0, width, height);
    if (children.empty()) {
        if (f & flag_draw) paint(g);
        return;
    }
    // The state is pushed and popped so that colour, clip or translation changes made in paint do
    // not reach the children.
    if (f & flag_draw) {
        g.push_state();
        paint(g);
        g.pop_state();
    }
    walk_children([&](Widget* child) {
        if (!child->visible) return;
        if (manager && child == manager->base_modal_widget) state.is_above = true;
        // Each child paints into its own copy of g, translated to the child's origin.
        Graphics copy(g);
        copy.translate(child->x, child->y);
        child->paint_all(state, copy);
        child->dirty = false;
    });
}

void WidgetContainer::system_colors_changed_all() {
    system_colors_changed();
    for (Widget* child : children) child->system_colors_changed_all();
}

void WidgetContainer::system_colors_changed() {}

Widget* WidgetContainer::hit_test_widget(int32_t px, int32_t py, int32_t flags, WidgetPoint& local) {
    flags = flags_mod.apply(flags);
    bool below = false;
    // Front to back, and a child's own children are tried before the child itself. Children behind
    // the base modal widget get below_modal_flags applied.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* child = *it;
        int32_t child_flags = child->flags_mod.apply(flags);
        if (below && manager) child_flags = manager->below_modal_flags.apply(child_flags);
        if ((child_flags & flag_allow_mouse) && child->visible) {
            if (Widget* found = child->hit_test_widget(px - child->x, py - child->y, child_flags, local))
                return found;
            const IntRect r = child->hit_rect();
            // The point must fall in the inset hit rectangle and also pass the child's pixel test.
            if (child->mouse_visible && px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height &&
                child->is_point_visible(px - child->x, py - child->y)) {
                local = {px - child->x, py - child->y};
                return child;
            }
        }
        if (manager && child == manager->base_modal_widget) below = true;
    }
    return nullptr;
}

// ------------------------------------------------------------------- widget

Widget::Widget() = default;

Widget::~Widget() {
    // A widget deleted while still in a tree leaves it first, so that no
    // container or manager keeps a pointer to it.
    if (parent) parent->detach_child(this);
    colors.clear();
}

void Widget::on_reordered() {}

void Widget::set_shown(bool shown) {
    if (visible == shown) return;
    visible = shown;
    if (shown)
        invalidate();
    else
        invalidate_with_parent();
    if (manager) manager->recheck_hover();
}

void Widget::set_colors_rgba(const int32_t (*table)[4], int32_t count) {
    colors.clear();
    // The table replaces every colour; rows are r, g, b, a.
    for (int32_t i = 0; i < count; ++i) set_color(i, Color(table[i][0], table[i][1], table[i][2], table[i][3]));
    invalidate();
}

void Widget::set_colors_rgb(const int32_t (*table)[3], int32_t count) {
    colors.clear();
    for (int32_t i = 0; i < count; ++i) set_color(i, Color(table[i][0], table[i][1], table[i][2], 255));
    invalidate();
}

void Widget::set_color(int32_t index, const Color& c) {
    if (index < 0) return;
    // Growing the table fills the new slots with opaque black.
    if (size_t(index) >= colors.size()) colors.resize(size_t(index) + 1, Color(0, 0, 0, 255));
    colors[size_t(index)] = c;
    invalidate();
}

const Color& Widget::color_or(int32_t index, const Color& fallback) const {
    if (index < 0 || size_t(index) >= colors.size()) return fallback;
    return colors[size_t(index)];
}

const Color& Widget::color(int32_t index) const { return color_or(index, shared_black()); }

void Widget::set_input_disabled(bool disable) {
    if (disabled == disable) return;
    disabled = disable;
    // A disabled widget is dropped from the manager's hover and focus tables.
    if (disable && manager) manager->forget_widget(this);
    invalidate();
    // The pointer is compared with the widget's place on the screen (its
    // absolute position), and only while it is in the window.
    if (!disable && manager && manager->pointer_in_window) {
        const WidgetPoint origin = absolute_position();
        const int32_t px = manager->last_pointer_x - origin.x, py = manager->last_pointer_y - origin.y;
        if (px >= 0 && px < width && py >= 0 && py < height)
            manager->update_hover(manager->last_pointer_x, manager->last_pointer_y);
    }
}

void Widget::set_app_cursor(int32_t kind) {
    if (manager) manager->set_cursor(kind);
}

void Widget::set_hand_cursor(bool hand) { set_app_cursor(hand ? 1 : 0); }

void Widget::place_rect(const IntRect& r) { place(r.x, r.y, r.width, r.height); }

void Widget::place(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    if (x == nx && y == ny && width == nw && height == nh) return;
    invalidate_with_parent();
    x = nx;
    y = ny;
    width = nw;
    height = nh;
    invalidate();
    if (manager) manager->recheck_hover();
}

void Widget::place_at(int32_t nx, int32_t ny) { place(nx, ny, width, height); }

bool Widget::wants_focus() const { return wants_focus_flag; }

void Widget::draw_overlay_at_priority(Graphics& g, int32_t) { draw_overlay(g); }
void Widget::draw_overlay(Graphics&) {}

void Widget::on_focus_in() { has_focus = true; }
void Widget::on_focus_out() { has_focus = false; }
void Widget::on_char(int32_t) {}

void Widget::tab_focus(int32_t key) {
    if (key != 9 || !manager) return;
    // Tab (9) moves focus to tab_next, or to tab_prev while key 16 is held.
    Widget* target = manager->key_down(16) ? tab_prev : tab_next;
    if (target) manager->set_focus(target);
}

void Widget::on_key_down(int32_t key) { tab_focus(key); }
void Widget::on_key_up(int32_t) {}
void Widget::on_pointer_enter() {}
void Widget::on_pointer_leave() {}
void Widget::on_pointer_move(int32_t, int32_t) {}
void Widget::on_button_down(int32_t, int32_t, int32_t, int32_t) {}
void Widget::on_button_up(int32_t, int32_t, int32_t, int32_t) {}
void Widget::on_release_at(int32_t, int32_t) {}
void Widget::on_pointer_drag(int32_t, int32_t) {}
void Widget::on_wheel(int32_t) {}

namespace {
void code_to_button(int32_t code, int32_t& button, int32_t& clicks) {
    // Code 3 gives button 2 with one click. A negative code gives button 1 with -code clicks, and
    // any other code gives button 0 with code clicks. Example: -2 gives button 1, two clicks.
    if (code == 3) {
        button = 2;
        clicks = 1;
    } else if (code < 0) {
        button = 1;
        clicks = -code;
    } else {
        button = 0;
        clicks = code;
    }
}
}  // namespace

void Widget::on_click_code_down(int32_t px, int32_t py, int32_t code) {
    int32_t button, clicks;
    code_to_button(code, button, clicks);
    on_button_down(px, py, button, clicks);
}

void Widget::on_click_code_up(int32_t px, int32_t py, int32_t code) {
    // on_release_at runs before on_button_up.
    on_release_at(px, py);
    int32_t button, clicks;
    code_to_button(code, button, clicks);
    on_button_up(px, py, button, clicks);
}

bool Widget::is_point_visible(int32_t, int32_t) const { return true; }

IntRect Widget::write_centered_line(Graphics& g, int32_t py, const std::string& text) {
    Font* font = g.get_font();
    if (!font) return {};
    const int32_t w = font->string_width(text);
    // Centered on the widget's width. The returned box starts at the text's top, one ascent above
    // the baseline py.
    const int32_t left = (width - w) / 2;
    g.draw_string(text, left, py);
    return IntRect(left, py - font->get_ascent(), w, font->get_height());
}

IntRect Widget::write_centered_line_shadowed(Graphics& g, int32_t py, const std::string& text,
                                             const Color& text_color, const Color& shadow_color, int32_t offset) {
    const Color saved = g.get_color();
    g.set_color(shadow_color);
    // The shadow is drawn first at the offset, so the text covers it. The result is the union of
    // both boxes.
    g.translate(offset, offset);
    IntRect shadow = write_centered_line(g, py, text);
    g.translate(-offset, -offset);
    g.set_color(text_color);
    IntRect main = write_centered_line(g, py, text);
    g.set_color(saved);
    shadow.x += offset;
    shadow.y += offset;
    const int32_t left = std::min(main.x, shadow.x);
    const int32_t top = std::min(main.y, shadow.y);
    const int32_t right = std::max(main.x + main.width, shadow.x + shadow.width);
    const int32_t bottom = std::max(main.y + main.height, shadow.y + shadow.height);
    return IntRect(left, top, right - left, bottom - top);
}

int32_t Widget::write_string(Graphics& g, const std::string& text, int32_t px, int32_t py, int32_t w,
                             int32_t justification, bool draw, int32_t start, int32_t length) {
    // The Graphics colour-code setting is swapped for widget_color_codes around the call and then
    // restored.
    const bool saved = g.color_codes;
    g.set_color_codes(widget_color_codes);
    const int32_t result = g.write_string(text, px, py, w, justification, draw, start, length);
    g.set_color_codes(saved);
    return result;
}

int32_t Widget::write_wrapped(Graphics& g, const IntRect& rect, const std::string& text, int32_t line_spacing,
                              int32_t justification) {
    const bool saved = g.color_codes;
    g.set_color_codes(widget_color_codes);
    const int32_t result = g.draw_wrapped_text(rect, text, line_spacing, justification);
    g.set_color_codes(saved);
    return result;
}

int32_t Widget::wrapped_height(Graphics& g, int32_t w, const std::string& text, int32_t line_spacing) {
    return g.wrapped_text_height(w, text, line_spacing);
}

// Any n below 10, negatives included, counts as one digit.
int32_t Widget::digit_count(int32_t n) const {
    int32_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

void Widget::draw_number_strip(Graphics& g, int32_t n, int32_t px, int32_t py, Image* strip, int32_t spacing) {
    if (!strip || n < 0) return;
    // The strip holds ten equal digit cells. Each digit is drawn by shifting the strip left by
    // digit times cell and clipping to one cell. Example: cell 8 and digit 3 draw at pen - 24.
    const int32_t cell = strip->get_width() / 10;
    const std::string digits = std::to_string(n);
    int32_t pen = px;
    for (char d : digits) {
        Graphics cell_g(g);
        cell_g.set_clip_rect(pen, py, cell, strip->get_height());
        cell_g.draw_image(strip, pen - (d - '0') * cell, py);
        pen += cell + spacing;
    }
}

bool Widget::contains_point(int32_t px, int32_t py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
}

IntRect Widget::hit_rect() const {
    // mouse_insets shrink the rectangle from the left, top, right and bottom, in that order.
    return IntRect(x + mouse_insets[0], y + mouse_insets[1], width - mouse_insets[0] - mouse_insets[2],
                   height - mouse_insets[1] - mouse_insets[3]);
}

}  // namespace Lark
