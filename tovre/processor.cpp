/*
 * Reads what the processor reports about itself through the identification instruction and
 * measures how fast its time-stamp counter runs. The constructor runs probe either on the calling
 * thread or on a thread pinned to one processor. probe fills family_, vendor_hint_, the table of
 * basic identification leaves, the feature bits and, when asked, tsc_rate_. vendor_index,
 * leaf1_features and measure_rate use only what they are given, so they can be driven with made-up
 * tables or clocks. processor_info builds one instance for processor 0 on its first call and
 * returns it afterwards.
 */
#include "tovre/processor.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/thread.h"

namespace tovre {

namespace {

constexpr std::uint64_t fallback_rate = 100000000ull;

}  // namespace

ProcessorInfo::ProcessorInfo(std::int32_t processor, std::int32_t probes) {
    // A negative index probes on the calling thread without pinning.
    if (processor < 0) {
        probe(probes);
        return;
    }
    // On its own thread pinned to the processor at the highest priority the
    // system grants; nothing is probed when the thread cannot be pinned.
    platform::run_on_processor(processor % 32, platform::ThreadPriority::time_critical,
                               [this, probes] { probe(probes); });
}

void ProcessorInfo::probe(std::int32_t probes) {
    // Every 64-bit x86 processor can change the alignment-check flag and has
    // the identification instruction (family 4 and up). Other processors
    // have no x86 family: it stays -1, no feature is claimed, and the
    // profiler's clock is the steady clock.
    if (!platform::has_cpuid()) {
        features_ = platform::fpu_test() ? feature_fpu : 0;
        if (probes & probe_measure) tsc_rate_ = fallback_rate;
        return;
    }
    family_ = 4;
    // Index 2 in vendor_index's names is CyrixInstead; vendor() answers this hint only when no
    // table was read.
    if (platform::division_leaves_flags_clear()) vendor_hint_ = 2;

    if (probes & (probe_identify | probe_measure)) {
        platform::CpuidRegisters leaf0;
        platform::cpuid(0, leaf0);
        auto table = std::make_unique<std::vector<CpuidLeaf>>();
        // Bound the table by a sane number of basic leaves.
        std::uint32_t highest = leaf0.eax < 64 ? leaf0.eax : 63;
        for (std::uint32_t leaf = 0; leaf <= highest; ++leaf) {
            platform::CpuidRegisters r;
            platform::cpuid(leaf, r);
            // vendor_index later joins ebx, edx and ecx of leaf 0, in that order, into the
            // 12-character vendor text.
            table->push_back(CpuidLeaf{r.eax, r.ebx, r.edx, r.ecx});
        }
        table_ = std::move(table);
        features_ = leaf1_features(*table_, platform::time_stamp_counter_readable());
        // FXSAVE and SSE are claimed only when leaf 1 reports SSE, and SSE also needs the runtime
        // test to pass.
        if (table_->size() > 1 && ((*table_)[1].edx & (1u << 25))) {
            if ((*table_)[1].edx & (1u << 24)) features_ |= feature_fxsave;
            if (platform::sse_test()) features_ |= feature_sse;
        }
    } else {
        features_ = platform::fpu_test() ? feature_fpu : 0;
    }
    if (probes & probe_measure) {
        if (!(features_ & feature_tsc)) {
            // Without a readable counter the fixed fallback rate is used.
            tsc_rate_ = fallback_rate;
        } else {
            platform::SteadyClock steady;
            tsc_rate_ = measure_rate([&steady] { return steady.counter(); }, steady.counter_frequency(),
                                     [] { return platform::read_time_stamp_counter(); });
        }
    }
}

std::int32_t ProcessorInfo::vendor() const {
    if (!table_) return vendor_hint_;
    return vendor_index(*table_);
}

std::int32_t ProcessorInfo::vendor_index(const std::vector<CpuidLeaf>& table) {
    if (table.empty()) return -1;
    char text[13];
    std::memcpy(text, &table[0].ebx, 4);
    std::memcpy(text + 4, &table[0].edx, 4);
    std::memcpy(text + 8, &table[0].ecx, 4);
    text[12] = '\0';
    static const char* const names[] = {"GenuineIntel", "AuthenticAMD", "CyrixInstead", "CentaurHauls",
                                        "UMC UMC UMC ", "NexGenDriven", "RiseRiseRise", "GenuineTMx86"};
    // This text counts as vendor 1, the same as AuthenticAMD.
    if (std::strcmp(text, "AMD ISBETTER") == 0) return 1;
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(text, names[i]) == 0) return i;
    return -1;
}

std::uint32_t ProcessorInfo::leaf1_features(const std::vector<CpuidLeaf>& table, bool counter_readable) {
    if (table.size() < 2) return 0;
    const CpuidLeaf& leaf1 = table[1];
    std::uint32_t features = 0;
    if (leaf1.edx & 1u) features |= feature_fpu;
    // The counter feature also needs the platform to report the counter readable.
    if ((leaf1.edx & (1u << 4)) && counter_readable) features |= feature_tsc;
    if (leaf1.edx & (1u << 11)) {
        std::uint32_t family = (leaf1.eax >> 8) & 0xF;
        std::uint32_t model = (leaf1.eax >> 4) & 0xF;
        std::uint32_t stepping = leaf1.eax & 0xF;
        // Example: eax 0x0612 gives family 6, model 1, stepping 2, which counts as early on vendor
        // 0 and gets no fast system call; 0x0632 has model 3 and gets it.
        bool early_intel = vendor_index(table) == 0 && family == 6 && model < 3 && stepping < 3;
        if (!early_intel) features |= feature_fast_syscall;
    }
    return features;
}

std::uint64_t ProcessorInfo::measure_rate(const std::function<std::uint64_t()>& counter,
                                          std::uint64_t counter_frequency,
                                          const std::function<std::uint64_t()>& time_stamp) {
    if (counter_frequency == 0) return fallback_rate;
    std::uint64_t sum = 0;
    for (int pass = 0; pass < 20; ++pass) {
        std::uint64_t t0 = counter();
        std::uint64_t c0 = time_stamp();
        std::uint64_t t1 = t0;
        for (int i = 0; i < 1000; ++i) t1 = counter();
        std::uint64_t c1 = time_stamp();
        // A counter that did not advance over 1000 reads gives the fallback rate, which also
        // avoids dividing by zero.
        if (t1 == t0) return fallback_rate;
        std::uint64_t elapsed = t1 - t0;
        std::uint64_t stamps = c1 - c0;
        // (c1 - c0) * frequency / (t1 - t0) in wide arithmetic.
        unsigned __int128 rate = static_cast<unsigned __int128>(stamps) * counter_frequency / elapsed;
        sum += static_cast<std::uint64_t>(rate);
    }
    // The 20 pass rates, each already truncated, are averaged.
    return sum / 20;
}

const ProcessorInfo& processor_info() {
    // Built on the first call; C++ initializes a function-local static only once, even with
    // concurrent callers.
    static const ProcessorInfo info(0, ProcessorInfo::probe_identify | ProcessorInfo::probe_measure);
    return info;
}

}  // namespace tovre
