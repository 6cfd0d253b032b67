/*
 * Times named sections in processor ticks. While running, begin_section and end_section queue
 * events stamped with the tick, and flush_events folds them into a map of per-section totals keyed
 * case-insensitively. stop converts the totals to milliseconds with a tick rate measured once.
 * start must come first: it clears the sections and stamps the reference tick. IntervalTimer is a
 * separate millisecond stopwatch on the platform counter.
 */
#include "framework/util/profiler.h"

#include "platform/clock.h"

#include <cctype>
#include <cstdio>

namespace Lark {

uint64_t read_tick_counter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    static platform::SteadyClock real;
    return real.counter();
#endif
}

int64_t measure_tick_rate()
{
    // Measured against the machine's real counter (never an injected test
    // clock, which may stand still). There is no thread priority to raise
    // here; the 10 ms window is short enough that a preemption only adds a
    // small error.
    platform::SteadyClock real;
    const uint64_t frequency = real.counter_frequency();
    if (frequency == 0) return 0;
    // frequency / 100 counts make a 10 ms window: at 10,000,000 counts per second the loop spins
    // for 100,000 counts.
    const uint64_t end = real.counter() + frequency / 100;
    const uint64_t t0 = read_tick_counter();
    while (real.counter() < end) {
    }
    const uint64_t ticks = read_tick_counter() - t0;
    // Ticks in 10 ms times 100 gives ticks per second: 30,000,000 ticks gives 3,000,000,000.
    return static_cast<int64_t>(ticks) * 100;
}

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Bytes go through unsigned char so any byte is a valid tolower argument. A name that is a
    // prefix of another sorts first, and "Draw" and "draw" share one section.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

SectionProfiler::SectionProfiler() : SectionProfiler(read_tick_counter, measure_tick_rate) {}

SectionProfiler::SectionProfiler(TickSource ticks, RateSource rate) : ticks_(std::move(ticks)), rate_(std::move(rate)) {}

void SectionProfiler::start(bool keep_stopped)
{
    sections_.clear();
    queue_.clear();
    overhead_ticks_ = 0;
    // keep_stopped still clears and stamps the start tick, but begin_section and end_section queue
    // nothing.
    running_ = !keep_stopped;
    start_tick_ = ticks_();
}

void SectionProfiler::begin_section(const std::string& name)
{
    // Only the tick is read here; the map work waits for flush_events, whose time counts as
    // overhead.
    if (running_) queue_.push_back(ProfilerEvent{name, ticks_(), true});
}

void SectionProfiler::end_section(const std::string& name)
{
    if (running_) queue_.push_back(ProfilerEvent{name, ticks_(), false});
}

void SectionProfiler::flush_events()
{
    const uint64_t t0 = ticks_();
    for (const ProfilerEvent& event : queue_) apply_event(event);
    queue_.clear();
    overhead_ticks_ += ticks_() - t0;
}

void SectionProfiler::apply_event(const ProfilerEvent& event)
{
    if (event.begin) {
        // Only the outermost call of a nested section is timed: begins at 100 and 150, then ends
        // at 200 and 300, give call_count 2 and total_ticks 200.
        ProfilerSection& section = sections_[event.name];
        ++section.call_count;
        if (section.depth == 0) section.start_tick = event.tick;
        ++section.depth;
        return;
    }
    const auto it = sections_.find(event.name);
    // An end for a name never begun is dropped.
    if (it == sections_.end()) return;
    ProfilerSection& section = it->second;
    // An end without an open call would drive the depth below zero and
    // stop the next call from being timed: it is ignored.
    if (section.depth <= 0) return;
    --section.depth;
    if (section.depth == 0) {
        const uint64_t d = event.tick - section.start_tick;
        section.total_ticks += d;
        if (static_cast<double>(d) > section.longest) section.longest = static_cast<double>(d);
    }
}

void SectionProfiler::stop()
{
    const uint64_t t = ticks_();
    flush_events();
    running_ = false;
    // Measured on the first stop, then cached; a failure falls back to 1 so the divisions below
    // never divide by zero.
    if (ticks_per_second_ <= 0) {
        ticks_per_second_ = rate_();
        if (ticks_per_second_ <= 0) ticks_per_second_ = 1;
    }
    const double rate = static_cast<double>(ticks_per_second_);
    // t is read before the final flush so that flush does not lengthen the span.
    total_ms_ = static_cast<double>(static_cast<int64_t>(t - start_tick_ - overhead_ticks_)) * 1000.0 / rate;
    for (auto& entry : sections_) {
        ProfilerSection& section = entry.second;
        section.total_ms = static_cast<double>(section.total_ticks) * 1000.0 / rate;
        section.longest = section.longest * 1000.0 / rate;
    }
}

std::string SectionProfiler::report() const
{
    char line[512];
    std::snprintf(line, sizeof line, "Total Time: %.2f\n", total_ms_);
    std::string text = line;
    for (const auto& entry : sections_) {
        const ProfilerSection& s = entry.second;
        // Share and average are 0 when their divisor is zero. The name is appended outside
        // snprintf, so the buffer never cuts it.
        const double share = total_ms_ != 0.0 ? s.total_ms / total_ms_ * 100.0 : 0.0;
        const double average = s.call_count != 0 ? s.total_ms / s.call_count : 0.0;
        std::snprintf(line, sizeof line, "(%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", s.call_count,
                      share, s.total_ms, average, s.longest);
        text += entry.first;
        text += ' ';
        text += line;
    }
    return text;
}

SectionProfiler& section_profiler()
{
    static SectionProfiler profiler;
    return profiler;
}

void IntervalTimer::start()
{
    running_ = true;
    start_count_ = static_cast<int64_t>(platform::counter());
}

void IntervalTimer::stop()
{
    if (!running_) return;
    measure();
    running_ = false;
}

double IntervalTimer::elapsed_ms()
{
    // Re-measures while running; after stop the last measurement is kept.
    if (running_) measure();
    return measured_ms_;
}

void IntervalTimer::measure()
{
    const uint64_t frequency = platform::counter_frequency();
    // A zero frequency leaves the previous measurement unchanged.
    if (frequency == 0) return;
    const int64_t now = static_cast<int64_t>(platform::counter());
    measured_ms_ = static_cast<double>(now - start_count_) * 1000.0 / static_cast<double>(frequency);
}

}  // namespace Lark
