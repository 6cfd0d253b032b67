// The queue of notices for the player.
#include "tovre/player_notices.h"

#include <cerrno>
#include <deque>
#include <mutex>
#include <set>

#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/atomic_save.h"
#include "tovre/log.h"

namespace tovre {

namespace fs = platform::fs;

namespace {

const LogChannel& notices_log() {
    static const LogChannel channel("tovre.PlayerNotices", log_warning);
    return channel;
}

// Holds the notices waiting to be taken and what has already been told this run; all of it is read
// and changed only under the mutex.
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

// True only when path lies strictly below folder: "/a/b" is inside "/a", but "/ab" and "/a" itself
// are not. A folder ending in '/' contains any longer path that starts with it.
bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

void log_notice(const PlayerNotice& n, bool posted) {
    auto entry = notices_log().entry();
    const std::string what = n.title.empty() ? std::string() : " (" + n.title + ")";
    switch (n.kind) {
    case PlayerNotice::Kind::save_failed:
        entry << "The " << n.file_kind << " file " << n.path << what << " could not be saved";
        if (!n.step.empty()) entry << " (" << n.step << ")";
        // For a refused save the system reason is replaced by the explanation about the damaged
        // file.
        if (n.step == "refused")
            entry << ": a damaged file lies there that could not be set aside";
        else
            entry << ": " << n.reason;
        if (!n.cause.empty()) entry << " (the bytes to save could not be made: " << n.cause << ")";
        break;
    case PlayerNotice::Kind::folder_unwritable:
        entry << "Nothing can be saved in " << n.path;
        if (!n.file_kind.empty()) entry << " (the " << n.file_kind << " it keeps are lost, the rest is kept)";
        entry << ": " << n.reason;
        break;
    case PlayerNotice::Kind::damaged_file:
        entry << "The damaged " << n.file_kind << " file " << n.path << what;
        if (!n.copy.empty()) entry << " was set aside as " << n.copy;
        else entry << " could not be set aside (" << n.reason << "); it is left as it is and not saved over";
        break;
    }
    // A notice that was not posted is still logged, marked as already told.
    entry << (posted ? "" : " (the player was told already)") << std::endl;
}

PlayerNotice notice_about(PlayerNotice::Kind kind, const NoticedFile& file) {
    PlayerNotice n;
    n.kind = kind;
    n.file_kind = file.kind;
    n.path = shown_path(file.path);
    n.title = file.title;
    return n;
}

// A file is held back when it lies inside a folder already told or was told before; a folder is
// held back when it or a folder above it was told. Both keys come from compared_path, so two
// spellings of one file match. With neither key, as for a damaged file, the notice is always
// queued.
bool post(PlayerNotice notice, const std::string& told_file, const std::string& told_folder) {
    Queue& q = queue();
    bool posted = true;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!told_file.empty()) {
            for (const std::string& folder : q.told_folders)
                if (inside(told_file, folder)) posted = false;
            // insert reports false for a file told before, which keeps its second notice back.
            if (posted) posted = q.told_files.insert(told_file).second;
        }
        if (posted && !told_folder.empty()) {
            for (const std::string& folder : q.told_folders)
                if (folder == told_folder || inside(told_folder, folder)) posted = false;
            if (posted) q.told_folders.insert(told_folder);
        }
        if (posted) q.waiting.push_back(notice);
    }
    // Logged after the lock is released.
    log_notice(notice, posted);
    return posted;
}

}  // namespace

std::string shown_path(std::string_view path) { return fs::normalize_separators(path); }

std::string compared_path(std::string_view path) {
    std::string real = fs::normalize_separators(fs::resolve_path(path));
    // When the resolver finds nothing, the given path is compared with only its separators
    // changed.
    return real.empty() ? fs::normalize_separators(path) : real;
}

std::string reason_text(int error) {
    if (error == 0) return {};
    std::string text = platform::system_error_text(error);
    // Trailing line breaks, periods and spaces are trimmed, so "No such file or directory.\r\n"
    // ends at "directory".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    // Only an initial capital: "Read-only file system", not "I/O error".
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool post_save_failure(const NoticedFile& file, const SaveResult& result, std::string_view cause) {
    PlayerNotice n = notice_about(PlayerNotice::Kind::save_failed, file);
    n.step = result.step_name();
    n.cause = cause;
    // An unknown error is reported as EIO, so the reason text is never empty.
    n.error = result.error ? result.error : EIO;
    n.reason = reason_text(n.error);
    // A refused save goes only to the log, marked as told, and is not recorded, so a later failure
    // of the same file is still posted.
    if (result.step == SaveResult::Step::refused) {
        log_notice(n, false);
        return false;
    }
    return post(std::move(n), compared_path(file.path), {});
}

bool post_folder_unwritable(std::string_view folder, int error, std::string_view keeps) {
    PlayerNotice n;
    n.kind = PlayerNotice::Kind::folder_unwritable;
    n.file_kind = keeps;
    n.path = shown_path(folder);
    n.error = error ? error : EIO;
    n.reason = reason_text(n.error);
    return post(std::move(n), {}, compared_path(folder));
}

bool post_damaged_file(const NoticedFile& file, std::string_view copy, int error) {
    PlayerNotice n = notice_about(PlayerNotice::Kind::damaged_file, file);
    // A reason is set only when the file could not be moved.
    n.copy = copy.empty() ? std::string() : shown_path(copy);
    if (copy.empty()) {
        n.error = error ? error : EIO;
        n.reason = reason_text(n.error);
    }
    return post(std::move(n), {}, {});
}

bool take_player_notice(PlayerNotice& out) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.waiting.empty()) return false;
    // Notices come out in the order they were posted.
    out = std::move(q.waiting.front());
    q.waiting.pop_front();
    return true;
}

bool has_player_notices() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return !q.waiting.empty();
}

// Also forgets what was told, so the same file or folder can be posted again.
void reset_player_notices() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.waiting.clear();
    q.told_files.clear();
    q.told_folders.clear();
}

}  // namespace tovre
