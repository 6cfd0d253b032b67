// Frame timing of the main loop on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;

// Runs frame steps (with the message step between them as the loop does)
// until the log holds `events` events or a sleep happened.
void run_steps(TestApp& app, std::size_t events, bool stop_at_sleep = true) {
    for (int guard = 0; guard < 10000 && app.log.size() < events; ++guard) {
        bool updated = false;
        ASSERT_TRUE(app.step(updated));
        if (stop_at_sleep && !app.log.empty() && app.log.back() == 'S') return;
    }
}

// Its loading thread works until released.
struct LoadingApp : TestApp {
    LoadingApp(varnok_test::FakeClock& c, std::atomic<bool>& r) : TestApp(c), release(r) {}
    void load_resources() override {
        while (!release.load()) platform::sleep_ms(1);
    }
    std::atomic<bool>& release;
};

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override { clock_.set_ms(5000); }

    // An application whose bank holds `bank` ms and whose last time is now.
    void prime(TestApp& app, double bank) {
        app.time_bank = bank;
        app.last_time = clock_.ticks_ms();
        app.next_draw_time = clock_.ticks_ms();
        app.last_present_time = clock_.ticks_ms();
        app.frame_state = 1;
    }

    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(MainLoop, ABankJustShortOfOnePeriodNeitherUpdatesNorCountsASleep) {
    TestApp app(clock_);
    app.loading_thread().set_complete(true);
    prime(app, 9.9);
    app.updated_since_draw = false;
    EXPECT_TRUE(app.process_frame(true));
    // The tenth of a millisecond left is slept, not spun away; it is no
    // sleep of the loop's count.
    EXPECT_EQ(app.log, "s");
    EXPECT_EQ(app.slept_us, 100);
    EXPECT_EQ(app.sleep_count, 0);
    EXPECT_EQ(app.frame_state, 3);
    // The next step decides again: one millisecond later it updates.
    bool updated = false;
    app.step(updated);  // messages
    EXPECT_EQ(app.frame_state, 1);
    clock_.advance_ms(1);
    app.step(updated);
    EXPECT_TRUE(updated);
    EXPECT_EQ(app.log, "sU");
}

TEST_F(MainLoop, AfterAStallTheBankIsCappedAndNineUpdatesRunBeforeAFrame) {
    TestApp app(clock_);
    app.loading_thread().set_complete(true);
    prime(app, 0.0);
    app.updated_since_draw = false;
    clock_.advance_ms(1000);  // the stall
    run_steps(app, 100);
    EXPECT_DOUBLE_EQ(app.time_bank, 0.0);
    // 200 ms of bank = 20 updates: 9, a frame, 9, a frame, the last 2, a
    // frame, then the loop sleeps for the next period.
    EXPECT_EQ(app.log, "UUUUUUUUUDUUUUUUUUUDUUDS");
    EXPECT_EQ(app.slept_ms, 10);
    EXPECT_EQ(app.update_count, 20);
    EXPECT_EQ(app.draw_count, 3);
}

TEST_F(MainLoop, WhileLoadingIsIncompleteTheLimitDoesNotApply) {
    std::atomic<bool> release{false};
    LoadingApp app(clock_, release);
    app.start_loading_thread();
    prime(app, 0.0);
    app.updated_since_draw = false;
    clock_.advance_ms(1000);
    run_steps(app, 100);
    EXPECT_EQ(app.log, "UUUUUUUUUUUUUUUUUUUUDS");
    EXPECT_FALSE(app.loading_thread().complete());
    release = true;
    app.wait_for_loading_thread();
    EXPECT_TRUE(app.run_update());  // the next update completes the loading
    EXPECT_TRUE(app.loading_thread().complete());
}

