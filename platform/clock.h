// Time service: a steady high-resolution counter and millisecond ticks.
// Backed by the C++ steady clock (CLOCK_MONOTONIC on Linux). The clock in
// use is injectable so that tests can drive time by hand; there is no
// wall-clock time and no timer resolution setting here.
#pragma once

#include <cstdint>

namespace platform {

// A source of time. ticks_ms wraps around after 2^32 milliseconds, so
// elapsed time is always computed as an unsigned difference of two readings.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping.
    virtual std::uint32_t ticks_ms() = 0;
    // High-resolution counter reading and its rate in counts per second.
    virtual std::uint64_t counter() = 0;
    virtual std::uint64_t counter_frequency() = 0;
};

// The real clock of the machine (steady, nanosecond counter).
class SteadyClock : public Clock {
public:
    std::uint32_t ticks_ms() override;
    std::uint64_t counter() override;
    std::uint64_t counter_frequency() override;
};

// The clock every caller uses; the steady clock unless replaced.
Clock& clock();
// Makes `replacement` the process clock (null restores the steady clock)
// and returns the clock that was in use. The caller keeps ownership and must
// restore the previous clock before destroying its replacement.
Clock* set_clock(Clock* replacement);

// Shorthands for clock().ticks_ms() and friends.
std::uint32_t ticks_ms();
std::uint64_t counter();
std::uint64_t counter_frequency();

// Elapsed milliseconds from `earlier` to `later` across a wrap-around.
inline std::uint32_t ticks_elapsed(std::uint32_t earlier, std::uint32_t later) {
    return later - earlier;
}

// Processor time the calling thread has used, in seconds (benchmarks).
double thread_cpu_seconds();

// Suspends the calling thread for at least `ms` milliseconds of real time
// (never the injected clock).
void sleep_ms(std::uint32_t ms);
// The same in microseconds (waits shorter than the millisecond clock's step).
void sleep_us(std::uint32_t us);

}  // namespace platform
