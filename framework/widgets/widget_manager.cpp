/*
 * Acts as the root of the widget tree and the bridge between the application window and the
 * widgets. It maps window points into app coordinates, runs update and paint passes with a flag
 * state that switches from the below-modal flags to the normal flags at the base modal child, and
 * routes mouse, keyboard and focus events to the widgets it tracks (over, down, focus, ctrl-tab,
 * modal, popup). While any delivered button is held, down_widget captures presses and drags.
 * set_base_modal and forget_widget drop tracked pointers and send the matching leave, button-up
 * and focus-out callbacks. The clipboard and cursor links fall back to local state when there is
 * no application.
 */
#include "framework/widgets/widget_manager.h"

#include "framework/app/lark_app.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"

namespace Lark {

// Maps a click code to a button bit: negative codes give 2, code 3 gives 4, anything else gives 1.
// This agrees with the code and bit tables in release_held_buttons.
int32_t click_code_bit(int32_t code) {
    if (code < 0) return 2;
    if (code == 3) return 4;
    return 1;
}

// The root is its own manager, which set_focus relies on when it checks widget->manager == this.
WidgetManager::WidgetManager(LarkAppBase* application) : app(application) { manager = this; }

WidgetManager::~WidgetManager() {
    // Whatever is still attached is told that it left; nothing is deleted.
    while (!children.empty()) detach_child(children.front());
}

// ------------------------------------------------------------------ mapping

void WidgetManager::set_window_mapping(const AppRect& source, const AppRect& destination) {
    source_rect = source;
    dest_rect = destination;
    // The logical size is the destination plus its offset on both sides, e.g. x 10 and width 800
    // give width 820.
    width = destination.width + 2 * destination.x;
    height = destination.height + 2 * destination.y;
}

void WidgetManager::window_to_app_point(int& px, int& py) const {
    // Before a mapping exists the points pass unchanged.
    if (source_rect.width > 0) px = (px - source_rect.x) * dest_rect.width / source_rect.width + dest_rect.x;
    if (source_rect.height > 0) py = (py - source_rect.y) * dest_rect.height / source_rect.height + dest_rect.y;
}

// ------------------------------------------------------------ update, paint

WidgetFlagState WidgetManager::top_flag_state() const {
    WidgetFlagState state;
    // `above` is the default mask, changed by lost_focus_flags while the app lacks focus. `below`
    // is that result passed through below_modal_flags. Only with no base modal widget does the
    // walk start in the `above` state.
    state.above = default_flags;
    if (!has_app_focus) state.above = lost_focus_flags.apply(state.above);
    state.below = below_modal_flags.apply(state.above);
    state.is_above = base_modal_widget == nullptr;
    return state;
}

bool WidgetManager::update_tree() {
    // Only full updates advance update_count; the input dispatchers copy it into
    // last_input_update.
    ++update_count;
    last_update_count = uint32_t(update_count);
    WidgetFlagState state = top_flag_state();
    update_all(state);
    return dirty;
}

bool WidgetManager::update_tree_partial(float fraction) {
    // Partial updates leave update_count and last_update_count untouched.
    WidgetFlagState state = top_flag_state();
    update_all_fraction(state, fraction);
    return dirty;
}

bool WidgetManager::paint_widgets() {
    WidgetFlagState state = top_flag_state();
    // Children are only walked when at least one top-level child is dirty.
    int dirty_count = 0;
    for (Widget* child : children)
        if (child->dirty) ++dirty_count;
    pending_overlays.clear();
    // INT_MAX means no overlay priority is queued.
    lowest_overlay_priority = INT_MAX;
    // The application's screen image is the target once its display stands.
    if (app && app->display() && app->display()->get_screen_image())
        target_image = app->display()->get_screen_image();

    Graphics base(target_image);
    // Points at a stack object, so it is reset to null before returning; draw_pending_overlays
    // does nothing while it is null.
    current_graphics = &base;
    DDImage* surface = dynamic_cast<DDImage*>(target_image);
    // The surface is unlocked later only if it is a DDImage and the lock succeeded.
    const bool locked = surface && surface->lock_surface();
    bool drawn = false;
    if (dirty_count > 0) {
        Graphics top(base);
        // Undoes the mapping offset so children draw at their own x and y.
        top.translate(-dest_rect.x, -dest_rect.y);
        const bool three_d = app ? app->is_3d_active() : three_d_active;
        walk_children([&](Widget* child) {
            // Children run bottom first, so those under the base modal widget paint with the below
            // flags. The switch happens before the dirty check so it still takes effect when the
            // modal widget is clean.
            if (child == base_modal_widget) state.is_above = true;
            if (!child->dirty || !child->visible) return;
            Graphics g(top);
            g.set_quick_stretch(!three_d);
            g.set_smooth_transform(three_d);
            g.translate(child->x, child->y);
            child->paint_all(state, g);
            drawn = true;
            // Only painted children are cleared; a dirty but hidden child stays dirty.
            child->dirty = false;
        });
    }
    // After the children, overlays of every queued priority below INT_MAX are drawn.
    draw_pending_overlays(INT_MAX);
    if (locked) surface->unlock_surface();
    current_graphics = nullptr;
    return drawn;
}

void WidgetManager::draw_pending_overlays(int32_t limit) {
    // Nothing in the program queues overlays; the list stays empty unless a
    // widget adds to it directly.
    while (!pending_overlays.empty() && current_graphics && lowest_overlay_priority < limit) {
        // Handles one priority level per pass, lowest first. Each entry is nulled before its call,
        // so it is drawn once. The lowest remaining level is then recomputed, and the list is
        // cleared once no entry is left.
        const int32_t level = lowest_overlay_priority;
        for (auto& entry : pending_overlays) {
            if (!entry.first || entry.second != level) continue;
            Graphics g(*current_graphics);
            g.translate(-dest_rect.x, -dest_rect.y);
            g.translate(entry.first->x, entry.first->y);
            g.set_quick_stretch(!g.is_3d_screen);
            g.set_smooth_transform(g.is_3d_screen);
            Widget* widget = entry.first;
            entry.first = nullptr;
            widget->draw_overlay_at_priority(g, level);
        }
        lowest_overlay_priority = INT_MAX;
        bool any = false;
        for (auto& entry : pending_overlays)
            if (entry.first) {
                any = true;
                if (entry.second < lowest_overlay_priority) lowest_overlay_priority = entry.second;
            }
        if (!any) pending_overlays.clear();
    }
}

// -------------------------------------------------------------------- hover

Widget* WidgetManager::widget_at(int32_t px, int32_t py, WidgetPoint& local) {
    // Uses the `above` flags whatever the modal state. A disabled hit counts as no widget, so
    // disabled widgets never become over or down through this path.
    Widget* found = hit_test_widget(px, py, top_flag_state().above, local);
    return found && found->disabled ? nullptr : found;
}

void WidgetManager::enter_widget(Widget* widget) {
    widget->is_over = true;
    widget->on_pointer_enter();
    if (widget->hand_cursor) widget->set_hand_cursor(true);
}

void WidgetManager::leave_widget(Widget* widget) {
    widget->is_over = false;
    widget->on_pointer_leave();
    if (widget->hand_cursor) widget->set_hand_cursor(false);
}

// Sends one button-up for each held bit, e.g. mask 5 gives codes 1 then 3. The point is relative
// to the widget's x and y, not its absolute position.
void WidgetManager::release_held_buttons(Widget* widget, int32_t buttons) {
    static const int32_t bits[3] = {1, 2, 4};
    static const int32_t codes[3] = {1, -1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!(buttons & bits[i])) continue;
        widget->is_down = false;
        widget->on_click_code_up(last_pointer_x - widget->x, last_pointer_y - widget->y, codes[i]);
    }
}

