#include "Core/stats_file.h"

#include "Core/save_paths.h"
#include "Core/session.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_bytes.h"
#include "tovre/io/stream_file.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace tovre::varnok::core {

namespace {

const LogChannel& stats_log() {
    static LogChannel channel("Core.Stats", log_error);
    return channel;
}

}  // namespace

std::string stats_file_path() { return user_folder() + "saves\\stats.dat"; }

SaveResult save_stats_file(const SingleSession& session, const std::string& path, std::uint8_t leading) {
    std::string bytes;
    try {
        bytes = io::stream_bytes([&](io::OStream& out) {
            io::write_byte(out, leading);
            session.write_stats(out);
        });
    } catch (const std::exception& e) {
        // Told and logged as any failed save; the previous file is kept.
        return KeptFile(statistics_file_kind, path).bytes_not_made(e.what());
    }
    // The previous file is kept on a failure; the player is told (once).
    return KeptFile(statistics_file_kind, path).save(bytes);
}

bool load_stats_file(SingleSession& session, const std::string& path, std::uint8_t& leading) {
    if (path.empty() || !file_exists(path)) return false;
    try {
        io::IFStream in;
        in.open(path, io::Stream::mode_in, 0);
        if (!in.is_open()) return false;
        in.set_mask(io::Stream::default_mask);
        std::uint8_t byte = 0;
        io::read_byte(in, byte);
        leading = byte;
        session.read_stats(in);
        return true;
    } catch (const std::exception& e) {
        stats_log().entry() << "Damaged stats file " << shown_path(path) << ": " << e.what() << std::endl;
    }
    // Kept aside under a name no earlier copy has, and told; a file that
    // cannot be moved is never saved over.
    KeptFile(statistics_file_kind, path).set_aside_damaged();
    return false;
}

}  // namespace tovre::varnok::core
