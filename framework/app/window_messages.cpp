// The window procedure (what must be answered at once, and queueing) and the
// queued-message step that turns messages into widget-tree input.
#include "framework/app/lark_app.h"
#include "framework/demo/demo_link.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

using namespace platform;

namespace {

const tovre::LogChannel window_messages_log("Lark.Developer", tovre::log_information);

bool is_queued_kind(std::uint32_t m) {
    switch (m) {
        case msg::move:
        case msg::size:
        case msg::close:
        case msg::system_colour_change:
        case msg::display_change:
        case msg::key_down:
        case msg::key_up:
        case msg::character:
        case msg::system_key_down:
        case msg::system_key_up:
        case msg::timer:
        case msg::mouse_wheel:
        case msg::mouse_leave:
        case msg::activate_app:
            return true;
        default:
            return m >= msg::mouse_move && m <= msg::middle_button_up && m != msg::middle_button_double_click;
    }
}

bool is_key_message(std::uint32_t m) {
    return m == msg::key_down || m == msg::key_up || m == msg::system_key_down || m == msg::system_key_up;
}

// Enter with Alt held: the key that switches the screen mode.
bool is_screen_mode_key(const WindowMessage& message) {
    return message.message == msg::system_key_down && message.wparam == static_cast<std::uint64_t>(vk::enter);
}

}  // namespace

bool LarkAppBase::can_restore_window() { return !window_disabled_; }

bool LarkAppBase::eat_system_char(int character) { return character == 13 || character == 'r' || character == 'R'; }

void LarkAppBase::request_hover_tracking() {
    if (window_source_) window_source_->track_hover();
}

void LarkAppBase::on_other_instance_notify(std::uint64_t, std::int64_t) {
    // Another start of the program: this one comes to the front.
    if (window_ && window_->is_open()) window_->raise();
}

void LarkAppBase::window_procedure(const WindowMessage& message) {
    const std::uint32_t m = message.message;
    screen_mode_key_taken_ = false;
    if (saver_.mode()) {
        // In screen-saver mode every message passes the saver's filter
        // first; input that ends the saver queues a close.
        const ScreenSaver::Verdict verdict = saver_.filter(message);
        if (verdict == ScreenSaver::Verdict::swallow) return;
        if (verdict == ScreenSaver::Verdict::close) {
            WindowMessage close;
            close.message = msg::close;
            close.time = platform::ticks_ms();
            queue_.push_back(close);
        }
    }
    switch (m) {
        case msg::enable:
            window_disabled_ = message.wparam == 0;
            return;
        case msg::paint:
            if (initialised_ && !crashed_ && in_run_loop_) present_frame();
            return;
        case msg::end_session:
            shutdown();
            return;
        default:
            break;
    }
    if (m == msg::move && message.window == WindowId::main && windowed_ && window_)
        placement_.settle(*window_, width, height, main_window_frame());
    if (playing()) demo_->playback_key(message);
    if (m == msg::activate_app && message.window == WindowId::main && !playing()) window_active_ = message.wparam != 0;
    // Alt+Enter only switches the screen mode: its character and the
    // release of its Enter go nowhere (its press is queued for the switch).
    const bool enter = message.wparam == static_cast<std::uint64_t>(vk::enter);
    if (m == msg::system_character && enter) {
        screen_mode_key_taken_ = true;
        return;
    }
    if ((m == msg::key_up || m == msg::system_key_up) && enter && screen_mode_enter_down_) {
        screen_mode_enter_down_ = false;
        screen_mode_key_taken_ = true;
        return;
    }
    WindowMessage queued = message;
    if (is_screen_mode_key(message)) {
        // Pressed again before its release came: the keys held while the
        // window was made anew, pressed again for the new one (or the
        // desktop's repeat): a repeat, which switches nothing.
        if (screen_mode_enter_down_) queued.lparam |= std::int64_t(1) << 30;
        screen_mode_enter_down_ = true;
        screen_mode_key_taken_ = true;
    } else if ((m == msg::key_down && enter) ||
               (m == msg::system_key_down && message.wparam == static_cast<std::uint64_t>(vk::alt) &&
                (message.lparam & (std::int64_t(1) << 30)) == 0)) {
        // A plain Enter, or Alt pressed anew: the screen-mode key was let go
        // where its release was lost (over a window made anew since).
        screen_mode_enter_down_ = false;
    }
    if (!is_queued_kind(m)) return;
    if (is_key_message(m)) {
        bool down = m == msg::key_down || m == msg::system_key_down;
        if (message.wparam == static_cast<std::uint64_t>(vk::control)) ctrl_down_ = down;
        if (message.wparam == static_cast<std::uint64_t>(vk::alt)) alt_down_ = down;
        if (down && intercept_key(static_cast<int>(message.wparam), ctrl_down_, alt_down_)) return;
    }
    // Queueing rules: timers coalesce, nothing follows a close, one display
    // or colour change at a time.
    bool queue = true;
    if (!queue_.empty() && queue_.back().message == msg::timer && m == msg::timer) queue = false;
    for (const WindowMessage& waiting : queue_) {
        if (waiting.message == msg::close) queue = false;
        if ((m == msg::system_colour_change || m == msg::display_change) &&
            (waiting.message == msg::system_colour_change || waiting.message == msg::display_change))
            queue = false;
    }
    if (queue) queue_.push_back(queued);
    if (m == msg::size) last_size_minimised_ = message.wparam == size_minimized;
    if (m == msg::close) on_close_request();
    // Alt+F4 keeps the desktop's meaning: a close request.
    if (m == msg::system_key_down && message.wparam == static_cast<std::uint64_t>(vk::f4) && alt_down_) {
        WindowMessage close = message;
        close.message = msg::close;
        close.wparam = 0;
        close.lparam = 0;
        window_procedure(close);
    }
}

