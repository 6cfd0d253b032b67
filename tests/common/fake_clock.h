// A hand-driven clock for tests: install it with ScopedFakeClock (or pass it
// to the profiler), move time with advance_ms / advance_counter.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace varnok_test {

class FakeClock : public platform::Clock {
public:
    // `frequency` counts per second of the high-resolution counter.
    explicit FakeClock(std::uint64_t frequency = 1000000) : frequency_(frequency) {}

    std::uint32_t ticks_ms() override { return ms_.load(); }
    std::uint64_t counter() override { return counter_.load(); }
    std::uint64_t counter_frequency() override { return frequency_; }

    void set_ms(std::uint32_t ms) { ms_ = ms; }
    void advance_ms(std::uint32_t ms) { ms_ += ms; }
    void set_counter(std::uint64_t value) { counter_ = value; }
    void advance_counter(std::uint64_t counts) { counter_ += counts; }

private:
    std::atomic<std::uint32_t> ms_{0};
    std::atomic<std::uint64_t> counter_{0};
    std::uint64_t frequency_;
};

// Makes a fake clock the process clock for the lifetime of the object.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(FakeClock& clock) : previous_(platform::set_clock(&clock)) {}
    ~ScopedFakeClock() { platform::set_clock(previous_); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

private:
    platform::Clock* previous_;
};

}  // namespace varnok_test
