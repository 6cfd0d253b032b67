// The main window and its screen modes, cursors, and the hooks around
// system message boxes.
#include "framework/app/lark_app.h"

#include "framework/display/display.h"
#include "framework/sound/sound_manager.h"
#include "platform/clock.h"
#include "platform/screen_saver.h"
#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel window_log("Lark.Window", tovre::log_information);

}  // namespace

LarkAppBase::WindowFrame LarkAppBase::main_window_frame() const {
    WindowFrame frame;
    if (window_ && window_->is_open()) window_->border_sizes(frame.top, frame.left, frame.bottom, frame.right);
    return frame;
}

void LarkAppBase::make_window() {
    if (!use_desktop_window) return;
    std::string error;
    if (!platform::init_video(error)) {
        show_fatal_error(get_string("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") + error);
        exit_program(exit_fatal);
    }
    if (!window_made_) {
        // An application as large as the desktop's free area cannot be shown
        // in a window.
        window_made_ = true;
        platform::ScreenRect work;
        if (windowed_ && platform::usable_desktop_area(work) && (width >= work.width || height >= work.height)) {
            windowed_ = false;
            forced_full_screen_ = true;
        }
    }
    set_message_source(nullptr);
    window_source_.reset();
    if (!window_) window_ = std::make_unique<platform::Window>();
    // The display's presenter draws into the old window: it goes first.
    release_display();
    window_->destroy();
    bool made;
    placement_.forget_pending();
    if (windowed_) {
        made = window_->create(window_title, width, height, 64, 64, false);
        if (made) placement_.place_new(*window_, width, height, main_window_frame());
    } else {
        made = window_->create(window_title, width, height, 0, 0, true);
    }
    if (!made) {
        show_fatal_error(get_string("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                         "the window could not be made");
        exit_program(exit_fatal);
    }
    window_source_ = std::make_unique<platform::WindowMessageSource>(*window_);
    set_message_source(window_source_.get());

    before_display_init();
    const int result = init_display();
    // The 3D test decided this run: the stored switch is asked again at exit.
    if (display() && display()->tester() && !playing()) delete_registry_value("Is3D");
    if (result != 0) {
        if (windowed_ && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
            // The window cannot use the desktop's colour depth: full screen
            // draws at a depth of its own, unless it failed already.
            if (windowed_failed_) {
                show_colour_depth_error();
                exit_program(exit_fatal);
            }
            window_log.entry() << "The window cannot use the desktop's colour depth (" << main_display_.error()
                               << "): full screen" << std::endl;
            forced_full_screen_ = true;
            set_windowed(false);
            return;
        }
        if (!windowed_ &&
            (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
            // Full screen cannot be had. When it was forced because the
            // window could not use the desktop's colour depth, nothing is
            // left to try.
            if (forced_full_screen_) {
                show_colour_depth_error();
                exit_program(exit_fatal);
            }
            window_log.entry() << "Full screen cannot be used (" << main_display_.error() << "): windowed" << std::endl;
            windowed_failed_ = true;
            set_windowed(true);
            return;
        }
        if (result == DDInterface::RESULT_3D_FAIL || (display() && display()->is_3d())) {
            // 3D will not start on this window: a new one draws in 2D.
            window_log.entry() << "3D does not start (" << main_display_.error() << "); drawing in 2D" << std::endl;
            set_3d_mode(false, true);
            return;
        }
        show_fatal_error(get_string("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                         DDInterface::result_to_text(result) + " " + main_display_.error());
        exit_program(exit_fatal);
    }
    after_display_init();
    note_display_mode();

    last_size_minimised_ = false;
    if (minimised_) {
        if (mute_on_focus_loss_) unmute(true);
        minimised_ = false;
        update_focus_state();
    }
    if (widgets_) widgets_->mark_all_dirty();
    update_desktop_saver();
    if (saver_.mode()) apply_cursor();
    window_log.entry() << "Window " << width << "x" << height << (windowed_ ? " windowed" : " full screen")
                       << std::endl;
}

void LarkAppBase::update_desktop_saver() {
    // In a window, once loading is complete, the desktop's saver may start
    // (the idle tracking stands the program still for it); while loading,
    // full screen, or as a saver itself, it stays off. The desktop has one
    // switch for its saver and the monitor's power-off: both follow it.
    if (window_ && window_->is_open())
        platform::allow_desktop_screen_saver(windowed_ && loading_.complete() && !saver_.mode());
}

void LarkAppBase::switch_screen_mode(bool windowed, bool force) {
    if (forced_full_screen_) windowed = false;
    if (windowed == windowed_ && !force) return;
    windowed_ = windowed;
    make_window();
    // The sound manager plays for the new main window (a cooperative level
    // where the sound system has one; SDL's audio has none).
    if (sound_manager_ && window_) sound_manager_->set_cooperative_window(window_.get(), windowed_);
    if (window_ && window_->is_open() && in_run_loop_) {
        window_->show();
        // While a web page is being opened the browser keeps the front.
        if (!url_pending_) window_->raise();
    }
}

void LarkAppBase::switch_screen_mode(bool windowed, bool use_3d, bool force) {
    bool changed = false;
    if (display()) {
        const bool on = use_3d && is_3d_supported();
        changed = display()->is_3d() != on;
        set_3d_mode(on, false);
    }
    switch_screen_mode(windowed, force || changed);
}

void LarkAppBase::set_3d_mode(bool use_3d, bool reinitialise) {
    if (!main_display_.set_3d(use_3d) || !reinitialise) return;
    if (window_ && window_->is_open()) {
        // A window draws either through the renderer or through its own
        // surface: it is made anew for the other.
        switch_screen_mode(windowed_, true);
        return;
    }
    const int result = init_display();
    if (result != 0) {
        if (use_3d) {
            set_3d_mode(false, true);
            return;
        }
        show_fatal_error(get_string("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                         DDInterface::result_to_text(result) + " " + main_display_.error());
        exit_program(exit_fatal);
    }
    if (widgets_) widgets_->mark_all_dirty();
}

void LarkAppBase::set_windowed(bool windowed) { switch_screen_mode(windowed, false); }

void LarkAppBase::reapply_screen_mode() { switch_screen_mode(windowed_, true); }

void LarkAppBase::set_cursor(int kind) {
    cursor_kind_ = kind;
    apply_cursor();
}

void LarkAppBase::enable_custom_cursors(bool on) {
    custom_cursors_ = on;
    apply_cursor();
}

void LarkAppBase::apply_cursor() {
    if (!window_ || !window_->is_open()) return;
    // A screen saver shows no pointer (kind 11) whatever the game asks for,
    // from its first frame on.
    if (saver_.mode() && !crashed_) {
        platform::set_system_cursor(11);
        return;
    }
    if (crashed_ || !mouse_in_window_) {
        platform::set_system_cursor(0);
        return;
    }
    // Cursor images (kind 12 and the custom cursors) are drawn by the
    // display; the system cursor is hidden for them.
    platform::set_system_cursor(cursor_kind_);
}

void LarkAppBase::begin_popup() {}

void LarkAppBase::end_popup() {
    time_bank = 0.0;
    last_time = platform::ticks_ms();
    reset_key_states();
    // Buttons held when the box came up were released inside it.
    if (widgets_ && widgets_->release_down_widget() != 0) platform::capture_mouse(false);
}

}  // namespace Lark
