// Fault service over POSIX signals, glibc's backtrace() and dladdr(); see
// crash_signals.h.
#include "platform/crash_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <SDL_version.h>

namespace platform::crash {

namespace {

// The five signals handled; previous_actions is indexed in the same order.
constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Room for the reporter, which formats text and may show a message box.
constexpr std::size_t kAltStackSize = 512 * 1024;
// A static buffer, so installing needs no allocation; it becomes the installing thread's alternate
// stack.
alignas(16) char alt_stack[kAltStackSize];

struct sigaction previous_actions[kSignalCount];
// Atomic, so on_fault can read it while a later install_fault_handlers call replaces it.
std::atomic<FaultHandler> installed_handler{nullptr};
std::atomic<bool> installed{false};
// Thread id of the thread reporting a fault; 0 while none is.
std::atomic<int> handling_thread{0};
FaultInfo fault_info;  // filled in the handler; static so the alternate stack stays free

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGBUS: return "SIGBUS";
        case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

// SI_USER and SI_TKILL are tested before the signal, since a process can send any of the five by
// hand; codes not listed give an empty name.
const char* code_name(int sig, int code) {
    if (code == SI_USER) return "SI_USER";
    if (code == SI_TKILL) return "SI_TKILL";
    switch (sig) {
        case SIGSEGV:
            if (code == SEGV_MAPERR) return "SEGV_MAPERR";
            if (code == SEGV_ACCERR) return "SEGV_ACCERR";
            break;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV: return "FPE_INTDIV";
                case FPE_INTOVF: return "FPE_INTOVF";
                case FPE_FLTDIV: return "FPE_FLTDIV";
                case FPE_FLTOVF: return "FPE_FLTOVF";
                case FPE_FLTUND: return "FPE_FLTUND";
                case FPE_FLTRES: return "FPE_FLTRES";
                case FPE_FLTINV: return "FPE_FLTINV";
                case FPE_FLTSUB: return "FPE_FLTSUB";
            }
            break;
        case SIGILL:
            switch (code) {
                case ILL_ILLOPC: return "ILL_ILLOPC";
                case ILL_ILLOPN: return "ILL_ILLOPN";
                case ILL_ILLADR: return "ILL_ILLADR";
                case ILL_ILLTRP: return "ILL_ILLTRP";
                case ILL_PRVOPC: return "ILL_PRVOPC";
                case ILL_PRVREG: return "ILL_PRVREG";
                case ILL_COPROC: return "ILL_COPROC";
                case ILL_BADSTK: return "ILL_BADSTK";
            }
            break;
        case SIGBUS:
            if (code == BUS_ADRALN) return "BUS_ADRALN";
            if (code == BUS_ADRERR) return "BUS_ADRERR";
            if (code == BUS_OBJERR) return "BUS_OBJERR";
            break;
    }
    return "";
}

void read_context(const void* context, FaultInfo* info) {
    // Cleared first, so a null context or an unlisted processor leaves an empty register text and
    // pc, sp and fp untouched.
    info->registers[0] = '\0';
    if (!context) return;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    const greg_t* r = uc->uc_mcontext.gregs;
    auto u = [](greg_t v) { return static_cast<unsigned long long>(v); };
    info->pc = static_cast<std::uintptr_t>(r[REG_RIP]);
    info->sp = static_cast<std::uintptr_t>(r[REG_RSP]);
    info->fp = static_cast<std::uintptr_t>(r[REG_RBP]);
    // REG_CSGSFS packs three 16-bit selectors: CS in bits 0-15, GS in 16-31 and FS in 32-47, which
    // is how the format arguments take it apart.
    unsigned long long segs = u(r[REG_CSGSFS]);
    std::snprintf(info->registers, sizeof info->registers,
                  "RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX\r\n"
                  "RSI:%016llX RDI:%016llX R8:%016llX R9:%016llX\r\n"
                  "R10:%016llX R11:%016llX R12:%016llX R13:%016llX\r\n"
                  "R14:%016llX R15:%016llX\r\n"
                  "RIP:%016llX RSP:%016llX  RBP:%016llX\r\n"
                  "CS:%04llX FS:%04llX GS:%04llX\r\n"
                  "Flags:%08llX\r\n",
                  u(r[REG_RAX]), u(r[REG_RBX]), u(r[REG_RCX]), u(r[REG_RDX]), u(r[REG_RSI]), u(r[REG_RDI]),
                  u(r[REG_R8]), u(r[REG_R9]), u(r[REG_R10]), u(r[REG_R11]), u(r[REG_R12]), u(r[REG_R13]),
                  u(r[REG_R14]), u(r[REG_R15]), u(r[REG_RIP]), u(r[REG_RSP]), u(r[REG_RBP]), segs & 0xFFFF,
                  (segs >> 32) & 0xFFFF, (segs >> 16) & 0xFFFF, u(r[REG_EFL]));
#elif defined(__aarch64__)
    info->pc = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    info->sp = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
    // Under the aarch64 calling convention, regs[29] is the frame pointer and regs[30] the link
    // register.
    info->fp = static_cast<std::uintptr_t>(uc->uc_mcontext.regs[29]);
    std::snprintf(info->registers, sizeof info->registers, "PC:%016llX SP:%016llX  FP:%016llX LR:%016llX\r\n",
                  static_cast<unsigned long long>(uc->uc_mcontext.pc),
                  static_cast<unsigned long long>(uc->uc_mcontext.sp),
                  static_cast<unsigned long long>(uc->uc_mcontext.regs[29]),
                  static_cast<unsigned long long>(uc->uc_mcontext.regs[30]));
#else
    (void)uc;
#endif
}

// Example: with n = 10 and raw[3] equal to pc, frames[0..6] receive raw[3..9] and frame_count is
// 7.
void read_stack(FaultInfo* info) {
    void* raw[kMaxFrames];
    int n = ::backtrace(raw, kMaxFrames);
    // The first frames are this handler and the signal trampoline; the
    // stack proper starts at the faulting instruction.
    int first = n;
    for (int i = 0; i < n; ++i) {
        if (reinterpret_cast<std::uintptr_t>(raw[i]) == info->pc) {
            first = i;
            break;
        }
    }
    int count = 0;
    if (first == n) {
        // A jump to a bad address leaves no frame of it: start with the
        // program counter, then whatever the unwinder found.
        if (info->pc) info->frames[count++] = info->pc;
        first = 0;
    }
    // count < kMaxFrames keeps the array in bounds when pc was put in front of a full 64-frame
    // backtrace.
    for (int i = first; i < n && count < kMaxFrames; ++i)
        info->frames[count++] = reinterpret_cast<std::uintptr_t>(raw[i]);
    info->frame_count = count;
}

void on_fault(int sig, siginfo_t* si, void* context) {
    int self = static_cast<int>(::syscall(SYS_gettid));
    int expected = 0;
    // Only one thread can win this exchange and claim the report; on failure, expected holds the
    // claimant's thread id.
    if (!handling_thread.compare_exchange_strong(expected, self)) {
        // A second fault: inside the reporter itself ends the process now;
        // on another thread it waits for the first report to end it.
        if (expected == self) ::_exit(128 + sig);
        for (;;) ::pause();
    }
    FaultInfo* info = &fault_info;
    info->signal = sig;
    // A null siginfo leaves code 0, and the kind then rests on the signal alone.
    info->code = si ? si->si_code : 0;
    info->signal_name = signal_name(sig);
    info->code_name = code_name(sig, info->code);
    info->kind = fault_kind(sig, info->code);
    // A signal sent by a process (abort(), kill) names no address.
    info->fault_address = (si && si->si_code > 0) ? reinterpret_cast<std::uintptr_t>(si->si_addr) : 0;
    info->thread_id = static_cast<std::uint64_t>(self);
    read_context(context, info);
    read_stack(info);
    // Read at fault time, so a handler swapped in by a later install_fault_handlers call is the
    // one that runs.
    FaultHandler handler = installed_handler.load();
    // Whether or not a handler ran, _exit then ends the process without exit handlers or
    // destructors; SIGSEGV (11) gives status 139.
    if (handler) handler(*info);
    ::_exit(128 + sig);
}

}  // namespace

