// The demo file: a little-endian header (magic, version, the run's random
// seed, the product version text, the named markers and the update count at
// the end of the recording) followed by the record stream's bytes.
//
//     offset      size  field
//     0           4     magic 0x42BEEF78
//     4           4     version (2; a version of 1 or less has no marker block)
//     8           4     random seed of the run
//     12          2     n: byte length of the product version text
//     14          n     the product version text (no terminator)
//     14+n        4     m: byte length of the marker block (version > 1)
//     18+n        m     a bit buffer: int32 count, then per marker a string
//                       (16-bit length, then the bytes) and an int32 update count
//     18+n+m      4     the update count at the end of the recording
//     22+n+m      rest  the record stream, bits least significant first
//
// The reader bounds every length by the bytes that are left; a damaged file is
// refused with the reader's message and never read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lark {

constexpr std::uint32_t demo_magic = 0x42BEEF78;
constexpr std::int32_t demo_file_version = 2;

struct DemoMarker {
    std::string name;
    std::int32_t update_count = 0;
};

struct DemoFileContents {
    std::int32_t version = demo_file_version;
    std::uint32_t seed = 0;
    std::string product_version;
    std::vector<DemoMarker> markers;
    std::int32_t final_update_count = 0;
    std::string stream;  // the record stream's bytes
};

// Reads a demo file's bytes. On failure the error text is the one the
// program shows: "Invalid demo file." or "This demo file appears to be for
// '<version>'" (when the product version text differs from
// `expected_version`).
bool parse_demo_file(const std::string& bytes, const std::string& expected_version, DemoFileContents& out,
                     std::string& error);

// The bytes of a demo file (written with the current version, whatever
// `contents.version` holds). A version text longer than 65535 bytes is cut.
std::string format_demo_file(const DemoFileContents& contents);

}  // namespace Lark
