// The framework's message box: a header, wrapped lines, a footer and up to
// two buttons (ids 1000 and 1001) that stand beside it as top-level widgets.
// It turns its buttons into a result and reports them to a DialogListener
// (the application). The shell keeps it as a ShellDialog.
#pragma once

#include <climits>
#include <memory>
#include <string>

#include "framework/app/app_services.h"
#include "framework/widgets/button_widget.h"

namespace Lark {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void on_dialog_button_pressed(int32_t dialog_id, int32_t button_id) = 0;
    virtual void on_dialog_button_released(int32_t dialog_id, int32_t button_id) = 0;
};

// The listener that reports dialog buttons to the running application.
DialogListener* app_dialog_listener();

// The button labels.
extern std::string dialog_yes_label;
extern std::string dialog_no_label;
extern std::string dialog_ok_label;
extern std::string dialog_cancel_label;

// Gives the shell's width query its own name, so that the widget's `width`
// field keeps its name in the dialog.
class ShellDialogLink : public ShellDialog {
public:
    int width() const final { return shell_width(); }

protected:
    virtual int shell_width() const = 0;
};

class Dialog : public Widget, public ButtonListener, public ShellDialogLink {
public:
    using WidgetContainer::width;

    static constexpr int32_t no_result = INT_MAX;

    Dialog(Image* component_image, Image* button_image, int32_t dialog_id, bool is_modal, const std::string& header,
           const std::string& lines, const std::string& footer, int32_t button_mode);
    ~Dialog() override;

    virtual void set_button_font(const Font* font);
    virtual void set_header_font(const Font* font);
    virtual void set_lines_font(const Font* font);
    int32_t preferred_height(int32_t for_width) const override;
    bool is_modal() const override { return modal; }
    // Runs the application until a button is released, the dialog leaves
    // its manager or the application stops; with `remove` the application
    // then kills the dialog. Returns `result_value`.
    virtual int32_t wait_result(bool remove);

    void on_added_to_manager(WidgetManager* m) override;
    void on_removed_from_manager(WidgetManager* m) override;
    void paint(Graphics& g) override;
    void on_reordered() override;
    void set_color(int32_t index, const Color& color) override;
    void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_pointer_drag(int32_t x, int32_t y) override;

    void on_button_pressed(int32_t id) override;
    void on_button_released(int32_t id) override;

    // ShellDialog: -1 stands for "no result yet".
    int id() const override { return dialog_id; }
    int result() const override { return result_value == no_result ? -1 : result_value; }
    void set_result(int r) override { result_value = r < 0 ? no_result : r; }

    DialogListener* dialog_listener = nullptr;
    Image* component_image;
    std::unique_ptr<DialogButton> yes_button;
    std::unique_ptr<DialogButton> no_button;
    std::string header;
    std::string footer;
    std::string lines;
    int32_t button_mode;
    mutable std::unique_ptr<Font> header_font;
    mutable std::unique_ptr<Font> lines_font;
    int32_t lines_justification = 0;
    int32_t line_spacing_offset = 0;
    int32_t button_height;
    int32_t background_insets[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t content_insets[4] = {24, 24, 24, 24};
    int32_t header_spacing = 10;
    bool dragging = false;
    int32_t drag_offset_x = 0;
    int32_t drag_offset_y = 0;
    int32_t dialog_id;
    bool modal;                         // the "is modal" state
    int32_t result_value = no_result;  // id of the released button
    int32_t button_spacing = 8;
    int32_t button_side_margin = 0;

protected:
    int shell_width() const override { return width; }
    void ensure_fonts() const;

private:
    bool waiting_ = false;
};

}  // namespace Lark
