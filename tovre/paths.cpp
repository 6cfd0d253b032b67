/*
 * Text helpers split and join paths without touching the disk, while make_directories,
 * get_file_date and DeleteTree reach the disk through the platform file layer. resolve_path folds
 * only the leading segments of a relative path into a base folder. The data-folder and
 * application-data settings live in function-local heap strings that are never destroyed. The
 * application-data folder is computed lazily and cached until its subfolder name changes.
 * NormalizePath builds the upper-case, '\'-separated key the pack-file layer looks names up by.
 */
#include "tovre/paths.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "tovre/pak/pak_interface.h"
#include "platform/fs.h"
#include "platform/system.h"

namespace Lark {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

size_t last_sep(const std::string& path) {
  size_t a = path.find_last_of("\\/");
  return a;
}

}  // namespace

std::string get_directory(const std::string& path, bool keep_separator) {
  size_t p = last_sep(path);
  if (p == std::string::npos) return std::string();
  return path.substr(0, keep_separator ? p + 1 : p);
}

std::string get_file_name(const std::string& path, bool without_extension) {
  size_t p = last_sep(path);
  std::string name = p == std::string::npos ? path : path.substr(p + 1);
  if (without_extension) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

std::string strip_directory(const std::string& path) { return get_file_name(path, false); }

std::string remove_trailing_separator(const std::string& path) {
  if (!path.empty() && is_sep(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string resolve_path(const std::string& relative, const std::string& base) {
  // A drive-letter path is returned as is, without consulting the base.
  if (relative.size() >= 2 && relative[1] == ':') return relative;
  char sep = '/';
  if (relative.find('\\') != std::string::npos || base.find('\\') != std::string::npos) sep = '\\';
  std::string drive;
  std::string folder = base;
  if (base.size() >= 2 && base[1] == ':') {
    drive = base.substr(0, 2);
    folder = base.substr(2);
  }
  // The folder is kept ending in a separator so segments can be appended and trimmed the same way
  // each time.
  if (!folder.empty() && !is_sep(folder.back())) folder.push_back(sep);
  std::string rest = relative;
  // Only leading "..", "." and empty segments are folded; the first ordinary segment is appended
  // and the loop stops, so any later ".." stays in the text. Example: relative "../x/y.txt" with
  // base "C:\game\data" gives folder "\game\" after "..", then "\game\x\", and the result
  // "C:\game\x\y.txt".
  while (!folder.empty()) {
    size_t p = rest.find_first_of("\\/");
    if (p == std::string::npos) break;
    std::string segment = rest.substr(0, p);
    rest = rest.substr(p + 1);
    if (segment == "..") {
      // Drop the folder's last segment (the folder ends with a separator).
      std::string trimmed = folder.substr(0, folder.size() - 1);
      size_t q = trimmed.find_last_of("\\/");
      std::string last = q == std::string::npos ? trimmed : trimmed.substr(q + 1);
      // A ".." cannot cancel a ".." that was already kept, nor go above an empty folder, so
      // another ".." is appended instead.
      if (last == ".." || trimmed.empty()) {
        folder += "..";
        folder.push_back(sep);
      } else {
        folder = q == std::string::npos ? std::string() : trimmed.substr(0, q + 1);
      }
    } else if (segment == ".") {
      continue;
    } else if (segment.empty()) {
      // A leading separator makes the rest start at the root of the drive.
      folder = std::string(1, sep);
      break;
    } else {
      folder += segment;
      folder.push_back(sep);
      break;
    }
  }
  std::string result = drive + folder + rest;
  for (char& c : result)
    if (is_sep(c)) c = sep;
  return result;
}

namespace {
std::string& data_folder_value() {
  // Allocated once and never freed, so the string stays usable until the process ends, whatever
  // order statics are destroyed in.
  static std::string* value = new std::string;
  return *value;
}
std::string& app_data_subfolder() {
  static std::string* value = new std::string;
  return *value;
}
std::string& app_data_folder_cache() {
  static std::string* value = new std::string;
  return *value;
}
}  // namespace

void set_data_folder(const std::string& path) {
  std::string v = path;
  // An empty path keeps meaning the current folder.
  if (!v.empty() && !is_sep(v.back())) v.push_back('\\');
  data_folder_value() = v;
}

const std::string& data_folder_setting() { return data_folder_value(); }

void set_app_data_subfolder(const char* name) {
  app_data_subfolder() = name ? name : "";
  // Clearing the cache makes the next get_app_data_folder rebuild it with the new name.
  app_data_folder_cache().clear();
}

const std::string& get_app_data_folder() {
  std::string& cache = app_data_folder_cache();
  // When the platform reports no folder, the cache stays empty and the next call asks again.
  if (cache.empty() && !app_data_subfolder().empty()) {
    std::string base = platform::app_data_folder();
    if (!base.empty()) {
      platform::fs::create_folders(base);
      cache = base + app_data_subfolder();
    }
  }
  return cache;
}

void make_directories(const std::string& path) {
  // Starting at 1 and skipping a separator right after another avoids creating an empty or
  // repeated prefix: "a/b//c" creates "a", "a/b", then "a/b//c".
  for (size_t i = 1; i < path.size(); ++i)
    if (is_sep(path[i]) && !is_sep(path[i - 1])) platform::fs::create_folder(path.substr(0, i));
  platform::fs::create_folder(path);
}

int32_t get_file_date(const std::string& path) {
  std::string target = path;
  // With '*' or '?' the mask is listed in its folder and the first listed entry's date is used; no
  // match gives 0.
  if (path.find_first_of("*?") != std::string::npos) {
    size_t sep = path.find_last_of("\\/");
    std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep);
    std::string mask = sep == std::string::npos ? path : path.substr(sep + 1);
    std::vector<platform::fs::DirEntry> entries;
    if (!platform::fs::list_folder(folder, mask, entries) || entries.empty()) return 0;
    target = folder.empty() ? entries[0].name : folder + "/" + entries[0].name;
  }
  platform::fs::FileInfo info = platform::fs::file_info(target);
  if (!info.exists) return 0;
  int64_t seconds = info.modified_ns / 1000000000LL;
  // The seconds are cut to their low 32 bits, then read as signed.
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

bool is_windows_9x() { return false; }
bool is_windows_vista_or_later() { return true; }

}  // namespace Lark

namespace {

// A name with a drive letter or a leading separator.
bool names_absolute_path(const char* p) {
  return (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') || p[0] == '/' || p[0] == '\\';
}

}  // namespace

bool NormalizePath(const char* name, char* out, const std::string& current_folder) {
  out[0] = '\0';
  if (name == nullptr) return false;
  const char* p = name;
  // An absolute name that begins with the current folder loses that prefix.
  bool absolute = names_absolute_path(p);
  // A current folder longer than 256 characters is not compared.
  if (absolute && !current_folder.empty() && current_folder.size() <= 256) {
    size_t n = current_folder.size();
    bool match = std::strlen(p) > n;
    // Letters compare without case and '\' matches '/'. The name must also be longer than the
    // folder and have a separator right after it, so "C:/GameX/a" keeps its prefix against
    // "C:/game".
    for (size_t i = 0; match && i < n; ++i) {
      char a = p[i], b = current_folder[i];
      bool both_sep = (a == '\\' || a == '/') && (b == '\\' || b == '/');
      if (!both_sep && std::toupper(static_cast<unsigned char>(a)) != std::toupper(static_cast<unsigned char>(b))) match = false;
    }
    if (match && (p[n] == '\\' || p[n] == '/')) p += n + 1;
  }
  std::string result;
  bool skip_separator = false;
  size_t len = std::strlen(p);
  for (size_t i = 0; i < len;) {
    char c = p[i];
    if (c == '\\' || c == '/') {
      while (i < len && (p[i] == '\\' || p[i] == '/')) ++i;
      if (skip_separator) {
        skip_separator = false;
        continue;
      }
      result.push_back('\\');
      continue;
    }
    skip_separator = false;
    bool after_separator = !result.empty() && result.back() == '\\';
    // Example: "a\b\..\c" holds "A\B\" when ".." is met; the trailing '\' and "B" are cut, leaving
    // "A\", the separator after ".." is skipped, and the result is "A\C". A ".." at the very
    // start, with no separator before it, is copied as text.
    if (c == '.' && i + 1 < len && p[i + 1] == '.' && after_separator &&
        (i + 2 == len || p[i + 2] == '\\' || p[i + 2] == '/')) {
      // Remove the segment written before, with its separator.
      result.pop_back();
      size_t q = result.find_last_of('\\');
      result.resize(q == std::string::npos ? 0 : q + 1);
      skip_separator = result.empty() || result.back() == '\\';
      i += 2;
      continue;
    }
    // Only ASCII letters are upper-cased; other bytes pass unchanged.
    result.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    ++i;
  }
  // The capacity counts the terminating zero; on failure out keeps the empty text written at the
  // start.
  if (result.size() + 1 > Lark::kPakPathCapacity) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool NormalizePath(const char* name, char* out) {
  // Only an absolute name is compared with the current folder: a relative
  // one is normalised without asking the system for it.
  const bool absolute = name != nullptr && names_absolute_path(name);
  return NormalizePath(name, out, absolute ? platform::current_folder() : std::string());
}

namespace {

// Removes a folder's content and the folder; symbolic links are removed as
// links. A read-only file is kept (and the result is false), as the system
// the data was made for does.
bool delete_tree_at(const std::string& folder) {
  std::vector<platform::fs::DirEntry> entries;
  if (!platform::fs::list_folder(folder, "*", entries)) return false;
  bool ok = true;
  for (const auto& e : entries) {
    std::string path = folder + "/" + e.name;
    // A link to a folder is removed as a link rather than descended into.
    if (e.is_folder && !e.is_symlink) {
      // The call comes before "&& ok", so an earlier failure does not stop the rest from being
      // removed.
      ok = delete_tree_at(path) && ok;
    } else if (e.read_only && !e.is_symlink) {
      ok = false;
    } else {
      ok = platform::fs::remove_file(path) && ok;
    }
  }
  // The folder itself is removed only when everything in it was.
  if (ok) ok = platform::fs::remove_empty_folder(folder);
  return ok;
}

}  // namespace

bool DeleteTree(const std::string& folder) {
  // An empty or one-character name, such as a lone root separator, is refused.
  if (folder.size() <= 1) return false;
  platform::fs::FileInfo info = platform::fs::file_info(folder, false);
  if (!info.exists) return false;
  // A link named directly is removed itself, leaving what it points to.
  if (info.is_symlink) return platform::fs::remove_file(folder);
  return delete_tree_at(platform::fs::resolve_path(folder));
}
