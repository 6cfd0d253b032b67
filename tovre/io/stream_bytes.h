// A whole object stream written in memory: the header, then what the
// writer puts into it. The bytes are those a file stream would write, so a
// save can compare them with the file first and hand them to the file's one
// way of being saved (tovre/kept_files.h).
//
//     const std::string bytes = tovre::io::stream_bytes([&](tovre::io::OStream& out) {
//         tovre::io::write_byte(out, 0);
//         tovre::io::write_object(out, game.get());
//     });
#pragma once

#include <functional>
#include <string>

namespace tovre::io {

class OStream;

// Raises io::Failure when the stream failed (the exception mask 13), and
// whatever the writer raises.
std::string stream_bytes(const std::function<void(OStream&)>& write);

}  // namespace tovre::io
