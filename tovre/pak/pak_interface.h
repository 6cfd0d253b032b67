// The framework's file layer: a mounted pack file ("main.pak") is searched
// first, the disk second. Files are reached through stdio-like operations on
// a PakFileHandle that points either into a pack or at a disk file.
//
// One process-wide instance is published in-process (never through memory
// another process could write); the redirect shims (pak_open, pak_read, ...)
// use it, or plain stdio while no instance is published. The application's
// start-up mounts "main.pak" from the program's folder into it and its
// shutdown takes the pack away again.
//
// Threads: files may be opened and read from any thread while packs are
// mounted or removed (the directory is guarded by a lock); a handle keeps
// the pack it reads from until it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Lark {

// Pack format, after unscrambling (every byte is stored XOR kPakScrambleKey).
inline constexpr uint32_t kPakMagic = 0xBAC04AC0u;
inline constexpr uint32_t kPakVersion = 0;
inline constexpr uint8_t kPakScrambleKey = 0xF7;
inline constexpr uint8_t kPakEndOfDirectory = 0x80;  // flags bit 7
inline constexpr size_t kPakPathCapacity = 260;       // lookup form, terminator included

struct PakMapping;

// One file inside a mounted pack.
struct PakEntry {
  const PakMapping* mapping = nullptr;
  std::string name;        // as stored in the pack, in its own case
  uint64_t file_time = 0;  // Windows FILETIME (100 ns steps since 1601)
  int32_t start = 0;       // offset in the pack file
  int32_t size = 0;
};

// What open answers; owned by the caller until close.
struct PakFileHandle {
  bool in_pack = false;
  PakEntry entry;             // valid when in_pack
  std::shared_ptr<const PakMapping> pack;  // holds the entry's pack while open
  int32_t position = 0;       // 0..entry.size
  std::FILE* stream = nullptr;  // disk file, else null
  bool text_mode = false;     // disk file opened without 'b'
};

// One search result (the fields of the system's find record the layer fills).
struct PakFindData {
  uint32_t attributes = 0;  // 0x10: folder
  uint64_t creation_time = 0;
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
  uint32_t size_high = 0;
  uint32_t size_low = 0;
  std::string file_name;
};

inline constexpr uint32_t kPakAttributeFolder = 0x10;

struct PakSearch;

class PakInterfaceBase {
 public:
  virtual ~PakInterfaceBase();
  virtual PakFileHandle* open(const char* name, const char* mode) = 0;
  virtual int close(PakFileHandle* file) = 0;
  virtual int seek(PakFileHandle* file, long offset, int origin) = 0;
  virtual int32_t tell(PakFileHandle* file) = 0;
  virtual size_t read(void* buffer, size_t element_size, size_t count, PakFileHandle* file) = 0;
  virtual int getc(PakFileHandle* file) = 0;
  virtual int getc_wide(PakFileHandle* file) = 0;
  virtual int ungetc(int character, PakFileHandle* file) = 0;
  virtual void* pass_through(void* first, void* second, void* third) = 0;
  virtual char* gets(char* buffer, int capacity, PakFileHandle* file) = 0;
  virtual bool eof(PakFileHandle* file) = 0;
  virtual PakSearch* find_first(const char* pattern, PakFindData* out) = 0;
  virtual bool find_next(PakSearch* search, PakFindData* out) = 0;
  virtual bool find_close(PakSearch* search) = 0;
};

class PakInterface : public PakInterfaceBase {
 public:
  // Publishes this instance when none is published yet (the first wins).
  PakInterface();
  // Frees the mounted packs; unpublishes this instance if it is the one
  // published. The process-wide instance is never destroyed.
  ~PakInterface() override;
  PakInterface(const PakInterface&) = delete;
  PakInterface& operator=(const PakInterface&) = delete;

  // Mounts a pack file. False (and nothing mounted) when the file cannot be
  // mapped, its header is wrong, its directory is cut short or names data
  // outside the file. Files of a later pack replace same-named earlier ones.
  bool AddPack(const std::string& name);
  // Mounts a pack held in memory (the bytes are copied); same checks.
  bool add_pack_memory(const std::string& name, const uint8_t* data, size_t size);
  // Takes the pack mounted under `name` (as given to AddPack) away: its
  // files are looked for on the disk again, and a name that an earlier pack
  // holds too reaches that one. Handles open in it stay readable until they
  // are closed. False when no pack of that name is mounted.
  bool remove_pack(const std::string& name);
  // Number of packs mounted.
  size_t pack_count() const;

  PakFileHandle* open(const char* name, const char* mode) override;
  int close(PakFileHandle* file) override;
  int seek(PakFileHandle* file, long offset, int origin) override;
  int32_t tell(PakFileHandle* file) override;
  size_t read(void* buffer, size_t element_size, size_t count, PakFileHandle* file) override;
  int getc(PakFileHandle* file) override;
  int getc_wide(PakFileHandle* file) override;
  int ungetc(int character, PakFileHandle* file) override;
  void* pass_through(void* first, void* second, void* third) override;
  char* gets(char* buffer, int capacity, PakFileHandle* file) override;
  bool eof(PakFileHandle* file) override;
  PakSearch* find_first(const char* pattern, PakFindData* out) override;
  bool find_next(PakSearch* search, PakFindData* out) override;
  bool find_close(PakSearch* search) override;

  // Number of files in the directory (the packs' own entries included).
  size_t entry_count() const;
  // The directory entry for a name (any case and separators), or null.
  // The entry (and directory()) stays valid while no pack is added or
  // removed.
  const PakEntry* find_entry(const char* name) const;
  // Every file by its lookup key (upper case, '\\' separators).
  const std::map<std::string, PakEntry>& directory() const { return directory_; }

 private:
  bool mount(std::shared_ptr<PakMapping> mapping, const std::string& name);
  bool find_in_pack(PakSearch* search, PakFindData* out);
  const PakEntry* find_entry_locked(const char* name) const;

  mutable std::shared_mutex lock_;
  std::list<std::shared_ptr<PakMapping>> mappings_;
  std::map<std::string, PakEntry> directory_;
};

// The published instance, or null.
PakInterfaceBase* get_pak_interface();
// Replaces the published instance in this process; answers the former one.
// (Tests and tools only; the program keeps the first instance.)
PakInterfaceBase* set_pak_interface(PakInterfaceBase* pak);
// The process-wide instance (created during static initialisation).
PakInterface& the_pak_interface();

// Redirect shims: the published instance, else plain stdio.
PakFileHandle* pak_open(const char* name, const char* mode);
int pak_close(PakFileHandle* file);
int pak_seek(PakFileHandle* file, long offset, int origin);
int32_t pak_tell(PakFileHandle* file);
size_t pak_read(void* buffer, size_t element_size, size_t count, PakFileHandle* file);
int pak_getc(PakFileHandle* file);
int pak_ungetc(int character, PakFileHandle* file);
char* pak_gets(char* buffer, int capacity, PakFileHandle* file);

}  // namespace Lark
