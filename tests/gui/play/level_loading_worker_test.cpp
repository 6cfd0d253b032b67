// The level-loading worker: caches built on the worker, stopping, joining
// and the progress steps of the loading screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/play/level_loading_worker.h"
#include "gui/play/obj_renderer.h"
#include "tests/common/log_capture.h"

namespace {

using namespace tovre::varnok::gui;

// A stand-in object renderer: records the thread that built its cache and
// can hold the worker inside the build until released, or until the worker
// it is given has been asked to stop (then at most a minute: a stop that is
// never asked for fails the test instead of hanging it).
class FakeObjRenderer : public ObjRenderer {
public:
    void create_image_cache() override {
        // Recorded so the test can check that the build ran off the test thread.
        builder = std::this_thread::get_id();
        started.store(true);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // held_until_stop_of is reloaded on each pass, so it may be set after the build has begun.
        while (hold.load()) {
            const LevelLoadingWorker* worker = held_until_stop_of.load();
            if (worker && worker->stop_requested()) break;
            // The minute limit applies only with a worker to watch; a bare hold waits for the test
            // to clear it.
            if (worker && std::chrono::steady_clock::now() > limit) {
                no_stop_seen = true;
                break;
            }
            std::this_thread::yield();
        }
        // Throws before ++builds, so a failed build is not counted in builds.
        if (throw_on_build) throw std::runtime_error("picture \"x.png\" is damaged");
        ++builds;
    }
    std::atomic<bool> hold{false};
    std::atomic<const LevelLoadingWorker*> held_until_stop_of{nullptr};
    std::atomic<bool> no_stop_seen{false};
    std::atomic<bool> started{false};
    std::atomic<int> builds{0};
    // A plain field, written on the worker and read by the test after terminate().
    std::thread::id builder;
    bool throw_on_build = false;
};

// A renderer that is not an ObjRenderer; the tests expect the worker to count it without building
// anything for it.
class PlainRenderer : public BasicRenderer {
public:
    PlainRenderer() : BasicRenderer(nullptr, 0) {}
    bool is_expired() override { return false; }
    void draw(Lark::Graphics&) override {}
    void draw_shadow(Lark::Graphics&) override {}
    void update(float) override {}
    bool predicate() override { return true; }
};

// No time limit: used only where every build ends by itself.
void wait_until_done(const LevelLoadingWorker& worker) {
    while (worker.done() != worker.total()) std::this_thread::yield();
}

TEST(LevelLoadingWorker, BuildsOnlyObjectCachesOnTheWorkerAndCountsEveryRenderer) {
    varnok_test::LogCapture log;
    RendererList list;
    std::vector<FakeObjRenderer*> objects;
    for (int i = 0; i < 10; ++i) {
        // i % 3 == 1 picks 1, 4 and 7: three object renderers among ten.
        if (i % 3 == 1) {
            auto obj = std::make_shared<FakeObjRenderer>();
            objects.push_back(obj.get());
            list.push_back(obj);
        } else {
            list.push_back(std::make_shared<PlainRenderer>());
        }
    }
    ASSERT_EQ(objects.size(), 3u);
    LevelLoadingWorker worker(&list);
    EXPECT_EQ(worker.total(), 10u);
    wait_until_done(worker);
    worker.terminate();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(worker.done(), 10u);
    for (FakeObjRenderer* obj : objects) {
        EXPECT_EQ(obj->builds.load(), 1);
        // Each cache was built on a thread other than the test's.
        EXPECT_NE(obj->builder, std::this_thread::get_id());
    }
    EXPECT_TRUE(worker.failure().empty());
    std::string text = log.text();
    std::size_t lines = 0;
    // Counts occurrences of "LoadingThread", each search starting one past the last hit: one per
    // renderer, ten in all.
    for (std::size_t at = text.find("LoadingThread"); at != std::string::npos; at = text.find("LoadingThread", at + 1))
        ++lines;
    EXPECT_EQ(lines, 10u) << text;
}

TEST(LevelLoadingWorker, StopFinishesTheRendererInHandAndEnds) {
    RendererList list;
    auto first = std::make_shared<FakeObjRenderer>();
    first->hold = true;
    list.push_back(first);
    std::vector<std::shared_ptr<FakeObjRenderer>> rest;
    for (int i = 0; i < 4; ++i) {
        rest.push_back(std::make_shared<FakeObjRenderer>());
        list.push_back(rest.back());
    }
    LevelLoadingWorker worker(&list);
    while (!first->started.load()) std::this_thread::yield();
    // The stop is asked before the hold is lifted, so the worker sees it when the build ends and
    // starts no other.
    worker.request_stop();
    first->hold = false;
    worker.terminate();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(first->builds.load(), 1);
    // done counts the one finished build.
    EXPECT_EQ(worker.done(), 1u);
    for (const auto& r : rest) EXPECT_EQ(r->builds.load(), 0);
}

TEST(LevelLoadingWorker, TerminateTwiceOrAfterTheEndIsHarmless) {
    RendererList list{std::make_shared<FakeObjRenderer>(), std::make_shared<PlainRenderer>()};
    {
        LevelLoadingWorker worker(&list);
        // The worker ends by itself after both renderers.
        wait_until_done(worker);
        worker.terminate();  // after the worker ended by itself
        worker.terminate();
        EXPECT_EQ(worker.done(), 2u);
    }  // and the destructor terminates once more
    // Terminating a worker that is inside a build: it finishes that build,
    // starts no other, and a second call finds it ended.
    auto held = std::make_shared<FakeObjRenderer>();
    held->hold = true;
    auto next = std::make_shared<FakeObjRenderer>();
    RendererList two{held, next};
    LevelLoadingWorker early(&two);
    // Set after the worker began; the build's loop picks it up on its next pass.
    held->held_until_stop_of = &early;
    while (!held->started.load()) std::this_thread::yield();
    // terminate must ask for the stop itself, since the held build ends only then; otherwise
    // no_stop_seen is set after a minute.
    early.terminate();
    EXPECT_FALSE(held->no_stop_seen.load());
    EXPECT_FALSE(early.running());
    EXPECT_EQ(early.done(), 1u);
    early.terminate();
    EXPECT_FALSE(early.running());
    EXPECT_EQ(early.done(), 1u);
    EXPECT_EQ(held->builds.load(), 1);
    EXPECT_EQ(next->builds.load(), 0);
}

TEST(LevelLoadingWorker, DestructionStopsAndJoinsARunningWorker) {
    RendererList list;
    auto held = std::make_shared<FakeObjRenderer>();
    held->hold = true;
    list.push_back(held);
    auto after = std::make_shared<FakeObjRenderer>();
    list.push_back(after);
    {
        LevelLoadingWorker worker(&list);
        // The build in hand ends only once the worker is asked to stop,
        // which only the destruction does here.
        held->held_until_stop_of = &worker;
        while (!held->started.load()) std::this_thread::yield();
        // Nothing has asked for a stop yet.
        EXPECT_FALSE(worker.stop_requested());
    }  // asks the worker to stop, then joins it once the held build is done
    EXPECT_FALSE(held->no_stop_seen.load()) << "the destruction never asked the worker to stop";
    EXPECT_EQ(held->builds.load(), 1);
    EXPECT_EQ(after->builds.load(), 0) << "the worker went on after the stop";
}

TEST(LevelLoadingWorker, AFailedCacheIsReportedAndTheRestStillCounted) {
    RendererList list;
    auto bad = std::make_shared<FakeObjRenderer>();
    // The failing renderer comes first, so good's build shows the worker going on after a throw.
    bad->throw_on_build = true;
    auto good = std::make_shared<FakeObjRenderer>();
    list.push_back(bad);
    list.push_back(good);
    LevelLoadingWorker worker(&list);
    wait_until_done(worker);
    worker.terminate();
    // The failed build counts toward done.
    EXPECT_EQ(worker.done(), 2u);
    EXPECT_EQ(good->builds.load(), 1);
    EXPECT_NE(worker.failure().find("x.png"), std::string::npos) << worker.failure();
}

TEST(LevelLoadingWorker, EmptyListIsDoneAtOnce) {
    RendererList list;
    LevelLoadingWorker worker(&list);
    // Nothing to build: terminate returns with total and done both 0.
    worker.terminate();
    EXPECT_EQ(worker.total(), 0u);
    EXPECT_EQ(worker.done(), 0u);
    LevelLoadingProgress progress(200, 20);
    // Done 0 of a total of 0 counts as finished, with the bar full at 200.
    LevelLoadingProgress::Step s = progress.step(true, worker.done(), worker.total());
    EXPECT_TRUE(s.just_finished);
    EXPECT_EQ(s.bar_width, 200u);
}

TEST(LevelLoadingProgress, BarWidthTable) {
    struct Case { std::uint32_t width, n, total, expected; };
    // width * n / total, rounded down: 100 * 1 / 3 = 33; 0xFFFFFFFF * 3 = 12884901885 exceeds 32
    // bits, yet divided by 4 it gives exactly 0xBFFFFFFF; a total of 0 gives the full width.
    for (const Case& c : {Case{200, 0, 10, 0}, Case{200, 1, 10, 20}, Case{200, 7, 10, 140}, Case{200, 10, 10, 200},
                          Case{100, 1, 3, 33}, Case{100, 2, 3, 66}, Case{0xFFFFFFFFu, 3, 4, 0xBFFFFFFFu},
                          Case{50, 0, 0, 50}})
        EXPECT_EQ(progress_bar_width(c.width, c.n, c.total), c.expected) << c.width << " " << c.n << "/" << c.total;
}

TEST(LevelLoadingProgress, GrowsInTenthsAndCompletesOnceOneStepAfterFullOnlyAsTop) {
    LevelLoadingProgress progress(300, 12);
    int calls = 0;
    progress.set_complete_callback([&] { ++calls; });
    for (std::uint32_t n = 0; n < 10; ++n) {
        // First argument true: the screen is on top; each step moves the bar to 30 * n of 300.
        LevelLoadingProgress::Step s = progress.step(true, n, 10);
        EXPECT_TRUE(s.bar_changed);
        EXPECT_EQ(s.bar_width, 30 * n);
        EXPECT_EQ(s.bar_height, 12u);
        EXPECT_FALSE(s.pop);
    }
    // Full at 300: just_finished is set, but this step neither pops nor calls back.
    LevelLoadingProgress::Step full = progress.step(true, 10, 10);
    EXPECT_EQ(full.bar_width, 300u);
    EXPECT_TRUE(full.just_finished);
    EXPECT_FALSE(full.pop);
    EXPECT_EQ(calls, 0);
    // Another dialog above it: it waits.
    EXPECT_FALSE(progress.step(false, 10, 10).pop);
    EXPECT_EQ(calls, 0);
    // The first top step after the full one pops and calls the callback once; just_finished is not
    // repeated.
    LevelLoadingProgress::Step close = progress.step(true, 10, 10);
    EXPECT_TRUE(close.pop);
    EXPECT_FALSE(close.just_finished);
    EXPECT_EQ(calls, 1);
    // Later steps neither pop nor call again.
    EXPECT_FALSE(progress.step(true, 10, 10).pop);
    EXPECT_EQ(calls, 1);
}

}  // namespace
