// Reads arbitrary bytes as a level's ".dat" file (the level editor's places
// and drawing levels): stream header, then the marking's own body, on an
// in-memory stream. Every input is read twice: with the default exception
// mask (a damaged file is raised as a stream failure) and with mask 0 (the
// reader must stop on the failed state by itself). Whatever was read is
// written back and its levels collected, as the level editor does next.
// The same bytes, without header, are read as a snapshot of the level
// editor's undo history.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "gui/editor/places_with_undo.h"
#include "logic/level_marking.h"
#include "tovre/exception.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
namespace lg = tovre::varnok::logic;

void read_one(const uint8_t* data, size_t size, std::uint32_t mask) {
    io::MemBuf buf;
    buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    io::IStream in(&buf);
    in.set_mask(mask);
    lg::LevelMarking marking;
    try {
        in.read_header();
        if (!in.good()) return;
        marking.read_dat(in);
    } catch (const std::exception&) {
        // Refused: a stream failure or a conversion error of a value.
        return;
    }
    if (!in.good()) return;
    io::MemBuf out_buf;
    io::OStream out(&out_buf);
    out.write_header();
    marking.write_dat(out);
    (void)marking.collect_levels();
}

void read_snapshot(const uint8_t* data, size_t size, std::uint32_t mask) {
    io::MemBuf buf;
    buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    io::IStream in(&buf);
    in.set_options(0);
    in.set_mask(mask);
    tovre::varnok::PlacesWithUndo doc;
    try {
        doc.load(in);
    } catch (const std::exception&) {
        return;
    }
    // What was read is recorded again, as the editor's next change does.
    doc.save_state();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::uint32_t mask : {io::Stream::default_mask, 0u}) {
        read_one(data, size, mask);
        read_snapshot(data, size, mask);
    }
    return 0;
}
