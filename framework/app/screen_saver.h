// The program and the desktop's screen saver.
//
// In screen-saver mode (the program started as the desktop's saver) every
// window message passes the filter first: the saver's own system commands
// are swallowed, and input (a key, a button, more than three mouse moves,
// a deactivation, a close) ends the saver: the application queues a close.
//
// Otherwise, in a window, the program stands still (no update, no paint)
// while the desktop's saver is due, so that it can start: idle is the time
// since the last input, the program's own or, where the desktop tells it,
// anyone's. Full screen, and the saver mode itself, never go idle.
#pragma once

#include <cstdint>

namespace platform {
struct WindowMessage;
}

namespace Lark {

class ScreenSaver {
public:
    // What the application does with a message the filter saw.
    enum class Verdict {
        pass,     // handle it as always
        swallow,  // nothing more happens with it
        close,    // the saver ends: queue a close, then handle it as always
    };

    bool mode() const { return mode_; }
    void set_mode(bool on) { mode_ = on; }

    // The screen-saver mode's filter (use it only in that mode).
    Verdict filter(const platform::WindowMessage& message);

    // The last input came at `time` (platform::ticks_ms()).
    void note_input(std::uint32_t time) { last_input_time_ = time; }
    // The program stands still for the desktop's saver.
    bool idle() const { return idle_; }
    // The desktop saver's time-out less 2 s (at least 1 s), as last asked.
    std::uint32_t timeout_ms() const { return timeout_ms_; }
    // True, once a second at most, when the idle check is due at `now`
    // (the time is taken).
    bool idle_check_due(std::uint32_t now);
    // The idle check at `now` (the desktop's settings asked again every
    // 10 s); true when it ended a time of standing still (everything is to
    // be drawn anew).
    bool check_idle(std::uint32_t now, bool windowed);

private:
    bool mode_ = false;

    // The filter.
    bool filter_initialised_ = false;
    bool closing_ = false;
    int rest_x_ = 0;
    int rest_y_ = 0;
    int moves_ = 0;
    std::uint32_t last_power_off_ = 0;

    // The idle tracking.
    std::uint32_t last_input_time_ = 0;
    std::uint32_t last_idle_check_ = 0;
    bool idle_ = false;
    bool queried_ = false;
    bool active_ = false;
    std::uint32_t last_query_ = 0;
    std::uint32_t timeout_ms_ = 0;
};

}  // namespace Lark
