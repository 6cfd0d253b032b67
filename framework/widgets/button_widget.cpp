/*
 * Implements the push button's input handling and painting, plus the skinned dialog variant.
 * Pointer and button callbacks forward to the listener by id and invalidate. update moves
 * over_alpha toward 1 or 0 each frame to fade the hover look. paint picks one look from images or
 * sheet rectangles, cross-fading the hover look by over_alpha, or draws a bevelled frame from
 * colors when no image is set. DialogButton instead nine-slices rectangles of one component image.
 */
#include "framework/widgets/button_widget.h"

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_manager.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {
// Charset values handed to SysFont: ButtonWidget's default font uses the first, DialogButton's the
// second.
constexpr int32_t ansi_charset = 0;
constexpr int32_t default_charset = 1;
const Color white(255, 255, 255);
}  // namespace

// ----------------------------------------------------------------- listener

void ButtonListener::on_button_pressed_clicks(int32_t id, int32_t) { on_button_pressed(id); }
void ButtonListener::on_button_pressed(int32_t) {}
void ButtonListener::on_button_released(int32_t) {}
void ButtonListener::on_button_held(int32_t) {}
void ButtonListener::on_button_mouse_enter(int32_t) {}
void ButtonListener::on_button_mouse_leave(int32_t) {}
void ButtonListener::on_button_mouse_move(int32_t, int32_t, int32_t) {}

// ------------------------------------------------------------------- button

ButtonWidget::ButtonWidget(int32_t button_id, ButtonListener* button_listener)
    : id(button_id), listener(button_listener) {
    has_alpha = true;
    // Indexes as paint uses them: 0 label, 1 hovered label, 2 dark edge, 3 light edge, 4 inner
    // shadow, 5 face.
    colors = {Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), Color(255, 255, 255), Color(132, 132, 132),
              Color(212, 212, 212)};
}

ButtonWidget::~ButtonWidget() = default;

// A null font clears the button's font; paint then creates its default font again when a label is
// set.
void ButtonWidget::set_font(const Font* f) { font.reset(f ? f->duplicate() : nullptr); }

// Dragging off a held button shows it raised again, and a disabled button never looks pressed.
bool ButtonWidget::is_pressed_look() const { return is_down && is_over && !disabled; }

void ButtonWidget::set_input_disabled(bool disable) {
    Widget::set_input_disabled(disable);
    // A repaint is only needed when a disabled look exists to switch to.
    if (disabled_image || disabled_rect.width != 0) invalidate();
}

void ButtonWidget::hover_changed() {
    // Hovering changes the picture only when the button is held, has a hover look, or uses
    // different label colours for hover.
    if (is_down || has_over() || color(0) != color(1)) invalidate();
}

void ButtonWidget::on_pointer_enter() {
    // Without a fade-in, over_alpha is reset so paint takes the plain hover branch; with one, the
    // fade continues from the current value.
    if (over_alpha_fade_in == 0) over_alpha = 0;
    hover_changed();
    if (listener) listener->on_button_mouse_enter(id);
}

void ButtonWidget::on_pointer_leave() {
    // With a fade-out, an alpha of 0 is raised to 1 so update fades the hover look out from full;
    // a partly faded value fades out from where it is.
    if (over_alpha_fade_out == 0)
        over_alpha = 0;
    else if (over_alpha == 0)
        over_alpha = 1;
    hover_changed();
    if (listener) listener->on_button_mouse_leave(id);
}

void ButtonWidget::on_pointer_move(int32_t px, int32_t py) {
    if (listener) listener->on_button_mouse_move(id, px, py);
}

// The listener hears of the press on every button down, before the repaint that shows the pressed
// look.
void ButtonWidget::on_button_down(int32_t, int32_t, int32_t, int32_t clicks) {
    if (listener) listener->on_button_pressed_clicks(id, clicks);
    invalidate();
}

void ButtonWidget::on_button_up(int32_t, int32_t, int32_t, int32_t) {
    // Releasing away from the button, or without app focus, redraws but reports no completed
    // click.
    if (is_over && manager && manager->has_app_focus && listener) listener->on_button_released(id);
    invalidate();
}

