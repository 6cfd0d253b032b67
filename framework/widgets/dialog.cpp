/*
 * A message box widget that measures, lays out and paints a header, wrapped lines, an optional
 * footer and zero, one or two buttons, and that the pointer can drag within its manager's area.
 * The dialog owns its buttons, but they are attached to the manager as separate widgets when the
 * dialog is added. The dialog's own place positions them, and reordering keeps them just in front
 * of it. A released button (id 1000 or 1001) becomes result_value, which ends the loop in
 * wait_result, and both press and release are passed on to dialog_listener. Fonts are created
 * lazily, so measuring and painting both call ensure_fonts first.
 */
#include "framework/widgets/dialog.h"

#include <algorithm>

#include "framework/app/lark_app.h"
#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

// The constructor copies these labels into its buttons, so changing them affects only dialogs
// built afterwards.
std::string dialog_yes_label = "YES";
std::string dialog_no_label = "NO";
std::string dialog_ok_label = "OK";
std::string dialog_cancel_label = "CANCEL";

namespace {

// Charset argument given to every default SysFont this file creates.
constexpr int32_t dialog_charset = 0;

// Forwards dialog button events to the_app(), doing nothing while it returns null.
class AppDialogListener : public DialogListener {
public:
    void on_dialog_button_pressed(int32_t dialog_id, int32_t button_id) override {
        if (LarkAppBase* app = the_app()) app->on_dialog_button_pressed(dialog_id, button_id);
    }
    void on_dialog_button_released(int32_t dialog_id, int32_t button_id) override {
        if (LarkAppBase* app = the_app()) app->on_dialog_button_released(dialog_id, button_id);
    }
};

}  // namespace

// One listener shared by all callers, built on the first call.
DialogListener* app_dialog_listener() {
    static AppDialogListener listener;
    return &listener;
}

// Without a button image the button row is 24 pixels high; otherwise it takes the image's height.
Dialog::Dialog(Image* component, Image* button_image, int32_t id, bool is_modal_dialog, const std::string& header_text,
               const std::string& lines_text, const std::string& footer_text, int32_t mode)
    : component_image(component),
      header(header_text),
      footer(footer_text),
      lines(lines_text),
      button_mode(mode),
      button_height(button_image ? button_image->get_height() : 24),
      dialog_id(id),
      modal(is_modal_dialog) {
    has_transparencies = true;
    has_alpha = true;
    priority = 1;
    // Mode 1 gives yes/no buttons and mode 2 ok/cancel, both with ids 1000 and 1001. Mode 3 gives
    // one button labelled with the footer text, which is then not drawn as a footer line. Any
    // other mode has no buttons.
    if (mode == 1 || mode == 2) {
        yes_button = std::make_unique<DialogButton>(button_image, 1000, this);
        yes_button->label = mode == 1 ? dialog_yes_label : dialog_ok_label;
        no_button = std::make_unique<DialogButton>(button_image, 1001, this);
        no_button->label = mode == 1 ? dialog_no_label : dialog_cancel_label;
    } else if (mode == 3) {
        yes_button = std::make_unique<DialogButton>(button_image, 1000, this);
        yes_button->label = footer;
    }
    // Color roles as paint and set_color use them: 0 header, 1 lines, 2 footer, 3 and 4 forwarded
    // to the buttons, 5 fill and 6 border of the plain background drawn when there is no component
    // image.
    int32_t table[7][3] = {{255, 255, 255}, {255, 255, 0},   {255, 255, 255}, {255, 255, 255},
                           {255, 255, 255}, {80, 80, 80},    {255, 255, 255}};
    // Without a button image the plain buttons get black text. This changes
    // only this dialog's table, never the defaults of later dialogs.
    if (!button_image)
        for (int row = 3; row <= 4; ++row) table[row][0] = table[row][1] = table[row][2] = 0;
    set_colors_rgb(table, 7);
}

// The buttons are destroyed through their unique_ptr after this body, so the dialog and its
// buttons are first detached from whatever parent still lists them.
Dialog::~Dialog() {
    if (parent) parent->detach_child(this);
    for (DialogButton* button : {yes_button.get(), no_button.get()})
        if (button && button->parent) button->parent->detach_child(button);
}

void Dialog::set_button_font(const Font* font) {
    if (yes_button) yes_button->set_font(font);
    if (no_button) no_button->set_font(font);
}

// Stores a copy; null drops the custom font so ensure_fonts brings back the 14-point default on
// next use.
void Dialog::set_header_font(const Font* font) { header_font.reset(font ? font->duplicate() : nullptr); }

void Dialog::set_lines_font(const Font* font) { lines_font.reset(font ? font->duplicate() : nullptr); }

