/*
 * Tests a section profiler and an interval timer. SectionProfiler is built from a tick-reading
 * function and a tick-rate function. start begins a run, and begin_section and end_section queue
 * events only while a run is active. stop applies the queued events to per-section statistics,
 * with names matched without regard to case, and report prints the totals in milliseconds.
 * IntervalTimer and measure_tick_rate read the counter that FakeClock provides while a
 * ScopedFakeClock is alive.
 */
#include "framework/util/profiler.h"
#include "tests/common/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// now is what the profiler's tick function returns. rate_calls counts how often the profiler asks
// for the tick rate.
struct FakeTicks {
    uint64_t now = 1000;
    int rate_calls = 0;
};

Lark::SectionProfiler make_profiler(FakeTicks& f)
{
    // Both lambdas hold f by reference, so f must outlive the profiler. The tests move f.now
    // between calls to fake elapsed time.
    return Lark::SectionProfiler([&f] { return f.now; },
                                 [&f] {
                                     ++f.rate_calls;
                                     return int64_t{1000};  // one tick per millisecond
                                 });
}

TEST(SectionProfiler, StartThenStopReportsTotalOnly)
{
    FakeTicks f;
    auto p = make_profiler(f);
    p.start();
    EXPECT_TRUE(p.is_running());
    f.now += 250;
    p.stop();
    EXPECT_FALSE(p.is_running());
    // 250 ticks at 1000 ticks per second is 250 ms. With no sections the report has only the total
    // line.
    EXPECT_EQ(p.report(), "Total Time: 250.00\n");
}

TEST(SectionProfiler, NestingCaseFoldingAndStrayEnds)
{
    FakeTicks f;
    auto p = make_profiler(f);
    p.start();
    // Draw spans 10 + 20 + 30 = 60 ticks. The nested begin counts as a call, but its time is not
    // added twice. All ticks: 10 + 20 + 30 + 5 + 40 + 100 + 35 = 240.
    p.end_section("nothing");  // no such section: ignored
    p.begin_section("Draw");
    f.now += 10;
    p.begin_section("draw");  // same section, nested
    f.now += 20;
    p.end_section("DRAW");
    f.now += 30;
    p.end_section("Draw");  // outermost closes: 60 ticks
    p.end_section("Draw");  // stray end: ignored
    f.now += 5;
    p.begin_section("Update");
    f.now += 40;
    p.end_section("update");
    p.begin_section("Draw");
    f.now += 100;
    p.end_section("Draw");
    // All ten calls are queued, including the two unmatched ends; they are sorted out only when
    // stop applies them.
    EXPECT_EQ(p.queued_events(), 10u);
    f.now += 35;
    p.stop();
    EXPECT_EQ(p.queued_events(), 0u);

    ASSERT_EQ(p.sections().size(), 2u);
    // Lookup with a different spelling still finds the section, so section keys compare without
    // regard to case. The report keeps the first spelling, Draw.
    const auto& draw = p.sections().at("dRaW");
    EXPECT_EQ(draw.call_count, 3);
    EXPECT_EQ(draw.total_ticks, 160u);
    // longest is the single 100-tick Draw call; the 60-tick outer call is shorter.
    EXPECT_DOUBLE_EQ(draw.longest, 100.0);
    EXPECT_EQ(draw.depth, 0);
    // The fake clock does not move while events are applied: no overhead.
    EXPECT_DOUBLE_EQ(p.total_ms(), 240.0);
    // Percentages are section total over run total: 160 / 240 = 66.67 and 40 / 240 = 16.67. The
    // average is 160 / 3 = 53.33.
    EXPECT_EQ(p.report(),
              "Total Time: 240.00\n"
              "Draw (3 calls, %66.67 time): 160.00 (53.33 avg, 100.00 longest)\n"
              "Update (1 calls, %16.67 time): 40.00 (40.00 avg, 40.00 longest)\n");
}

TEST(SectionProfiler, EventsOnlyWhileRunningAndRateMeasuredOnce)
{
    FakeTicks f;
    auto p = make_profiler(f);
    // Before any start, a begin queues nothing.
    p.begin_section("early");
    EXPECT_EQ(p.queued_events(), 0u);
    // start(true) begins without running, so sections are still ignored.
    p.start(true);  // keep stopped
    p.begin_section("a");
    EXPECT_EQ(p.queued_events(), 0u);
    p.stop();
    p.start();
    p.begin_section("a");
    p.end_section("a");
    p.stop();
    // Two starts asked for the rate only once, so the first measurement is kept.
    EXPECT_EQ(f.rate_calls, 1);
    EXPECT_EQ(p.ticks_per_second(), 1000);
    // A new start clears the sections.
    p.start();
    EXPECT_TRUE(p.sections().empty());
}

// A reported rate of 0 is replaced by 1 tick per second, so 3 ticks read as 3000 ms instead of a
// division by zero.
TEST(SectionProfiler, FailedRateBecomesOne)
{
    uint64_t now = 0;
    Lark::SectionProfiler p([&now] { return now; }, [] { return int64_t{0}; });
    p.start();
    now += 3;
    p.stop();
    EXPECT_EQ(p.ticks_per_second(), 1);
    EXPECT_DOUBLE_EQ(p.total_ms(), 3000.0);
}

// The fake clock runs at 4 counts per millisecond, so 10 counts are 2.5 ms and 40 counts are 10
// ms.
TEST(IntervalTimer, MeasuresOnlyWhileRunning)
{
    varnok_test::FakeClock clock(4000);  // 4 counts per millisecond
    varnok_test::ScopedFakeClock scope(clock);
    Lark::IntervalTimer t;
    EXPECT_EQ(t.elapsed_ms(), 0.0);
    clock.set_counter(1000);
    t.start();
    clock.advance_counter(10);
    EXPECT_DOUBLE_EQ(t.elapsed_ms(), 2.5);
    clock.advance_counter(30);
    t.stop();
    EXPECT_FALSE(t.is_running());
    clock.advance_counter(400);
    EXPECT_DOUBLE_EQ(t.elapsed_ms(), 10.0);  // frozen at the stop
    t.stop();                                // a second stop changes nothing
    EXPECT_DOUBLE_EQ(t.elapsed_ms(), 10.0);
}

// The fake clock never advances here, yet the measured rate must still be above zero.
TEST(MeasureTickRate, PositiveEvenWithAStoppedTestClock)
{
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scope(clock);
    EXPECT_GT(Lark::measure_tick_rate(), 0);
}

}  // namespace