void ButtonWidget::update() {
    Widget::update();
    // While held, the fade is frozen and the held callback fires on each update the pointer stays
    // over the button.
    if (is_down) {
        if (is_over && listener) listener->on_button_held(id);
        return;
    }
    if (!is_over) {
        if (over_alpha > 0) {
            // Each update removes fade_out from the alpha: with 0.1 a full hover look is gone
            // after 10 updates.
            over_alpha = over_alpha_fade_out == 0 ? 0 : over_alpha - over_alpha_fade_out;
            if (over_alpha < 0) over_alpha = 0;
            invalidate();
        }
    } else if (over_alpha_fade_in > 0 && over_alpha < 1) {
        over_alpha += over_alpha_fade_in;
        if (over_alpha > 1) over_alpha = 1;
        invalidate();
    }
}

void ButtonWidget::draw_button_image(Graphics& g, Image* image, const IntRect& source, int32_t px, int32_t py) {
    if (source.width != 0) {
        // A rectangle with width is cut from button_image as a sheet; otherwise the given image is
        // drawn whole.
        if (button_image) g.draw_image_part(button_image, px, py, source);
    } else if (image) {
        g.draw_image(image, px, py);
    }
}

void ButtonWidget::draw_state(Graphics& g, Image* image, const IntRect& rect, int32_t dx, int32_t dy) {
    draw_button_image(g, image, rect, dx, dy);
}

void ButtonWidget::label_position(int32_t& lx, int32_t& ly) {
    const int32_t text_width = font ? font->string_width(label) : 0;
    const int32_t ascent = font ? font->get_ascent() : 0;
    if (label_justification == 0)
        lx = (width - text_width) / 2;
    else if (label_justification == 1)
        lx = width - text_width;
    else
        lx = 0;
    // With height 20 and ascent 12 this gives (20 - 2 + 12 - 1) / 2 = 14.
    ly = (height - ascent / 6 + ascent - 1) / 2;
}

void ButtonWidget::draw_label(Graphics& g, int32_t lx, int32_t ly, bool hovered) {
    if (!font || label.empty()) return;
    g.set_font(font.get());
    g.set_color(color(hovered ? 1 : 0));
    write_string(g, label, lx, ly, 0, -1, true, 0, -1);
}

void ButtonWidget::paint(Graphics& g) {
    if (no_draw) return;
    // A label with no font set gets the default font lazily, on first paint.
    if (!font && !label.empty()) font = std::make_unique<SysFont>("Arial Unicode MS", 10, ansi_charset, false, false, false);
    // inverted swaps the raised and pressed looks.
    const bool pressed = is_pressed_look() != inverted;
    int32_t lx, ly;
    label_position(lx, ly);
    const bool has_normal = button_image || normal_rect.width != 0;
    // Any image takes the image path; otherwise the frame is drawn from colors.
    if (button_image || down_image) {
        if (!pressed) {
            if (disabled && (disabled_image || disabled_rect.width != 0)) {
                draw_state(g, disabled_image, disabled_rect, 0, 0);
            } else if (over_alpha > 0 && has_over()) {
                // The normal look is drawn under a partial fade, then the hover look is tinted
                // white with alpha over_alpha x 255. Tinting and the colour are restored so later
                // drawing is unaffected.
                if (over_alpha < 1 && has_normal) draw_state(g, button_image, normal_rect, 0, 0);
                const Color saved = g.get_color();
                g.set_tint_images(true);
                g.set_color(Color(255, 255, 255, tovre::math::saturating_int<int32_t>(over_alpha * 255)));
                draw_state(g, over_image, over_rect, 0, 0);
                g.set_tint_images(false);
                g.set_color(saved);
            } else if ((is_over || is_down) && has_over()) {
                draw_state(g, over_image, over_rect, 0, 0);
            } else if (has_normal) {
                draw_state(g, button_image, normal_rect, 0, 0);
            }
            draw_label(g, lx, ly, is_over);
        } else {
            // Without a down look, the hover or normal look is shifted by one pixel to read as
            // pressed.
            if (down_image || down_rect.width != 0)
                draw_state(g, down_image, down_rect, 0, 0);
            else if (has_over())
                draw_state(g, over_image, over_rect, 1, 1);
            else
                draw_state(g, button_image, normal_rect, 1, 1);
            draw_label(g, lx + 1, ly + 1, true);
        }
        return;
    }
    if (!frame_no_draw) {
        g.set_color(color(5));
        g.fill_rect(0, 0, width, height);
        // Raised: light top and left edges, dark bottom and right edges, and an inner shadow
        // inside them. Pressed swaps the edges and moves the shadow to the top left.
        if (!pressed) {
            g.set_color(color(3));
            g.fill_rect(0, 0, width - 1, 1);
            g.fill_rect(0, 0, 1, height - 1);
            g.set_color(color(2));
            g.fill_rect(0, height - 1, width, 1);
            g.fill_rect(width - 1, 0, 1, height);
            g.set_color(color(4));
            g.fill_rect(1, height - 2, width - 2, 1);
            g.fill_rect(width - 2, 1, 1, height - 2);
        } else {
            g.set_color(color(2));
            g.fill_rect(0, 0, width - 1, 1);
            g.fill_rect(0, 0, 1, height - 1);
            g.set_color(color(3));
            g.fill_rect(0, height - 1, width, 1);
            g.fill_rect(width - 1, 0, 1, height);
            g.set_color(color(4));
            g.fill_rect(1, 1, width - 3, 1);
            g.fill_rect(1, 1, 1, height - 3);
        }
    }
    // The label follows the frame, one pixel down and right when pressed.
    if (pressed)
        draw_label(g, lx + 1, ly + 1, is_over);
    else
        draw_label(g, lx, ly, is_over);
}