bool install_fault_handlers(FaultHandler handler) {
    // A repeated call only swaps the handler; the alternate stack stays with the thread that
    // installed first.
    if (installed) {
        installed_handler = handler;
        return true;
    }
    // backtrace() loads the unwinder on its first call; do that now rather
    // than inside a signal handler.
    void* warm[2];
    ::backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    // A failure here returns before any signal action has changed.
    if (::sigaltstack(&stack, nullptr) != 0) return false;

    installed_handler = handler;
    struct sigaction action{};
    action.sa_sigaction = on_fault;
    // SA_ONSTACK runs on_fault on alt_stack, so a stack overflow on the installing thread still
    // leaves room to report; SA_SIGINFO passes the siginfo and context.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // The mask holds all five signals blocked while on_fault runs.
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &previous_actions[i]) != 0) {
            // A refused sigaction undoes those already made, so either all five handlers are set
            // or none is.
            for (int j = 0; j < i; ++j) ::sigaction(kSignals[j], &previous_actions[j], nullptr);
            return false;
        }
    }
    installed = true;
    return true;
}

void remove_fault_handlers() {
    // The alternate stack stays registered; only the signal actions and the handler are dropped.
    if (!installed) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &previous_actions[i], nullptr);
    installed = false;
    installed_handler = nullptr;
}

