// Saving through a temporary file and a rename.
#include "tovre/atomic_save.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/fs.h"
#include "tovre/exception.h"
#include "tovre/file_log.h"

namespace tovre {

namespace fs = platform::fs;

namespace {

// A temporary file is "." + the target's name + marker + random characters
// (create_unique_file adds ten of a-z and 0-9).
constexpr std::string_view temp_marker = ".tmp-";
constexpr std::size_t temp_random_length = 10;

// A zero code is described as EIO. The text is cut to fit the 1024-byte buffer.
std::string describe(int code) {
    const SystemErrorInfo info(static_cast<std::uint32_t>(code ? code : EIO));
    char buffer[1024];
    info.text(buffer, sizeof buffer);
    return buffer;
}

void log_save_failure(const std::string& target, const char* step, int code) {
    detail::log_io(detail::IoLog::error, -1,
                   "'" + fs::normalize_separators(target) + "' save failed (" + step + "): " + describe(code));
}

}  // namespace

// These names appear in the save-failure log lines. Step::none gives an empty string.
const char* SaveResult::step_name() const {
    switch (step) {
    case Step::none: return "";
    case Step::refused: return "refused";
    case Step::folder: return "folder";
    case Step::create: return "create";
    case Step::write: return "write";
    case Step::flush: return "flush";
    case Step::close: return "close";
    case Step::rename: return "rename";
    }
    return "";
}

SaveResult SaveResult::failed(Step step, int error) {
    SaveResult r;
    r.step = step;
    // A failure that left no code behind is an input/output error.
    r.error = error ? error : EIO;
    return r;
}

// Probes by really creating and removing a file, and creates missing folders along the way. An
// empty folder means the current one. error is 0 on success and otherwise the file layer's last
// error.
bool can_create_files_in(std::string_view folder, int& error) {
    error = 0;
    const std::string where = folder.empty() ? std::string(".") : std::string(folder);
    if (!fs::is_folder(where) && !fs::create_folders(where)) {
        error = fs::last_error();
        return false;
    }
    std::string probe;
    // The probe's name is ".write-test.tmp-" plus ten random characters, which
    // is_atomic_save_temp_name accepts, so a probe left behind by a crash is removed by
    // remove_stale_save_files.
    const fs::Handle h = fs::create_unique_file(where, ".write-test" + std::string(temp_marker), probe);
    if (h == fs::invalid_handle) {
        error = fs::last_error();
        return false;
    }
    fs::close_file(h);
    fs::remove_file(probe);
    return true;
}

AtomicSaveFile::AtomicSaveFile() = default;

AtomicSaveFile::~AtomicSaveFile() { discard(); }

// Only the first failure is kept in result_. Every call still logs, but always under the step and
// code first recorded, not the ones passed in.
void AtomicSaveFile::fail(SaveResult::Step step, int error, const std::string& name) {
    if (result_.ok()) result_ = SaveResult::failed(step, error);
    log_save_failure(name, result_.step_name(), result_.error);
}

// Fails when a handle is already open. The temporary file is made in the target's own folder, so
// the final rename never crosses folders.
bool AtomicSaveFile::open(const char* name, std::int32_t mode) {
    if (is_open() || handle() != invalid_file_handle) return false;
    result_ = SaveResult{};
    // A null or empty name, or a mode without output, is recorded as a create failure with EINVAL.
    if (!name || !*name || !(mode & open_mode::output)) {
        fs::set_last_error(EINVAL);
        set_error(0);
        result_ = SaveResult::failed(SaveResult::Step::create, EINVAL);
        return false;
    }
    target_ = fs::resolve_path(name);
    const PathParts parts = split_path(target_);
    // An empty name part means the path ends in a folder, which is reported as EISDIR. A
    // folder-creation failure that leaves no code sets ENOENT on the file.
    if (parts.name.empty() || !create_file_folders(target_)) {
        const int err = parts.name.empty() ? EISDIR : fs::last_error();
        set_error(static_cast<std::uint32_t>(err ? err : ENOENT));
        fail(SaveResult::Step::folder, err, name);
        return false;
    }
    // E.g. "/save.xml" with an empty folder part uses "/", and "save.xml" uses ".". The temporary
    // file is then ".save.xml.tmp-" plus ten random characters.
    const std::string folder = parts.folder.empty() ? (target_[0] == '/' ? "/" : ".") : std::string(parts.folder);
    std::string temp;
    const fs::Handle h = fs::create_unique_file(folder, "." + std::string(parts.name) + std::string(temp_marker), temp);
    if (h == fs::invalid_handle) {
        const int err = fs::last_error();
        set_error(0);
        fail(SaveResult::Step::create, err, name);
        return false;
    }
    // Reading back what was written needs read access: reopen that way.
    fs::Handle use = h;
    if (mode & open_mode::input) {
        fs::close_file(h);
        use = fs::open_file(temp, fs::Access::read_write, fs::Creation::must_exist);
        if (use == fs::invalid_handle) {
            const int err = fs::last_error();
            set_error(0);
            fs::remove_file(temp);
            fail(SaveResult::Step::create, err, name);
            return false;
        }
    }
    temp_ = temp;
    committed_ = false;
    // The temporary file is new and empty, so truncate and append have nothing to act on and are
    // dropped from the mode.
    adopt(use, mode & ~(open_mode::truncate | open_mode::append), name);
    return true;
}

// A short write counts as a failed save only while a temporary file is open. A count of zero or
// less never fails it.
std::int32_t AtomicSaveFile::write(const void* buffer, std::int32_t count) {
    const std::int32_t done = File::write(buffer, count);
    if (count > 0 && done < count && handle() != invalid_file_handle && !temp_.empty())
        fail(SaveResult::Step::write, static_cast<int>(last_error().code()), target_);
    return done;
}

// Closing without commit throws the save away: the temporary file is deleted and the target stays
// as it was. Returns false when nothing is open.
bool AtomicSaveFile::close() {
    if (handle() == invalid_file_handle) return false;
    discard();
    return true;
}

// Safe to call more than once. It also runs from the destructor, so an AtomicSaveFile dropped
// without commit never touches the target.
void AtomicSaveFile::discard() {
    if (handle() != invalid_file_handle) File::close();
    mode_ = 0;
    if (!temp_.empty() && !committed_) fs::remove_file(temp_);
    temp_.clear();
}

// Order: flush the data, close, rename over the target, then flush the folder. Once a step fails,
// the later ones are skipped, except close, which is always attempted. The target is replaced only
// by a successful rename.
bool AtomicSaveFile::commit() {
    if (handle() == invalid_file_handle || temp_.empty()) {
        fail(SaveResult::Step::create, EBADF, target_);
        return false;
    }
    // A write that stopped short already failed the save.
    SaveResult::Step step = result_.ok() ? SaveResult::Step::none : result_.step;
    int err = result_.error;
    if (step == SaveResult::Step::none && !fs::sync_file(handle())) {
        step = SaveResult::Step::flush;
        err = fs::last_error();
    }
    if (!File::close() && step == SaveResult::Step::none) {
        step = SaveResult::Step::close;
        err = fs::last_error();
    }
    mode_ = 0;
    if (step == SaveResult::Step::none && !fs::rename_path(temp_, target_)) {
        step = SaveResult::Step::rename;
        err = fs::last_error();
    }
    // On failure the temporary file is deleted. An earlier write failure was already recorded and
    // logged, so it is not logged a second time here.
    if (step != SaveResult::Step::none) {
        set_error(static_cast<std::uint32_t>(err));
        fs::remove_file(temp_);
        temp_.clear();
        if (result_.ok()) fail(step, err, target_);
        return false;
    }
    // Make the rename itself durable; the data is in place already, so a
    // failure here is only logged.
    const PathParts parts = split_path(target_);
    if (!fs::sync_folder(parts.folder.empty() ? std::string_view(".") : parts.folder))
        detail::log_io(detail::IoLog::warning, 1, "'" + fs::normalize_separators(target_) + "' folder flush failed");
    committed_ = true;
    result_.written = true;
    temp_.clear();
    return true;
}

// Writes in pieces of at most 1 GiB so each count fits the int32 parameter; e.g. 3.5 GiB of data
// takes four writes. The result also carries commit's outcome, since commit records into it.
SaveResult write_file_atomically(std::string_view path, std::string_view data) {
    AtomicSaveFile file;
    const std::string name(path);
    if (!file.open(name.c_str(), open_mode::output | open_mode::truncate | open_mode::binary)) return file.result();
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1u << 30);
        const std::int32_t w = file.write(data.data() + done, static_cast<std::int32_t>(chunk));
        if (w <= 0) {
            // (A write that moved nothing is told by the file itself.)
            SaveResult result = file.result();
            if (result.ok()) result = SaveResult::failed(SaveResult::Step::write, EIO);
            // The target is left unchanged; only the temporary file is removed.
            file.discard();
            return result;
        }
        done += static_cast<std::size_t>(w);
    }
    file.commit();
    return file.result();
}

