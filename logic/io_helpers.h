// Small object-stream helpers shared by the game logic's record bodies.
#pragma once

#include <cstdint>

#include "logic/geometry.h"
#include "tovre/io/stream.h"

namespace tovre::varnok::logic {

inline bool write_point(io::OStream& s, const math::Point2f& p) { return io::write(s, p.x) && io::write(s, p.y); }
inline bool read_point(io::IStream& s, math::Point2f& p) { return io::read(s, p.x) && io::read(s, p.y); }

// Reads a version byte; 0 when it could not be read.
inline uint8_t read_version(io::IStream& s) {
    uint8_t v = 0;
    io::read(s, v);
    return v;
}

}  // namespace tovre::varnok::logic
