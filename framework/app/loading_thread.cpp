/*
 * Runs a body once on its own thread and raises done_ only after the body returns, so wait, done
 * and progress can tell loading from finished.
 */
#include "framework/app/loading_thread.h"

#include "platform/clock.h"

namespace Lark {

LoadingThread::~LoadingThread() { join(); }

void LoadingThread::start(std::function<void()> body) {
    // A repeated start does nothing, so the thread is created at most once.
    if (started_) return;
    running_ = true;
    started_ = true;
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        done_.store(true);
    });
}

void LoadingThread::finish() {
    complete_ = true;
    running_ = false;
}

void LoadingThread::wait() {
    while (started_ && !done_.load()) platform::sleep_ms(20);
    join();
}

void LoadingThread::join() {
    if (thread_.joinable()) thread_.join();
}

double LoadingThread::progress() const {
    if (complete_) return 1.0;
    if (!started_) return 0.0;
    const int all = total.load();
    const int so_far = loaded.load();
    // A total of zero or less reads as no progress instead of dividing by it.
    if (all <= 0) return 0.0;
    const double part = static_cast<double>(so_far) / all;
    return part > 1.0 ? 1.0 : part;
}

}  // namespace Lark