// Const so preferred_height can call it; the font members are mutable for this.
void Dialog::ensure_fonts() const {
    if (!header_font) header_font = std::make_unique<SysFont>("Arial Unicode MS", 14, dialog_charset, false, false, false);
    if (!lines_font) lines_font = std::make_unique<SysFont>("Arial Unicode MS", 12, dialog_charset, false, false, false);
}

// Sums the insets, the header height, the wrapped lines, the footer line and the button row, with
// header_spacing between header and lines and 8 pixels before the footer and the buttons. With
// default insets, no text and a 24-pixel button, the result is 48 + 24 + 8 = 80.
int32_t Dialog::preferred_height(int32_t for_width) const {
    ensure_fonts();
    const int32_t L = background_insets[0], T = background_insets[1], R = background_insets[2],
                  B = background_insets[3];
    const int32_t CL = content_insets[0], CT = content_insets[1], CR = content_insets[2], CB = content_insets[3];
    int32_t h = CT + CB + B + T;
    bool before = false;
    if (!header.empty()) {
        h += header_font->get_height() - header_font->get_ascent_padding();
        before = true;
    }
    if (!lines.empty()) {
        if (before) h += header_spacing;
        // A graphics object with no target, used only to measure wrapped text in the lines font.
        Graphics g(nullptr);
        g.set_font(lines_font.get());
        // The wrap width matches the rectangle paint writes into: the insets on both sides plus 2
        // pixels of padding each side, so 300 gives 300 - 48 - 4 = 248 with default insets.
        h += g.wrapped_text_height(for_width - CR - CL - R - L - 4, lines,
                                   lines_font->get_line_spacing() + line_spacing_offset);
        before = true;
    }
    if (!footer.empty() && button_mode != 3) {
        if (before) h += 8;
        h += header_font->get_line_spacing();
        before = true;
    }
    if (yes_button) {
        if (before) h += 8;
        h += button_height + 8;
    }
    return h;
}

int32_t Dialog::wait_result(bool remove) {
    // The application's loop runs inside this call; a second wait on the
    // same dialog from inside it returns at once.
    if (waiting_) return result_value;
    // The manager is kept locally because the field can become null while the loop runs, which
    // ends the wait, and kill_dialog is still called on it.
    WidgetManager* m = manager;
    if (!m) return result_value;
    waiting_ = true;
    // Each step runs the application once; the loop ends when a result is set, the dialog leaves
    // its manager or a step returns false.
    while (manager && result_value == no_result && m->run_app_step()) {
    }
    waiting_ = false;
    // Read before kill_dialog, so nothing of the dialog is touched after it is killed.
    const int32_t result_now = result_value;
    if (remove) m->kill_dialog(dialog_id);
    return result_now;
}

// The buttons become siblings of the dialog in the manager, which is why place positions them from
// x and y rather than from 0.
void Dialog::on_added_to_manager(WidgetManager* m) {
    Widget::on_added_to_manager(m);
    if (yes_button) m->attach_child(yes_button.get());
    if (no_button) m->attach_child(no_button.get());
}

void Dialog::on_removed_from_manager(WidgetManager* m) {
    Widget::on_removed_from_manager(m);
    if (yes_button) m->detach_child(yes_button.get());
    if (no_button) m->detach_child(no_button.get());
}

// Restores the stacking dialog, then yes button, then no button, so the buttons stay above the
// dialog.
void Dialog::on_reordered() {
    if (!manager) return;
    if (yes_button) manager->put_in_front(yes_button.get(), this);
    if (no_button) manager->put_in_front(no_button.get(), yes_button ? static_cast<Widget*>(yes_button.get()) : this);
}

// Dialog colors 3 and 4 become button colors 0 and 1.
void Dialog::set_color(int32_t index, const Color& c) {
    Widget::set_color(index, c);
    if (index == 3 || index == 4) {
        if (yes_button) yes_button->set_color(index - 3, c);
        if (no_button) no_button->set_color(index - 3, c);
    }
}

void Dialog::place(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    Widget::place(nx, ny, nw, nh);
    const int32_t L = background_insets[0], R = background_insets[2], B = background_insets[3];
    const int32_t CL = content_insets[0], CR = content_insets[2], CB = content_insets[3];
    // The button row sits on the bottom content and background insets.
    const int32_t by = y + height - CB - B - button_height;
    if (yes_button && no_button) {
        // Two buttons share the content width less spacing and side margins. Width 300 with
        // default insets, spacing 8 and margin 0 gives (300 - 48 - 8) / 2 = 122, and the second
        // button starts at x + 154 and ends at x + 276.
        const int32_t bw = (width - CR - R - L - CL - button_spacing - 2 * button_side_margin) / 2;
        const int32_t first = x + L + CL + button_side_margin;
        yes_button->place(first, by, bw, button_height);
        no_button->place(first + bw + button_spacing, by, bw, button_height);
    } else if (yes_button) {
        // A single button spans the whole content width.
        yes_button->place(x + L + CL, by, width - CR - R - L - CL, button_height);
    }
}

