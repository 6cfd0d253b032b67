// Processor identification service for x86-64 (cpuid through <cpuid.h>,
// rdtsc through the compiler intrinsic, the TSC user-mode switch through
// prctl). On other architectures every query reports "not available".
#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define PLATFORM_CPU_X86 1
#include <cpuid.h>
#include <x86intrin.h>
#endif

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace platform {

#if PLATFORM_CPU_X86

// __get_cpuid_max answers 0 when the identification instruction is absent.
bool has_cpuid() { return __get_cpuid_max(0, nullptr) != 0; }

bool cpuid(std::uint32_t leaf, CpuidRegisters& out) {
    out = CpuidRegisters{};
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Extended leaves from 0x80000000 are refused; for the rest, __get_cpuid itself fails a leaf
    // above the highest one the processor reports.
    if (leaf >= 0x80000000u) return false;
    if (!__get_cpuid(leaf, &a, &b, &c, &d)) return false;
    out.eax = a;
    out.ebx = b;
    out.ecx = c;
    out.edx = d;
    return true;
}

bool time_stamp_counter_readable() {
    CpuidRegisters leaf1;
    // A feature bit of leaf 1 says whether the counter exists; on Linux the process may also be
    // set to fault on reading it (PR_TSC_SIGSEGV), which counts as unreadable.
    if (!cpuid(1, leaf1) || !(leaf1.edx & (1u << 4))) return false;
#if defined(__linux__) && defined(PR_GET_TSC)
    int state = 0;
    if (::prctl(PR_GET_TSC, &state, 0, 0, 0) == 0 && state == PR_TSC_SIGSEGV) return false;
#endif
    return true;
}

std::uint64_t read_time_stamp_counter() {
    // Probed once, on the first read; a later change of the prctl setting is not seen.
    static const bool readable = time_stamp_counter_readable();
    return readable ? static_cast<std::uint64_t>(__rdtsc()) : 0;
}

bool fpu_test() {
    // Status starts at all ones, so if the store never happened the check fails.
    unsigned short status = 0xFFFF;
    unsigned short control = 0;
    __asm__ volatile("fninit\n\tfnstsw %0\n\tfnstcw %1" : "=m"(status), "=m"(control));
    return (status & 0x3F) == 0 && (control & 0x103F) == 0x3F;
}

bool sse_test() {
    CpuidRegisters leaf1;
    if (!cpuid(1, leaf1) || !(leaf1.edx & (1u << 25))) return false;
    volatile float in[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // _mm_set_ps puts its last argument in lane 0, so out[0] is 4 + 4/2 = 6; the volatile inputs
    // keep the compiler from working the sum out ahead of time.
    __m128 a = _mm_set_ps(in[0], in[1], in[2], in[3]);
    __m128 b = _mm_add_ps(a, _mm_div_ps(a, _mm_set1_ps(2.0f)));
    float out[4];
    _mm_storeu_ps(out, b);
    return out[0] == 6.0f;
}

bool division_leaves_flags_clear() {
#if defined(__x86_64__)
    unsigned char flags = 0;
    // sahf with a zero AH clears the flags lahf later reads back, so any set afterwards come from
    // the divb of 5 by 2.
    __asm__ volatile(
        "xorw %%ax, %%ax\n\t"
        "sahf\n\t"
        "movw $5, %%ax\n\t"
        "movb $2, %%cl\n\t"
        "divb %%cl\n\t"
        "lahf\n\t"
        "movb %%ah, %0"
        : "=r"(flags)
        :
        : "ax", "cl", "cc");
    return (flags & 0xD5) == 0;
#else
    return false;
#endif
}

#else

// Without x86, every probe answers false and cpuid hands back zeroed registers.
bool has_cpuid() { return false; }
bool cpuid(std::uint32_t, CpuidRegisters& out) {
    out = CpuidRegisters{};
    return false;
}
bool time_stamp_counter_readable() { return false; }
std::uint64_t read_time_stamp_counter() { return 0; }
bool fpu_test() { return false; }
bool sse_test() { return false; }
bool division_leaves_flags_clear() { return false; }

#endif

}  // namespace platform
