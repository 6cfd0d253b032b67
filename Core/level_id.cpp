/*
 * Formats a level id as text and converts it to and from its 12-byte stored form.
 */
#include "Core/level_id.h"

#include <array>
#include <sstream>

#include "tovre/io/stream.h"

namespace tovre::varnok::core {

std::string LevelID::to_string() const {
    std::ostringstream text;
    text << chapter_ << "-" << group_ << "-" << level_;
    return text.str();
}

bool write_level_id(io::OStream& out, const LevelID& id) {
    std::array<std::uint8_t, 12> bytes{};
    const std::int32_t fields[3] = {id.chapter(), id.group(), id.level()};
    // Byte b of field f lands at f*4+b, low byte first. For example, chapter 1 gives 01 00 00 00,
    // and -1 gives FF FF FF FF.
    for (int f = 0; f < 3; ++f)
        for (int b = 0; b < 4; ++b)
            bytes[f * 4 + b] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(fields[f]) >> (8 * b)) & 0xFF);
    return io::write_raw12(out, bytes.data());
}

bool read_level_id(io::IStream& in, LevelID& id) {
    std::array<std::uint8_t, 12> bytes{};
    // When the read fails, id is left unchanged.
    if (!io::read_raw12(in, bytes.data())) return false;
    std::int32_t fields[3];
    for (int f = 0; f < 3; ++f) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[f * 4 + b]) << (8 * b);
        // The unsigned-to-signed cast restores negative values, so FF FF FF FF reads back as -1.
        fields[f] = static_cast<std::int32_t>(v);
    }
    id.set(fields[0], fields[1], fields[2]);
    return true;
}

}  // namespace tovre::varnok::core
