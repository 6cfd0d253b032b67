/*
 * Implements the screen-saver-mode message filter and the windowed idle tracking. filter keeps
 * state between calls: the mouse's rest position (from the creation message or the first move), a
 * count of moves away from it, and the time of the last monitor power-off. Once filter returns
 * close, every later message passes. check_idle runs at most once a second, as idle_check_due
 * allows. It reads the desktop saver's settings again at most every 10 s and flips idle_ when the
 * time since the last input crosses the time-out.
 */
#include "framework/app/screen_saver.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/screen_saver.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel screen_saver_log("Lark.ScreenSaver", tovre::log_information);

}  // namespace

ScreenSaver::Verdict ScreenSaver::filter(const platform::WindowMessage& message) {
    namespace msg = platform::msg;
    if (closing_) return Verdict::pass;
    const std::uint32_t m = message.message;
    bool end = false;
    bool weak_end = false;  // ignored right after a monitor power-off
    switch (m) {
        case msg::create:
            if (!filter_initialised_) {
                filter_initialised_ = true;
                rest_x_ = message.x;
                rest_y_ = message.y;
            }
            return Verdict::pass;
        case msg::activate:
        case msg::activate_app:
        case msg::nc_activate:
            // A nonzero wparam passes untouched; only a zero one ends the saver, and only as a
            // weak end.
            if (message.wparam != 0) return Verdict::pass;
            end = weak_end = true;
            break;
        case msg::close:
            end = weak_end = true;
            break;
        case msg::key_down:
        case msg::system_key_down:
        case msg::left_button_down:
        case msg::right_button_down:
        case msg::middle_button_down:
            end = true;
            break;
        case msg::system_command: {
            // The low four bits are masked off, so the command type is compared without them:
            // 0xF173 compares as 0xF170.
            std::uint64_t command = message.wparam & 0xFFF0;
            // The power-off time is kept so that weak ends (deactivation, close, mouse moves) in
            // the following second pass instead of ending the saver.
            if (command == platform::command_monitor_power) last_power_off_ = platform::ticks_ms();
            const bool swallowed = command == platform::command_screen_save || command == platform::command_close ||
                                   command == platform::command_next_window ||
                                   command == platform::command_prev_window;
            return swallowed ? Verdict::swallow : Verdict::pass;
        }
        case msg::mouse_move: {
            int x = platform::point_param_x(message.lparam);
            int y = platform::point_param_y(message.lparam);
            if (!filter_initialised_) {
                // No creation message came: the first position is the rest
                // position.
                filter_initialised_ = true;
                rest_x_ = x;
                rest_y_ = y;
                return Verdict::swallow;
            }
            // Every move is swallowed, even one at the rest position. Only a change of position
            // counts, and the fourth such change ends the saver.
            if (x != rest_x_ || y != rest_y_) {
                rest_x_ = x;
                rest_y_ = y;
                if (++moves_ > 3) {
                    end = weak_end = true;
                    break;
                }
            }
            return Verdict::swallow;
        }
        default:
            return Verdict::pass;
    }
    if (!end) return Verdict::pass;
    // Only the main window's messages end the saver; the same input to any other window passes.
    if (message.window != platform::WindowId::main) return Verdict::pass;
    if (weak_end && last_power_off_ != 0 && platform::ticks_elapsed(last_power_off_, platform::ticks_ms()) < 1000)
        return Verdict::pass;
    // There is no screen-saver password on this desktop.
    closing_ = true;
    return Verdict::close;
}

bool ScreenSaver::idle_check_due(std::uint32_t now) {
    if (platform::ticks_elapsed(last_idle_check_, now) <= 1000) return false;
    last_idle_check_ = now;
    return true;
}

// Windowed, the program stands still while the desktop's saver is due, so
// that the saver can start; full screen keeps it off instead.
bool ScreenSaver::check_idle(std::uint32_t now, bool windowed) {
    // Full screen or in saver mode the program never stands still, and an idle state left from
    // earlier is cleared.
    if (!windowed || mode_) {
        idle_ = false;
        return false;
    }
    platform::DesktopScreenSaver& desktop = platform::desktop_screen_saver();
    if (!queried_ || platform::ticks_elapsed(last_query_, now) > 10000) {
        queried_ = true;
        last_query_ = now;
        const platform::ScreenSaverSettings settings = desktop.settings();
        // The time-out is the desktop's seconds less 2, but at least 1 s: 60 s gives 58000 ms, and
        // 2 s gives 1000 ms.
        timeout_ms_ = static_cast<std::uint32_t>(std::max(settings.timeout_seconds - 2, 1)) * 1000u;
        active_ = settings.active;
        if (!active_) idle_ = false;
    }
    // The desktop's own idle time, where it tells it, counts input to other
    // programs too.
    std::uint32_t idle_ms = 0;
    // When the desktop reports its idle time, that time replaces the one set by note_input.
    if (desktop.idle_ms(idle_ms)) last_input_time_ = now - idle_ms;
    if (!active_) return false;
    const std::uint32_t idle = platform::ticks_elapsed(last_input_time_, now);
    // Idle ends only when the desktop's saver is not running and the input is newer than the
    // time-out. True is returned only on that change, so the caller can redraw everything; going
    // idle returns false.
    if (idle_) {
        if (!desktop.running() && idle < timeout_ms_) {
            idle_ = false;
            screen_saver_log.entry() << "Input after " << idle << " ms: running again" << std::endl;
            return true;
        }
    } else if (idle > timeout_ms_) {
        idle_ = true;
        screen_saver_log.entry() << "Idle for " << idle << " ms (the desktop's saver is due after " << timeout_ms_
                                 << " ms): standing still" << std::endl;
    }
    return false;
}

}  // namespace Lark
