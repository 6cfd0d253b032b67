/*
 * Keeps a directory of the files in mounted packs, keyed by upper-case lookup names, and answers
 * stdio-like calls on handles that either read a pack entry or pass through to pak_disk. mount
 * parses a pack's header and directory into a PakMapping, then merges its entries into directory_
 * under an exclusive lock; remove_pack rebuilds the directory from the packs left. Pack reads
 * unscramble each byte as they copy it and keep the position in the handle. Searches walk the pack
 * directory first and the disk listing after it. The free shims send each call to the published
 * instance, else to pak_disk.
 */
#include "tovre/pak/pak_interface.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "tovre/pak/pak_disk.h"
#include "tovre/paths.h"
#include "platform/mapped_file.h"

namespace Lark {

// One mounted pack. Its bytes come either from file (a mapping of the disk file) or from memory (a
// copy), and data/size point at whichever is in use. PakEntry::mapping points here raw, while
// mappings_ and open handles share ownership.
struct PakMapping {
  std::string name;
  platform::MappedFile file;
  std::vector<uint8_t> memory;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // What the pack puts in the directory (its own entry first), so that the
  // directory can be made again from the packs left when one is removed.
  std::vector<std::pair<std::string, PakEntry>> entries;
};

// The state of one search across calls. last_key is the directory key answered last, which lets
// find_in_pack resume just after it. Once disk_started is set, the pack part is over and results
// come from disk_results at disk_index.
struct PakSearch {
  std::string pattern;       // normalised, for the pack part
  std::string disk_pattern;  // as given, for the disk part
  std::string last_key;
  bool disk_started = false;
  std::vector<PakFindData> disk_results;
  size_t disk_index = 0;
};

namespace {

// Set by the first PakInterface constructed and by set_pak_interface; the shims read it on every
// call.
std::atomic<PakInterfaceBase*> g_published{nullptr};

// Only plain read modes ("r", "rb", "rt", in any case) can be served from a pack; "r+", "w" and
// the like always reach the disk.
bool mode_is_read(const char* mode) {
  if (mode == nullptr) return false;
  std::string m;
  for (const char* p = mode; *p; ++p) m.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  return m == "r" || m == "rb" || m == "rt";
}

// Upper-cases ASCII letters byte by byte, independent of the locale, and leaves every other byte
// as it is.
std::string upper_bytes(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Reads the scrambled pack bytes with bounds checks.
class PackReader {
 public:
  PackReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool u8(uint8_t& v) {
    if (pos_ >= size_) return false;
    // Every byte read is XORed with kPakScrambleKey before use.
    v = static_cast<uint8_t>(data_[pos_++] ^ kPakScrambleKey);
    return true;
  }
  bool u32(uint32_t& v) {
    if (size_ - pos_ < 4 || pos_ > size_) return false;
    v = 0;
    // Little-endian: unscrambled bytes 01 00 00 00 give 1.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i] ^ kPakScrambleKey) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool bytes(std::string& out, size_t n) {
    // Refuses without moving when fewer than n bytes are left; for names n is at most 255, since
    // the length is a single byte.
    if (size_ - pos_ < n) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(data_[pos_ + i] ^ kPakScrambleKey);
    pos_ += n;
    return true;
  }
  bool at_end() const { return pos_ >= size_; }
  size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Only patterns with a '*' match. The text before the first star must start the key and the text
// after it must end it; an empty or ".*" suffix accepts any ending. "DATA\\*.PNG" matches
// "DATA\\A.PNG" and also "DATA\\SUB\\B.PNG", because the star spans separators. suffix_len hands
// the suffix length to the folder test in find_in_pack.
bool matches_pattern(const std::string& key, const std::string& pattern, size_t* suffix_len) {
  size_t star = pattern.find('*');
  if (star == std::string::npos) return false;
  std::string prefix = pattern.substr(0, star);
  std::string suffix = pattern.substr(star + 1);
  *suffix_len = suffix.size();
  if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size()) return false;
  if (suffix.empty() || suffix == ".*") return true;
  if (key.size() < suffix.size() + prefix.size()) return false;
  return key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

PakInterfaceBase::~PakInterfaceBase() = default;

PakInterface::PakInterface() {
  PakInterfaceBase* expected = nullptr;
  // The swap only happens while nothing is published, so a second instance stays unpublished.
  g_published.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface() {
  PakInterfaceBase* expected = this;
  // Unpublishes only if this instance is still the published one, so a replacement set through
  // set_pak_interface stays in place.
  g_published.compare_exchange_strong(expected, nullptr);
}

bool PakInterface::AddPack(const std::string& name) {
  auto mapping = std::make_shared<PakMapping>();
  std::string real = pak_disk::resolve(name);
  // The resolved path is mapped, but the pack is registered under name as given, and that is the
  // name remove_pack matches.
  if (!mapping->file.open(real)) return false;
  mapping->data = mapping->file.data();
  mapping->size = mapping->file.size();
  return mount(std::move(mapping), name);
}

bool PakInterface::add_pack_memory(const std::string& name, const uint8_t* data, size_t size) {
  auto mapping = std::make_shared<PakMapping>();
  // The bytes are copied, so the caller may free its buffer once the call returns.
  mapping->memory.assign(data, data + size);
  mapping->data = mapping->memory.data();
  mapping->size = size;
  return mount(std::move(mapping), name);
}

bool PakInterface::mount(std::shared_ptr<PakMapping> mapping, const std::string& name) {
  mapping->name = name;
  // Entry offsets and sizes are int32_t, so a pack over 2^31 - 1 bytes is refused.
  if (mapping->size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  PackReader in(mapping->data, mapping->size);
  uint32_t magic = 0, version = 0;
  if (!in.u32(magic) || magic != kPakMagic) return false;
  if (!in.u32(version) || version != kPakVersion) return false;

  std::vector<std::pair<std::string, PakEntry>> found;
  uint64_t running = 0;
  for (;;) {
    uint8_t flags = 0;
    // Each record holds a flags byte, a name-length byte, the name, then the size and the two
    // halves of the file time, each four bytes. A missing byte where flags would be also ends the
    // directory.
    if (!in.u8(flags)) break;  // the data ended: the directory ends here
    if (flags & kPakEndOfDirectory) break;
    uint8_t name_length = 0;
    std::string entry_name;
    uint32_t size = 0, time_low = 0, time_high = 0;
    if (!in.u8(name_length) || !in.bytes(entry_name, name_length) || !in.u32(size) || !in.u32(time_low) ||
        !in.u32(time_high))
      return false;  // a record cut short
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
    PakEntry e;
    e.mapping = mapping.get();
    e.name = entry_name;
    e.file_time = (static_cast<uint64_t>(time_high) << 32) | time_low;
    // start is first the sum of the sizes before this entry, because file data follows the
    // directory back to back in record order. With sizes 10 and 20 and a directory ending at 60,
    // the entries start at 60 and 70.
    e.start = static_cast<int32_t>(running);  // offset added below
    e.size = static_cast<int32_t>(size);
    running += size;
    // Stops early once the data alone would pass the end of the pack; the full check with the
    // directory length follows the loop.
    if (running > mapping->size) return false;
    found.emplace_back(upper_bytes(entry_name), e);
  }
  const uint64_t offset = in.position();
  // Every file must lie inside the pack.
  if (offset + running > mapping->size) return false;
  // The sum stays within int32_t, because each file ends inside a pack of at most 2^31 - 1 bytes.
  for (auto& f : found) f.second.start = static_cast<int32_t>(f.second.start + offset);

  PakEntry self;
  self.mapping = mapping.get();
  self.name = name;
  self.start = 0;
  // The pack's own entry spans the whole file from offset 0, so reading it through read gives the
  // whole pack unscrambled.
  self.size = static_cast<int32_t>(mapping->size);
  // The pack itself can be opened by its name in any spelling.
  char self_key[kPakPathCapacity];
  // Keyed by NormalizePath when it succeeds, else by plain upper case. Entries found inside the
  // pack are always keyed by upper_bytes alone.
  mapping->entries.emplace_back(NormalizePath(name.c_str(), self_key) ? std::string(self_key) : upper_bytes(name),
                                self);
  mapping->entries.insert(mapping->entries.end(), found.begin(), found.end());
  // The steps above touch only the new mapping, so a failure before this point leaves the
  // directory and mappings_ unchanged; only the merge takes the exclusive lock.
  std::unique_lock<std::shared_mutex> guard(lock_);
  // Assigning by key lets this pack's entries replace same-named ones already in the directory.
  for (auto& f : mapping->entries) directory_[f.first] = f.second;
  mappings_.push_back(std::move(mapping));
  return true;
}

bool PakInterface::remove_pack(const std::string& name) {
  std::shared_ptr<PakMapping> removed;
  {
    std::unique_lock<std::shared_mutex> guard(lock_);
    // Matches the name exactly as passed to AddPack; when two packs share a name, the one mounted
    // first is removed.
    auto it = std::find_if(mappings_.begin(), mappings_.end(),
                           [&name](const std::shared_ptr<PakMapping>& m) { return m->name == name; });
    if (it == mappings_.end()) return false;
    removed = std::move(*it);
    mappings_.erase(it);
    // The directory again from the packs left, in mounting order (a later
    // pack's file replaces an earlier one's of the same name).
    directory_.clear();
    for (const auto& m : mappings_)
      for (const auto& f : m->entries) directory_[f.first] = f.second;
  }
  // Open handles keep their own reference; the mapping goes with the last.
  return true;
}

size_t PakInterface::pack_count() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return mappings_.size();
}

size_t PakInterface::entry_count() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return directory_.size();
}

// The caller must hold lock_, shared or exclusive. Answers null when the name cannot be
// normalised.
const PakEntry* PakInterface::find_entry_locked(const char* name) const {
  char key[kPakPathCapacity];
  if (!NormalizePath(name, key)) return nullptr;
  auto it = directory_.find(key);
  // The pointer is into directory_ and goes stale once a pack is added or removed.
  return it == directory_.end() ? nullptr : &it->second;
}

const PakEntry* PakInterface::find_entry(const char* name) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return find_entry_locked(name);
}

PakFileHandle* PakInterface::open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  if (mode_is_read(mode)) {
    // A shared lock: lookups can run beside one another, but not beside mount or remove_pack.
    std::shared_lock<std::shared_mutex> guard(lock_);
    if (const PakEntry* e = find_entry_locked(name)) {
      auto* h = new PakFileHandle;
      h->in_pack = true;
      // The entry is copied into the handle, so later directory changes leave it alone.
      h->entry = *e;
      // The handle shares ownership of the entry's mapping, which keeps entry.mapping->data valid
      // after remove_pack.
      for (const auto& m : mappings_)
        if (m.get() == e->mapping) h->pack = m;
      h->position = 0;
      return h;
    }
  }
  // A write mode, or a name no pack holds, goes to the disk.
  return pak_disk::open(name, mode);
}

int PakInterface::close(PakFileHandle* file) {
  if (file == nullptr) return 0;
  // A pack handle holds no stream; deleting it drops its reference to the pack.
  if (!file->in_pack) return pak_disk::close(file);
  delete file;
  return 0;
}

int PakInterface::seek(PakFileHandle* file, long offset, int origin) {
  if (file == nullptr) return -1;
  if (!file->in_pack) return pak_disk::seek(file, offset, origin);
  int64_t base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position; break;
    case SEEK_END: base = file->entry.size; break;
    default: return 0;
  }
  int64_t p = base + static_cast<int64_t>(offset);
  // A target out of range is clamped rather than refused: in a 100-byte entry, seek(-5, SEEK_SET)
  // lands on 0 and seek(10, SEEK_END) on 100, and both return 0.
  p = std::clamp<int64_t>(p, 0, file->entry.size);
  file->position = static_cast<int32_t>(p);
  return 0;
}

int32_t PakInterface::tell(PakFileHandle* file) {
  if (file == nullptr) return -1;
  if (!file->in_pack) return pak_disk::tell(file);
  return file->position;
}

size_t PakInterface::read(void* buffer, size_t element_size, size_t count, PakFileHandle* file) {
  if (file == nullptr) return 0;
  if (!file->in_pack) return pak_disk::read(buffer, element_size, count, file);
  if (element_size == 0 || count == 0) return 0;
  // position stays within 0..size, because seek clamps and reads stop at the end, so left is never
  // negative.
  size_t left = static_cast<size_t>(file->entry.size - file->position);
  size_t wanted = 0;
  // A product that overflows size_t asks for everything left. With element_size 4, count 10 and 6
  // bytes left, 6 bytes are copied and consumed, and 1 is returned.
  size_t n = __builtin_mul_overflow(element_size, count, &wanted) ? left : std::min(wanted, left);
  const uint8_t* src = file->entry.mapping->data + file->entry.start + file->position;
  uint8_t* dst = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ kPakScrambleKey);
  file->position += static_cast<int32_t>(n);
  return n / element_size;
}

