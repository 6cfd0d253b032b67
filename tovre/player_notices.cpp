// The queue of notices for the player and the one way damaged files are set
// aside.
#include "tovre/player_notices.h"

#include <deque>
#include <mutex>
#include <set>

#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace tovre {

namespace fs = platform::fs;

namespace {

const LogChannel& notices_log() {
    static const LogChannel channel("tovre.PlayerNotices", log_warning);
    return channel;
}

// More copies of one damaged file than this and the next one stays where
// it is (and is not saved over).
constexpr int max_damaged_copies = 999;

struct Queue {
    std::mutex mutex;
    std::deque<PlayerNotice> waiting;
    std::set<std::string> told_files;    // failed saves told, by real path
    std::set<std::string> told_folders;  // unwritable folders told, by real path
};

Queue& queue() {
    static Queue q;
    return q;
}

// The path as the resolver finds it on disk, for comparing.
std::string real_path(std::string_view path) {
    std::string real = fs::normalize_separators(fs::resolve_path(path));
    return real.empty() ? fs::normalize_separators(path) : real;
}

bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

void log_notice(const PlayerNotice& n, bool posted) {
    auto entry = notices_log().entry();
    switch (n.kind) {
    case PlayerNotice::Kind::save_failed:
        entry << "The " << saved_thing_name(n.thing) << " could not be saved to " << n.path;
        if (!n.step.empty()) entry << " (" << n.step << ")";
        entry << ": " << n.reason;
        break;
    case PlayerNotice::Kind::folder_unwritable:
        entry << "Nothing can be saved in " << n.path << ": " << n.reason;
        break;
    case PlayerNotice::Kind::damaged_file:
        entry << "The damaged " << saved_thing_name(n.thing) << " file " << n.path;
        if (!n.copy.empty()) entry << " was set aside as " << n.copy;
        else entry << " could not be set aside (" << n.reason << "); it is left as it is and not saved over";
        break;
    }
    entry << (posted ? "" : " (the player was told already)") << std::endl;
}

bool post(PlayerNotice notice, const std::string& told_file, const std::string& told_folder) {
    Queue& q = queue();
    bool posted = true;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!told_file.empty()) {
            for (const std::string& folder : q.told_folders)
                if (inside(told_file, folder)) posted = false;
            if (posted) posted = q.told_files.insert(told_file).second;
        }
        if (posted && !told_folder.empty()) {
            for (const std::string& folder : q.told_folders)
                if (folder == told_folder || inside(told_folder, folder)) posted = false;
            if (posted) q.told_folders.insert(told_folder);
        }
        if (posted) q.waiting.push_back(notice);
    }
    log_notice(notice, posted);
    return posted;
}

}  // namespace

const char* saved_thing_name(SavedThing thing) {
    switch (thing) {
    case SavedThing::players: return "players";
    case SavedThing::settings: return "settings";
    case SavedThing::best_results: return "best results";
    case SavedThing::statistics: return "statistics";
    case SavedThing::level_autosave: return "level autosave";
    case SavedThing::program_settings: return "program settings";
    }
    return "files";
}

std::string shown_path(std::string_view path) { return fs::normalize_separators(path); }

std::string reason_text(int error) {
    if (error == 0) return {};
    std::string text = platform::system_error_text(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    // Only an initial capital: "Read-only file system", not "I/O error".
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string save_failure_reason(std::string_view path) {
    const SaveFailure last = last_save_failure();
    if (last.target.empty() || real_path(last.target) != real_path(path)) return {};
    return reason_text(last.error);
}

bool post_save_failure(SavedThing thing, std::string_view path, int error) {
    PlayerNotice n;
    n.kind = PlayerNotice::Kind::save_failed;
    n.thing = thing;
    n.path = shown_path(path);
    const std::string real = real_path(path);
    const SaveFailure last = last_save_failure();
    if (!last.target.empty() && real_path(last.target) == real) {
        n.step = last.step;
        n.error = last.error;
    } else {
        n.error = error;
    }
    if (n.error == 0) n.error = 5;  // EIO: the failure left no code behind
    n.reason = reason_text(n.error);
    return post(std::move(n), real, {});
}

bool post_save_failure_because(SavedThing thing, std::string_view path, std::string_view reason) {
    PlayerNotice n;
    n.kind = PlayerNotice::Kind::save_failed;
    n.thing = thing;
    n.path = shown_path(path);
    n.reason = std::string(reason);
    return post(std::move(n), real_path(path), {});
}

bool post_folder_unwritable(SavedThing thing, std::string_view folder, int error) {
    PlayerNotice n;
    n.kind = PlayerNotice::Kind::folder_unwritable;
    n.thing = thing;
    n.path = shown_path(folder);
    n.error = error ? error : 5;
    n.reason = reason_text(n.error);
    return post(std::move(n), {}, real_path(folder));
}

bool post_damaged_file(SavedThing thing, std::string_view path, std::string_view copy, int error) {
    PlayerNotice n;
    n.kind = PlayerNotice::Kind::damaged_file;
    n.thing = thing;
    n.path = shown_path(path);
    n.copy = copy.empty() ? std::string() : shown_path(copy);
    if (copy.empty()) {
        n.error = error ? error : 5;
        n.reason = reason_text(n.error);
    }
    return post(std::move(n), {}, {});
}

bool take_player_notice(PlayerNotice& out) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.waiting.empty()) return false;
    out = std::move(q.waiting.front());
    q.waiting.pop_front();
    return true;
}

bool has_player_notices() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return !q.waiting.empty();
}

void reset_player_notices() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.waiting.clear();
    q.told_files.clear();
    q.told_folders.clear();
}

std::string set_aside_damaged_file(SavedThing thing, std::string_view path) {
    const std::string file(path);
    std::string copy;
    int error = 17;  // EEXIST: every name was taken
    for (int n = 1; n <= max_damaged_copies; ++n) {
        std::string candidate = file + ".bad";
        if (n > 1) candidate += "-" + std::to_string(n);
        if (fs::file_info(candidate, false).exists) continue;
        if (relocate_file(file, candidate)) copy = candidate;
        else error = fs::last_error();
        break;
    }
    post_damaged_file(thing, file, copy, error);
    return copy;
}

}  // namespace tovre
