// The level-loading screen over a game screen, with stand-in renderers whose
// cache building the test lets through one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/play/level_loading_screen.h"
#include "gui/play/obj_renderer.h"
#include "tests/common/log_capture.h"
#include "tests/gui/over_base_screen.h"
#include "larkui/statics.h"

namespace {

using namespace tovre::varnok::gui;

// Renderer i builds its cache only once the gate lets more than i through.
struct Gate {
    // Setting open to n lets renderers 0 through n - 1 through; the counters are shared between
    // the test thread and the worker, hence atomic.
    std::atomic<int> open{0};
    std::atomic<int> started{0};   // caches begun
    std::atomic<int> finished{0};  // caches built
};

class GatedRenderer : public ObjRenderer {
public:
    GatedRenderer(Gate& gate, int index, bool fails = false) : gate_(gate), index_(index), fails_(fails) {}
    void create_image_cache() override {
        // Counted before the wait, so started minus finished shows a renderer held at the gate.
        gate_.started.fetch_add(1);
        while (gate_.open.load() <= index_) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Counted before the throw, so a failing renderer still counts as finished here.
        gate_.finished.fetch_add(1);
        // The message carries the picture name the log test below searches for.
        if (fails_) throw std::runtime_error("picture \"lamp.png\" is damaged");
    }

private:
    Gate& gate_;
    int index_;
    bool fails_;
};

class LevelLoading : public gui_test::OverBaseScreen {
public:
    void TearDown() override {
        gate.open = 1000;  // nothing waits at the gate any more
        OverBaseScreen::TearDown();
    }

    // failing defaults to -1, which matches no index, so no renderer throws.
    RendererList renderers(int count, int failing = -1) {
        RendererList list;
        for (int i = 0; i < count; ++i) list.push_back(std::make_shared<GatedRenderer>(gate, i, i == failing));
        return list;
    }
    void wait_for(const std::atomic<int>& counter, int value) {
        // A 20-second limit turns a stuck worker into a failed assertion rather than a hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (counter.load() < value && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(counter.load(), value);
    }
    void wait_done(const LevelLoadingScreen& screen, std::uint32_t value) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen.worker().done() < value && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Equality, not at-least: the gate holds the next renderer, so done must stop at exactly
        // value.
        ASSERT_EQ(screen.worker().done(), value);
    }
    // Lets renderer `index` finish, from another thread, once `worker` has
    // been asked to stop (so the stop comes while the renderer is in hand);
    // after a minute without a stop it lets it finish anyway and notes that
    // no stop came, so that the test fails instead of hanging.
    std::thread release_on_stop(const LevelLoadingWorker& worker, int index) {
        // The worker is captured by reference and polled until its stop is requested.
        return std::thread([this, &worker, index] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!worker.stop_requested()) {
                if (std::chrono::steady_clock::now() > limit) {
                    no_stop_seen = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Opening to index + 1 lets only the held renderer through; later ones stay shut.
            gate.open = index + 1;
        });
    }
    // The drawn width; image_size() holds the full width.
    int bar_width(LevelLoadingScreen& screen) { return screen.progress_bar().dimensions().width; }

    Gate gate;
    std::atomic<bool> no_stop_seen{false};
};

TEST_F(LevelLoading, TheBarGrowsInTenthsAndTheScreenClosesOneStepAfterItIsFull) {
    RendererList list = renderers(10);
    auto screen = std::make_shared<LevelLoadingScreen>(system(), list);
    const int width = screen->progress_bar().image_size().width;
    ASSERT_EQ(width, 400);
    ASSERT_EQ(screen->progress_bar().image_size().height, 24);
    std::vector<std::string> calls;
    // Records whether a pop was already queued when the callback runs.
    screen->set_complete_callback([&] {
        calls.push_back(system().has_pending_pop() ? "pop, complete" : "complete");
    });
    controller().push_modal_screen(screen);
    step();
    ASSERT_EQ(top(), screen.get());
    EXPECT_EQ(system().get_cursor(), 11) << "the wait cursor while loading";
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        // Renderers 0 to n - 1 are through, so done reaches exactly n, and after a step the bar is
        // 400 * n / 10, e.g. 120 for n = 3.
        wait_done(*screen, std::uint32_t(n));
        step();
        EXPECT_EQ(bar_width(*screen), width * n / 10);
        EXPECT_EQ(screen->progress_bar().dimensions().height, 24);
        EXPECT_FALSE(screen->finished());
        // Lets renderer n through for the next pass.
        gate.open = n + 1;
    }
    wait_done(*screen, 10);
    step();
    EXPECT_EQ(bar_width(*screen), width);
    EXPECT_TRUE(screen->finished());
    EXPECT_NE(system().get_cursor(), 11) << "the wait cursor goes when the bar is full";
    EXPECT_TRUE(calls.empty());
    // The bar was full a step ago; only now does the callback come, with the screen's pop already
    // queued.
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"pop, complete"}));
    std::weak_ptr<LevelLoadingScreen> watch = screen;
    // The test drops its own reference; once popped, the weak pointer shows the screen released.
    screen.reset();
    step(3);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(top(), base());
    EXPECT_TRUE(watch.expired()) << "released by the controller once popped";
}

