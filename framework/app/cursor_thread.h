// The application's cursor thread: follows the mouse position the main
// thread hands it (application coordinates) and, when the mouse moved while
// no frame came for longer than a refresh period plus 5 ms, asks the next
// frame to show the cursor at its new place. It waits while the mouse
// stays where it saw it last, and ends once asked to stop.
//
// The loop's time of the next frame and the display's refresh rate (Hz;
// 0 or less counts as 100) are read where the loop keeps them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Lark {

class CursorThread {
public:
    CursorThread(const std::atomic<std::uint32_t>& next_draw_time, const std::atomic<int>& refresh_rate)
        : next_draw_time_(next_draw_time), refresh_rate_(refresh_rate) {}
    // Stops and joins a thread still running.
    ~CursorThread();
    CursorThread(const CursorThread&) = delete;
    CursorThread& operator=(const CursorThread&) = delete;

    // Starts the thread (running from here until it ended).
    void start();
    bool running() const { return running_.load(); }
    bool joinable() const { return thread_.joinable(); }
    // The thread ends at its next look (woken now).
    void request_stop();
    // Waits for the thread's end (after request_stop).
    void join();

    // The mouse position (any thread); wakes the thread.
    void set_mouse_position(int x, int y);
    int mouse_x() const { return mouse_x_.load(); }
    int mouse_y() const { return mouse_y_.load(); }

    // Asks the next frame to show the cursor at its new place.
    void request_present() { needs_present_.store(true); }
    // Whether that was asked since the last call.
    bool take_present_request() { return needs_present_.exchange(false); }

private:
    void body();
    void wake();

    const std::atomic<std::uint32_t>& next_draw_time_;
    const std::atomic<int>& refresh_rate_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> mouse_x_{0};
    std::atomic<int> mouse_y_{0};
    std::atomic<bool> needs_present_{false};
    // Wakes the thread when the mouse moves or it is to stop.
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace Lark
