// Read-only memory mapping of a whole file (POSIX mmap). Lacks: writable or
// partial views, and mappings shared by name between processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file at `path` (through the path resolver). False with a reason in
  // error() when it cannot be opened, is not a regular file or cannot be
  // mapped. An empty file maps to size 0 and a null address.
  bool open(const std::string& path);
  void close();

  bool is_open() const { return open_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  const std::string& error() const { return error_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
  std::string error_;
};

}  // namespace platform
