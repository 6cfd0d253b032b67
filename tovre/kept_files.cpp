// The one path of the files the game keeps: saving only what changed,
// setting damaged files aside, and guarding those that could not be.
#include "tovre/kept_files.h"

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/fs.h"
#include "tovre/file.h"
#include "tovre/player_notices.h"

namespace tovre {

namespace fs = platform::fs;

namespace {

// More copies of one damaged file than this and the next one stays where
// it is (guarded).
constexpr int max_damaged_copies = 999;

struct KeptFileGuard {
    std::mutex mutex;
    std::set<std::string> paths;  // by real path
};

KeptFileGuard& guarded_files() {
    static KeptFileGuard g;
    return g;
}

void set_guarded(const std::string& path, bool guarded) {
    KeptFileGuard& g = guarded_files();
    const std::string real = compared_path(path);
    std::lock_guard<std::mutex> lock(g.mutex);
    if (guarded) g.paths.insert(real);
    else g.paths.erase(real);
}

}  // namespace

KeptFile::KeptFile(std::string kind, std::string path, std::string title)
    : kind_(std::move(kind)), path_(std::move(path)), title_(std::move(title)) {}

bool KeptFile::guarded() const {
    if (path_.empty()) return false;
    KeptFileGuard& g = guarded_files();
    const std::string real = compared_path(path_);
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.paths.count(real) == 0) return false;
    // Gone (the player moved it): nothing is left there to protect.
    if (!file_exists(real)) {
        g.paths.erase(real);
        return false;
    }
    return true;
}

SaveResult KeptFile::save(std::string_view bytes) const {
    // A damaged file that could not be set aside: its bytes may be all the
    // player has (who was told so when it was found).
    if (guarded()) {
        const SaveResult refused = SaveResult::failed(SaveResult::Step::refused, EEXIST);
        post_save_failure({kind_, path_, title_}, refused);
        return refused;
    }
    if (file_holds(path_, bytes)) return SaveResult{};
    const SaveResult result = write_file_atomically(path_, bytes);
    if (!result) post_save_failure({kind_, path_, title_}, result);
    return result;
}

SaveResult KeptFile::bytes_not_made(std::string_view cause) const {
    const SaveResult failed = SaveResult::failed(SaveResult::Step::write, 0);
    post_save_failure({kind_, path_, title_}, failed, cause);
    return failed;
}

std::string KeptFile::set_aside_damaged() const {
    std::string copy;
    int error = EEXIST;  // every name was taken
    for (int n = 1; n <= max_damaged_copies; ++n) {
        std::string candidate = path_ + ".bad";
        if (n > 1) candidate += "-" + std::to_string(n);
        // The move takes the name or fails: no look first, so no other run
        // can take the name in between.
        if (fs::move_without_replacing(path_, candidate)) {
            copy = candidate;
            break;
        }
        error = fs::last_error();
        if (error != EEXIST) break;
    }
    set_guarded(path_, copy.empty());
    post_damaged_file({kind_, path_, title_}, copy, error);
    return copy;
}

bool KeptFile::remove() const {
    if (guarded()) return false;
    return !file_exists(path_) || delete_file(path_);
}

void forget_guarded_files() {
    KeptFileGuard& g = guarded_files();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.paths.clear();
}

}  // namespace tovre