bool locate_code_address(std::uintptr_t address, CodeLocation* out) {
    *out = CodeLocation{};
    Dl_info dl{};
    // A zero address, an address no module covers or a module with no base yields false, with out
    // already zeroed.
    if (address == 0 || ::dladdr(reinterpret_cast<void*>(address), &dl) == 0 || !dl.dli_fbase) return false;
    // snprintf cuts a path longer than module_path and keeps the terminator.
    if (dl.dli_fname) std::snprintf(out->module_path, sizeof out->module_path, "%s", dl.dli_fname);
    out->module_base = reinterpret_cast<std::uintptr_t>(dl.dli_fbase);
    // The symbol is taken only when dladdr gives both its name and its address; otherwise symbol
    // stays empty and symbol_address 0.
    if (dl.dli_sname && dl.dli_saddr) {
        std::snprintf(out->symbol, sizeof out->symbol, "%s", dl.dli_sname);
        out->symbol_address = reinterpret_cast<std::uintptr_t>(dl.dli_saddr);
    }
    return true;
}

void describe_system(char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    struct utsname name{};
    std::size_t used = 0;
    // used is clamped to size - 1, so every later snprintf still gets one byte for the terminator;
    // with size 16 and a 40-character first line, used becomes 15 and the later calls write only
    // the terminator.
    auto add = [&](int n) {
        if (n > 0) used += static_cast<std::size_t>(n);
        if (used >= size) used = size - 1;
    };
    if (::uname(&name) == 0)
        add(std::snprintf(out, size, "System: %s %s %s %s\r\n", name.sysname, name.release, name.version,
                          name.machine));
    else
        add(std::snprintf(out, size, "System: unknown\r\n"));
    add(std::snprintf(out + used, size - used, "C library: glibc %s\r\n", ::gnu_get_libc_version()));
    SDL_version linked{};
    // SDL_GetVersion reports the SDL linked at run time, which can differ from the headers the
    // program was built with.
    SDL_GetVersion(&linked);
    add(std::snprintf(out + used, size - used, "SDL Ver: %d.%d.%d\r\n", linked.major, linked.minor, linked.patch));
}

FaultKind fault_kind(int signal, int code) {
    switch (signal) {
        case SIGSEGV: return FaultKind::access_violation;
        // SIGBUS is split on alignment alone; every other code counts as bad mapped memory.
        case SIGBUS: return code == BUS_ADRALN ? FaultKind::misaligned_access : FaultKind::bad_mapped_memory;
        case SIGILL:
            return (code == ILL_PRVOPC || code == ILL_PRVREG) ? FaultKind::privileged_instruction
                                                                : FaultKind::illegal_instruction;
        case SIGABRT: return FaultKind::abort;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV: return FaultKind::integer_divide_by_zero;
                case FPE_INTOVF: return FaultKind::integer_overflow;
                case FPE_FLTDIV: return FaultKind::float_divide_by_zero;
                case FPE_FLTOVF: return FaultKind::float_overflow;
                case FPE_FLTUND: return FaultKind::float_underflow;
                case FPE_FLTRES: return FaultKind::float_inexact;
                case FPE_FLTSUB: return FaultKind::float_subscript;
                // FPE_FLTINV and any unlisted SIGFPE code end here.
                default: return FaultKind::float_invalid;
            }
    }
    // Any signal but the five handled gives other.
    return FaultKind::other;
}

bool read_memory(std::uintptr_t address, void* out, std::size_t count) {
    iovec local{out, count};
    iovec remote{reinterpret_cast<void*>(address), count};
    // Reading its own pid through process_vm_readv reports unreadable pages as an error instead of
    // raising SIGSEGV.
    ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    // Only a full-length read counts; a short one returns false.
    return n == static_cast<ssize_t>(count);
}

bool write_whole_file(const char* path, const char* data, std::size_t count) {
    // O_TRUNC drops any earlier content; O_CLOEXEC keeps the descriptor out of programs started
    // later.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        // A write interrupted by a signal before writing anything is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    // A failing close also makes the result false.
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace platform::crash
