// pakwrite FOLDER OUTPUT.pak
// Packs every file below FOLDER into a pack file that the game's file layer
// reads before the disk (names inside the pack are relative to FOLDER).
#include <cstdio>
#include <string>

#include "tovre/pak/pak_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER OUTPUT.pak\n", argc > 0 ? argv[0] : "pakwrite");
    return 2;
  }
  std::string error;
  size_t count = 0;
  if (!Lark::write_pack_from_folder(argv[1], argv[2], &error, &count)) {
    std::fprintf(stderr, "pakwrite: %s\n", error.c_str());
    return 1;
  }
  std::printf("pakwrite: %zu files written to %s\n", count, argv[2]);
  return 0;
}
