/*
 * Drives and draws a scroll bar whose value, page_size and max_value share one caller-chosen unit.
 * clamp_value keeps value within [0, max - page] and disables the bar and its arrows, and
 * optionally hides them, when the page covers everything. The two arrows are child
 * ScrollbuttonWidgets whose presses and holds come back here as ButtonListener calls. Track clicks
 * page by page_size, thumb drags map pixels back to a value, and update() keeps paging while the
 * button stays down beside the thumb. Changes reach the ScrollListener through on_scroll_position.
 * Slider keeps a 0..1 value and draws a three-part track image plus a thumb image.
 */
#include "framework/widgets/scrollbar_widget.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

namespace {
// An opaque grey with all three channels at level.
Color grey(int32_t level) { return Color(level, level, level); }

// The white / black / grey 132 bevel of thumbs and arrow buttons.
void draw_bevel(Graphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Light top and left inner edges, black bottom and right outer edges, and a grey line just
    // inside the bottom and right.
    g.set_color(grey(255));
    g.fill_rect(x + 1, y + 1, w - 2, 1);
    g.fill_rect(x + 1, y + 1, 1, h - 2);
    g.set_color(grey(0));
    g.fill_rect(x, y + h - 1, w, 1);
    g.fill_rect(x + w - 1, y, 1, h);
    g.set_color(grey(132));
    g.fill_rect(x + 1, y + h - 2, w - 2, 1);
    g.fill_rect(x + w - 2, y + 1, 1, h - 2);
}
}  // namespace

// ------------------------------------------------------------- arrow button

ScrollbuttonWidget::ScrollbuttonWidget(int32_t button_id, ButtonListener* button_listener, int32_t type)
    : ButtonWidget(button_id, button_listener), arrow_type(type) {}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::paint(Graphics& g) {
    // The pressed look shows only while the pointer is still over the pressed button.
    const bool pressed = is_down && is_over && !disabled;
    g.set_color(grey(212));
    g.fill_rect(0, 0, width, height);
    if (pressed) {
        g.set_color(grey(132));
        g.draw_rect(0, 0, width - 1, height - 1);
    } else {
        draw_bevel(g, 0, 0, width, height);
    }
    g.set_color(disabled ? grey(132) : grey(0));
    const int32_t shift = pressed ? 1 : 0;
    // Arrows point vertically unless the bar is horizontal or type 3 or 4 forces a horizontal one.
    if (!horizontal && arrow_type != 3 && arrow_type != 4) {
        // Points down only when the id is nonzero and the type is not 1.
        const bool down = id != 0 && arrow_type != 1;
        // Four rows of 1, 3, 5 and 7 px form a triangle. For an up arrow they widen downward from
        // the tip; for a down arrow k counts upward from the bottom, so the widest row is on top.
        // A press shifts the arrow one pixel.
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t rx = width / 2 - k - (pressed ? 0 : 1);
            const int32_t ry = (down ? (height - 4) / 2 - k + 3 : k + (height - 4) / 2) + shift;
            g.fill_rect(rx, ry, 2 * k + 1, 1);
        }
    } else {
        const bool right = id != 0 && arrow_type != 3;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t cy = height / 2 - k - (pressed ? 0 : 1);
            const int32_t cx = (right ? (width - 4) / 2 - k + 3 : k + (width - 4) / 2) + shift;
            g.fill_rect(cx, cy, 1, 2 * k + 1);
        }
    }
}

// --------------------------------------------------------------- scroll bar

ScrollbarWidget::ScrollbarWidget(int32_t bar_id, ScrollListener* scroll_listener)
    : up_button(std::make_unique<ScrollbuttonWidget>(0, this, 0)),
      down_button(std::make_unique<ScrollbuttonWidget>(1, this, 0)),
      id(bar_id),
      listener(scroll_listener) {
    // Starts disabled, because max_value is 0. clamp_value enables everything once set_max_value
    // or set_page_size leave room to scroll. The bar listens to its own arrow buttons.
    up_button->set_input_disabled(true);
    down_button->set_input_disabled(true);
    attach_child(up_button.get());
    attach_child(down_button.get());
    set_input_disabled(true);
}

ScrollbarWidget::~ScrollbarWidget() {
    // Its arrow buttons leave with it; other children are detached.
    while (!children.empty()) detach_child(children.front());
}