TEST_F(MainLoop, TheSpeedMultiplierSetsTheUpdatesInARow) {
    struct Case {
        double multiplier;
        std::size_t in_a_row;
    };
    for (const Case c : {Case{1.0, 9}, Case{1.5, 14}, Case{0.6667, 6}}) {
        TestApp app(clock_);
        app.loading_thread().set_complete(true);
        prime(app, 0.0);
        app.speed_multiplier = c.multiplier;
        app.updated_since_draw = false;
        clock_.advance_ms(1000);
        run_steps(app, 100);
        EXPECT_EQ(app.log.find('D'), c.in_a_row) << c.multiplier << ": " << app.log;
        EXPECT_EQ(app.log.substr(0, c.in_a_row), std::string(c.in_a_row, 'U')) << c.multiplier;
    }
}

TEST_F(MainLoop, ThreeFastWindowsInARowDropVerticalBlankTiming) {
    struct Case {
        std::vector<std::uint32_t> window_lengths;
        bool dropped;
    };
    const Case cases[] = {
        {{800, 800, 800}, true},
        {{800, 800}, false},
        {{800, 800, 801, 800, 800}, false},  // the slow window resets the count
        {{800, 800, 801, 800, 800, 800}, true},
        {{100, 801, 100, 100}, false},
    };
    for (const auto& c : cases) {
        TestApp app(clock_);
        std::uint32_t t = 100000;
        app.fast_window_start = t;
        for (std::uint32_t length : c.window_lengths) {
            t += length;
            for (int i = 0; i < 100; ++i) app.too_fast_check(t);
        }
        EXPECT_EQ(app.vblank_timing_dropped, c.dropped) << c.window_lengths.size();
    }
}

TEST_F(MainLoop, TheLoopRunsTheTooFastCheckAtNormalSpeed) {
    TestApp app(clock_);
    app.loading_thread().set_complete(true);
    prime(app, 0.0);
    app.fast_window_start = clock_.ticks_ms();
    // 300 updates with 2 ms between them are far faster than real time.
    for (int i = 0; i < 300; ++i) {
        app.time_bank = 10.0;
        app.frame_state = 1;
        app.updates_in_a_row = 0;
        clock_.advance_ms(2);
        app.last_time = clock_.ticks_ms();
        app.process_frame(true);
    }
    EXPECT_TRUE(app.vblank_timing_dropped);
}

struct Tracked : Lark::SafeDeletable {
    explicit Tracked(bool& deleted) : deleted_(deleted) {}
    ~Tracked() override { deleted_ = true; }
    bool& deleted_;
};

TEST_F(MainLoop, SafeDeletesWaitForTheirOwnStepDepth) {
    struct Case {
        int drain_depth;
        bool deleted;
    };
    for (const Case c : {Case{3, false}, Case{2, true}, Case{1, true}}) {
        TestApp app(clock_);
        bool deleted = false;
        app.step_depth = 2;
        app.add_safe_delete(new Tracked(deleted));
        app.step_depth = c.drain_depth;
        app.process_safe_deletes();
        EXPECT_EQ(deleted, c.deleted) << c.drain_depth;
        EXPECT_EQ(app.safe_delete_count(), c.deleted ? 0u : 1u);
        app.step_depth = 0;
    }
}

TEST_F(MainLoop, LoadingProgress) {
    std::atomic<bool> release{false};
    LoadingApp app(clock_, release);
    EXPECT_EQ(app.get_loading_progress(), 0.0);  // not started
    app.start_loading_thread();
    struct Case {
        int total, done;
        double progress;
    };
    for (const Case c : {Case{0, 0, 0.0}, Case{0, 5, 0.0}, Case{4, 1, 0.25}, Case{4, 9, 1.0}}) {
        app.loading_thread().total = c.total;
        app.loading_thread().loaded = c.done;
        EXPECT_DOUBLE_EQ(app.get_loading_progress(), c.progress) << c.total << "/" << c.done;
    }
    release = true;
    app.wait_for_loading_thread();
    app.loading_thread().total = 0;
    app.run_update();
    EXPECT_EQ(app.get_loading_progress(), 1.0);
}

// Every update takes 7 ms of the clock (the fake clock moves only with
// sleeps otherwise); each sleep is kept with its length.
struct SlowUpdateApp : LoadingApp {
    using LoadingApp::LoadingApp;
    void do_update() override {
        LoadingApp::do_update();
        clock_.advance_ms(7);
    }
    void sleep_ms(int ms) override {
        sleeps.push_back(ms);
        LoadingApp::sleep_ms(ms);
    }
    std::vector<int> sleeps;
};

