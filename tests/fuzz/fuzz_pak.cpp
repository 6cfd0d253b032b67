// Arbitrary bytes as a pack file: mounted from memory, then every file it
// lists is searched, opened and read through each stdio-like operation. A
// damaged pack must be refused or read within its bounds, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovre/pak/pak_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lark::PakInterface pak;
  if (!pak.add_pack_memory("fuzz.pak", data, size)) return 0;

  Lark::PakFindData found;
  if (Lark::PakSearch* s = pak.find_first("*", &found)) {
    int n = 0;
    while (n++ < 1000 && pak.find_next(s, &found)) {
    }
    pak.find_close(s);
  }

  std::vector<std::string> keys;
  for (const auto& [key, entry] : pak.directory()) keys.push_back(key);
  for (const std::string& key : keys) {
    // Only names that reach the pack (a key may not be a usable lookup name).
    if (pak.find_entry(key.c_str()) == nullptr) continue;
    Lark::PakFileHandle* f = pak.open(key.c_str(), "rb");
    if (f == nullptr || !f->in_pack) __builtin_trap();
    uint8_t buffer[64];
    while (pak.read(buffer, 3, sizeof buffer / 3, f) > 0) {
    }
    pak.seek(f, -5, SEEK_END);
    char line[16];
    while (pak.gets(line, sizeof line, f) != nullptr) {
    }
    pak.seek(f, 0, SEEK_SET);
    while (pak.getc_wide(f) != 0xFFFF) {
    }
    pak.ungetc('x', f);
    (void)pak.getc(f);
    (void)pak.eof(f);
    (void)pak.tell(f);
    pak.close(f);
  }
  return 0;
}
