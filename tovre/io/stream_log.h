// Log channels of the object streams (internal to the stream code).
#pragma once

#include <string_view>

#include "tovre/log.h"

namespace tovre::io::detail {

// The "tovre.io" error and warning channels.
const LogChannel& io_error_log();
const LogChannel& io_warning_log();

// One entry with the text on the "tovre.io" error / warning channel.
void log_io_error(std::string_view text);
void log_io_warning(std::string_view text);

}  // namespace tovre::io::detail
