#include "Core/stats_file.h"

#include "Core/save_paths.h"
#include "Core/session.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"
#include "tovre/log.h"

namespace tovre::varnok::core {

namespace {

const LogChannel& stats_log() {
    static LogChannel channel("Core.Stats", log_error);
    return channel;
}

}  // namespace

std::string stats_file_path() { return user_folder() + "saves\\stats.dat"; }

bool save_stats_file(const SingleSession& session, const std::string& path, std::uint8_t leading) {
    try {
        io::SaveStream out;
        if (!out.open(path)) return false;
        io::write_byte(out, leading);
        session.write_stats(out);
        return out.commit();
    } catch (const std::exception& e) {
        stats_log().entry() << "Cannot save the stats file " << path << ": " << e.what() << std::endl;
        return false;
    }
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
        stats_log().entry() << "Damaged stats file " << path << ": " << e.what() << std::endl;
    }
    const std::string aside = path + ".bad";
    if (relocate_file(path, aside)) stats_log().entry() << "The damaged stats file was kept as " << aside << std::endl;
    return false;
}

}  // namespace tovre::varnok::core
