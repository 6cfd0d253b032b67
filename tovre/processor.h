// Processor identification: family, vendor, a few feature flags and the
// measured rate of the time-stamp counter, probed once on a thread pinned to
// the first processor. The profiler uses the counter and its rate as its
// clock when the counter is usable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tovre {

// Registers of one identification leaf, in the order EAX, EBX, EDX, ECX.
struct CpuidLeaf {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t edx = 0;
    std::uint32_t ecx = 0;
};

class ProcessorInfo {
public:
    // Feature bits.
    static constexpr std::uint32_t feature_fpu = 1;           // floating-point unit present
    static constexpr std::uint32_t feature_tsc = 2;           // time-stamp counter usable
    static constexpr std::uint32_t feature_fast_syscall = 4;  // fast system call usable
    static constexpr std::uint32_t feature_fxsave = 8;        // extended state save
    static constexpr std::uint32_t feature_sse = 16;          // streaming SIMD instructions run

    // Probe bits.
    static constexpr std::int32_t probe_identify = 1;
    static constexpr std::int32_t probe_measure = 2;

    // Probes on a thread pinned to `processor` (the calling thread when it is
    // negative). When the thread cannot be pinned nothing is probed.
    ProcessorInfo(std::int32_t processor, std::int32_t probes);
    ProcessorInfo(const ProcessorInfo&) = delete;
    ProcessorInfo& operator=(const ProcessorInfo&) = delete;

    std::int32_t family() const { return family_; }          // -1, 3 or 4
    std::int32_t vendor_hint() const { return vendor_hint_; }
    std::uint64_t tsc_rate() const { return tsc_rate_; }
    std::uint32_t features() const { return features_; }
    bool has(std::uint32_t feature) const { return (features_ & feature) != 0; }
    // The identification table (leaves 0..highest basic leaf); null when the
    // processor has no identification instruction.
    const std::vector<CpuidLeaf>* cpuid_table() const { return table_.get(); }
    // Vendor index: 0 GenuineIntel, 1 AuthenticAMD / "AMD ISBETTER",
    // 2 CyrixInstead, 3 CentaurHauls, 4 "UMC UMC UMC ", 5 NexGenDriven,
    // 6 RiseRiseRise, 7 GenuineTMx86, -1 other; vendor_hint without a table.
    std::int32_t vendor() const;

    // Pure helpers (the probe's decisions, testable with any table).
    static std::int32_t vendor_index(const std::vector<CpuidLeaf>& table);
    // Features from leaf 1: bit 0 from EDX bit 0; bit 1 when EDX bit 4 is set
    // and the counter can be read; bit 2 from EDX bit 11 except on Intel
    // family 6, model < 3, stepping < 3.
    static std::uint32_t leaf1_features(const std::vector<CpuidLeaf>& table, bool counter_readable);
    // The counter rate over 20 passes of 1000 counter readings each;
    // 100000000 when a pass sees no counter progress or the frequency is 0.
    static std::uint64_t measure_rate(const std::function<std::uint64_t()>& counter,
                                      std::uint64_t counter_frequency,
                                      const std::function<std::uint64_t()>& time_stamp);

private:
    void probe(std::int32_t probes);

    std::int32_t family_ = -1;
    std::int32_t vendor_hint_ = -1;
    std::uint64_t tsc_rate_ = 0;
    std::unique_ptr<std::vector<CpuidLeaf>> table_;
    std::uint32_t features_ = 0;
};

// The process's processor information, probed on first use (processor 0,
// both probes).
const ProcessorInfo& processor_info();

}  // namespace tovre