TEST_F(LevelLoading, ItClosesOnlyAsTheTopScreen) {
    RendererList list = renderers(2);
    // Both renderers pass at once, so loading completes before the dialog comes.
    gate.open = 2;
    auto screen = std::make_shared<LevelLoadingScreen>(system(), list);
    int calls = 0;
    screen->set_complete_callback([&] { ++calls; });
    controller().push_modal_screen(screen);
    step();
    wait_done(*screen, 2);
    // A dialog comes over it before it is done.
    BasicModalScreen above(system(), "menu/main");
    system().queue_push_modal_screen(&above);
    // Finished under the dialog, yet no callback: it completes only as the top screen.
    step(4);
    EXPECT_TRUE(screen->finished());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(top(), &above);
    system().queue_pop_screen();
    step();
    // One step after the dialog goes, the callback runs once.
    EXPECT_EQ(calls, 1);
    step(2);
    EXPECT_EQ(top(), base());
    EXPECT_EQ(calls, 1);
}

TEST_F(LevelLoading, AnEmptyListCompletesAtOnce) {
    RendererList list;
    auto screen = std::make_shared<LevelLoadingScreen>(system(), list);
    int calls = 0;
    screen->set_complete_callback([&] { ++calls; });
    controller().push_modal_screen(screen);
    step();
    EXPECT_TRUE(screen->finished());
    // With nothing to load the bar is full at once, and the callback follows one step later.
    EXPECT_EQ(bar_width(*screen), 400);
    step();
    EXPECT_EQ(calls, 1);
}

TEST_F(LevelLoading, TerminateStopsAfterTheRendererInHandAndASecondCallReturnsAtOnce) {
    RendererList list = renderers(10);
    auto screen = std::make_shared<LevelLoadingScreen>(system(), list);
    controller().push_modal_screen(screen);
    step();
    gate.open = 3;
    // Renderers 0 to 2 finish and renderer 3 starts and waits at the gate, so started reaches 4.
    wait_for(gate.started, 4);  // renderer 3 is in hand
    // Renderer 3 is let through only once the stop is asked, so terminate_level_loading must
    // request the stop before it waits for the worker, or this waits a minute and sets
    // no_stop_seen.
    std::thread release = release_on_stop(screen->worker(), 3);
    terminate_level_loading(controller());  // what a confirmed close does
    release.join();
    EXPECT_FALSE(no_stop_seen.load()) << "the close did not ask the worker to stop";
    EXPECT_FALSE(screen->worker().running());
    EXPECT_EQ(gate.finished.load(), 4) << "renderer 3 was finished first";
    EXPECT_EQ(screen->worker().done(), 4u);
    // Further calls on a worker already stopped and joined return at once.
    screen->terminate_loading_thread();
    screen->terminate_loading_thread();
    gate.open = 10;  // the worker was joined: nothing may start any more
    EXPECT_EQ(gate.started.load(), 4) << "no renderer after the stop";
    step(2);
    // Only 4 of 10 were done, so the screen never finishes.
    EXPECT_FALSE(screen->finished());
}

TEST_F(LevelLoading, TerminatingAfterTheWorkerEndedByItselfIsHarmless) {
    RendererList list = renderers(3);
    gate.open = 3;
    // Never pushed or stepped: the worker runs from the screen's construction.
    LevelLoadingScreen screen(system(), list);
    wait_done(screen, 3);
    screen.terminate_loading_thread();
    screen.terminate_loading_thread();
    EXPECT_EQ(screen.worker().done(), 3u);
    EXPECT_EQ(gate.finished.load(), 3);
}

TEST_F(LevelLoading, DestructionJoinsTheWorker) {
    RendererList list = renderers(10);
    std::thread release;
    {
        LevelLoadingScreen screen(system(), list);
        gate.open = 2;
        // Renderers 0 and 1 pass; renderer 2 holds at the gate.
        wait_for(gate.started, 3);  // renderer 2 is in hand
        release = release_on_stop(screen.worker(), 2);
    }
    // The destructor asked for the stop, then waited for renderer 2 and the
    // worker's end.
    EXPECT_EQ(gate.finished.load(), 3);
    release.join();
    EXPECT_FALSE(no_stop_seen.load()) << "the destruction did not ask the worker to stop";
    EXPECT_EQ(gate.started.load(), 3) << "the worker ended with the screen";
}

TEST_F(LevelLoading, AFailedCacheIsLoggedWhenTheBarIsFull) {
    varnok_test::LogCapture log;
    // Renderer 1 throws; renderers 0 and 2 still build.
    RendererList list = renderers(3, 1);
    gate.open = 3;
    auto screen = std::make_shared<LevelLoadingScreen>(system(), list);
    controller().push_modal_screen(screen);
    step();
    // The failing renderer still counts toward done, so done reaches 3.
    wait_done(*screen, 3);
    step();
    EXPECT_TRUE(screen->finished());
    // The thrown message, with its picture name, reaches the log once the bar is full.
    EXPECT_NE(log.text().find("lamp.png"), std::string::npos) << log.text();
}

}  // namespace
