// The head of a level autosave file over arbitrary bytes, read as the
// desktop reads it: the stream header, the version byte and the level
// record, told apart as the level's own, another level's or damaged. It
// never crashes, never takes a name longer than the bytes given, and
// answers "ours" only for the expected level.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/play/level_autosave.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
namespace gui = tovre::varnok::gui;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_level_autosave: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const gui::LevelInfo expected(tovre::varnok::core::LevelID(0, 0, 0), "data/logic/levels/demo_by_title");
    for (std::uint32_t mask : {0u, static_cast<std::uint32_t>(io::Stream::default_mask)}) {
        io::MemBuf buf;
        buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        io::IStream in(&buf);
        in.set_mask(mask);
        gui::LevelInfo stored;
        gui::AutosaveHead head = gui::AutosaveHead::damaged;
        try {
            in.read_header();
            if (!in.good()) continue;
            head = gui::read_autosave_head(in, expected, stored);
        } catch (const std::exception&) {
            continue;  // the raising mask: a damaged file
        }
        if (stored.name.size() > size) fail("a name longer than the input");
        if (head == gui::AutosaveHead::ours &&
            (!stored.has_level_id() || !(*stored.level_id == *expected.level_id) || stored.name != expected.name))
            fail("another level taken for ours");
    }
    return 0;
}
