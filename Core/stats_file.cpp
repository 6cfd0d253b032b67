#include "Core/stats_file.h"

#include <mutex>
#include <set>

#include "Core/save_paths.h"
#include "Core/session.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"
#include "tovre/atomic_save.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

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
        stats_log().entry() << "The stats are not saved: the damaged stats file " << shown_path(path)
                            << " could not be kept aside." << std::endl;
        return false;
    }
    bool saved = false;
    try {
        clear_last_save_failure();
        io::SaveStream out;
        if (out.open(path)) {
            io::write_byte(out, leading);
            session.write_stats(out);
            saved = out.commit();
        }
    } catch (const std::exception& e) {
        stats_log().entry() << "Cannot save the stats file " << shown_path(path) << ": " << e.what() << std::endl;
    }
    // The previous file is kept; the player is told (once).
    if (!saved) post_save_failure(SavedThing::statistics, path);
    return saved;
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
        stats_log().entry() << "Damaged stats file " << shown_path(path) << ": " << e.what() << std::endl;
    }
    // Kept aside under a name no earlier copy has, and told; a file that
    // cannot be moved is never saved over.
    set_save_blocked(path, set_aside_damaged_file(SavedThing::statistics, path).empty());
    return false;
}

}  // namespace tovre::varnok::core
