// What the application shell needs of the subsystems it drives, as small
// interfaces that those subsystems implement: the widget tree (updated and
// painted by the main loop, fed with input by the message step), the
// display's frame output and the demo recorder's hooks into settings reads
// and writes. The shell works without any of them (nothing is drawn, nothing
// is recorded).
#pragma once

#include <cstdint>
#include <string>

namespace Lark {

struct AppRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The root of the widget tree as the shell drives it.
class WidgetTree {
public:
    virtual ~WidgetTree() = default;

    // One logic update of the whole tree; true when something became dirty.
    virtual bool update_tree() = 0;
    // A fractional update of vertical-blank timing; true when something
    // became dirty.
    virtual bool update_tree_partial(float fraction) = 0;
    // Paints the dirty widgets into the screen image; true when something was
    // drawn.
    virtual bool paint_widgets() = 0;
    // Marks everything dirty so that the next frame redraws all.
    virtual void mark_all_dirty() = 0;
    virtual void on_system_colors_changed() = 0;

    virtual void set_window_mapping(const AppRect& source, const AppRect& destination) = 0;
    // Window coordinates to application coordinates.
    virtual void window_to_app_point(int& x, int& y) const = 0;

    virtual void dispatch_cursor_move(int x, int y) = 0;
    virtual void dispatch_cursor_left_window(int x, int y) = 0;
    // Click codes: 1 left, 2 left double, 3 middle, -1 right, -2 right double.
    virtual void dispatch_button_press(int x, int y, int click) = 0;
    virtual void dispatch_button_release(int x, int y, int click) = 0;
    virtual void dispatch_key_press(int key) = 0;
    virtual void dispatch_key_release(int key) = 0;
    virtual void dispatch_char(int character) = 0;
    virtual void dispatch_wheel(int steps) = 0;
    virtual void dispatch_app_activated() = 0;
    virtual void dispatch_app_deactivated() = 0;
    // Button-up to the widget holding buttons; answers the old held mask.
    virtual int release_down_widget() = 0;

    // The key-down flags by virtual-key code (0..254).
    virtual bool key_down(int key) const = 0;
    virtual void clear_key_states() = 0;

    // Dialogs join and leave the tree; a modal one takes the input until it
    // is popped (the previous modal widget comes back).
    virtual void add_dialog_widget(class ShellDialog* dialog) = 0;
    virtual void remove_dialog_widget(ShellDialog* dialog) = 0;
    virtual void push_modal_widget(ShellDialog* dialog) = 0;
    virtual void pop_modal_widget(ShellDialog* dialog) = 0;
};

// What the shell uses of a dialog widget (the toolkit's message dialog
// implements it). The shell owns the dialogs it keeps.
class ShellDialog {
public:
    virtual ~ShellDialog() = default;
    virtual int id() const = 0;
    virtual bool is_modal() const = 0;
    // -1 until a button was chosen.
    virtual int result() const = 0;
    virtual void set_result(int result) = 0;
    virtual int width() const = 0;
    virtual int preferred_height(int width) const = 0;
    virtual void place(int x, int y, int width, int height) = 0;
};

// The display as the main loop uses it.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Shows the painted frame; false when the presentation failed.
    virtual bool present() = 0;
    // Tries to bring a failed display back; true when it is back.
    virtual bool recover() = 0;
    // The display's refresh rate in Hz.
    virtual int refresh_rate() const = 0;
    // Shows the last frame again with the cursor at its new place (only the
    // mouse moved since); false when nothing was shown.
    virtual bool present_cursor_moved() { return present(); }
    // The mouse's position in application coordinates, for a cursor the
    // display draws; any thread.
    virtual void move_cursor(int /*x*/, int /*y*/) {}
};

// The demo recorder's view of settings reads and writes. While a demo plays
// it answers them (returning true) and the settings are not touched; while
// recording it is told every result.
class SettingsRecorder {
public:
    virtual ~SettingsRecorder() = default;
    virtual bool replay_write(bool& result) = 0;
    virtual bool replay_read(bool& result, std::uint32_t& type, std::string& data) = 0;
    virtual void record_write(bool result) = 0;
    virtual void record_read(bool result, std::uint32_t type, const std::string& data) = 0;
};

}  // namespace Lark
