// Time service: steady clock, millisecond ticks, injectable replacement.
// Uses std::chrono::steady_clock (and the thread's processor-time clock);
// lacks any notion of calendar time.
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

namespace {

// A function-local static, so the steady clock exists before its first user asks for it, whatever
// order static objects are initialised in.
SteadyClock& steady_instance() {
    static SteadyClock instance;
    return instance;
}

// Starts out pointing at the steady clock, so clock() never dereferences null, even before
// set_clock is first called.
std::atomic<Clock*>& current_clock() {
    static std::atomic<Clock*> current{&steady_instance()};
    return current;
}

}  // namespace

std::uint32_t SteadyClock::ticks_ms() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // Only the low 32 bits of the millisecond count survive, so the value wraps every 2^32 ms
    // (about 49.7 days); ticks_elapsed bridges the wrap by unsigned subtraction.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

std::uint64_t SteadyClock::counter() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return static_cast<std::uint64_t>(ns);
}

// Matches counter(), which counts nanoseconds of the steady clock.
std::uint64_t SteadyClock::counter_frequency() { return 1000000000ull; }

// Acquire pairs with the exchange in set_clock, so a replacement built before being installed is
// seen fully built.
Clock& clock() { return *current_clock().load(std::memory_order_acquire); }

Clock* set_clock(Clock* replacement) {
    if (!replacement) replacement = &steady_instance();
    return current_clock().exchange(replacement, std::memory_order_acq_rel);
}

double thread_cpu_seconds() {
    timespec t{};
    // A failed read gives 0.0 rather than a negative value.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::uint32_t ticks_ms() { return clock().ticks_ms(); }
std::uint64_t counter() { return clock().counter(); }
std::uint64_t counter_frequency() { return clock().counter_frequency(); }

void sleep_ms(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sleep_us(std::uint32_t us) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace platform
