// System queries: the executable's own path, the per-user application-data
// folder, the memory page size, whether a debugger is attached, system error
// texts, a debugger trap, and the windows-1251 to UTF-8 conversion used at
// the operating-system boundary. Linux only (/proc, XDG); there is no short
// (8.3) path form and no debugger output window (stderr stands in for it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
const std::string& executable_path();
// Folder of the executable with a final '/'; empty when unknown.
const std::string& executable_folder();
// File name of the executable without folder and extension; empty when
// unknown.
const std::string& program_name();

// The user's application-data folder: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share. No final separator; empty when neither
// variable gives a usable folder. The folder is not created.
std::string app_data_folder();

// The current working folder; empty when it cannot be read.
std::string current_folder();

// Memory page size of the system; 4096 when the system reports nothing.
std::size_t page_size();

// True when a tracer (debugger) is attached to this process.
bool debugger_attached();

// Stops in the debugger when one is attached; does nothing otherwise (a trap
// without a debugger would kill the process).
void debug_break();

// Writes text where a developer watching the process sees it (stderr).
void debugger_output(std::string_view text);

// The calling thread's last system error code (errno).
int last_error();
// Sets the calling thread's last system error code.
void set_last_error(int code);
// The system's message for an error code, without trailing line ends;
// empty when the system has no message for it.
std::string system_error_text(int code);

// Raises the abort signal; ends the process.
[[noreturn]] void abort_process();

// Text conversion at the system boundary: internal 8-bit text is
// windows-1251; the log file, the terminal and SDL take UTF-8.
bool is_valid_utf8(std::string_view text);
std::string cp1251_to_utf8(std::string_view text);
// The Unicode character of one windows-1251 byte (0x98, unused, gives U+FFFD).
char32_t cp1251_to_unicode(unsigned char c);
// One Unicode character as its windows-1251 byte; `missing` for a character
// the code page lacks.
char unicode_to_cp1251(char32_t c, char missing = '?');
// Text that is valid UTF-8 already is returned unchanged, anything else is
// taken as windows-1251 and converted.
std::string to_display_utf8(std::string_view text);
// UTF-8 to windows-1251; characters windows-1251 cannot hold and malformed
// sequences become '?'.
std::string utf8_to_cp1251(std::string_view text);

}  // namespace platform
