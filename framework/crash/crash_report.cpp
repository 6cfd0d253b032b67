/*
 * Turns a fault caught by the platform handlers into a text report and keeps it for the crash
 * window and the upload. InstallCrashFilter registers CrashFilterProc, which lets the application
 * react and then calls BuildCrashReport. BuildCrashReport formats the fault, stack, registers and
 * system lines, adds the application's facts and writes crash.txt. It then renames logical
 * addresses from the first map file beside the executable, writes again and stores title, text and
 * demo attachment in the one CrashReportState. The report path sits in a fixed buffer filled
 * beforehand, so the fault path does not build it.
 */
#include "framework/crash/crash_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_windows.h"
#include "tovre/log.h"
#include "tovre/paths.h"
#include "tovre/text/text_utils.h"
#include "framework/util/buffer.h"
#include "platform/crash_signals.h"
#include "platform/fs.h"
#include "platform/system.h"

namespace Lark {

namespace {

struct ExceptionName {
    std::uint32_t code;
    const char* name;
};

// Looked up first match first; the table ends with 0xFFFFFFFF.
constexpr ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

constexpr std::uint32_t kFatalAppExit = 0x40000015;
// Limits that keep a damaged map file or report from running away.
constexpr std::size_t kMaxMapLine = 4096;
constexpr std::size_t kMaxResolvedReport = 4u << 20;
constexpr int kMaxReplacements = 10000;
constexpr int kMaxFramePointerFrames = 64;

// Path of "crash.txt", prepared ahead so that the fault path does not have
// to build it.
char report_path[4096] = {};
bool show_window = true;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    // vsnprintf returns the length the whole text would have had, so a result of 1024 or more is
    // cut to the 1023 characters that fit; a negative result gives an empty string.
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Itanium C++ names are shown readable; any other name is kept as stored.
std::string undecorate(const std::string& name) {
    int status = 0;
    // With a null buffer the demangler allocates the result, hence the free; a non-zero status
    // keeps the stored name, so a C symbol such as main passes unchanged.
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !plain) {
        std::free(plain);
        return name;
    }
    std::string out(plain);
    std::free(plain);
    return out;
}

bool hex_piece(const std::string& text, std::size_t at, std::size_t length, std::uint32_t* out) {
    // substr throws std::out_of_range for a start past the end, so that case returns false first.
    if (at > text.size()) return false;
    int value = 0;
    if (!parse_hex(text.substr(at, length), &value)) return false;
    *out = static_cast<std::uint32_t>(value);
    return true;
}

using MapKey = std::pair<std::uint32_t, std::uint32_t>;

// The entry with the largest key not above `key` in the same section.
template <typename Map>
typename Map::const_iterator nearest_below(const Map& map, const MapKey& key) {
    // upper_bound finds the first key above `key`, and the entry before it is the largest at or
    // below. Example: entries (1,0x100) and (1,0x200) with key (1,0x250) give (1,0x200); key
    // (2,0x10) steps back to (1,0x200), another section, so end() is returned.
    auto it = map.upper_bound(key);
    if (it == map.begin()) return map.end();
    --it;
    return it->first.first == key.first ? it : map.end();
}

}  // namespace

const char* exception_name(std::uint32_t code) {
    for (const ExceptionName& e : kExceptionNames) {
        // The sentinel ends the search, so 0xFFFFFFFF itself and any code missing from the table
        // give null.
        if (e.code == 0xFFFFFFFF) break;
        if (e.code == code) return e.name;
    }
    return nullptr;
}

std::uint32_t exception_code_for_fault(platform::crash::FaultKind kind) {
    using platform::crash::FaultKind;
    switch (kind) {
        case FaultKind::access_violation: return 0xC0000005;
        case FaultKind::misaligned_access: return 0x80000002;
        case FaultKind::bad_mapped_memory: return 0xC0000006;
        case FaultKind::illegal_instruction: return 0xC000001D;
        case FaultKind::privileged_instruction: return 0xC0000096;
        case FaultKind::integer_divide_by_zero: return 0xC0000094;
        case FaultKind::integer_overflow: return 0xC0000095;
        case FaultKind::float_divide_by_zero: return 0xC000008E;
        case FaultKind::float_overflow: return 0xC0000091;
        case FaultKind::float_underflow: return 0xC0000093;
        case FaultKind::float_inexact: return 0xC000008F;
        case FaultKind::float_invalid: return 0xC0000090;
        case FaultKind::float_subscript: return 0xC000008C;
        case FaultKind::abort: return kFatalAppExit;
        case FaultKind::other: break;
    }
    return kFatalAppExit;
}

