// The log settings file: "<program>.log.ini" next to the program, read once
// on the first log entry request, raising or lowering levels per channel.
//
//   [!]            ; the global switch
//   =*             ; every level on
//   [*]            ; defaults, copied over every named channel
//   errors=*
//   [tovre.io]
//   i=5
#pragma once

#include <istream>

namespace tovre {

// Opens log_ini_file_name in the program's folder and applies it; does
// nothing when the file does not open. Never throws: a damaged file or a
// reserved form ("+=", "-=") stops the reading, keeps the values applied
// before it and leaves one warning on the root channel.
void load_log_settings();
// The same for a file of a given name (searched like the settings file when
// it has no folder part).
void load_log_settings(const char* file_name);

// Applies every token of the stream to the settings records. Throws
// tovre::Exception "NOT IMPLEMENTED" for the reserved forms "+=" and "-=".
void load_log_ini(std::istream& in);

}  // namespace tovre
