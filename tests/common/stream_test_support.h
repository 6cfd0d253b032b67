// Small helpers for object-stream tests: little-endian values as bytes,
// and the bytes held by a memory buffer.
//
//     io::MemBuf buf;
//     varnok_test::fill(buf, header + varnok_test::le32(7));
//     EXPECT_EQ(varnok_test::contents(buf), header + varnok_test::le32(7));
#pragma once

#include <cstdint>
#include <cstring>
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

// The four raw bytes of a float, one byte, a string as int32 length +
// bytes, and bytes as hexadecimal pairs ("0A FF ") for readable failures.
inline std::string f32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return le32(static_cast<std::int32_t>(bits));
}
inline std::string u8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string str(const std::string& text) { return le32(static_cast<std::int32_t>(text.size())) + text; }
inline std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
        out.push_back(' ');
    }
    return out;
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