// Draws in local coordinates. With a component image, the image is nine-sliced inside the
// background insets. Otherwise there is a border 12 pixels in, a fill inside it and
// half-transparent black strips along the right and bottom edges. Then come the header, the
// wrapped lines, and the footer unless mode 3 uses it as the button label.
void Dialog::paint(Graphics& g) {
    ensure_fonts();
    const int32_t L = background_insets[0], T = background_insets[1], R = background_insets[2],
                  B = background_insets[3];
    const int32_t CL = content_insets[0], CT = content_insets[1], CR = content_insets[2];
    if (component_image) {
        g.draw_nine_slice_image(IntRect(L, T, width - L - R, height - T - B), component_image);
    } else {
        g.set_color(color(6));
        g.draw_rect(12, 12, width - 25, height - 25);
        g.set_color(color(5));
        g.fill_rect(13, 13, width - 26, height - 26);
        g.set_color(Color(0, 0, 0, 128));
        g.fill_rect(width - 12, 24, 12, height - 36);
        g.fill_rect(24, height - 12, width - 24, 12);
    }
    // py first advances to the header's baseline, then past the rest of the header height and
    // header_spacing to the top of the lines.
    int32_t py = CT + T;
    if (!header.empty()) {
        py += header_font->get_ascent() - header_font->get_ascent_padding();
        g.set_color(color(0));
        g.set_font(header_font.get());
        write_centered_line(g, py, header);
        py += header_font->get_height() - header_font->get_ascent() + header_spacing;
    }
    g.set_color(color(1));
    g.set_font(lines_font.get());
    // write_wrapped returns the height it used, which puts the footer one header line spacing plus
    // 8 pixels below the lines.
    const int32_t used =
        write_wrapped(g, IntRect(L + CL + 2, py, width - CR - L - CL - R - 4, std::max(0, height - py)), lines,
                      lines_font->get_line_spacing() + line_spacing_offset, lines_justification);
    if (!footer.empty() && button_mode != 3) {
        g.set_color(color(2));
        g.set_font(header_font.get());
        write_centered_line(g, py + used + header_font->get_line_spacing() + 8, footer);
    }
}

// Only a single click starts a drag; the press point in dialog coordinates is kept as the grip.
void Dialog::on_button_down(int32_t px, int32_t py, int32_t, int32_t clicks) {
    if (clicks != 1) return;
    if (manager) manager->set_cursor(2);
    dragging = true;
    drag_offset_x = px;
    drag_offset_y = py;
}

void Dialog::on_pointer_drag(int32_t px, int32_t py) {
    if (!dragging) return;
    const int32_t area_w = manager ? manager->width : 0;
    const int32_t area_h = manager ? manager->height : 0;
    int32_t nx = x + px - drag_offset_x;
    int32_t ny = y + py - drag_offset_y;
    // The dialog may go at most 8 pixels past each edge of the manager area: with an 800-pixel
    // area and a 300-pixel dialog, nx stays within -8 to 508.
    nx = std::max(std::min(nx, area_w + 8 - width), -8);
    ny = std::max(std::min(ny, area_h + 8 - height), -8);
    // Where the clamp held the dialog back, the grip moves to where the pointer now is, kept 8
    // pixels inside the left/top edge and 9 inside the right/bottom. The max keeps the upper bound
    // at least 8 for dialogs narrower than 17 pixels.
    drag_offset_x = std::clamp(x + px - nx, 8, std::max(8, width - 9));
    drag_offset_y = std::clamp(y + py - ny, 8, std::max(8, height - 9));
    place_at(nx, ny);
}

// Any button release ends the drag.
void Dialog::on_button_up(int32_t, int32_t, int32_t, int32_t) {
    dragging = false;
    if (manager) manager->set_cursor(0);
}

// A press only reports; the result is set on release.
void Dialog::on_button_pressed(int32_t id) {
    if ((id == 1000 || id == 1001) && dialog_listener) dialog_listener->on_dialog_button_pressed(dialog_id, id);
}

void Dialog::on_button_released(int32_t id) {
    if (id != 1000 && id != 1001) return;
    // Setting the result ends a pending wait_result loop at its next check.
    result_value = id;
    if (dialog_listener) dialog_listener->on_dialog_button_released(dialog_id, id);
}

}  // namespace Lark