// ------------------------------------------------------------ installing

void set_crash_report_folder(const std::string& folder) {
    std::string path = folder;
    if (!path.empty()) {
        platform::fs::create_folders(path);
        // A separator is added only when missing, so "/data/app" and "/data/app/" both give
        // "/data/app/crash.txt".
        if (path.back() != '/' && path.back() != '\\') path += '/';
    }
    path += "crash.txt";
    // An empty folder, or a path that with its terminator would not fit the 4096-byte buffer,
    // leaves the path empty, which WriteCrashFile refuses and InstallCrashFilter treats as unset.
    if (folder.empty() || path.size() >= sizeof report_path) {
        report_path[0] = '\0';
        return;
    }
    std::memcpy(report_path, path.c_str(), path.size() + 1);
}

std::string crash_report_path() { return report_path; }

void InstallCrashFilter() {
    // Only an unset path gets the default, so a folder named earlier is kept; without a data
    // folder or a program name the path stays empty.
    if (report_path[0] == '\0') {
        std::string base = platform::app_data_folder();
        if (!base.empty() && !platform::program_name().empty())
            set_crash_report_folder(base + "/" + platform::program_name());
    }
    platform::crash::install_fault_handlers(&CrashFilterProc);
}

void RemoveCrashFilter() { platform::crash::remove_fault_handlers(); }

CrashReportState& crash_report_state() {
    static CrashReportState state;
    return state;
}

// ------------------------------------------------------------ the report

bool LocateCodeAddress(std::uintptr_t address, std::string* module_path, std::uint32_t* section,
                       std::uint32_t* offset) {
    platform::crash::CodeLocation where;
    *section = 0;
    *offset = 0;
    // Outputs are cleared first, so an address outside every module leaves 0000:00000000 and an
    // empty path.
    if (module_path) module_path->clear();
    if (!platform::crash::locate_code_address(address, &where)) return false;
    if (module_path) *module_path = where.module_path;
    *section = 1;
    *offset = static_cast<std::uint32_t>(address - where.module_base);
    return true;
}

std::string WalkStack(const platform::crash::FaultInfo& fault) {
    std::string out;
    // One line per frame the handler gathered; no frames gives an empty string, which
    // FormatCrashReport takes as the cue to walk frame pointers instead.
    for (int i = 0; i < fault.frame_count; ++i) {
        std::uintptr_t pc = fault.frames[i];
        platform::crash::CodeLocation where;
        std::uint32_t section = 0, offset = 0;
        if (platform::crash::locate_code_address(pc, &where)) {
            section = 1;
            offset = static_cast<std::uint32_t>(pc - where.module_base);
        }
        // The "%04X:%08X" pair is the pattern ResolveMapFileSymbols later replaces by a symbol
        // name; a frame outside every module prints 0000:00000000.
        out += format("%016llX  %04X:%08X %s", static_cast<unsigned long long>(pc), section, offset,
                      strip_directory(where.module_path).c_str());
        if (where.symbol[0])
            out += format(" (%s+0x%llX)", undecorate(where.symbol).c_str(),
                          static_cast<unsigned long long>(pc - where.symbol_address));
        out += "\r\n";
    }
    return out;
}

std::string WalkFramePointers(std::uintptr_t pc, std::uintptr_t frame, const ReadWord& read_word) {
    constexpr std::uintptr_t word = sizeof(std::uintptr_t);
    std::string out;
    auto frame_ok = [&](std::uintptr_t f) {
        std::uintptr_t a = 0, b = 0;
        // A frame is usable only when word-aligned and both the frame word and the word after it
        // can be read.
        return f % word == 0 && read_word(f, &a) && read_word(f + word, &b);
    };
    bool first = true;
    for (int n = 0; n < kMaxFramePointerFrames; ++n) {
        std::string module;
        std::uint32_t section = 0, offset = 0;
        LocateCodeAddress(pc, &module, &section, &offset);
        out += format("%016llX  %016llX  %04X:%08X %s\r\n", static_cast<unsigned long long>(pc),
                      static_cast<unsigned long long>(frame), section, offset, strip_directory(module).c_str());
        // The starting pc is always printed; an unusable starting frame ends the walk after that
        // one line.
        if (first && !frame_ok(frame)) break;
        first = false;
        std::uintptr_t next_pc = 0, next_frame = 0;
        // The caller's return address is the word after the frame, and its frame pointer is the
        // frame word itself.
        if (!read_word(frame + word, &next_pc) || !read_word(frame, &next_frame)) break;
        // Each next frame must lie strictly above the last, so a looping chain cannot repeat; with
        // the 64-frame cap the walk always ends.
        if (next_frame % word != 0 || next_frame <= frame || !frame_ok(next_frame)) break;
        pc = next_pc;
        frame = next_frame;
    }
    return out;
}