int PakInterface::getc(PakFileHandle* file) {
  if (file == nullptr) return EOF;
  if (!file->in_pack) return pak_disk::getc(file);
  const uint8_t* base = file->entry.mapping->data + file->entry.start;
  while (file->position < file->entry.size) {
    // Every '\r' in a pack entry is skipped, whatever the mode, so "a\r\nb" reads as 'a', '\n',
    // 'b'.
    int c = base[file->position++] ^ kPakScrambleKey;
    if (c != '\r') return c;
  }
  return EOF;
}

int PakInterface::getc_wide(PakFileHandle* file) {
  if (file == nullptr) return 0xFFFF;
  if (!file->in_pack) return pak_disk::getc_wide(file);
  const uint8_t* base = file->entry.mapping->data + file->entry.start;
  // Each unit needs two bytes, so an odd last byte is never returned.
  while (file->entry.size - file->position >= 2) {
    int lo = base[file->position] ^ kPakScrambleKey;
    int hi = base[file->position + 1] ^ kPakScrambleKey;
    file->position += 2;
    int c = lo | (hi << 8);
    if (c != '\r') return c;
  }
  return 0xFFFF;
}

int PakInterface::ungetc(int character, PakFileHandle* file) {
  if (file == nullptr) return EOF;
  if (!file->in_pack) return pak_disk::ungetc(character, file);
  // Steps back one byte without storing character, so the next getc returns the byte actually in
  // the entry. At position 0 nothing moves.
  if (file->position > 0) --file->position;
  return character;
}