// Turning this on hides the bar at once, and clamp_value shows it again when there is room to
// scroll. Turning it off does not reshow it here.
void ScrollbarWidget::set_invisible_if_no_scroll(bool invisible) {
    invisible_if_no_scroll = invisible;
    if (!invisible) return;
    set_shown(false);
    up_button->set_shown(false);
    down_button->set_shown(false);
}

void ScrollbarWidget::set_max_value(double v) {
    max_value = v;
    clamp_value();
    invalidate();
}

void ScrollbarWidget::set_page_size(double v) {
    page_size = v;
    clamp_value();
    invalidate();
}

// The listener is always called, even when the value is unchanged. If clamping moved the value,
// clamp_value has already called it once.
void ScrollbarWidget::set_value(double v) {
    value = v;
    clamp_value();
    if (listener) listener->on_scroll_position(id, value);
    invalidate();
}

void ScrollbarWidget::set_horizontal(bool h) {
    horizontal = h;
    up_button->horizontal = h;
    down_button->horizontal = h;
}

void ScrollbarWidget::resize_scrollbar(int32_t nx, int32_t ny, int32_t w, int32_t h) {
    // The arrow buttons are squares as wide as the bar is thick, placed at each end.
    place(nx, ny, w, h);
    if (horizontal) {
        up_button->place(0, 0, h, h);
        down_button->place(w - h, 0, h, h);
    } else {
        up_button->place(0, 0, w, w);
        down_button->place(0, h - w, w, w);
    }
}

// True when the value is within one unit of its largest value.
bool ScrollbarWidget::at_bottom() const { return max_value - page_size - value <= 1; }

void ScrollbarWidget::go_to_bottom() {
    value = max_value - page_size;
    clamp_value();
    set_value(value);
}

// The track is the bar's length minus the two arrow squares; arrow() is the up button's width.
int32_t ScrollbarWidget::track_size() const { return (horizontal ? width : height) - 2 * arrow(); }

int32_t ScrollbarWidget::thumb_size() const {
    if (page_size > max_value || max_value <= 0) return 0;
    // The thumb is proportional to page/max and at least 8 px. Example: track 100, page 10, max 40
    // gives 25 px. It is 0 when everything fits.
    return std::max(8, int32_t(track_size() * page_size / max_value + 0.5));
}

int32_t ScrollbarWidget::thumb_position() const {
    // Nothing to scroll (also page = max, which would divide by zero).
    if (page_size >= max_value) return arrow();
    // Example: track 100, thumb 25, value 15, max - page 30 gives 75 * 0.5 + 0.5, so 38, plus the
    // arrow width.
    return int32_t((track_size() - thumb_size()) * value / (max_value - page_size) + 0.5) + arrow();
}

void ScrollbarWidget::clamp_value() {
    const double old = value;
    // min comes before max, so a page larger than max leaves the value at 0 rather than negative.
    value = std::min(value, max_value - page_size);
    value = std::max(value, 0.0);
    const bool nothing_to_scroll = page_size >= max_value;
    // The whole bar and both arrows take no input while there is nothing to scroll.
    set_input_disabled(nothing_to_scroll);
    up_button->set_input_disabled(nothing_to_scroll);
    down_button->set_input_disabled(nothing_to_scroll);
    if (invisible_if_no_scroll) {
        set_shown(!nothing_to_scroll);
        up_button->set_shown(!nothing_to_scroll);
        down_button->set_shown(!nothing_to_scroll);
    }
    // The listener hears only when clamping moved the value.
    if (value != old && listener) listener->on_scroll_position(id, value);
}

void ScrollbarWidget::set_thumb_position(int32_t position) {
    const int32_t room = track_size() - thumb_size();
    if (room <= 0) return;  // the thumb fills the track: nothing to move
    // The inverse of thumb_position: the pixel offset past the up arrow is scaled by the
    // scrollable range over the thumb's free room.
    set_value((max_value - page_size) * (position - arrow()) / room);
}

int32_t ScrollbarWidget::thumb_region(int32_t px, int32_t py) const {
    // Only the coordinate along the bar's axis is compared.
    const int32_t p = horizontal ? px : py;
    const int32_t start = thumb_position();
    if (p < start) return -1;
    if (p >= start + thumb_size()) return 1;
    return 0;
}

