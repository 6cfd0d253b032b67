/*
 * Tests crash-report helpers: mapping a signal and its si_code to a fault kind, resolving a code
 * address to its module and symbol, reading memory without faulting, and writing a bounded system
 * description.
 */
#include "platform/crash_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

TEST(CrashSignals, FaultKindsFromSignalAndCode) {
    using K = platform::crash::FaultKind;
    struct Case {
        int signal;
        int code;
        K kind;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, K::access_violation}, {SIGSEGV, SEGV_ACCERR, K::access_violation},
        {SIGBUS, BUS_ADRALN, K::misaligned_access},  {SIGBUS, BUS_ADRERR, K::bad_mapped_memory},
        {SIGILL, ILL_ILLOPN, K::illegal_instruction}, {SIGILL, ILL_PRVOPC, K::privileged_instruction},
        {SIGFPE, FPE_INTDIV, K::integer_divide_by_zero}, {SIGFPE, FPE_FLTOVF, K::float_overflow},
        {SIGFPE, FPE_FLTSUB, K::float_subscript},     {SIGABRT, SI_TKILL, K::abort},
        {SIGTERM, 0, K::other},
    };
    // A signal with no specific mapping, such as SIGTERM with code 0, falls into other.
    for (const Case& c : cases)
        EXPECT_EQ(platform::crash::fault_kind(c.signal, c.code), c.kind) << c.signal << " " << c.code;
}

}  // namespace

// Exported (the test program is linked with its symbols visible), so its
// name is certain whatever the build.
extern "C" __attribute__((noinline, visibility("default"))) int crash_signals_located_function(int x) {
    return x * 3;
}

namespace {

TEST(CrashSignals, CodeAddressesAndMemory) {
    platform::crash::CodeLocation where;
    // The function's address is looked up through the test program's own symbols. extern "C" keeps
    // the name unmangled so it can be compared exactly.
    auto address = reinterpret_cast<std::uintptr_t>(&crash_signals_located_function);
    // address + 1 lies inside the function, yet symbol_address must equal its start, so the lookup
    // finds the enclosing symbol. The module path must name the test program.
    ASSERT_TRUE(platform::crash::locate_code_address(address + 1, &where));
    EXPECT_NE(std::string(where.module_path).find("test_platform"), std::string::npos) << where.module_path;
    EXPECT_GT(address, where.module_base);
    // An exported function has a name, and the symbol starts at its address.
    EXPECT_STREQ(where.symbol, "crash_signals_located_function");
    EXPECT_EQ(where.symbol_address, address);
    // A tiny address like 16 belongs to no loaded module.
    EXPECT_FALSE(platform::crash::locate_code_address(16, &where));

    std::uintptr_t word = 0x1122334455667788u, copy = 0;
    EXPECT_TRUE(platform::crash::read_memory(reinterpret_cast<std::uintptr_t>(&word), &copy, sizeof copy));
    EXPECT_EQ(copy, word);
    copy = 7;
    // Reading from address 8 fails without a crash and leaves the destination untouched.
    EXPECT_FALSE(platform::crash::read_memory(8, &copy, sizeof copy));
    EXPECT_EQ(copy, 7u);
}

TEST(CrashSignals, SystemLines) {
    char text[1024];
    platform::crash::describe_system(text, sizeof text);
    std::string lines = text;
    // rfind(..., 0) == 0 is a prefix check. Lines are joined by "\r\n" and the text ends with one.
    EXPECT_EQ(lines.rfind("System: Linux ", 0), 0u) << lines;
    EXPECT_NE(lines.find("\r\nC library: glibc "), std::string::npos);
    EXPECT_NE(lines.find("\r\nSDL Ver: 2."), std::string::npos);
    EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
    // A short buffer is cut, never overrun.
    char small[12];
    platform::crash::describe_system(small, sizeof small);
    // A 12-byte buffer takes 11 characters plus the terminator, so the text is cut to exactly size
    // - 1.
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

}  // namespace