// Returns its first argument and ignores the other two.
void* PakInterface::pass_through(void* first, void*, void*) { return first; }

char* PakInterface::gets(char* buffer, int capacity, PakFileHandle* file) {
  if (file == nullptr || buffer == nullptr || capacity <= 0) return nullptr;
  if (!file->in_pack) return pak_disk::gets(buffer, capacity, file);
  int stored = 0;
  bool ended = false;
  // Reads through getc, so '\r' bytes are dropped and a line holds at most capacity - 1 characters
  // plus the terminator. With capacity 1 the result is an empty string at once.
  while (stored < capacity - 1) {
    int c = getc(file);
    if (c == EOF) {
      ended = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  // Null only when the entry was already at its end; a last line without '\n' is still returned.
  if (ended && stored == 0) return nullptr;
  return buffer;
}

bool PakInterface::eof(PakFileHandle* file) {
  if (file == nullptr) return true;
  if (!file->in_pack) return pak_disk::eof(file);
  // True as soon as the position reaches the end, even before a read has tried to go past it.
  return file->position >= file->entry.size;
}

bool PakInterface::find_in_pack(PakSearch* search, PakFindData* out) {
  std::shared_lock<std::shared_mutex> guard(lock_);
  // Resuming after last_key, rather than keeping an iterator, lets the lock be released between
  // calls.
  auto it = search->last_key.empty() ? directory_.begin() : directory_.upper_bound(search->last_key);
  for (; it != directory_.end(); ++it) {
    size_t suffix_len = 0;
    if (!matches_pattern(it->first, search->pattern, &suffix_len)) continue;
    const PakEntry& e = it->second;
    PakFindData d;
    const std::string& key = it->first;
    // An entry counts as a folder when a '\\' falls within the last suffix_len characters of its
    // key. With "DATA\\*.*" (suffix_len 2), "DATA\\A\\B" is a folder and "DATA\\AB.TXT" is not; a
    // pattern ending in '*' never marks a folder.
    bool folder = suffix_len > 0 && key.find('\\', key.size() - std::min(suffix_len, key.size())) != std::string::npos;
    d.attributes = folder ? kPakAttributeFolder : 0;
    d.creation_time = d.last_access_time = d.last_write_time = e.file_time;
    // size_high stays 0, since pack entries are under 2^31 bytes.
    d.size_low = static_cast<uint32_t>(e.size);
    size_t slash = e.name.find_last_of('\\');
    // The name reported is the stored name after its last '\\', in the pack's own case.
    d.file_name = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
    *out = d;
    search->last_key = key;
    return true;
  }
  return false;
}

PakSearch* PakInterface::find_first(const char* pattern, PakFindData* out) {
  if (pattern == nullptr || out == nullptr) return nullptr;
  auto search = std::make_unique<PakSearch>();
  char key[kPakPathCapacity];
  if (NormalizePath(pattern, key)) search->pattern = key;
  search->disk_pattern = pattern;
  // Pack matches come first. When the pack has none, or the pattern cannot be normalised, the disk
  // is listed at once with the pattern as given.
  if (!search->pattern.empty() && find_in_pack(search.get(), out)) return search.release();
  search->disk_started = true;
  search->disk_results = pak_disk::list(pattern);
  // With no match anywhere the unique_ptr frees the search and null is answered, so find_close is
  // needed only for a non-null result.
  if (search->disk_results.empty()) return nullptr;
  *out = search->disk_results[0];
  search->disk_index = 1;
  return search.release();
}

bool PakInterface::find_next(PakSearch* search, PakFindData* out) {
  if (search == nullptr || out == nullptr) return false;
  if (!search->disk_started) {
    // Disk entries follow the last pack match, with no check against names already answered from a
    // pack.
    if (!search->pattern.empty() && find_in_pack(search, out)) return true;
    search->disk_started = true;
    search->disk_results = pak_disk::list(search->disk_pattern);
    // Starts at 0 here, unlike the 1 in find_first, where the first disk result was already
    // answered.
    search->disk_index = 0;
  }
  if (search->disk_index >= search->disk_results.size()) return false;
  *out = search->disk_results[search->disk_index++];
  return true;
}

bool PakInterface::find_close(PakSearch* search) {
  // Deleting null does nothing, so closing a null search still answers true.
  delete search;
  return true;
}

PakInterfaceBase* get_pak_interface() {
  // Makes the process-wide instance exist first, so a call made during static initialisation still
  // finds an instance published.
  the_pak_interface();
  return g_published.load(std::memory_order_acquire);
}

PakInterfaceBase* set_pak_interface(PakInterfaceBase* pak) {
  the_pak_interface();
  // Passing null unpublishes, which sends the shims to pak_disk.
  return g_published.exchange(pak);
}

// Built on the first call; the local static is initialised once even when several threads make
// that call, and its constructor publishes it unless another instance already is.
PakInterface& the_pak_interface() {
  // Never destroyed: handles may still be closed by other static objects at exit.
  static PakInterface* instance = new PakInterface;
  return *instance;
}

namespace {
// The process-wide instance exists from static initialisation on.
[[maybe_unused]] PakInterface& g_instance = the_pak_interface();
}  // namespace

PakFileHandle* pak_open(const char* name, const char* mode) {
  // The published pointer is read on every call, so calling set_pak_interface between an open and
  // its close sends the close to another instance.
  if (PakInterfaceBase* p = get_pak_interface()) return p->open(name, mode);
  return pak_disk::open(name, mode);
}
int pak_close(PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->close(file);
  return pak_disk::close(file);
}
int pak_seek(PakFileHandle* file, long offset, int origin) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->seek(file, offset, origin);
  return pak_disk::seek(file, offset, origin);
}
int32_t pak_tell(PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->tell(file);
  return pak_disk::tell(file);
}
size_t pak_read(void* buffer, size_t element_size, size_t count, PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->read(buffer, element_size, count, file);
  return pak_disk::read(buffer, element_size, count, file);
}
int pak_getc(PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->getc(file);
  return pak_disk::getc(file);
}
int pak_ungetc(int character, PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->ungetc(character, file);
  return pak_disk::ungetc(character, file);
}
char* pak_gets(char* buffer, int capacity, PakFileHandle* file) {
  if (PakInterfaceBase* p = get_pak_interface()) return p->gets(buffer, capacity, file);
  return pak_disk::gets(buffer, capacity, file);
}

}  // namespace Lark
