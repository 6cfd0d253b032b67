/*
 * Builds the object renderers' image caches on one thread, or on the caller, walking the list in
 * order. A shared Data record carries the done count and stop flag that the main thread polls.
 * LevelLoadingProgress turns those counts into the bar size and the one-time pop and completion
 * call.
 */
#include "gui/play/level_loading_worker.h"

#include <exception>
#include <system_error>

#include "gui/play/obj_renderer.h"
#include "platform/clock.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

const LogChannel& loading_log() {
    static const LogChannel channel("LevelLoading", 0);
    return channel;
}

const LogChannel& loading_error_log() {
    static const LogChannel channel("LevelLoading", 1);
    return channel;
}

}  // namespace

LevelLoadingWorker::LevelLoadingWorker(const RendererList* renderers, bool on_caller)
    : data_(std::make_shared<Data>()) {
    static const RendererList empty;
    // A null list becomes a static empty one, so total is 0 and the worker ends at once.
    data_->renderers = renderers ? renderers : &empty;
    data_->total = static_cast<std::uint32_t>(data_->renderers->size());
    if (on_caller) {
        loading_thread(data_.get());
        return;
    }
    try {
        // The thread gets a raw pointer to the record; terminate joins before data_ can be
        // released.
        thread_ = std::thread(&LevelLoadingWorker::loading_thread, data_.get());
    } catch (const std::system_error& e) {
        loading_error_log().entry() << "cannot start the loading thread (" << e.what()
                                    << "); building the level's pictures on the main thread" << std::endl;
        loading_thread(data_.get());
    }
}

LevelLoadingWorker::~LevelLoadingWorker() { terminate(); }

void LevelLoadingWorker::terminate() {
    ProfileScope scope("LevelLoadingScreen::terminate_loading_thread()");
    request_stop();
    if (thread_.joinable()) thread_.join();
}

std::string LevelLoadingWorker::failure() const {
    std::lock_guard<std::mutex> lock(data_->failure_lock);
    return data_->failure;
}

void LevelLoadingWorker::loading_thread(Data* data) {
    const RendererList& list = *data->renderers;
    while (!data->stop.load(std::memory_order_acquire) && data->current < data->total) {
        loading_log().entry() << "LoadingThread" << std::endl;
        // Renderers that are not object renderers are only counted, never built.
        if (auto* obj = dynamic_cast<ObjRenderer*>(list[data->current].get())) {
            try {
                obj->create_image_cache();
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(data->failure_lock);
                if (data->failure.empty()) data->failure = e.what();
            } catch (...) {
                std::lock_guard<std::mutex> lock(data->failure_lock);
                if (data->failure.empty()) data->failure = "unknown failure while building an image cache";
            }
        }
        // current is touched only by the worker. done is published after the cache is built, so
        // the main thread never counts a renderer still in hand.
        ++data->current;
        data->done.fetch_add(1, std::memory_order_acq_rel);
        platform::sleep_ms(1);
    }
}

std::uint32_t progress_bar_width(std::uint32_t picture_width, std::uint32_t n, std::uint32_t total) {
    if (total == 0 || n >= total) return picture_width;
    // Widened to 64 bits before the multiply so that a wide picture times many renderers cannot
    // wrap; e.g. width 200 with 3 of 8 done gives 600 / 8 = 75.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(picture_width) * n / total);
}

LevelLoadingProgress::Step LevelLoadingProgress::step(bool is_top, std::uint32_t n, std::uint32_t total) {
    Step out;
    // The close runs at the step after the one that saw done equal total, and only while the
    // screen is on top; closed_ makes it happen once.
    if (close_ && is_top && !closed_) {
        closed_ = true;
        out.pop = true;
        if (pop_) pop_();
        if (complete_) complete_();
    }
    if (n != total) {
        out.bar_changed = true;
        out.bar_width = progress_bar_width(width_, n, total);
        out.bar_height = height_;
    } else if (!finished_) {
        out.bar_changed = true;
        out.bar_width = width_;
        out.bar_height = height_;
        out.just_finished = true;
        finished_ = true;
        close_ = true;
    }
    return out;
}

}  // namespace tovre::varnok::gui
