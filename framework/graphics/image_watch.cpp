// The image watch (see image_watch.h).
#include "framework/graphics/image_watch.h"

#include <atomic>
#include <thread>

namespace Lark {

namespace {

// The registered watcher; loads use acquire ordering.
std::atomic<ImageWatcher*> g_watcher{nullptr};
// The thread that registered the watcher; only touches on this thread reach it.
std::atomic<std::thread::id> g_watcher_thread{};
std::atomic<uint64_t> g_foreign_touches{0};

}  // namespace

// The thread is stored before the watcher, so a reader that sees the new watcher also sees its
// thread.
void set_image_watcher(ImageWatcher* watcher) {
    g_watcher_thread.store(std::this_thread::get_id());
    g_watcher.store(watcher);
}

ImageWatcher* image_watcher() { return g_watcher.load(); }

// Compare-exchange leaves a different, newer watcher in place.
void clear_image_watcher(ImageWatcher* watcher) {
    ImageWatcher* expected = watcher;
    g_watcher.compare_exchange_strong(expected, nullptr);
}

// Touches with no watcher or from another thread only add to the counter.
void note_image_touched(const Image* image) {
    if (ImageWatcher* watcher = g_watcher.load(std::memory_order_acquire)) {
        if (g_watcher_thread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            watcher->image_touched(image);
            return;
        }
    }
    g_foreign_touches.fetch_add(1, std::memory_order_relaxed);
}

// A relaxed read: the count may lag increments made on other threads.
uint64_t foreign_image_touches() { return g_foreign_touches.load(std::memory_order_relaxed); }

}  // namespace Lark
