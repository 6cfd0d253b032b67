/*
 * Tests ProcessorInfo's static helpers against hand-built cpuid tables and fake clocks, then the
 * instance probed for this machine. table() lays out leaf 0 with the vendor string and leaf 1 with
 * a signature and edx feature bits. leaf1_features, vendor_index and measure_rate are fed these
 * tables directly, so their rules are checked without real hardware. The last two tests read
 * processor_info(), expected to hand back one object on every call, and a directly constructed
 * ProcessorInfo. Both keep hardware-specific checks behind platform::has_cpuid() and an x86_64
 * test.
 */
#include "tovre/processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu.h"

namespace {

// Leaf 0's eax is set to 1 as the highest leaf present. The 12 vendor characters are split across
// ebx, edx and ecx, in that order, as cpuid returns them. Leaf 1 carries the signature in eax and
// the feature bits in edx.
std::vector<tovre::CpuidLeaf> table(const char* vendor, std::uint32_t signature, std::uint32_t edx) {
    std::vector<tovre::CpuidLeaf> t(2);
    t[0].eax = 1;
    std::memcpy(&t[0].ebx, vendor, 4);
    std::memcpy(&t[0].edx, vendor + 4, 4);
    std::memcpy(&t[0].ecx, vendor + 8, 4);
    t[1].eax = signature;
    t[1].edx = edx;
    return t;
}

// family 6 in bits 8..11, model in 4..7, stepping in 0..3
constexpr std::uint32_t signature(std::uint32_t family, std::uint32_t model, std::uint32_t stepping) {
    // For example, signature(6, 8, 0) is 0x680 and signature(6, 1, 2) is 0x612.
    return (family << 8) | (model << 4) | stepping;
}

TEST(ProcessorInfo, FastSystemCallRule) {
    struct Case {
        const char* vendor;
        std::uint32_t signature;
        std::uint32_t edx;
        bool counter_readable;
        std::uint32_t features;
    };
    const std::uint32_t sep = 1u << 11, tsc = 1u << 4, fpu = 1u;
    // As the cases show, the sep bit maps to 4, fpu to 1 and tsc to 2. An Intel part with family
    // 6, model 1 and stepping below 3 loses the sep bit; stepping 3, model 3, family 5 and AMD
    // keep it. tsc is reported only when the counter is readable.
    const std::vector<Case> cases = {
        {"GenuineIntel", signature(6, 1, 2), sep, true, 0},
        {"GenuineIntel", signature(6, 1, 3), sep, true, 4},
        {"GenuineIntel", signature(6, 3, 2), sep, true, 4},
        {"GenuineIntel", signature(5, 1, 2), sep, true, 4},
        {"AuthenticAMD", signature(6, 1, 2), sep, true, 4},
        {"GenuineIntel", signature(6, 8, 0), fpu | tsc | sep, true, 1 | 2 | 4},
        {"GenuineIntel", signature(6, 8, 0), fpu | tsc, false, 1},
        {"GenuineIntel", signature(6, 8, 0), 0, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tovre::ProcessorInfo::leaf1_features(table(c.vendor, c.signature, c.edx), c.counter_readable),
                  c.features)
            << c.vendor << " " << c.signature;
    // An empty table yields no features.
    EXPECT_EQ(tovre::ProcessorInfo::leaf1_features({}, true), 0u);
}

TEST(ProcessorInfo, VendorIndex) {
    // Two vendor strings share index 1. An unlisted vendor, or an empty table, gives -1.
    const std::vector<std::pair<const char*, int>> cases = {
        {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2},
        {"CentaurHauls", 3}, {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6},
        {"GenuineTMx86", 7}, {"HygonGenuine", -1},
    };
    for (const auto& [vendor, index] : cases)
        EXPECT_EQ(tovre::ProcessorInfo::vendor_index(table(vendor, 0, 0)), index) << vendor;
    EXPECT_EQ(tovre::ProcessorInfo::vendor_index({}), -1);
}

TEST(ProcessorInfo, RateMeasurement) {
    std::uint64_t now = 0;
    auto advancing = [&now] { return ++now; };
    auto stamps = [&now] { return now * 7; };
    // 1000 counter steps per pass, 7000 stamps: 7 stamps per counter tick.
    EXPECT_EQ(tovre::ProcessorInfo::measure_rate(advancing, 1000000, stamps), 7000000u);

    auto stuck = [] { return std::uint64_t{42}; };
    // When the counter never advances or its rate is 0, measure_rate falls back to 100000000.
    EXPECT_EQ(tovre::ProcessorInfo::measure_rate(stuck, 1000000, stamps), 100000000u);
    EXPECT_EQ(tovre::ProcessorInfo::measure_rate(advancing, 0, stamps), 100000000u);
}

TEST(ProcessorInfo, ThisProcessor) {
    const tovre::ProcessorInfo& info = tovre::processor_info();
    EXPECT_EQ(&info, &tovre::processor_info()) << "probed once";
    // Without cpuid there is no table, no tsc, and the rate is the fallback value.
    if (!platform::has_cpuid()) {
        EXPECT_EQ(info.cpuid_table(), nullptr);
        EXPECT_FALSE(info.has(tovre::ProcessorInfo::feature_tsc));
        EXPECT_EQ(info.tsc_rate(), 100000000u);
        return;
    }
    ASSERT_NE(info.cpuid_table(), nullptr);
    // The test expects this same family value on any processor that has cpuid.
    EXPECT_EQ(info.family(), 4);
    platform::CpuidRegisters leaf0;
    ASSERT_TRUE(platform::cpuid(0, leaf0));
    ASSERT_GE(info.cpuid_table()->size(), 1u);
    // Leaf 0 of the stored table must match a fresh cpuid(0), which shows the table is read from
    // the hardware.
    EXPECT_EQ((*info.cpuid_table())[0].ebx, leaf0.ebx);
    EXPECT_EQ(info.vendor(), tovre::ProcessorInfo::vendor_index(*info.cpuid_table()));
#if defined(__x86_64__)
    EXPECT_TRUE(info.has(tovre::ProcessorInfo::feature_fpu));
    EXPECT_TRUE(info.has(tovre::ProcessorInfo::feature_sse));
    if (info.has(tovre::ProcessorInfo::feature_tsc)) {
        EXPECT_GT(info.tsc_rate(), 10000000u) << "a real counter runs at tens of MHz or more";
    }
#endif
}

TEST(ProcessorInfo, OnTheCallingThreadWithoutProbes) {
    // Built directly, this ProcessorInfo measures no rate and, when cpuid exists, stores no table.
    tovre::ProcessorInfo info(-1, 0);
    EXPECT_EQ(info.tsc_rate(), 0u) << "not measured";
    if (platform::has_cpuid()) {
        EXPECT_EQ(info.family(), 4);
        EXPECT_EQ(info.cpuid_table(), nullptr) << "no identification asked";
#if defined(__x86_64__)
        EXPECT_EQ(info.features(), tovre::ProcessorInfo::feature_fpu) << "the unit test stands in";
#endif
    }
}

}  // namespace
