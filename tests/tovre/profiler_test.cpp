/*
 * Checks the profiler's call tree and its text report. Scopes opened against a fake clock build
 * nodes under one root, keyed by the address of their name. Each report is written to a temporary
 * folder and compared with hand-computed percentages, seconds and averages. The fixture installs
 * the clock and empties the tree before each test, so every figure comes only from the clock's own
 * advances. Separate tests cover the threshold, forced nodes, recursion, a reset inside a running
 * scope, worker threads, and the default report folder under XDG_DATA_HOME.
 */
#include "tovre/profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/common/fake_clock.h"
#include "tests/common/fresh_process.h"
#include "tests/common/temp_dir.h"

namespace {

using varnok_test::FakeClock;

// Names are keyed by address: one array gives them ascending addresses, so
// the report lists them in this order.
const char names[] = "Main\0A\0B\0X\0Hidden\0Forced\0Same\0Same";
// Each offset starts just past the previous name's terminating zero. For example, "Main" and its
// zero take 5 bytes, so A starts at 5, and "Hidden" takes 7 bytes from 11, so Forced starts at 18.
const char* const kMain = names;
const char* const kA = names + 5;
const char* const kB = names + 7;
const char* const kX = names + 9;
const char* const kHidden = names + 11;
const char* const kForced = names + 18;
// kSame1 and kSame2 hold equal text at two different addresses, so the profiler sees two names.
const char* const kSame1 = names + 25;
const char* const kSame2 = names + 30;

// The profiler reads a fake clock counting milliseconds (1000 per second),
// which stands still during the calibration, so no overhead is measured.
class Profiler : public ::testing::Test {
protected:
    // Each test starts from an empty tree that is timed only by the fake clock.
    void SetUp() override {
        tovre::set_profile_clock(&clock_);
        tovre::reset_profile();
    }
    void TearDown() override { tovre::set_profile_clock(nullptr); }

    // Every call rewrites the same profile.log and reads it back, so each call returns only the
    // latest report.
    std::string report(float threshold) {
        std::string path = dir_.path("profile.log");
        tovre::write_profile_report_to(path.c_str(), threshold);
        return dir_.read("profile.log");
    }

