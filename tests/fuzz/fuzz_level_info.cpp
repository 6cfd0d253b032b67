// The level info record inside a level autosave over arbitrary bytes: it
// reads or fails, never crashes, never allocates more than the bytes left
// for the name; a record that reads is written back (flag 0 or 1, a name
// stored as read) and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/play/level_info.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
using tovre::varnok::gui::LevelInfo;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_level_info: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::MemBuf buf;
    buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    io::IStream in(&buf);
    in.set_mask(0);
    LevelInfo info;
    if (!io::read_optional_record(in, info)) return 0;
    if (info.name.size() > size) fail("a name longer than the input");

    io::MemBuf out_buf;
    io::OStream out(&out_buf);
    if (!io::write_optional_record(out, info)) fail("a record read cannot be written");
    const std::size_t expected = (info.has_level_id() ? 14u : 2u) + 4u + info.name.size();
    if (out_buf.size() != expected) fail("the written record has another length");

    io::IStream again(&out_buf);
    again.set_mask(0);
    LevelInfo back;
    if (!io::read_optional_record(again, back)) fail("the written record does not read back");
    if (back.name != info.name || back.has_level_id() != info.has_level_id() ||
        (back.has_level_id() && !(*back.level_id == *info.level_id)))
        fail("the record comes back different");
    return 0;
}