// Runs `passes` steps of the loop; returns the sleeps they made.
std::vector<int> run_passes(SlowUpdateApp& app, int passes) {
    app.sleeps.clear();
    app.log.clear();
    for (int i = 0; i < passes; ++i) {
        bool updated = false;
        EXPECT_TRUE(app.step(updated));
    }
    return app.sleeps;
}

// How many of the sleeps of the last passes were longer than a frame period.
long longer_than_a_period(const SlowUpdateApp& app) {
    return std::count_if(app.sleeps.begin(), app.sleeps.end(),
                         [&](int ms) { return ms > app.frame_period; });
}

TEST_F(MainLoop, OnceLoadingIsCompleteTheLoopNoLongerLeavesTheThreadTime) {
    // A loop without a loading thread sleeps what is left of each period.
    std::atomic<bool> unused{true};
    SlowUpdateApp plain(clock_, unused);
    plain.loading_thread().set_complete(true);
    prime(plain, 0.0);
    plain.updated_since_draw = false;
    const std::vector<int> reference = run_passes(plain, 60);
    const std::string reference_log = plain.log;
    ASSERT_GT(plain.update_count, 5);
    ASSERT_EQ(longer_than_a_period(plain), 0) << plain.log;

    // While the thread loads, each update of 7 ms is followed by a sleep of
    // twice that.
    std::atomic<bool> release{false};
    SlowUpdateApp app(clock_, release);
    app.start_loading_thread();
    prime(app, 0.0);
    app.updated_since_draw = false;
    const std::vector<int> loading = run_passes(app, 60);
    EXPECT_GT(app.update_count, 5);
    EXPECT_EQ(std::count(loading.begin(), loading.end(), 14), app.update_count) << app.log;

    // The body returns; the next update takes the end of loading in.
    release = true;
    app.wait_for_loading_thread();
    ASSERT_FALSE(app.loading_thread().complete());
    const int before = app.update_count;
    const std::vector<int> completing = run_passes(app, 400);
    ASSERT_TRUE(app.loading_thread().complete());
    EXPECT_GT(app.update_count, before + 5);
    EXPECT_FALSE(completing.empty());
    EXPECT_EQ(longer_than_a_period(app), 0) << app.log;

    // From the same start the loop now runs as the one without a thread.
    prime(app, 0.0);
    app.updated_since_draw = false;
    app.updates_in_a_row = 0;
    EXPECT_EQ(run_passes(app, 60), reference);
    EXPECT_EQ(app.log, reference_log);
}

TEST_F(MainLoop, NoFrameIsShownWhenThePaintChangedNothingExceptOnceASecond) {
    TestApp app(clock_);
    app.loading_thread().set_complete(true);
    app.tree.paint_changes = false;
    prime(app, 0.0);
    app.updated_since_draw = true;
    app.frame_state = 3;
    EXPECT_FALSE(app.draw_frame());
    EXPECT_TRUE(app.draw_skipped);
    clock_.advance_ms(1000);
    EXPECT_TRUE(app.draw_frame());
    EXPECT_EQ(app.log, "D");
}

TEST_F(MainLoop, AFailedPresentationIsRecoveredOnlyWhenTheWindowIsShown) {
    TestApp app(clock_);
    app.output.fail = true;
    app.present_frame();
    EXPECT_EQ(app.output.recoveries, 1);
    // Minimised: no recovery attempt.
    platform::WindowMessage minimise;
    minimise.message = platform::msg::size;
    minimise.wparam = platform::size_minimized;
    app.window_procedure(minimise);
    app.process_queued_messages(false);
    app.present_frame();
    EXPECT_EQ(app.output.recoveries, 1);
    // The next draw only retries the presentation and shows nothing new.
    app.output.fail = false;
    EXPECT_FALSE(app.draw_frame());
    EXPECT_TRUE(app.draw_skipped);
}

}  // namespace
