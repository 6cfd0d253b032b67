// Disk side of the pack-file layer: stdio streams behind PakFileHandle, with
// every name passed through the platform's path resolver (either separator,
// any letter case). A stream opened without 'b' reads as the system's text
// mode did: a carriage return before a line feed is dropped by getc and gets.
#pragma once

#include <string>
#include <vector>

#include "tovre/pak/pak_interface.h"

namespace Lark::pak_disk {

// The real path of a name (for reading, or for creating when missing).
std::string resolve(const std::string& name);

PakFileHandle* open(const char* name, const char* mode);
int close(PakFileHandle* file);
int seek(PakFileHandle* file, long offset, int origin);
int32_t tell(PakFileHandle* file);
size_t read(void* buffer, size_t element_size, size_t count, PakFileHandle* file);
int getc(PakFileHandle* file);
int getc_wide(PakFileHandle* file);
int ungetc(int character, PakFileHandle* file);
char* gets(char* buffer, int capacity, PakFileHandle* file);
bool eof(PakFileHandle* file);

// The disk entries matching a pattern ("folder\*.png", "*.*" matches all),
// names compared without regard to case, in name order.
std::vector<PakFindData> list(const std::string& pattern);

}  // namespace Lark::pak_disk
