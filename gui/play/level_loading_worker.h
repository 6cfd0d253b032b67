// The level-loading worker: builds the image caches of a level's object
// renderers one after another on its own thread, while the main thread
// draws a progress bar from the count of renderers done.
//
// Threads: the worker alone walks the list and builds caches; the main
// thread reads the done count and asks for a stop through atomics, and
// reads a failure message under a mutex. Nobody changes the list while the
// worker runs. The main thread joins in terminate() (also on destruction),
// before the shared record is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui/play/basic_renderer.h"

namespace tovre::varnok::gui {

class LevelLoadingWorker {
public:
    // Starts the worker at once on `renderers` (not owned; it must outlive
    // this object and stay unchanged until the worker has ended). When no
    // thread can be started, or `on_caller` asks for it (a demo records or
    // plays: the loading's progress must not hang on the thread's timing),
    // the caches are built here, on the caller.
    explicit LevelLoadingWorker(const RendererList* renderers, bool on_caller = false);
    ~LevelLoadingWorker();
    LevelLoadingWorker(const LevelLoadingWorker&) = delete;
    LevelLoadingWorker& operator=(const LevelLoadingWorker&) = delete;

    // Asks the worker to stop before its next renderer and waits for it to
    // end. Safe to call more than once and after the worker ended.
    void terminate();
    // Only asks the worker to stop (it finishes the renderer in hand).
    void request_stop() { data_->stop.store(true, std::memory_order_release); }
    // True once a stop was asked for (by request_stop, terminate or the
    // destructor).
    bool stop_requested() const { return data_->stop.load(std::memory_order_acquire); }

    // Renderers processed so far.
    std::uint32_t done() const { return data_->done.load(std::memory_order_acquire); }
    // Number of renderers in the list when the worker started (the list is
    // not read again once the worker has ended).
    std::uint32_t total() const { return data_->total; }
    // True while a worker thread was started and not yet joined.
    bool running() const { return thread_.joinable(); }
    // The first failure while a cache was built (empty when none). The
    // renderers after a failure are still counted as done, without a cache,
    // so that the level can start and the failure can be shown.
    std::string failure() const;

private:
    struct Data {
        const RendererList* renderers = nullptr;
        std::uint32_t total = 0;  // set before the worker starts
        std::size_t current = 0;  // worker only
        std::atomic<std::uint32_t> done{0};
        std::atomic<bool> stop{false};
        mutable std::mutex failure_lock;
        std::string failure;
    };

    static void loading_thread(Data* data);

    std::shared_ptr<Data> data_;
    std::thread thread_;
};

// Width of the progress bar for `n` of `total` renderers done (unsigned,
// multiplication first); the whole width when the list is empty.
std::uint32_t progress_bar_width(std::uint32_t picture_width, std::uint32_t n, std::uint32_t total);

// The per-step logic of the level-loading screen, apart from drawing: the bar
// size, when the screen closes, and the completion call.
class LevelLoadingProgress {
public:
    struct Step {
        std::uint32_t bar_width = 0;
        std::uint32_t bar_height = 0;
        bool bar_changed = false;   // bar_width/bar_height are to be applied
        bool pop = false;           // queue a pop of the top screen now
        bool just_finished = false; // switch the wait cursor off now
    };

    LevelLoadingProgress(std::uint32_t picture_width, std::uint32_t picture_height)
        : width_(picture_width), height_(picture_height) {}

    void set_complete_callback(std::function<void()> callback) { complete_ = std::move(callback); }
    // Queues the screen's pop; run right before the completion callback.
    void set_pop(std::function<void()> pop) { pop_ = std::move(pop); }

    // One step of the screen: `is_top` tells whether the screen is the top
    // of the stack. Once all are done the bar becomes full and the screen
    // closes at its next step as top: the pop, then the completion
    // callback, once.
    Step step(bool is_top, std::uint32_t n, std::uint32_t total);

    bool finished() const { return finished_; }

private:
    std::function<void()> complete_;
    std::function<void()> pop_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool close_ = false;
    bool finished_ = false;
    bool closed_ = false;
};

}  // namespace tovre::varnok::gui
