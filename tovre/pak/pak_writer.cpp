/*
 * Turns a list of named entries into pack bytes and writes a folder's files out as a pack.
 * write_pack_from_folder gathers the regular files under a folder in sorted path order and reads
 * each one, with its last-write time, into an entry. It hands the list to build_pack and saves the
 * result through the atomic writer. build_pack lays out the header, one directory record per
 * entry, the end-of-directory marker and then all file data in entry order, passing every byte
 * through put_u8.
 */
#include "tovre/pak/pak_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

#include "tovre/atomic_save.h"
#include "tovre/pak/pak_interface.h"
#include "tovre/player_notices.h"
#include "platform/fs.h"

namespace Lark {

namespace fs = std::filesystem;

namespace {

void put_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(static_cast<uint8_t>(v ^ kPakScrambleKey)); }
// Writes little-endian: 0x01020304 appends the bytes 04 03 02 01, each scrambled by put_u8.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) put_u8(out, static_cast<uint8_t>(v >> (8 * i)));
}

// Lets each failure path set the reason, when a slot was given, and return false in one statement.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool build_pack(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  // Nine fixed bytes: magic and version (four each) plus the one-byte end-of-directory marker.
  // Each entry adds a flag byte, a length byte, its name, twelve bytes of size and time, and its
  // data, so a 7-byte name with 100 data bytes adds 2+7+12+100 = 121.
  uint64_t total = 9;
  for (const auto& e : entries) {
    if (e.name.empty() || e.name.size() > 255) return fail(error, "name length out of range: " + e.name);
    total += 2 + e.name.size() + 12 + e.data.size();
  }
  // Checked before anything is written so the 32-bit size fields cannot wrap; the exact total is
  // then reserved.
  if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return fail(error, "pack larger than 2 GB");
  out.reserve(static_cast<size_t>(total));
  put_u32(out, kPakMagic);
  put_u32(out, kPakVersion);
  for (const auto& e : entries) {
    put_u8(out, 0);
    put_u8(out, static_cast<uint8_t>(e.name.size()));
    for (char c : e.name) put_u8(out, static_cast<uint8_t>(c));
    put_u32(out, static_cast<uint32_t>(e.data.size()));
    // The 64-bit file time goes out as its low word, then its high word.
    put_u32(out, static_cast<uint32_t>(e.file_time));
    put_u32(out, static_cast<uint32_t>(e.file_time >> 32));
  }
  put_u8(out, kPakEndOfDirectory);
  // Data follows the whole directory in the same entry order, so each file's bytes start where the
  // previous entry's bytes end.
  for (const auto& e : entries)
    for (uint8_t b : e.data) put_u8(out, b);
  return true;
}

bool write_pack_from_folder(const std::string& folder_name, const std::string& pack_name, std::string* error,
                            size_t* file_count) {
  const std::string folder = platform::fs::resolve_path(folder_name);
  const std::string pack_path = platform::fs::resolve_path(pack_name);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return fail(error, "not a folder: " + folder);
  fs::path root = fs::path(folder);
  fs::path target = fs::absolute(pack_path, ec);
  std::vector<fs::path> files;
  // Errors on single entries go to e2 and only skip or keep that entry; an error in the listing
  // itself ends the walk and is reported below.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    // If the comparison fails, for instance because no pack exists yet, the file is kept.
    if (fs::equivalent(it->path(), target, e2)) continue;  // never pack the pack itself
    files.push_back(it->path());
  }
  if (ec) return fail(error, "cannot list " + folder + ": " + ec.message());
  // Sorting makes the entry order, and so the pack bytes, the same on every run for the same
  // files.
  std::sort(files.begin(), files.end());
  std::vector<PakWriterEntry> entries;
  for (const auto& f : files) {
    PakWriterEntry e;
    std::string rel = fs::relative(f, root, ec).generic_string();
    if (ec) return fail(error, "cannot name " + f.string());
    std::replace(rel.begin(), rel.end(), '/', '\\');
    e.name = rel;
    std::ifstream in(f, std::ios::binary);
    if (!in) return fail(error, "cannot read " + f.string());
    e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(error, "cannot read " + f.string());
    auto t = fs::last_write_time(f, ec);
    if (!ec) {
      auto sys = std::chrono::file_clock::to_sys(t);
      // Nanoseconds since 1970 divided by 100 give 100-nanosecond ticks, and the added constant
      // moves them to the FILETIME epoch. When the time cannot be read, file_time stays 0.
      auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() / 100;
      e.file_time = static_cast<uint64_t>(ticks + 116444736000000000LL);
    }
    entries.push_back(std::move(e));
  }
  std::vector<uint8_t> bytes;
  if (!build_pack(entries, bytes, error)) return false;
  const tovre::SaveResult saved = tovre::write_file_atomically(
      pack_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!saved)
    return fail(error, "cannot write " + target.string() + " (" + saved.step_name() + "): " +
                           tovre::reason_text(saved.error));
  if (file_count) *file_count = entries.size();
  return true;
}

}  // namespace Lark
