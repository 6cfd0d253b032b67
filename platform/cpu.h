// Processor identification service: the x86 identification instruction
// (cpuid) and the time-stamp counter (rdtsc) on x86-64, reached through the
// compiler's <cpuid.h> and intrinsics. Elsewhere every query answers "not
// available" and callers fall back to the steady clock. Lacks the legacy
// 386/486 flag-register probes, which no 64-bit processor needs.
#pragma once

#include <cstdint>

namespace platform {

// Registers of one identification leaf.
struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// True when the processor has the identification instruction.
bool has_cpuid();
// Executes the identification instruction for a basic leaf; false (and
// zeroed registers) when the instruction is missing or the leaf is above the
// highest basic leaf.
bool cpuid(std::uint32_t leaf, CpuidRegisters& out);

// True when the time-stamp counter can be read by this process (the
// processor has one and the system has not disabled it for user code).
bool time_stamp_counter_readable();
// Reads the time-stamp counter; 0 when it is not readable.
std::uint64_t read_time_stamp_counter();

// The x87 unit initialises with the expected status and control words.
bool fpu_test();
// A few streaming SIMD instructions run without a fault.
bool sse_test();
// The legacy vendor test: an 8-bit division leaves the arithmetic flags
// clear (true on some old non-Intel processors, meaningless elsewhere).
bool division_leaves_flags_clear();

}  // namespace platform