    // The clock runs at 1000 ticks per second. Reports show times in seconds and averages in
    // ticks.
    FakeClock clock_{1000};
    varnok_test::TempDir dir_;
};

TEST_F(Profiler, ReportLines) {
    {
        tovre::ProfileScope main(kMain);
        clock_.advance_counter(1000);
        {
            tovre::ProfileScope a(kA);
            clock_.advance_counter(3000);
        }
        for (int i = 0; i < 2; ++i) {
            tovre::ProfileScope b(kB);
            clock_.advance_counter(250);
        }
        clock_.advance_counter(500);
    }
    // Main spans 1000+3000+500+500 = 5000 ticks, which is 5.00 s. A's 3000 ticks are 60%, and B's
    // two runs of 250 make 500, which is 10% with an average of 250. The bracket is the share
    // covered by a node's children: 60+10 = 70 for Main, and 100 for the root, whose only child is
    // Main.
    const std::string expected =
        "Time lost on profile: 0\n"
        "all: 100.00%[100.00]. time: 5.00\n"
        "  Main: 100.00%[70.00]. time: 5.00. n: 1. average: 5000.00\n"
        "    A: 60.00%. time: 3.00. n: 1. average: 3000.00\n"
        "    B: 10.00%. time: 0.50. n: 2. average: 250.00\n";
    EXPECT_EQ(report(1.0f), expected);
    // Writing a report leaves the counts and totals unchanged.
    EXPECT_EQ(report(1.0f), expected) << "a second report shows the same figures";
}

// Hidden takes 5 of 1000 ticks, which is 0.50%. That is under the 1% threshold, so the second
// report drops Hidden and the A nested inside it. The first report uses threshold 0, which lists
// every node, even ones with zero time.
TEST_F(Profiler, ThresholdZeroListsEveryNodeAndHigherHidesSubtrees) {
    {
        tovre::ProfileScope main(kMain);
        clock_.advance_counter(995);
        {
            tovre::ProfileScope hidden(kHidden);
            clock_.advance_counter(5);
            tovre::ProfileScope a(kA);  // below a hidden node: hidden too
        }
    }
    std::string all = report(0.0f);
    // Each depth adds two spaces of indentation. The 0.005 s of Hidden prints as 0.01.
    EXPECT_NE(all.find("    Hidden: 0.50%[0.00]. time: 0.01. n: 1. average: 5.00\n"), std::string::npos) << all;
    EXPECT_NE(all.find("      A: 0.00%. time: 0.00. n: 1. average: 0.00\n"), std::string::npos) << all;
    std::string some = report(1.0f);
    EXPECT_EQ(some.find("Hidden"), std::string::npos) << some;
    EXPECT_EQ(some.find("      A:"), std::string::npos) << some;
}

// A forced flag stays on its node for the life of the process (a reset
// keeps it), so this runs in a process of its own.
TEST_F(Profiler, ForcedNodesShowBelowHiddenOnes) {
    // The test body runs in its own process so that the forced flag cannot reach other tests.
    varnok_test::expect_passes_in_fresh_process([this] {
        {
            tovre::ProfileScope main(kMain);
            clock_.advance_counter(1000);
            tovre::ProfileScope hidden(kHidden);
            // The second argument marks the node as forced. Forced gets 1 of Main's 1001 ticks,
            // which prints as 0.10% and is listed despite the 50% threshold.
            tovre::ProfileScope forced(kForced, true);
            clock_.advance_counter(1);
        }
        std::string text = report(50.0f);
        EXPECT_EQ(text.find("Hidden"), std::string::npos) << "the path to a forced node is walked, not listed";
        EXPECT_NE(text.find("      Forced: 0.10%. time: 0.00. n: 1. average: 1.00\n"), std::string::npos)
            << text;
        // After a reset the forced node is still listed, with no figures.
        tovre::reset_profile();
        {
            tovre::ProfileScope main(kMain);
            clock_.advance_counter(1000);
        }
        // After the reset the forced node has no figures, but it is still printed at its old
        // depth.
        EXPECT_NE(report(50.0f).find("      Forced: 0.00%"), std::string::npos);
    });
}

// A nested scope with the same name becomes a child of the outer one rather than a second count.
// The outer node totals all 20 ticks, and the inner node totals its own 10.
TEST_F(Profiler, RecursionMakesAGrandchild) {
    {
        tovre::ProfileScope outer(kX);
        clock_.advance_counter(10);
        tovre::ProfileScope inner(kX);
        clock_.advance_counter(10);
    }
    const tovre::ProfileNode& root = tovre::profile_root();
    const tovre::ProfileNode& x = root.children.at(kX);
    ASSERT_EQ(x.children.count(kX), 1u);
    EXPECT_EQ(x.count, 1);
    EXPECT_EQ(x.total, 20u);
    EXPECT_EQ(x.children.at(kX).count, 1);
    EXPECT_EQ(x.children.at(kX).total, 10u);
}

TEST_F(Profiler, EqualNamesInDifferentTextsAreTwoNodes) {
    {
        tovre::ProfileScope main(kMain);
        { tovre::ProfileScope s(kSame1); clock_.advance_counter(500); }
        { tovre::ProfileScope s(kSame2); clock_.advance_counter(500); }
    }
    // Each Same node has 500 of the 1000 ticks, which is 50%. They are listed one after the other,
    // in address order.
    std::string text = report(1.0f);
    EXPECT_NE(text.find("    Same: 50.00%. time: 0.50. n: 1. average: 500.00\n    Same: 50.00%"),
              std::string::npos)
        << text;
}

// The reset drops A's three runs. Main, still open, is counted once and timed from the reset, so
// its 2000 ticks show as 2.00 s. The report is written while Main is still open.
TEST_F(Profiler, ResetWhileMainRunsCountsOne) {
    tovre::ProfileScope main(kMain);
    for (int i = 0; i < 3; ++i) {
        tovre::ProfileScope a(kA);
        clock_.advance_counter(100);
    }
    tovre::reset_profile();
    clock_.advance_counter(2000);
    std::string text = report(1.0f);
    EXPECT_NE(text.find("  Main: 100.00%[0.00]. time: 2.00. n: 1. average: 2000.00\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("    A:"), std::string::npos) << text;
}

// The worker thread's scopes hang directly under the root, not under the Main open on this thread.
// No clock advances here, so only the counts are checked.
TEST_F(Profiler, WorkerThreadScopesStartAtTheRoot) {
    {
        tovre::ProfileScope main(kMain);
        std::thread worker([] {
            for (int i = 0; i < 1000; ++i) tovre::ProfileScope scope(kX);
        });
        for (int i = 0; i < 1000; ++i) tovre::ProfileScope scope(kA);
        worker.join();
    }
    const tovre::ProfileNode& root = tovre::profile_root();
    EXPECT_EQ(root.children.at(kX).count, 1000);
    EXPECT_EQ(root.children.at(kMain).children.at(kA).count, 1000);
    EXPECT_EQ(root.children.at(kMain).children.count(kX), 0u);
}

TEST_F(Profiler, NothingMeasuredWritesOnlyTheFirstLine) {
    // With nothing measured, only the header line is written.
    EXPECT_EQ(report(0.0f), "Time lost on profile: 0\n");
}

// The variable is saved, set to a subfolder of the temporary folder, and then restored or unset,
// so later code sees its old value. The report lands in a test_tovre folder under it.
TEST_F(Profiler, ReportGoesToTheUsersFolder) {
    {
        tovre::ProfileScope main(kMain);
        clock_.advance_counter(1000);
    }
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", dir_.path("user").c_str(), 1);
    tovre::write_profile_report(1.0f);
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::string text = dir_.read("user/test_tovre/profile.log");
    EXPECT_NE(text.find("  Main: 100.00%"), std::string::npos) << text;
}

// This test uses the real clock. It expects more than 1000 ticks per second, and it polls up to a
// million times until the tick count moves.
TEST(ProfilerClock, DefaultTicksAdvance) {
    std::uint64_t a = tovre::ticks_now();
    std::uint64_t per_second = tovre::ticks_per_second();
    EXPECT_GT(per_second, 1000u);
    std::uint64_t b = a;
    for (int i = 0; i < 1000000 && b == a; ++i) b = tovre::ticks_now();
    EXPECT_GT(b, a);
}

}  // namespace
