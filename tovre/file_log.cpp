// Log entries of the file layer.
#include "tovre/file_log.h"

#include <ostream>

#include "tovre/log.h"

namespace tovre::detail {

namespace {

// There are three channels, all named "tovre.io", one per category, each made once on first use.
// Any category other than error and warning logs as information.
const LogChannel& io_channel(IoLog category) {
    static const LogChannel error("tovre.io", log_error);
    static const LogChannel warning("tovre.io", log_warning);
    static const LogChannel information("tovre.io", log_information);
    switch (category) {
        case IoLog::error: return error;
        case IoLog::warning: return warning;
        default: return information;
    }
}

}  // namespace

void log_io(IoLog category, std::int32_t level, const std::string& text) {
    const LogChannel& channel = io_channel(category);
    // Any negative level uses the channel's own level, not only -1.
    LogEntry entry = level < 0 ? channel.entry() : channel.entry_at(level);
    entry << text << std::endl;
}

}  // namespace tovre::detail
