// Object streams written in memory.
#include "tovre/io/stream_bytes.h"

#include <sstream>

#include "tovre/io/stream.h"

namespace tovre::io {

std::string stream_bytes(const std::function<void(OStream&)>& write) {
    std::stringbuf buffer;
    OStream out(&buffer);
    out.write_header();
    write(out);
    out.flush();
    // Setting failbit again on a failed stream passes the failure to the stream's exception mask
    // rather than returning the bytes silently.
    if (!out.good()) out.set_state(Stream::failbit);
    return buffer.str();
}

}  // namespace tovre::io
