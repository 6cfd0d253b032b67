// Small helpers for object-stream tests: little-endian integers as bytes,
// and the bytes held by a memory buffer.
//
//     io::MemBuf buf;
//     varnok_test::fill(buf, header + varnok_test::le32(7));
//     EXPECT_EQ(varnok_test::contents(buf), header + varnok_test::le32(7));
#pragma once

#include <cstdint>
#include <ios>
#include <string>

#include "tovre/io/filebuf.h"

namespace varnok_test {

// The four little-endian bytes of a 32-bit integer.
inline std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// Every byte the buffer holds.
inline std::string contents(const tovre::io::MemBuf& buf) { return std::string(buf.data(), buf.size()); }

// Appends bytes to the buffer.
inline void fill(tovre::io::MemBuf& buf, const std::string& bytes) {
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Moves reading back to the first byte (each stream reads from where the
// buffer stands).
inline void rewind(tovre::io::MemBuf& buf) { buf.pubseekpos(0, std::ios_base::in); }

}  // namespace varnok_test
