/*
 * On x86-64, checks CPUID queries, the FPU and SSE self-tests and the time stamp counter. On other
 * architectures, checks that each query reports false or zero.
 */
#include "platform/cpu.h"

#include <gtest/gtest.h>

namespace {

#if defined(__x86_64__)

TEST(Cpu, IdentificationOnX86) {
    ASSERT_TRUE(platform::has_cpuid());
    platform::CpuidRegisters leaf0;
    ASSERT_TRUE(platform::cpuid(0, leaf0));
    EXPECT_GE(leaf0.eax, 1u) << "leaf 1 exists on every 64-bit processor";
    EXPECT_NE(leaf0.ebx, 0u) << "a vendor text";
    platform::CpuidRegisters beyond;
    // A leaf above the highest one reported by leaf 0 is refused, and all four registers come back
    // zero.
    EXPECT_FALSE(platform::cpuid(leaf0.eax + 1, beyond));
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
    EXPECT_TRUE(platform::fpu_test());
    EXPECT_TRUE(platform::sse_test());
}

TEST(Cpu, TimeStampCounterAdvances) {
    // Skipped where the system forbids reading the counter from user code.
    if (!platform::time_stamp_counter_readable()) GTEST_SKIP() << "counter disabled for user code";
    std::uint64_t a = platform::read_time_stamp_counter();
    std::uint64_t b = platform::read_time_stamp_counter();
    // Two reads in a row may return the same value, so up to 1000 more reads wait for it to move.
    for (int i = 0; i < 1000 && b == a; ++i) b = platform::read_time_stamp_counter();
    EXPECT_GT(b, a);
}

#else

TEST(Cpu, CleanFallbackElsewhere) {
    platform::CpuidRegisters r;
    EXPECT_FALSE(platform::has_cpuid());
    EXPECT_FALSE(platform::cpuid(0, r));
    EXPECT_FALSE(platform::time_stamp_counter_readable());
    EXPECT_EQ(platform::read_time_stamp_counter(), 0u);
}

#endif

}  // namespace
