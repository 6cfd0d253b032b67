// The crash reporter. InstallCrashFilter() sets handlers for the fault
// signals; after a fault, on the faulting thread, the reporter lets the
// application quieten itself, builds a plain-text report (the fault, the
// module and logical address, the call stack, the registers, the system and
// the application's facts), names code addresses from a linker map file next
// to the program when there is one, writes "crash.txt" to the user's folder,
// closes a demo being recorded so that it can travel with the report, shows
// the crash window and ends the process with a non-zero exit status.
//
// The report is not put on the clipboard. Lines end with CR LF.
//
// Where to call it: InstallCrashFilter() first thing in main(), before the
// application object exists; the application then registers its hooks
// (set_application_hooks) and names its user folder with
// set_crash_report_folder() once it knows it.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace platform::crash {
struct FaultInfo;
enum class FaultKind;
}

namespace Lark {

// Name of a fault code in the table of known codes; null when unlisted.
const char* exception_name(std::uint32_t code);
// The fault code of a kind of fault: an invalid memory access is an access
// violation, an integer division by zero its own code, and so on; abort()
// gives 0x40000015, the code of a program ending itself on a fatal error.
std::uint32_t exception_code_for_fault(platform::crash::FaultKind kind);

// Installs the fault handlers (idempotent). The report folder defaults to
// the user data folder followed by the program's name.
void InstallCrashFilter();
// Puts the previous handlers back.
void RemoveCrashFilter();

// The folder "crash.txt" is written to (created when missing).
void set_crash_report_folder(const std::string& folder);
std::string crash_report_path();

// Report state kept for the windows and the upload.
struct CrashReportState {
    std::string title;            // "Exception at %04X:%08X"
    std::string text;             // the finished report
    std::string attachment_path;  // the file an upload carries
    bool attach = false;
};
CrashReportState& crash_report_state();

// The filter: the whole path after a fault, up to the process end (which is
// the caller's).
void CrashFilterProc(const platform::crash::FaultInfo& fault);
// Builds, stores and writes the report, handles the demo and shows the crash
// window.
void BuildCrashReport(const platform::crash::FaultInfo& fault);
// The report text alone (steps up to the application's facts; no map file).
std::string FormatCrashReport(const platform::crash::FaultInfo& fault, std::string* title);

// The call stack from the frames the fault handler gathered.
std::string WalkStack(const platform::crash::FaultInfo& fault);
// The call stack by following saved frame pointers from (pc, frame); reads
// memory through `read_word` (false: unreadable). At most 64 frames.
using ReadWord = std::function<bool(std::uintptr_t address, std::uintptr_t* value)>;
std::string WalkFramePointers(std::uintptr_t pc, std::uintptr_t frame, const ReadWord& read_word);

// "section:offset" of a code address: section 1 is the module that holds
// it, offset the distance from the module's base; 0 and 0 outside every
// module. The module's path goes to *module_path when given.
bool LocateCodeAddress(std::uintptr_t address, std::string* module_path, std::uint32_t* section,
                       std::uint32_t* offset);

// System lines of the report.
std::string DescribeSystem();

// Replaces "SSSS:OOOOOOOO" logical addresses in the report by the symbol
// names (and source lines) of a linker map file read from `map`.
void ResolveMapFileSymbols(std::string& report, std::istream& map);
// The same with the first "*.map" file in `folder` (name order); nothing
// happens without one.
void ResolveMapFileSymbolsInFolder(std::string& report, const std::string& folder);

// A fault on purpose (the developer's crash switch): a write through a null
// pointer, which the installed handlers report as any other fault before
// the process ends with the fault's exit status.
[[noreturn]] void CrashOnPurpose();

// Writes the report and a final line end to the report path; false when it
// cannot be written.
bool WriteCrashFile(const std::string& report);

}  // namespace Lark