std::string DescribeSystem() {
    char text[1024];
    platform::crash::describe_system(text, sizeof text);
    return text;
}

std::string FormatCrashReport(const platform::crash::FaultInfo& fault, std::string* title) {
    std::string report;
    report.reserve(16384);
    std::uint32_t code = exception_code_for_fault(fault.kind);
    unsigned long long pc = fault.pc;
    unsigned thread = static_cast<unsigned>(fault.thread_id);
    if (const char* name = exception_name(code))
        report += format("Exception: %s (code 0x%x) at address %016llX in thread %X\r\n", name, code, pc, thread);
    else
        report += format("Unknown exception: (code 0x%x) at address %016llX in thread %X\r\n", code, pc, thread);
    report += format("Signal: %s (%d), code %s (%d), fault address %016llX\r\n", fault.signal_name, fault.signal,
                     fault.code_name[0] ? fault.code_name : "?", fault.code,
                     static_cast<unsigned long long>(fault.fault_address));

    std::string module;
    std::uint32_t section = 0, offset = 0;
    // Only the faulting pc is located here; the Logical Address line carries its pair for the map
    // pass, while the title keeps the raw pair.
    LocateCodeAddress(fault.pc, &module, &section, &offset);
    report += "Module: " + strip_directory(module) + "\r\n";
    report += format("Logical Address: %04X:%08X\r\n", section, offset);
    report += "\r\n";
    if (title) *title = format("Exception at %04X:%08X", section, offset);

    std::string stack = WalkStack(fault);
    // Each word is read through read_memory, and a false result ends the walk.
    if (stack.empty())
        stack = WalkFramePointers(fault.pc, fault.fp, [](std::uintptr_t at, std::uintptr_t* value) {
            return platform::crash::read_memory(at, value, sizeof *value);
        });
    report += stack;
    report += "\r\n";

    // An empty first character of the register buffer means the handler wrote no register dump.
    if (fault.registers[0])
        report += fault.registers;
    else
        report += "Registers: not available on this processor\r\n";
    report += "\r\n";
    report += DescribeSystem();
    return report;
}

// ------------------------------------------------------------ map files