void WidgetManager::update_hover(int32_t px, int32_t py) {
    const int32_t old_x = last_pointer_x;
    const int32_t old_y = last_pointer_y;
    last_pointer_x = px;
    last_pointer_y = py;
    WidgetPoint local;
    Widget* widget = widget_at(px, py, local);
    // With the same widget and an unchanged point nothing happens; with no widget before or after
    // nothing happens either.
    if (widget == over_widget) {
        if (px == old_x && py == old_y) return;
        if (!widget) return;
    } else {
        Widget* old = over_widget;
        // over_widget is cleared before the leave callback and set before the enter callback, so
        // those callbacks see the current state.
        over_widget = nullptr;
        if (old) leave_widget(old);
        over_widget = widget;
        if (!widget) return;
        enter_widget(widget);
    }
    // Skips the move if the enter callback changed over_widget.
    if (over_widget == widget) widget->on_pointer_move(local.x, local.y);
}

void WidgetManager::recheck_hover() {
    // While a button is held, hover can only drop the over widget once the pointer leaves the down
    // widget; no new widget is entered.
    if (down_widget) {
        if (!over_widget) return;
        WidgetPoint local;
        if (widget_at(last_pointer_x, last_pointer_y, local) != down_widget) {
            Widget* old = over_widget;
            over_widget = nullptr;
            leave_widget(old);
        }
    } else if (pointer_in_window) {
        update_hover(last_pointer_x, last_pointer_y);
    }
}

