#include "framework/app/cursor_thread.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace Lark {

CursorThread::~CursorThread() {
    if (!thread_.joinable()) return;
    request_stop();
    join();
}

void CursorThread::start() {
    if (running_.load()) return;
    running_.store(true);
    thread_ = std::thread(&CursorThread::body, this);
}

void CursorThread::request_stop() {
    stop_.store(true);
    wake();
}

void CursorThread::join() {
    if (thread_.joinable()) thread_.join();
}

void CursorThread::wake() {
    { std::lock_guard<std::mutex> lock(wake_mutex_); }
    wake_.notify_all();
}

void CursorThread::set_mouse_position(int x, int y) {
    mouse_x_.store(x);
    mouse_y_.store(y);
    wake();
}

void CursorThread::body() {
    platform::set_current_thread_priority(platform::ThreadPriority::above_normal);
    int last_x = 0;
    int last_y = 0;
    while (!stop_.load()) {
        {
            // A mouse that stays where it was seen last needs nothing: the
            // thread waits for it to move instead of looking every 10 ms.
            std::unique_lock<std::mutex> lock(wake_mutex_);
            wake_.wait(lock, [&] { return stop_.load() || mouse_x_.load() != last_x || mouse_y_.load() != last_y; });
        }
        if (stop_.load()) break;
        int x = mouse_x_.load();
        int y = mouse_y_.load();
        if (x != last_x || y != last_y) {
            // A moved mouse with no frame for longer than a refresh period
            // (plus 5 ms) asks the main thread for a presentation, which
            // draws the cursor at its new place.
            std::uint32_t since = platform::ticks_ms() - next_draw_time_.load();
            const int rate = refresh_rate_.load();
            int refresh = rate > 0 ? 1000 / rate : 10;
            if (since > static_cast<std::uint32_t>(refresh + 5)) {
                request_present();
                last_x = x;
                last_y = y;
            }
        }
        platform::sleep_ms(10);
    }
    running_.store(false);
}

}  // namespace Lark
