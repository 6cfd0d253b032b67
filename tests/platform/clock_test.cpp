/*
 * Tests 32-bit millisecond tick arithmetic across wraparound, swapping the process clock for a
 * fake one within a scope, and the real steady clock's advance.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/common/fake_clock.h"

namespace {

// Elapsed time is the unsigned difference modulo 2^32, so 0xFFFFFFF0 to 0x10 is 0x20.
TEST(Clock, ElapsedTicksAcrossTheWrap) {
    struct Case {
        std::uint32_t earlier, later, elapsed;
    };
    const Case cases[] = {
        {0, 10, 10},
        {0xFFFFFFF0u, 0x00000010u, 0x20},
        {0xFFFFFFFFu, 0, 1},
        {5, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ticks_elapsed(c.earlier, c.later), c.elapsed);
}

TEST(Clock, FakeClockIsInjectedAndRemoved) {
    varnok_test::FakeClock fake(1000);
    fake.set_ms(0xFFFFFFFEu);
    fake.set_counter(77);
    {
        varnok_test::ScopedFakeClock scoped(fake);
        EXPECT_EQ(platform::ticks_ms(), 0xFFFFFFFEu);
        // 0xFFFFFFFE + 5 wraps past zero to 3.
        fake.advance_ms(5);
        EXPECT_EQ(platform::ticks_ms(), 3u);
        EXPECT_EQ(platform::counter(), 77u);
        EXPECT_EQ(platform::counter_frequency(), 1000u);
        EXPECT_EQ(&platform::clock(), &fake);
    }
    // Leaving the scope puts the steady clock back, whose counter runs at 10^9 per second.
    EXPECT_NE(&platform::clock(), &fake);
    EXPECT_EQ(platform::counter_frequency(), 1000000000u);
}

TEST(Clock, SteadyClockAdvances) {
    platform::SteadyClock steady;
    std::uint64_t c0 = steady.counter();
    std::uint32_t t0 = steady.ticks_ms();
    platform::sleep_ms(20);
    std::uint64_t c1 = steady.counter();
    std::uint32_t t1 = steady.ticks_ms();
    // 20 ms at 10^9 counts per second is 2 x 10^7. The millisecond ticks allow 19 for rounding at
    // the edges.
    EXPECT_GE(c1 - c0, 20000000u);
    EXPECT_GE(platform::ticks_elapsed(t0, t1), 19u);
    EXPECT_EQ(platform::set_clock(nullptr), &platform::clock()) << "null restores the steady clock";
}

}  // namespace