void ScrollbarWidget::arrow_step(int32_t button_id) {
    if (button_id == 0)
        set_value(value - 1);
    else if (button_id == 1)
        set_value(value + 1);
}

void ScrollbarWidget::on_button_pressed(int32_t button_id) {
    // One step on press, and the hold counter restarts for on_button_held.
    arrow_step(button_id);
    arrow_repeat = 0;
}

void ScrollbarWidget::on_button_held(int32_t button_id) {
    // After a press, the first 24 holds wait and the 25th steps. Resetting to 24 then makes every
    // following hold step once.
    if (++arrow_repeat < 25) return;
    arrow_step(button_id);
    arrow_repeat = 24;
}

void ScrollbarWidget::on_button_down(int32_t px, int32_t py, int32_t, int32_t) {
    if (disabled) return;
    // A click before the thumb pages back, a click after it pages forward, and a click on the
    // thumb starts a drag.
    switch (thumb_region(px, py)) {
        case -1:
            set_value(value - page_size);
            pressed_region = 1;
            page_repeat = 0;
            break;
        case 1:
            set_value(value + page_size);
            pressed_region = 2;
            page_repeat = 0;
            break;
        default:
            dragging = true;
            drag_thumb_start = thumb_position();
            press_x = px;
            press_y = py;
            break;
    }
    // The last pointer position is kept so update() can tell whether the pointer is still beside
    // the thumb.
    last_x = px;
    last_y = py;
}

void ScrollbarWidget::on_pointer_drag(int32_t px, int32_t py) {
    // The thumb follows the pointer's offset from the press point along the axis.
    if (dragging) set_thumb_position(drag_thumb_start + (horizontal ? px - press_x : py - press_y));
    last_x = px;
    last_y = py;
}

void ScrollbarWidget::on_button_up(int32_t, int32_t, int32_t, int32_t) {
    pressed_region = 0;
    dragging = false;
    invalidate();
}

void ScrollbarWidget::update() {
    Widget::update();
    if (pressed_region == 0) return;
    // Paging repeats while the pointer stays on the pressed side. The first repeat comes after 25
    // updates, then one every 5, because the counter is reset to 20. Repeating stops once the
    // thumb reaches the pointer.
    const int32_t side = pressed_region == 1 ? -1 : 1;
    if (thumb_region(last_x, last_y) == side) {
        if (++page_repeat >= 25) {
            set_value(value + side * page_size);
            page_repeat = 20;
        }
    } else {
        pressed_region = 0;
        invalidate();
    }
}

void ScrollbarWidget::paint(Graphics& g) {
    const int32_t pos = thumb_position();
    const int32_t size = thumb_size();
    const int32_t length = horizontal ? width : height;
    const int32_t thickness = horizontal ? height : width;
    // Each track band turns dark while it is the pressed region.
    auto band = [&](int32_t from, int32_t to, bool pressed) {
        g.set_color(grey(pressed ? 48 : 232));
        if (horizontal)
            g.fill_rect(from, 0, to - from, thickness);
        else
            g.fill_rect(0, from, thickness, to - from);
    };
    band(0, pos, pressed_region == 1);
    band(pos + size, length, pressed_region == 2);
    // A zero-size thumb means nothing to scroll, so only the track is drawn.
    if (size > 0) {
        if (horizontal)
            draw_thumb(g, pos, 0, size, height);
        else
            draw_thumb(g, 0, pos, width, size);
    }
}

void ScrollbarWidget::draw_thumb(Graphics& g, int32_t px, int32_t py, int32_t w, int32_t h) {
    g.set_color(grey(212));
    g.fill_rect(px, py, w, h);
    draw_bevel(g, px, py, w, h);
}

// ------------------------------------------------------------------- slider

Slider::Slider(Image* track, Image* thumb, int32_t slider_id, SliderListener* slider_listener)
    : listener(slider_listener), id(slider_id), track_image(track), thumb_image(thumb) {}

// Clamped to 0..1. The listener is not called here.
void Slider::set_value(double v) {
    value = std::clamp(v, 0.0, 1.0);
    invalidate_with_parent();
}

WidgetPoint Slider::thumb_point() const {
    const int32_t tw = thumb_image ? thumb_image->get_width() : 0;
    const int32_t th = thumb_image ? thumb_image->get_height() : 0;
    // The thumb travels over the length minus its own size and is centered across the bar.
    if (horizontal) return {int32_t((width - tw) * value), (height - th) / 2};
    return {(width - tw) / 2, int32_t((height - th) * value)};
}

