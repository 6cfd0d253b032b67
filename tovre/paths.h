// Path texts, folder creation and removal, the per-user and writable data
// folders, and the lookup form the pack-file layer finds files by. Paths are
// 8-bit texts; both '\' and '/' separate folders unless a function says
// otherwise. Every access to the disk goes through the platform's path
// resolver, so either separator and any letter case reach the real file.
#pragma once

#include <cstdint>
#include <string>

namespace Lark {

// The text before the last separator (with it when keep_separator); empty
// when there is none.
std::string get_directory(const std::string& path, bool keep_separator);
// The text after the last separator (the whole path without one); without the
// extension it stops before a last '.' that follows the last separator.
std::string get_file_name(const std::string& path, bool without_extension);
std::string strip_directory(const std::string& path);
// The path without one trailing '\' or '/'.
std::string remove_trailing_separator(const std::string& path);

// Creates each folder along the path, then the path itself; failures are
// ignored.
void make_directories(const std::string& path);

// Folds the leading "..", "." and separator segments of a relative path into
// a base folder (only the leading ones); a path with a drive letter is
// answered unchanged. The result uses '\' when either input does, else '/'.
std::string resolve_path(const std::string& relative, const std::string& base);

// Last-write time of the file as whole seconds since 1970-01-01 UTC (kept to
// 32 bits); 0 when the file is missing.
int32_t get_file_date(const std::string& path);

// The framework's writable data folder (a separator is appended). Empty means
// the current folder.
void set_data_folder(const std::string& path);
const std::string& data_folder_setting();

// The per-user application-data folder followed directly by the subfolder
// name (no separator added); empty while no subfolder name was set.
void set_app_data_subfolder(const char* name);
const std::string& get_app_data_folder();

// Windows version questions keep their meaning for callers: never the
// Windows 95 family; always a modern system.
bool is_windows_9x();
bool is_windows_vista_or_later();

}  // namespace Lark

// Removes the folder with everything in it; false when anything could not be
// removed (what could not be removed stays) or the name is one character or
// less.
bool DeleteTree(const std::string& folder);

// The pack-file lookup form of a name, into a buffer of 260 characters: a
// leading current-folder prefix is dropped from an absolute name; each run of
// '\' and '/' becomes one '\'; a ".." segment after a separator removes the
// segment written before it; every other character is upper-cased. False (and
// an empty result) when the result would not fit the buffer.
bool NormalizePath(const char* name, char* out);
// The same against a given current folder (the one above asks the system).
bool NormalizePath(const char* name, char* out, const std::string& current_folder);
