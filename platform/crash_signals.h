// Fault service: handlers for the fault signals (SIGSEGV, SIGFPE, SIGILL,
// SIGBUS, SIGABRT) running on an alternate signal stack, with what the
// crash reporter needs to describe the fault: the signal and its code, the
// registers from the signal context (x86-64 here; other processors give the
// program counter and stack pointer where known), the call stack from
// backtrace(), the module and nearest exported symbol of a code address
// (dladdr), the system (uname, C library, SDL version), reading memory
// without faulting, and writing a file without locks or allocation.
//
// What it lacks: the alternate stack belongs to the thread that installed
// the handlers, so a stack overflow on another thread cannot be reported;
// only exported (dynamic) symbols have names here, the rest is left to a
// map file; a fault inside the handler ends the process at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::crash {

constexpr int kMaxFrames = 64;

// What the fault was, from the signal and its code.
enum class FaultKind {
    other,
    access_violation,        // SIGSEGV
    misaligned_access,       // SIGBUS, BUS_ADRALN
    bad_mapped_memory,       // SIGBUS otherwise (a mapped file shrank, ...)
    illegal_instruction,     // SIGILL
    privileged_instruction,  // SIGILL, ILL_PRVOPC / ILL_PRVREG
    integer_divide_by_zero,  // SIGFPE by its code from here on
    integer_overflow,
    float_divide_by_zero,
    float_overflow,
    float_underflow,
    float_inexact,
    float_invalid,
    float_subscript,
    abort,                   // SIGABRT
};

struct FaultInfo {
    int signal = 0;
    int code = 0;                     // the signal's si_code
    FaultKind kind = FaultKind::other;
    const char* signal_name = "";     // "SIGSEGV"
    const char* code_name = "";       // "SEGV_MAPERR", or "" when unknown
    std::uintptr_t fault_address = 0; // the address the signal names
    std::uintptr_t pc = 0;            // program counter at the fault (0: unknown)
    std::uintptr_t sp = 0;
    std::uintptr_t fp = 0;            // frame pointer
    std::uint64_t thread_id = 0;
    // The registers as CR LF-ended lines; empty when the processor is not
    // known here.
    char registers[1024] = {};
    // The call stack, innermost first, starting at the faulting instruction.
    std::uintptr_t frames[kMaxFrames] = {};
    int frame_count = 0;
};

// Called on the faulting thread, on the alternate stack. When it returns,
// the process ends with exit status 128 + the signal number.
using FaultHandler = void (*)(const FaultInfo& info);

// Installs the handlers and the calling thread's alternate stack; the
// previous handlers are kept. False when the system refuses.
bool install_fault_handlers(FaultHandler handler);
// Puts the previous handlers back.
void remove_fault_handlers();

// Module and nearest exported symbol of a code address.
struct CodeLocation {
    char module_path[1024] = {};
    std::uintptr_t module_base = 0;
    char symbol[256] = {};            // empty when no exported symbol covers it
    std::uintptr_t symbol_address = 0;
};
// False when the address lies in no loaded module.
bool locate_code_address(std::uintptr_t address, CodeLocation* out);

// "System: ..." (uname), "C library: ..." and "SDL Ver: ..." lines, each
// ended by CR LF, written into out (always terminated).
void describe_system(char* out, std::size_t size);

// The kind of a signal with its si_code.
FaultKind fault_kind(int signal, int code);

// Copies memory of this process; false (and nothing copied) when any byte
// of the range is not readable.
bool read_memory(std::uintptr_t address, void* out, std::size_t count);

// Replaces the file with the bytes (mode 0600); usable in a signal handler.
bool write_whole_file(const char* path, const char* data, std::size_t count);

}  // namespace platform::crash