// ------------------------------------------------------------ dialog button

DialogButton::DialogButton(Image* component, int32_t button_id, ButtonListener* button_listener)
    : ButtonWidget(button_id, button_listener), component_image(component) {
    hand_cursor = true;
    // The label is white both normally and when hovered.
    colors[0] = white;
    colors[1] = white;
}

DialogButton::~DialogButton() = default;

void DialogButton::paint(Graphics& g) {
    // Without a component image, the dialog button paints like a plain button.
    if (!component_image) {
        ButtonWidget::paint(g);
        return;
    }
    if (no_draw) return;
    if (!font && !label.empty())
        font = std::make_unique<SysFont>("Arial Unicode MS", 12, default_charset, false, false, false);
    // Unlike the plain button, inverted is ignored here.
    const bool pressed = is_pressed_look();
    const IntRect whole(0, 0, width, height);
    int32_t dx = 0, dy = 0;
    if (normal_rect.width != 0) {
        // A disabled rectangle counts only with positive width and height.
        if (disabled && disabled_rect.width > 0 && disabled_rect.height > 0) {
            g.draw_nine_slice(disabled_rect, whole, component_image);
        } else if (pressed) {
            g.draw_nine_slice(down_rect, whole, component_image);
        } else if (over_alpha > 0) {
            if (over_alpha < 1) g.draw_nine_slice(normal_rect, whole, component_image);
            const Color saved = g.get_color();
            g.set_tint_images(true);
            g.set_color(Color(255, 255, 255, tovre::math::saturating_int<int32_t>(over_alpha * 255)));
            g.draw_nine_slice(over_rect, whole, component_image);
            g.set_tint_images(false);
            g.set_color(saved);
        } else {
            g.draw_nine_slice(is_over ? over_rect : normal_rect, whole, component_image);
        }
        if (pressed) {
            // The translation comes after the background, so only the label moves. In the branch
            // below it comes first, so the whole image moves too.
            dx = pressed_offset_x;
            dy = pressed_offset_y;
            g.translate(dx, dy);
        }
    } else {
        if (pressed) {
            dx = pressed_offset_x;
            dy = pressed_offset_y;
            g.translate(dx, dy);
        }
        g.draw_nine_slice_image(whole, component_image);
    }
    if (font && !label.empty()) {
        const int32_t ascent = font->get_ascent();
        const int32_t lx = (width - font->string_width(label)) / 2 + text_offset_x;
        // Like label_position, but the font's ascent padding is also subtracted and the text
        // offsets added.
        const int32_t ly = text_offset_y + (height + ascent - ascent / 6 - font->get_ascent_padding() - 1) / 2;
        draw_label(g, lx, ly, is_over);
    }
    // dx and dy stay 0 when not pressed, so this always undoes exactly the translation applied
    // above.
    g.translate(-dx, -dy);
}

}  // namespace Lark
