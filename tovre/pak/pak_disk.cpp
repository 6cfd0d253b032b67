/*
 * Wraps C stdio streams in PakFileHandle for files read straight from the disk. open resolves the
 * name, refuses folders and allocates the handle. Each other call checks the handle and its
 * stream, then passes to the matching stdio call, and close frees both. The text_mode flag is set
 * once at open and makes getc and gets fold a carriage return followed by a line feed into one
 * line feed. list splits a pattern into folder and mask, asks the platform for the matching
 * entries, and fills one PakFindData per entry from that entry's file info.
 */
#include "tovre/pak/pak_disk.h"

#include "platform/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Lark::pak_disk {

std::string resolve(const std::string& name) { return platform::fs::resolve_path(name); }

// A null name or mode gives null without touching the file system.
PakFileHandle* open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  std::string real = resolve(name);
  std::FILE* f = std::fopen(real.c_str(), mode);
  if (f == nullptr) return nullptr;
  // A folder is no file to read or write (asked of the open file: a name
  // that does not exist costs no more than the open).
  if (platform::fs::is_folder_handle(fileno(f))) {
    std::fclose(f);
    // EISDIR lets a caller tell a folder apart from a name that fopen could not open.
    errno = EISDIR;
    return nullptr;
  }
  // The caller owns the handle until close, which closes the stream and then deletes the handle.
  auto* h = new PakFileHandle;
  h->stream = f;
  // A 'b' anywhere in the mode ("rb", "r+b") makes the stream binary; any other mode is treated as
  // text.
  h->text_mode = std::strchr(mode, 'b') == nullptr;
  return h;
}

int close(PakFileHandle* file) {
  if (file == nullptr) return 0;
  if (file->stream != nullptr) std::fclose(file->stream);
  delete file;
  return 0;
}

int seek(PakFileHandle* file, long offset, int origin) {
  if (file == nullptr || file->stream == nullptr) return -1;
  return std::fseek(file->stream, offset, origin);
}

int32_t tell(PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return -1;
  return static_cast<int32_t>(std::ftell(file->stream));
}

size_t read(void* buffer, size_t element_size, size_t count, PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return 0;
  return std::fread(buffer, element_size, count, file->stream);
}

int getc(PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return EOF;
  int c = std::fgetc(file->stream);
  // In text mode "\r\n" reads as '\n'. A lone '\r' is returned as is, and the byte after it is
  // pushed back, so the next call still sees it.
  if (c == '\r' && file->text_mode) {
    int next = std::fgetc(file->stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file->stream);
  }
  return c;
}

// Reads 16-bit little-endian units: bytes 0x41, 0x00 give 0x0041. A unit equal to '\r' is skipped
// whatever the mode, and a unit missing either byte ends the text with 0xFFFF.
int getc_wide(PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return 0xFFFF;
  for (;;) {
    int lo = std::fgetc(file->stream);
    if (lo == EOF) return 0xFFFF;
    int hi = std::fgetc(file->stream);
    if (hi == EOF) return 0xFFFF;
    int c = lo | (hi << 8);
    if (c != '\r') return c;
  }
}

int ungetc(int character, PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return EOF;
  return std::ungetc(character, file->stream);
}

char* gets(char* buffer, int capacity, PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr || buffer == nullptr || capacity <= 0) return nullptr;
  char* r = std::fgets(buffer, capacity, file->stream);
  if (r != nullptr && file->text_mode) {
    size_t n = std::strlen(buffer);
    // fgets keeps the line feed, so the text-mode line "ab\r\n" comes back as "ab\n". A line cut
    // short by capacity before its '\n' keeps its '\r'.
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
      buffer[n - 2] = '\n';
      buffer[n - 1] = '\0';
    }
  }
  return r;
}

bool eof(PakFileHandle* file) {
  if (file == nullptr || file->stream == nullptr) return true;
  return std::feof(file->stream) != 0;
}

std::vector<PakFindData> list(const std::string& pattern) {
  std::vector<PakFindData> out;
  size_t sep = pattern.find_last_of("\\/");
  // A pattern right below the root lists the root.
  std::string folder = sep == std::string::npos ? std::string() : sep == 0 ? std::string("/") : pattern.substr(0, sep);
  std::string mask = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  std::vector<platform::fs::DirEntry> entries;
  if (!platform::fs::list_folder(folder, mask, entries)) return out;
  for (const auto& e : entries) {
    PakFindData d;
    d.attributes = e.is_folder ? kPakAttributeFolder : 0;
    platform::fs::FileInfo info = platform::fs::file_info(folder.empty() ? e.name : folder + "/" + e.name);
    // The size is split into the find record's two 32-bit halves: 0x100000010 gives size_high 1
    // and size_low 0x10. A folder always reports 0.
    uint64_t size = e.is_folder ? 0 : static_cast<uint64_t>(info.size);
    d.size_low = static_cast<uint32_t>(size);
    d.size_high = static_cast<uint32_t>(size >> 32);
    // When the info lookup finds nothing, all three times stay 0.
    if (info.exists) {
      // FILETIME: 100 ns steps since 1601-01-01.
      uint64_t t = static_cast<uint64_t>(info.modified_ns / 100 + 116444736000000000LL);
      d.creation_time = d.last_access_time = d.last_write_time = t;
    }
    d.file_name = e.name;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace Lark::pak_disk
