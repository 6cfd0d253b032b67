#include "Core/stats_file.h"

#include <mutex>
#include <set>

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

// Paths holding a damaged stats file that could not be kept aside: never
// saved over.
std::mutex blocked_mutex;
std::set<std::string> blocked_paths;

bool save_blocked(const std::string& path) {
    std::lock_guard<std::mutex> lock(blocked_mutex);
    return blocked_paths.count(path) != 0;
}

void set_save_blocked(const std::string& path, bool blocked) {
    std::lock_guard<std::mutex> lock(blocked_mutex);
    if (blocked) blocked_paths.insert(path);
    else blocked_paths.erase(path);
}

}  // namespace

std::string stats_file_path() { return user_folder() + "saves\\stats.dat"; }

bool save_stats_file(const SingleSession& session, const std::string& path, std::uint8_t leading) {
    if (save_blocked(path)) {
        stats_log().entry() << "The stats are not saved: the damaged stats file " << path
                            << " could not be kept aside." << std::endl;
        return false;
    }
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
    if (path.empty()) return false;
    if (!file_exists(path)) {
        // Nothing left there to protect.
        set_save_blocked(path, false);
        return false;
    }
    try {
        io::IFStream in;
        in.open(path, io::Stream::mode_in, 0);
        if (!in.is_open()) return false;
        in.set_mask(io::Stream::default_mask);
        std::uint8_t byte = 0;
        io::read_byte(in, byte);
        leading = byte;
        session.read_stats(in);
        set_save_blocked(path, false);
        return true;
    } catch (const std::exception& e) {
        stats_log().entry() << "Damaged stats file " << path << ": " << e.what() << std::endl;
    }
    const std::string aside = path + ".bad";
    if (relocate_file(path, aside)) {
        set_save_blocked(path, false);
        stats_log().entry() << "The damaged stats file was kept as " << aside << std::endl;
    } else {
        set_save_blocked(path, true);
        stats_log().entry() << "The damaged stats file " << path
                            << " could not be kept aside; the stats will not be saved over it." << std::endl;
    }
    return false;
}

}  // namespace tovre::varnok::core
