// The application's loading thread: runs a body once on a thread of its own
// (what loads beside the main loop) and tells when the body returned. The
// loop then completes the loading (finish): from there on the main thread
// no longer leaves the thread time. The body may tell its progress through
// the two counts.
//
//     LoadingThread loading;
//     loading.start([&] { load_everything(); });
//     ...                        // the loop polls done() and calls finish()
//     loading.wait();            // the body returned, the thread is joined
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace Lark {

class LoadingThread {
public:
    LoadingThread() = default;
    // Waits for a body still running.
    ~LoadingThread();
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    // Runs `body` on the thread; nothing once it was started.
    void start(std::function<void()> body);
    bool started() const { return started_; }
    // The body returned (any thread may ask).
    bool done() const { return done_.load(); }
    // Started and not yet finished: the main thread leaves it time.
    bool running() const { return running_; }
    // The loop took the end of loading in (or it was declared so).
    bool complete() const { return complete_; }
    void set_complete(bool complete) { complete_ = complete; }
    // The end of loading taken in: complete, no longer running.
    void finish();
    // Sleeps 20 ms at a time while a started body has not returned, then
    // joins the thread.
    void wait();
    // Joins the thread when there is one to join (its body returns first).
    void join();
    // 1.0 once complete; 0.0 before the start; otherwise loaded / total, at
    // most 1.0, or 0.0 while the total is 0.
    double progress() const;

    // Set by the body as it goes (the loop only reads them).
    std::atomic<int> total{0};
    std::atomic<int> loaded{0};

private:
    bool started_ = false;
    bool running_ = false;
    bool complete_ = false;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace Lark