// -------------------------------------------------------------------- mouse

void WidgetManager::dispatch_cursor_move(int px, int py) {
    last_input_update = update_count;
    // Moves with no delivered button held are hover; any other move is a drag.
    if (down_buttons == 0) {
        pointer_in_window = true;
        update_hover(px, py);
    } else {
        dispatch_drag(px, py);
    }
}

void WidgetManager::dispatch_drag(int32_t px, int32_t py) {
    pointer_in_window = true;
    last_pointer_x = px;
    last_pointer_y = py;
    if (over_widget && over_widget != down_widget) {
        Widget* old = over_widget;
        over_widget = nullptr;
        leave_widget(old);
    }
    if (!down_widget) return;
    // Drag points are relative to the absolute position, unlike button-up points, which subtract
    // only x and y.
    const WidgetPoint origin = down_widget->absolute_position();
    down_widget->on_pointer_drag(px - origin.x, py - origin.y);
    WidgetPoint local;
    Widget* under = widget_at(px, py, local);
    // down_widget is checked again because on_pointer_drag may have cleared it.
    if (!down_widget || under != down_widget) {
        if (over_widget) {
            Widget* old = over_widget;
            over_widget = nullptr;
            leave_widget(old);
        }
    } else if (!over_widget) {
        // Only the down widget can be re-entered during a drag.
        over_widget = down_widget;
        enter_widget(down_widget);
    }
}

void WidgetManager::dispatch_button_press(int px, int py, int code) {
    last_input_update = update_count;
    const int32_t bit = click_code_bit(code);
    // actual_down_buttons follows the physical buttons; down_buttons follows presses given to a
    // widget.
    actual_down_buttons |= bit;
    update_hover(px, py);
    // A press outside the popup detaches it before the hit test.
    if (popup_widget && !popup_widget->contains_point(px, py)) remove_popup_widget();
    WidgetPoint local;
    Widget* target = widget_at(px, py, local);
    // Capture: while a widget is down, further presses go to it, with the local point taken from
    // its absolute position.
    if (down_widget) {
        target = down_widget;
        const WidgetPoint origin = target->absolute_position();
        local = {px - origin.x, py - origin.y};
    }
    last_down_button = code < 0 ? -1 : code == 3 ? 2 : 1;
    // The bit is recorded even when the press hits nothing, and down_widget is then set to null.
    down_buttons |= bit;
    down_widget = target;
    if (!target) return;
    if (target->wants_focus()) set_focus(target);
    target->is_down = true;
    target->on_click_code_down(local.x, local.y, code);
}

void WidgetManager::dispatch_button_release(int px, int py, int code) {
    last_input_update = update_count;
    const int32_t bit = click_code_bit(code);
    actual_down_buttons &= ~bit;
    // The up event goes to the down widget only if this button's press was recorded. down_widget
    // is cleared before the callback once the last held button is up.
    if (down_widget && (down_buttons & bit)) {
        down_buttons &= ~bit;
        Widget* widget = down_widget;
        if (down_buttons == 0) down_widget = nullptr;
        widget->is_down = false;
        widget->on_click_code_up(px - widget->x, py - widget->y, code);
    } else {
        down_buttons &= ~bit;
    }
    // Hover is recomputed after the release, since capture may have held it back.
    update_hover(px, py);
}

void WidgetManager::dispatch_cursor_left_window(int, int) {
    last_input_update = update_count;
    pointer_in_window = false;
    if (over_widget) {
        Widget* old = over_widget;
        over_widget = nullptr;
        leave_widget(old);
    }
}

