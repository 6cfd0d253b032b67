// Builds pack files in the format the pack-file layer reads: header,
// directory, file data, every byte scrambled with the pack key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lark {

struct PakWriterEntry {
  std::string name;  // path inside the pack, '\' between folders, 1..255 bytes
  std::vector<uint8_t> data;
  uint64_t file_time = 0;  // Windows FILETIME
};

// The pack bytes for the entries, in their order. False with a reason when a
// name is empty or longer than 255 bytes, or the pack would exceed 2 GB.
bool build_pack(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out, std::string* error);

// Packs every regular file below a folder (names relative to it, '\'
// separated, in sorted order) into a pack file written through a temporary
// file and a rename (tovre/atomic_save.h). False with a reason on any
// failure; the target is then left as it was.
bool write_pack_from_folder(const std::string& folder, const std::string& pack_path, std::string* error,
                            size_t* file_count = nullptr);

}  // namespace Lark
