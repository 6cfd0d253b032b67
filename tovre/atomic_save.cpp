// Saving through a temporary file and a rename.
#include "tovre/atomic_save.h"

#include <algorithm>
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

std::string describe(int code) {
    const SystemErrorInfo info(static_cast<std::uint32_t>(code ? code : 5 /* EIO */));
    char buffer[1024];
    info.text(buffer, sizeof buffer);
    return buffer;
}

thread_local SaveFailure last_failure;

void log_failure(const std::string& target, const char* step, int code) {
    last_failure = SaveFailure{fs::resolve_path(target), step, code ? code : 5 /* EIO */};
    detail::log_io(detail::IoLog::error, -1,
                   "'" + fs::normalize_separators(target) + "' save failed (" + step + "): " + describe(code));
}

}  // namespace

SaveFailure last_save_failure() { return last_failure; }

void clear_last_save_failure() { last_failure = SaveFailure{}; }

bool can_create_files_in(std::string_view folder, int& error) {
    error = 0;
    const std::string where = folder.empty() ? std::string(".") : std::string(folder);
    if (!fs::is_folder(where) && !fs::create_folders(where)) {
        error = fs::last_error();
        return false;
    }
    std::string probe;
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

bool AtomicSaveFile::open(const char* name, std::int32_t mode) {
    if (is_open() || handle() != invalid_file_handle) return false;
    if (!name || !*name || !(mode & open_mode::output)) {
        fs::set_last_error(22);
        set_error(0);
        return false;
    }
    target_ = fs::resolve_path(name);
    const PathParts parts = split_path(target_);
    if (parts.name.empty() || !create_file_folders(target_)) {
        const int err = fs::last_error();
        set_error(static_cast<std::uint32_t>(err ? err : 2));
        log_failure(name, "folder", err);
        return false;
    }
    const std::string folder = parts.folder.empty() ? (target_[0] == '/' ? "/" : ".") : std::string(parts.folder);
    std::string temp;
    const fs::Handle h = fs::create_unique_file(folder, "." + std::string(parts.name) + std::string(temp_marker), temp);
    if (h == fs::invalid_handle) {
        const int err = fs::last_error();
        set_error(0);
        log_failure(name, "create", err);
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
            log_failure(name, "create", err);
            return false;
        }
    }
    temp_ = temp;
    committed_ = false;
    failed_ = false;
    adopt(use, mode & ~(open_mode::truncate | open_mode::append), name);
    return true;
}

std::int32_t AtomicSaveFile::write(const void* buffer, std::int32_t count) {
    const std::int32_t done = File::write(buffer, count);
    if (count > 0 && done < count && handle() != invalid_file_handle && !temp_.empty())
        log_failure(target_, "write", static_cast<int>(last_error().code()));
    return done;
}

bool AtomicSaveFile::close() {
    if (handle() == invalid_file_handle) return false;
    discard();
    return true;
}

void AtomicSaveFile::discard() {
    if (handle() != invalid_file_handle) File::close();
    mode_ = 0;
    if (!temp_.empty() && !committed_) fs::remove_file(temp_);
    temp_.clear();
}

bool AtomicSaveFile::commit() {
    if (handle() == invalid_file_handle || temp_.empty()) {
        log_failure(target_, "not open", 9 /* EBADF */);
        return false;
    }
    const char* step = nullptr;
    int err = 0;
    if (!fs::sync_file(handle())) {
        step = "flush";
        err = fs::last_error();
    }
    if (!File::close() && !step) {
        step = "close";
        err = fs::last_error();
    }
    mode_ = 0;
    if (!step && !fs::rename_path(temp_, target_)) {
        step = "rename";
        err = fs::last_error();
    }
    if (step) {
        set_error(static_cast<std::uint32_t>(err));
        fs::remove_file(temp_);
        temp_.clear();
        log_failure(target_, step, err);
        return false;
    }
    // Make the rename itself durable; the data is in place already, so a
    // failure here is only logged.
    const PathParts parts = split_path(target_);
    if (!fs::sync_folder(parts.folder.empty() ? std::string_view(".") : parts.folder))
        detail::log_io(detail::IoLog::warning, 1, "'" + fs::normalize_separators(target_) + "' folder flush failed");
    committed_ = true;
    temp_.clear();
    return true;
}

bool save_file_atomically(std::string_view path, const void* data, std::size_t size) {
    AtomicSaveFile file;
    const std::string name(path);
    if (!file.open(name.c_str(), open_mode::output | open_mode::truncate | open_mode::binary)) return false;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t chunk = std::min<std::size_t>(size - done, 1u << 30);
        const std::int32_t w = file.write(bytes + done, static_cast<std::int32_t>(chunk));
        if (w <= 0) {
            file.discard();
            detail::log_io(detail::IoLog::error, -1, "'" + fs::normalize_separators(name) + "' save failed (write)");
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return file.commit();
}

bool save_file_atomically(std::string_view path, std::string_view data) {
    return save_file_atomically(path, data.data(), data.size());
}

bool save_file_if_changed(std::string_view path, std::string_view data) {
    const fs::Handle h = fs::open_file(path, fs::Access::read, fs::Creation::must_exist);
    if (h != fs::invalid_handle) {
        bool same = fs::file_size(h) == static_cast<std::int64_t>(data.size());
        char buffer[16384];
        std::size_t done = 0;
        while (same && done < data.size()) {
            const std::int64_t n = fs::read_file(h, buffer, std::min(sizeof buffer, data.size() - done));
            same = n > 0 && std::equal(buffer, buffer + n, data.data() + done);
            if (same) done += static_cast<std::size_t>(n);
        }
        fs::close_file(h);
        if (same) return true;
    }
    return save_file_atomically(path, data);
}

namespace {

// Deep enough for every folder a save makes below the program's folders;
// a deeper tree (or a loop through a bind mount) is not walked further.
constexpr int stale_sweep_depth = 12;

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

bool is_atomic_save_temp_name(std::string_view name) {
    // "." + at least one character of the target's name + marker + random.
    if (name.size() < 2 + temp_marker.size() + temp_random_length || name[0] != '.') return false;
    const std::size_t random_at = name.size() - temp_random_length;
    if (name.substr(random_at - temp_marker.size(), temp_marker.size()) != temp_marker) return false;
    for (char c : name.substr(random_at))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

int remove_stale_save_files(std::string_view folder) {
    if (folder.empty()) return 0;
    std::string root = fs::resolve_path(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const fs::FileInfo info = fs::file_info(root, false);
    if (!info.exists || !info.is_folder || info.is_symlink) return 0;
    return sweep_folder(root, 0);
}

}  // namespace tovre
