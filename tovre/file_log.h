// Log entries of the file layer, on the "tovre.io" channel. Internal to the
// files, file buffers, the folder search and atomic saves.
#pragma once

#include <cstdint>
#include <string>

namespace tovre::detail {

enum class IoLog { error, warning, information };

// One entry "text" + end of line on "tovre.io" in the given category; level
// -1 is the channel's own level.
void log_io(IoLog category, std::int32_t level, const std::string& text);

}  // namespace tovre::detail