bool save_file_atomically(std::string_view path, const void* data, std::size_t size) {
    return write_file_atomically(path, std::string_view(static_cast<const char*>(data), size)).ok();
}

bool save_file_atomically(std::string_view path, std::string_view data) {
    return write_file_atomically(path, data).ok();
}

// Compares the sizes first, then the contents in 16 KiB blocks. A missing file, a read error or a
// short read gives false. Empty data matches an existing empty file.
bool file_holds(std::string_view path, std::string_view data) {
    const fs::Handle h = fs::open_file(path, fs::Access::read, fs::Creation::must_exist);
    if (h == fs::invalid_handle) return false;
    bool same = fs::file_size(h) == static_cast<std::int64_t>(data.size());
    char buffer[16384];
    std::size_t done = 0;
    while (same && done < data.size()) {
        const std::int64_t n = fs::read_file(h, buffer, std::min(sizeof buffer, data.size() - done));
        same = n > 0 && std::equal(buffer, buffer + n, data.data() + done);
        if (same) done += static_cast<std::size_t>(n);
    }
    fs::close_file(h);
    return same;
}

// When the file already holds the data, no write happens and the result is true.
bool save_file_if_changed(std::string_view path, std::string_view data) {
    return file_holds(path, data) || save_file_atomically(path, data);
}

