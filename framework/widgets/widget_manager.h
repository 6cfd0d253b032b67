// The root of the widget tree and the one entry through which the
// application feeds input, time and painting to the user interface: it
// decides which widget is hovered, which holds a pressed button, which has
// the keyboard focus, and which are cut off from input by a modal widget.
// Only dirty top-level widgets are repainted.
#pragma once

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app_services.h"
#include "framework/widgets/widget.h"

namespace Lark {

class LarkAppBase;

struct ModalRecord {
    Widget* widget = nullptr;
    Widget* saved_base_modal = nullptr;
    Widget* saved_focus = nullptr;
    WidgetFlagsMod saved_below_modal_flags;
};

class WidgetManager : public WidgetContainer, public WidgetTree {
public:
    explicit WidgetManager(LarkAppBase* app);
    ~WidgetManager() override;

    // ---- the application's side (WidgetTree) ----
    bool update_tree() override;
    bool update_tree_partial(float fraction) override;
    bool paint_widgets() override;
    void mark_all_dirty() override { invalidate_all(); }
    void on_system_colors_changed() override { system_colors_changed_all(); }
    void set_window_mapping(const AppRect& source, const AppRect& destination) override;
    void window_to_app_point(int& x, int& y) const override;
    void dispatch_cursor_move(int x, int y) override;
    void dispatch_cursor_left_window(int x, int y) override;
    void dispatch_button_press(int x, int y, int code) override;
    void dispatch_button_release(int x, int y, int code) override;
    void dispatch_key_press(int key) override;
    void dispatch_key_release(int key) override;
    void dispatch_char(int character) override;
    void dispatch_wheel(int delta) override;
    void dispatch_app_activated() override;
    void dispatch_app_deactivated() override;
    int release_down_widget() override;
    bool key_down(int key) const override { return key >= 0 && key < 255 && key_down_[key]; }
    void clear_key_states() override;
    void add_dialog_widget(ShellDialog* dialog) override;
    void remove_dialog_widget(ShellDialog* dialog) override;
    void push_modal_widget(ShellDialog* dialog) override;
    void pop_modal_widget(ShellDialog* dialog) override;

    // ---- the tree's side ----
    void push_modal_widget(Widget* widget);
    void push_modal_widget_with_flags(Widget* widget, const WidgetFlagsMod& below_flags);
    void pop_modal_widget(Widget* widget);
    void set_popup_widget(Widget* widget);
    Widget* remove_popup_widget();
    void set_focus(Widget* widget) override;
    void forget_widget(Widget* widget) override;
    WidgetFlagState top_flag_state() const;
    // The enabled widget under a manager point; null when none.
    Widget* widget_at(int32_t x, int32_t y, WidgetPoint& local);
    void update_hover(int32_t x, int32_t y);
    void recheck_hover();
    void set_base_modal(Widget* widget, const WidgetFlagsMod& below_flags);
    void draw_pending_overlays(int32_t limit);
    void enter_widget(Widget* widget);
    void leave_widget(Widget* widget);
    void release_held_buttons(Widget* widget, int32_t buttons);

    // ---- the application's services, as the widgets use them ----
    LarkAppBase* application() const { return app; }
    void set_cursor(int32_t kind);
    int32_t cursor_kind() const { return cursor_kind_; }
    std::string get_clipboard_text() const;
    void set_clipboard_text(const std::string& text);
    // Runs one step of the application; false when it is no longer running.
    bool run_app_step();
    void kill_dialog(int32_t id);

    Widget* ctrl_tab_widget = nullptr;
    Graphics* current_graphics = nullptr;
    LarkAppBase* app = nullptr;
    Image* target_image = nullptr;
    Widget* popup_widget = nullptr;
    std::vector<std::pair<Widget*, int32_t>> pending_overlays;
    int32_t lowest_overlay_priority = INT_MAX;
    bool has_app_focus = true;
    Widget* focus_widget = nullptr;
    Widget* down_widget = nullptr;
    Widget* over_widget = nullptr;
    Widget* base_modal_widget = nullptr;
    WidgetFlagsMod lost_focus_flags;
    WidgetFlagsMod below_modal_flags;
    WidgetFlagsMod default_below_modal_flags{0, flag_allow_mouse | flag_allow_focus};
    std::vector<ModalRecord> modal_stack;
    AppRect dest_rect;
    AppRect source_rect;
    bool pointer_in_window = false;
    int32_t last_pointer_x = 0;
    int32_t last_pointer_y = 0;
    int32_t down_buttons = 0;
    int32_t actual_down_buttons = 0;
    int32_t last_input_update = 0;
    int32_t last_down_button = 0;
    int32_t default_flags = flag_update | flag_draw | flag_clip | flag_allow_mouse | flag_allow_focus;
    // Whether the display draws through the 3D renderer, for a manager
    // without application (with one, the application answers).
    bool three_d_active = false;
    // Whether edit widgets accept characters 128..255.
    bool allow_extended_chars = true;

private:
    void dispatch_drag(int32_t x, int32_t y);

    bool key_down_[255] = {};
    int32_t cursor_kind_ = 0;
    std::string clipboard_;  // used when there is no application
};

// Mouse click codes and their button bits.
int32_t click_code_bit(int32_t code);

}  // namespace Lark