void WidgetManager::dispatch_wheel(int delta) {
    last_input_update = update_count;
    if (focus_widget) focus_widget->on_wheel(delta);
}

int WidgetManager::release_down_widget() {
    // The held mask is returned even when there is no down widget, and then it is left set.
    const int32_t held = down_buttons;
    if (!down_widget) return held;
    Widget* widget = down_widget;
    down_buttons = 0;
    down_widget = nullptr;
    release_held_buttons(widget, held);
    return held;
}

// ----------------------------------------------------------------- keyboard

void WidgetManager::dispatch_key_press(int key) {
    last_input_update = update_count;
    // Only keys 0 to 254 are tracked; other keys are still delivered.
    if (key >= 0 && key < 255) key_down_[key] = true;
    if (focus_widget) focus_widget->on_key_down(key);
}

void WidgetManager::dispatch_key_release(int key) {
    last_input_update = update_count;
    if (key >= 0 && key < 255) key_down_[key] = false;
    // While key 17 is held, the release of key 9 is swallowed.
    if (key == 9 && key_down_[17]) return;
    if (focus_widget) focus_widget->on_key_up(key);
}

void WidgetManager::dispatch_char(int character) {
    last_input_update = update_count;
    // Character 9 with key 17 held goes only to ctrl_tab_widget, and is dropped if that is null.
    if (character == 9 && key_down_[17]) {
        if (ctrl_tab_widget) ctrl_tab_widget->on_char(character);
        return;
    }
    if (focus_widget) focus_widget->on_char(character);
}

void WidgetManager::clear_key_states() {
    for (bool& key : key_down_) key = false;
}

void WidgetManager::dispatch_app_activated() {
    // Repeated activations are ignored; the kept focus widget gets its focus back.
    if (has_app_focus) return;
    has_app_focus = true;
    if (focus_widget) focus_widget->on_focus_in();
}

void WidgetManager::dispatch_app_deactivated() {
    if (!has_app_focus) return;
    // Only actual_down_buttons is reset; down_widget and down_buttons stay as they were.
    actual_down_buttons = 0;
    for (int key = 0; key < 255; ++key) {
        if (!key_down_[key]) continue;
        key_down_[key] = false;
        last_input_update = update_count;
        // Keys are cleared in ascending order, so key 9 is handled while key 17 still reads held,
        // and its up event is skipped.
        if (key == 9 && key_down_[17]) continue;
        if (focus_widget) focus_widget->on_key_up(key);
    }
    // focus_widget is kept so that a later activation can give it on_focus_in.
    has_app_focus = false;
    if (focus_widget) focus_widget->on_focus_out();
}

// -------------------------------------------------------------------- focus

void WidgetManager::set_focus(Widget* widget) {
    if (widget == focus_widget) return;
    Widget* old = focus_widget;
    // The old focus is cleared before on_focus_out. A widget of another manager, or null, leaves
    // no focus. on_focus_in waits until the app has focus.
    focus_widget = nullptr;
    if (old) old->on_focus_out();
    if (widget && widget->manager == this) {
        focus_widget = widget;
        if (has_app_focus) widget->on_focus_in();
    }
}

void WidgetManager::forget_widget(Widget* widget) {
    // Clears every tracked pointer that equals the widget, sending the matching leave, button-up
    // and focus-out callbacks.
    if (!widget) return;
    if (over_widget == widget) {
        over_widget = nullptr;
        leave_widget(widget);
    }
    if (down_widget == widget) {
        const int32_t held = down_buttons;
        down_widget = nullptr;
        down_buttons = 0;
        release_held_buttons(widget, held);
    }
    if (focus_widget == widget) {
        focus_widget = nullptr;
        widget->on_focus_out();
    }
    if (base_modal_widget == widget) base_modal_widget = nullptr;
    if (ctrl_tab_widget == widget) ctrl_tab_widget = nullptr;
}

// -------------------------------------------------------------------- modal