void LarkAppBase::reset_key_states() {
    if (widgets_) widgets_->clear_key_states();
    ctrl_down_ = false;
    alt_down_ = false;
}

void LarkAppBase::update_focus_state() {
    bool focus = window_active_ && !minimised_;
    if (focus == has_focus_) return;
    has_focus_ = focus;
    if (focus) {
        if (mute_on_focus_loss_) unmute(true);
        if (widgets_) widgets_->dispatch_app_activated();
        on_focus_gained();
    } else {
        if (mute_on_focus_loss_) mute(true);
        if (widgets_) widgets_->dispatch_app_deactivated();
        on_focus_lost();
        platform::capture_mouse(false);
        if (widgets_) widgets_->release_down_widget();
    }
}

void LarkAppBase::note_mouse_left(int x, int y) {
    demo_->record_mouse_in_window(false);
    if (widgets_) {
        widgets_->window_to_app_point(x, y);
        widgets_->dispatch_cursor_left_window(x, y);
    }
    mouse_in_window_ = false;
    apply_cursor();
}

void LarkAppBase::dispatch_mouse(const WindowMessage& message) {
    if (crashed_) return;
    int x = point_param_x(message.lparam);
    int y = point_param_y(message.lparam);
    if (widgets_) widgets_->window_to_app_point(x, y);
    set_mouse_position(x, y);
    saver_.note_input(last_timer_tick_);
    if (widgets_) widgets_->dispatch_cursor_move(x, y);
    if (!mouse_in_window_) {
        demo_->record_mouse_in_window(true);
        mouse_in_window_ = true;
        apply_cursor();
    }
    // Presses capture the mouse; the last release lets it go.
    switch (message.message) {
        case msg::left_button_down:
        case msg::left_button_double_click:
        case msg::right_button_down:
        case msg::right_button_double_click:
        case msg::middle_button_down:
            platform::capture_mouse(true);
            break;
        case msg::left_button_up:
        case msg::right_button_up:
        case msg::middle_button_up:
            if ((message.wparam & 0x13) == 0) platform::capture_mouse(false);
            break;
        default:
            break;
    }
    if (!widgets_) return;
    switch (message.message) {
        case msg::left_button_down: widgets_->dispatch_button_press(x, y, 1); break;
        case msg::left_button_double_click: widgets_->dispatch_button_press(x, y, 2); break;
        case msg::right_button_down: widgets_->dispatch_button_press(x, y, -1); break;
        case msg::right_button_double_click: widgets_->dispatch_button_press(x, y, -2); break;
        case msg::middle_button_down: widgets_->dispatch_button_press(x, y, 3); break;
        case msg::left_button_up: widgets_->dispatch_button_release(x, y, 1); break;
        case msg::right_button_up: widgets_->dispatch_button_release(x, y, -1); break;
        case msg::middle_button_up: widgets_->dispatch_button_release(x, y, 3); break;
        default: break;
    }
}

