// Section profiler in processor time-stamp ticks, a millisecond stopwatch on
// the high-resolution counter, and the measurement of the tick rate.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Lark {

// Ticks per second of the time-stamp counter, measured against the
// high-resolution counter over 10 ms; 0 on failure.
int64_t measure_tick_rate();

// The processor's time-stamp counter (the high-resolution counter where the
// processor has none).
uint64_t read_tick_counter();

struct ProfilerEvent {
    std::string name;
    uint64_t tick = 0;
    bool begin = false;
};

struct ProfilerSection {
    int32_t call_count = 0;
    int32_t depth = 0;
    uint64_t start_tick = 0;
    uint64_t total_ticks = 0;
    double total_ms = 0.0;
    double longest = 0.0;  // ticks until stop, then milliseconds
};

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class SectionProfiler {
public:
    using TickSource = std::function<uint64_t()>;
    using RateSource = std::function<int64_t()>;

    // The defaults read the time-stamp counter and measure its rate.
    SectionProfiler();
    SectionProfiler(TickSource ticks, RateSource rate);

    void start(bool keep_stopped = false);
    void stop();
    bool is_running() const { return running_; }

    // Queue a begin or end event of a section while profiling runs.
    void begin_section(const std::string& name);
    void end_section(const std::string& name);

    void flush_events();
    void apply_event(const ProfilerEvent& event);
    std::string report() const;

    const std::map<std::string, ProfilerSection, NoCaseLess>& sections() const { return sections_; }
    double total_ms() const { return total_ms_; }
    int64_t ticks_per_second() const { return ticks_per_second_; }
    size_t queued_events() const { return queue_.size(); }

private:
    TickSource ticks_;
    RateSource rate_;
    bool running_ = false;
    std::map<std::string, ProfilerSection, NoCaseLess> sections_;
    std::vector<ProfilerEvent> queue_;
    uint64_t start_tick_ = 0;
    uint64_t overhead_ticks_ = 0;
    int64_t ticks_per_second_ = 0;
    double total_ms_ = 0.0;
};

// The process-wide profiler (main thread only).
SectionProfiler& section_profiler();

// Millisecond stopwatch on the high-resolution counter.
class IntervalTimer {
public:
    void start();
    void stop();
    double elapsed_ms();
    void measure();
    bool is_running() const { return running_; }

private:
    int64_t start_count_ = 0;
    double measured_ms_ = 0.0;
    bool running_ = false;
};

}  // namespace Lark