void WidgetManager::set_base_modal(Widget* widget, const WidgetFlagsMod& below_flags) {
    base_modal_widget = widget;
    below_modal_flags = below_flags;
    // Removing mouse access below the modal releases hover and capture held by widgets under it.
    if (below_flags.remove & flag_allow_mouse) {
        if (over_widget && is_below(over_widget, widget)) {
            Widget* old = over_widget;
            over_widget = nullptr;
            leave_widget(old);
        }
        if (down_widget && is_below(down_widget, widget)) {
            const int32_t held = down_buttons;
            Widget* old = down_widget;
            down_buttons = 0;
            down_widget = nullptr;
            release_held_buttons(old, held);
        }
    }
    // Removing focus access below the modal takes focus away from a widget under it without
    // choosing a new one.
    if ((below_flags.remove & flag_allow_focus) && focus_widget && is_below(focus_widget, widget)) {
        Widget* old = focus_widget;
        focus_widget = nullptr;
        old->on_focus_out();
    }
}

void WidgetManager::push_modal_widget(Widget* widget) { push_modal_widget_with_flags(widget, default_below_modal_flags); }

void WidgetManager::push_modal_widget_with_flags(Widget* widget, const WidgetFlagsMod& below_flags) {
    // Saves the current base, focus and below flags so that the pop can restore them.
    modal_stack.push_back({widget, base_modal_widget, focus_widget, below_modal_flags});
    set_base_modal(widget, below_flags);
}

void WidgetManager::pop_modal_widget(Widget* widget) {
    // Ignored unless the widget is on top of the stack.
    if (modal_stack.empty() || modal_stack.back().widget != widget) return;
    for (;;) {
        const ModalRecord record = modal_stack.back();
        const bool lost_base = record.saved_base_modal == nullptr;
        set_base_modal(record.saved_base_modal, record.saved_below_modal_flags);
        // The saved focus is given back only when nothing holds focus; on_focus_in is sent even if
        // the app is inactive.
        if (!focus_widget && record.saved_focus) {
            focus_widget = record.saved_focus;
            focus_widget->on_focus_in();
        }
        modal_stack.pop_back();
        // Pops keep going while the restored base is null. E.g. with stack [A saved null, B saved
        // A], popping B restores A and stops.
        if (!lost_base || modal_stack.empty()) break;
    }
}

void WidgetManager::set_popup_widget(Widget* widget) {
    // Only one popup is tracked; it is also attached as a normal child.
    popup_widget = widget;
    attach_child(widget);
}

Widget* WidgetManager::remove_popup_widget() {
    Widget* widget = popup_widget;
    if (!widget) return nullptr;
    popup_widget = nullptr;
    detach_child(widget);
    return widget;
}

// ------------------------------------------------------------ shell dialogs

void WidgetManager::add_dialog_widget(ShellDialog* dialog) {
    // Dialogs that are not widgets are ignored by this method and the three below.
    if (Widget* widget = dynamic_cast<Widget*>(dialog)) attach_child(widget);
}

void WidgetManager::remove_dialog_widget(ShellDialog* dialog) {
    if (Widget* widget = dynamic_cast<Widget*>(dialog)) detach_child(widget);
}

void WidgetManager::push_modal_widget(ShellDialog* dialog) {
    if (Widget* widget = dynamic_cast<Widget*>(dialog)) push_modal_widget(widget);
}

void WidgetManager::pop_modal_widget(ShellDialog* dialog) {
    if (Widget* widget = dynamic_cast<Widget*>(dialog)) pop_modal_widget(widget);
}

// ------------------------------------------------------- application links

void WidgetManager::set_cursor(int32_t kind) {
    // The kind is stored even with no application.
    cursor_kind_ = kind;
    if (app) app->set_cursor(kind);
}

// Without an application the clipboard is a local string.
std::string WidgetManager::get_clipboard_text() const { return app ? app->get_clipboard_text() : clipboard_; }

void WidgetManager::set_clipboard_text(const std::string& text) {
    if (app)
        app->set_clipboard_text(text);
    else
        clipboard_ = text;
}

bool WidgetManager::run_app_step() {
    if (!app || app->shutting_down()) return false;
    // The step's `updated` output is discarded; the result is step's return value, or false with
    // no app or during shutdown.
    bool updated = false;
    return app->step(updated);
}

void WidgetManager::kill_dialog(int32_t id) {
    // Does nothing without an application.
    if (app) app->kill_dialog_by_id(id);
}

}  // namespace Lark