bool Slider::on_thumb(int32_t px, int32_t py) const {
    const WidgetPoint t = thumb_point();
    if (horizontal) {
        const int32_t tw = thumb_image ? thumb_image->get_width() : 0;
        return px >= t.x && px < t.x + tw;
    }
    const int32_t th = thumb_image ? thumb_image->get_height() : 0;
    return py >= t.y && py < t.y + th;
}

void Slider::on_click_code_down(int32_t px, int32_t py, int32_t) {
    // A press on the thumb starts a drag that keeps the grab offset. A press elsewhere jumps to
    // the clicked fraction of the full length, through set_value, without notifying the listener.
    if (on_thumb(px, py)) {
        set_app_cursor(2);
        const WidgetPoint t = thumb_point();
        drag_offset_x = px - t.x;
        drag_offset_y = py - t.y;
        dragging = true;
        return;
    }
    if (horizontal)
        set_value(width > 0 ? double(px) / width : 0.0);
    else
        set_value(height > 0 ? double(py) / height : 0.0);
}

void Slider::on_pointer_drag(int32_t px, int32_t py) {
    if (!dragging) return;
    // Room is the distance the thumb can travel; dividing by it maps the thumb's edge to 0..1.
    const int32_t room = horizontal ? width - (thumb_image ? thumb_image->get_width() : 0)
                                    : height - (thumb_image ? thumb_image->get_height() : 0);
    if (room <= 0) return;  // the thumb fills the track
    const double v =
        std::clamp(double(horizontal ? px - drag_offset_x : py - drag_offset_y) / room, 0.0, 1.0);
    // Unchanged values are not reported, so the listener hears only real moves during a drag.
    if (v == value) return;
    value = v;
    if (listener) listener->on_slider_value(id, value);
    invalidate_with_parent();
}

void Slider::on_release_at(int32_t, int32_t) {
    dragging = false;
    set_app_cursor(0);
    // The final value is reported on release even if the drag did not change it.
    if (listener) listener->on_slider_value(id, value);
}

void Slider::on_pointer_move(int32_t px, int32_t py) { set_app_cursor(on_thumb(px, py) ? 2 : 0); }

void Slider::on_pointer_leave() {
    if (!dragging) set_app_cursor(0);
}

void Slider::paint(Graphics& g) {
    if (track_image) {
        if (horizontal) {
            // The track image is split into three equal cells: a start cap, a middle tile repeated
            // inside a clip, and an end cap. Example: width 100 and cell 10 give tiles at 10
            // through 80 and the end cap at 90.
            const int32_t cw = track_image->get_width() / 3;
            const int32_t ch = track_image->get_height();
            const int32_t ty = (height - ch) / 2;
            if (cw > 0) {
                g.draw_image_part(track_image, 0, ty, IntRect(0, 0, cw, ch));
                Graphics middle(g);
                middle.set_clip_rect(cw, ty, width - 2 * cw, ch);
                const int32_t cells = (width - cw - 1) / cw;
                for (int32_t i = 0; i < cells; ++i)
                    middle.draw_image_part(track_image, cw * (i + 1), ty, IntRect(cw, 0, cw, ch));
                g.draw_image_part(track_image, width - cw, ty, IntRect(2 * cw, 0, cw, ch));
            }
        } else {
            // Same three-cell layout as the horizontal case, with the cells stacked vertically.
            const int32_t cw = track_image->get_width();
            const int32_t ch = track_image->get_height() / 3;
            if (ch > 0) {
                g.draw_image_part(track_image, 0, 0, IntRect(0, 0, cw, ch));
                Graphics middle(g);
                middle.set_clip_rect(0, ch, cw, height - 2 * ch);
                const int32_t cells = (height - ch - 1) / ch;
                for (int32_t i = 0; i < cells; ++i)
                    middle.draw_image_part(track_image, 0, ch * (i + 1), IntRect(0, ch, cw, ch));
                g.draw_image_part(track_image, 0, height - ch, IntRect(0, 2 * ch, cw, ch));
            }
        }
    }
    if (thumb_image) {
        const WidgetPoint t = thumb_point();
        g.draw_image(thumb_image, t.x, t.y);
    }
}

}  // namespace Lark