bool LarkAppBase::process_queued_messages(bool one) {
    do {
        if (queue_.empty()) return false;
        WindowMessage message = queue_.front();
        queue_.erase(queue_.begin());
        const std::uint32_t m = message.message;
        const bool main = message.window == WindowId::main;
        // The screen-mode key is no input of the game's: a demo keeps the
        // screen mode it leads to (note_display_mode), not the key.
        if (recording() && !shutting_down_.load() && !is_screen_mode_key(message)) demo_->record_message(message);
        // While a demo plays only a navigation dialog takes the viewer's input.
        if (!playing() || demo_->dialog_open()) {
            if (m == msg::move && main && windowed_) {
                // The window's normal position: its frame's corner (the
                // message gives the client area's). Where the window is
                // now: a move the program made since (which tells no move
                // of its own) may have followed the one told here.
                int x = point_param_x(message.lparam);
                int y = point_param_y(message.lparam);
                if (window_ && window_->is_open()) window_->position(x, y);
                placement_.note_moved(x, y, main_window_frame());
            } else if (m == msg::size && main) {
                bool was = minimised_;
                minimised_ = message.wparam == size_minimized;
                if (minimised_ != was && !shutting_down_.load()) {
                    if (minimised_) {
                        if (mute_on_focus_loss_) mute(true);
                    } else {
                        if (mute_on_focus_loss_) unmute(true);
                        if (widgets_) widgets_->mark_all_dirty();
                    }
                }
                update_focus_state();
                update_window_mapping();
                if (message.wparam == size_maximized) set_windowed(false);
            } else if (m == msg::system_colour_change || m == msg::display_change) {
                if (widgets_) {
                    widgets_->on_system_colors_changed();
                    widgets_->mark_all_dirty();
                }
            } else if (m == msg::activate_app && main) {
                if (!crashed_ && !shutting_down_.load()) {
                    update_focus_state();
                    if (window_active_ && !windowed_ && widgets_) widgets_->mark_all_dirty();
                    if (url_pending_ && !window_active_) on_url_opened(url_);
                }
            } else if (m == msg::key_down || m == msg::system_key_down) {
                saver_.note_input(last_timer_tick_);
                int key = static_cast<int>(message.wparam);
                if (key == vk::enter && m == msg::system_key_down) {
                    // Alt+Enter held down repeats its press: only the first
                    // switches (the repeats would switch to and fro).
                    const bool repeated = (message.lparam & (1ll << 30)) != 0;
                    if (!repeated && !forced_full_screen_ && !windowed_failed_) set_windowed(!windowed_);
                    reset_key_states();
                } else {
                    if (key == 'D' && widgets_ && widgets_->key_down(vk::control) && widgets_->key_down(vk::alt)) {
                        developer_keys_ = !developer_keys_;
                        window_messages_log.entry() << "Developer keys " << (developer_keys_ ? "on" : "off")
                                                    << std::endl;
                        play_menu_command_sound();
                    }
                    if (!(developer_keys_ && debug_key_down(key)) && widgets_) widgets_->dispatch_key_press(key);
                }
            } else if (m == msg::key_up || m == msg::system_key_up) {
                saver_.note_input(last_timer_tick_);
                if (widgets_) widgets_->dispatch_key_release(static_cast<int>(message.wparam));
            } else if (m == msg::character) {
                saver_.note_input(last_timer_tick_);
                if (widgets_) widgets_->dispatch_char(static_cast<int>(message.wparam));
            } else if (m == msg::timer) {
                if (!crashed_ && in_run_loop_) {
                    std::uint32_t now = platform::ticks_ms();
                    if (platform::ticks_elapsed(last_timer_tick_, now) > 500) timer_gap_start_ = now;
                    last_timer_tick_ = now;
                    // A page being opened counts as opened once the window
                    // lost the activation for a while, as failed when it
                    // never did.
                    if (url_pending_ && platform::ticks_elapsed(timer_gap_start_, now) > 5000) {
                        std::uint32_t since = platform::ticks_elapsed(url_open_tick_, now);
                        if (since > 8000 && !window_active_) on_url_opened(url_);
                        else if (since > 12000 && window_active_) on_url_open_failed(url_);
                    }
                    // The timer's lparam carries whether the cursor is inside
                    // the client area (the window layer works it out).
                    bool inside = message.lparam != 0;
                    if (inside && !mouse_in_window_) {
                        demo_->record_mouse_in_window(true);
                        mouse_in_window_ = true;
                        apply_cursor();
                    } else if (!inside && mouse_in_window_) {
                        note_mouse_left(message.x, message.y);
                    }
                }
            } else if (m == msg::mouse_leave && main) {
                if (mouse_in_window_ && !crashed_) note_mouse_left(message.x, message.y);
            } else if (m >= msg::mouse_move && m <= msg::middle_button_up) {
                dispatch_mouse(message);
            } else if (m == msg::mouse_wheel) {
                if (widgets_) widgets_->dispatch_wheel(static_cast<std::int16_t>((message.wparam >> 16) & 0xFFFF) / 120);
            }
        }
        if (m == msg::close && (main || message.window == WindowId::invisible)) {
            // The viewer ended a playback: nothing more is read from the demo.
            if (playing()) demo().finish_playback();
            shutdown();
        }
    } while (!one);
    return !queue_.empty();
}

}  // namespace Lark
