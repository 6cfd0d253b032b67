// Small helpers of the framework: a printf-style line to the developer
// output, a path with a trailing separator, the writable data folder, and the decimal reader of the
// number lists in descriptor scripts.
#pragma once

#include <string>

namespace Lark {

// Formats like printf and writes the text to the developer output (standard
// error here; there is no debugger output channel).
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An empty path stays empty; a path ending in '\' or '/' is unchanged;
// otherwise '\' (backslash true) or '/' is appended.
std::string add_trailing_separator(const std::string& path, bool backslash);

// A copy of the framework's writable data folder (set_data_folder in
// tovre/paths.h); empty means the current folder.
std::string get_data_folder();

// An optional '-', decimal digits, and an optional '.' with decimal digits.
// No exponent, no '+', no white space; the empty text is false. On false the
// value is 0.
bool parse_wide_decimal(const std::u16string& text, double& value);

}  // namespace Lark