void ResolveMapFileSymbols(std::string& report, std::istream& map) {
    std::map<MapKey, std::string> symbols;
    // Both maps are keyed by (section, offset) so nearest_below can find the closest entry at or
    // below an address in the same section.
    std::map<MapKey, std::pair<std::string, int>> lines;
    std::string source;
    std::string line;
    while (std::getline(map, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxMapLine) line.resize(kMaxMapLine);
        std::uint32_t section = 0, offset = 0;
        // A symbol line has the section in columns 1-4, ':' in column 5, the offset in columns
        // 6-13, a blank in column 20 and the name from column 21 up to the next blank.
        if (line.size() > 22 && line[5] == ':') {
            if (hex_piece(line, 1, 4, &section) && hex_piece(line, 6, 8, &offset) && line[20] == ' ') {
                std::size_t blank = line.find(' ', 21);
                if (blank != std::string::npos) symbols[{section, offset}] = line.substr(21, blank - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            std::size_t open = line.find('(');
            std::size_t close = line.rfind(')');
            if (open == std::string::npos) {
                source.clear();
            } else {
                std::size_t end = (close == std::string::npos || close < open) ? line.size() : close;
                source = line.substr(open + 1, end - open - 1);
            }
        } else if (!source.empty() && line.size() == 80) {
            for (std::size_t s = 0; s < 80; s += 20) {
                int number = std::atoi(line.substr(s, 6).c_str());
                if (hex_piece(line, s + 7, 4, &section) && hex_piece(line, s + 12, 8, &offset))
                    lines[{section, offset}] = {source, number};
            }
        }
    }
    if (symbols.empty()) return;

    // The inserted text is scanned too; a name that names an address again
    // must not make the scan run forever.
    int replacements = 0;
    for (std::size_t p = report.find(':', 4);
         p != std::string::npos && report.size() <= kMaxResolvedReport && replacements < kMaxReplacements;
         p = report.find(':', p)) {
        std::uint32_t section = 0, offset = 0;
        // A match needs four hex digits before the ':' and eight after; anything else moves the
        // search on by one character.
        if (!hex_piece(report, p - 4, 4, &section) || !hex_piece(report, p + 1, 8, &offset)) {
            ++p;
            continue;
        }
        auto symbol = nearest_below(symbols, {section, offset});
        if (symbol == symbols.end()) {
            ++p;
            continue;
        }
        std::string text = undecorate(symbol->second);
        // Example: symbol foo at 0001:00001000 and address 0001:00001234 give distance 0x234, so
        // "foo+0x234"; an exact hit gets no suffix.
        std::uint32_t distance = offset - symbol->first.second;
        if (distance != 0) text += format("+0x%X", distance);
        auto at_line = nearest_below(lines, {section, offset});
        if (at_line != lines.end())
            text += format("\r\n    %s line %d +0x%X", at_line->second.first.c_str(), at_line->second.second,
                           offset - at_line->first.second);
        // The 13 characters "SSSS:OOOOOOOO" are replaced, and p-3 restarts the search one
        // character into the inserted text.
        report.replace(p - 4, 13, text);
        ++replacements;
        p -= 3;
    }
}

void ResolveMapFileSymbolsInFolder(std::string& report, const std::string& folder) {
    std::vector<platform::fs::DirEntry> entries;
    // An empty folder means the current directory; a failed listing or no map file leaves the
    // report unchanged.
    if (!platform::fs::list_folder(folder.empty() ? "." : folder, "*.map", entries)) return;
    std::vector<std::string> names;
    for (const auto& e : entries)
        if (!e.is_folder) names.push_back(e.name);
    if (names.empty()) return;
    // Sorting fixes the choice regardless of listing order: of "b.map" and "a.map" only "a.map" is
    // read.
    std::sort(names.begin(), names.end());
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    std::ifstream map(platform::fs::resolve_path(path + names.front()), std::ios::binary);
    if (map) ResolveMapFileSymbols(report, map);
}

bool WriteCrashFile(const std::string& report) {
    if (report_path[0] == '\0') return false;
    std::string text = report + "\n";
    return platform::crash::write_whole_file(report_path, text.data(), text.size());
}

// ------------------------------------------------------------ the filter

void BuildCrashReport(const platform::crash::FaultInfo& fault) {
    ApplicationHooks* app = application_hooks();
    std::string title;
    std::string report = FormatCrashReport(fault, &title);
    if (app) {
        std::string info = app->get_crash_info();
        if (!info.empty()) report += "\r\n" + info;
    }
    // A first copy before the steps that read files, in case they fail.
    WriteCrashFile(report);
    // The second write overwrites the first copy with the version whose addresses the map file
    // named.
    ResolveMapFileSymbolsInFolder(report, platform::executable_folder());
    WriteCrashFile(report);

    CrashReportState& state = crash_report_state();
    state.title = title;
    state.text = report;
    if (app) {
        bool recording = app->demo_recording();
        if (recording) {
            // With a buffer, the update delta and two bit fields are appended before the demo file
            // is written; without one only the file is written.
            if (Buffer* demo = app->demo_buffer()) {
                app->demo_write_update_delta();
                demo->write_bits(0, 1);
                demo->write_bits(31, 5);
            }
            app->write_demo_file();
            state.attachment_path = app->demo_file_path();
        }
        state.attach = recording;
        std::string extra = app->get_extra_crash_text();
        // A non-empty path from get_extra_crash_text replaces the demo as attachment and turns
        // attaching on even when nothing was recorded.
        if (!extra.empty()) {
            state.attachment_path = extra;
            state.attach = true;
        }
        // stop_demo runs in every case, so neither recording nor playing continues after the
        // fault.
        app->stop_demo();
    }
    if (show_window) ShowCrashWindow(state.title, state.text);
}

void CrashFilterProc(const platform::crash::FaultInfo& fault) {
    // A log still held in memory (a start that had not yet learnt it is the
    // only one) goes to its file before anything else can fail.
    tovre::release_process_log_at_fault();
    if (ApplicationHooks* app = application_hooks()) app->on_crash();
    BuildCrashReport(fault);
}

namespace {
// The pointer is volatile, so the compiler must load it and perform the write in CrashOnPurpose
// rather than drop it.
volatile int* volatile crash_on_purpose_target = nullptr;
}

// The sanitizers are told to leave the fault to the handlers, as they would
// be for a fault in code they do not watch.
__attribute__((noinline, no_sanitize("address", "undefined"))) void CrashOnPurpose() {
    *crash_on_purpose_target = 0;
    std::abort();
}

}  // namespace Lark