namespace {

// Deep enough for every folder a save makes below the program's folders;
// a deeper tree (or a loop through a bind mount) is not walked further.
constexpr int stale_sweep_depth = 12;

// Recurses from depth 0 down to stale_sweep_depth and skips symbolic links, both folders and
// files. Before deleting, each candidate is checked again to be an existing plain file. Returns
// the number removed, and an unlistable folder counts as none.
int sweep_folder(const std::string& folder, int depth) {
    std::vector<fs::DirEntry> entries;
    if (!fs::list_folder(folder, "*", entries)) return 0;
    int removed = 0;
    for (const fs::DirEntry& e : entries) {
        const std::string path = folder + "/" + e.name;
        if (e.is_symlink) continue;
        if (e.is_folder) {
            if (depth < stale_sweep_depth) removed += sweep_folder(path, depth + 1);
            continue;
        }
        if (!is_atomic_save_temp_name(e.name)) continue;
        const fs::FileInfo info = fs::file_info(path, false);
        if (!info.exists || info.is_folder || info.is_symlink) continue;
        if (fs::remove_file(path)) {
            ++removed;
            detail::log_io(detail::IoLog::warning, 1, "'" + fs::normalize_separators(path) + "' removed: left by an interrupted save");
        } else {
            detail::log_io(detail::IoLog::warning, 1,
                           "'" + fs::normalize_separators(path) + "' left by an interrupted save cannot be removed: " + describe(fs::last_error()));
        }
    }
    return removed;
}

}  // namespace

// E.g. the shortest accepted name is ".a.tmp-" plus ten characters (17 in all). Upper-case letters
// in the random tail are rejected.
bool is_atomic_save_temp_name(std::string_view name) {
    // "." + at least one character of the target's name + marker + random.
    if (name.size() < 2 + temp_marker.size() + temp_random_length || name[0] != '.') return false;
    const std::size_t random_at = name.size() - temp_random_length;
    if (name.substr(random_at - temp_marker.size(), temp_marker.size()) != temp_marker) return false;
    for (char c : name.substr(random_at))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Trailing slashes are trimmed, but a lone "/" is kept. The root must be a real folder, not a
// link; otherwise nothing is swept and 0 is returned.
int remove_stale_save_files(std::string_view folder) {
    if (folder.empty()) return 0;
    std::string root = fs::resolve_path(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const fs::FileInfo info = fs::file_info(root, false);
    if (!info.exists || !info.is_folder || info.is_symlink) return 0;
    return sweep_folder(root, 0);
}

}  // namespace tovre
