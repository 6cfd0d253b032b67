// Single-instance lock over flock(2), in a given folder or the runtime folder.
#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"

namespace platform {

std::string runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    const char* temp = std::getenv("TMPDIR");
    std::string base = (temp && temp[0] == '/') ? temp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

InstanceLock::~InstanceLock() { release(); }

namespace {

// Each byte outside letters, digits, '.', '-' and '_' becomes '_', so "my game/1" gives
// "my_game_1". An empty or dot-led result gets a leading '_' ("" gives "_", ".x" gives "_.x"), so
// the name is never hidden and never "." or "..".
std::string instance_lock_file_name(const std::string& name) {
    std::string file;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        file += plain ? c : '_';
    }
    if (file.empty() || file[0] == '.') file = "_" + file;
    return file;
}

std::string instance_lock_host() {
    char host[256] = {};
    // One byte is kept back so the name stays terminated even when truncated; a failure gives an
    // empty host.
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

}  // namespace

InstanceLock::Result InstanceLock::acquire(const std::string& name) {
    // The user id in the name keeps users who share the temporary folder from contending for one
    // file.
    return acquire_path(runtime_folder() + "/" + instance_lock_file_name(name) + "-" + std::to_string(getuid()) +
                        ".lock");
}

InstanceLock::Result InstanceLock::acquire_in_folder(const std::string& folder, const std::string& name) {
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A folder of only separators keeps "/", so only an empty argument falls back to the runtime
    // folder.
    if (base.empty()) return acquire(name);
    fs::create_folders(base);
    return acquire_path(base + "/" + instance_lock_file_name(name) + ".lock");
}

InstanceLock::Result InstanceLock::acquire_path(const std::string& path) {
    // A held lock is dropped first, so calling again does not leak the earlier descriptor.
    release();
    path_ = path;
    // O_NOFOLLOW refuses a symbolic link planted at the path.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        // EWOULDBLOCK means another open of the file holds the lock; any other error is a plain
        // failure.
        return error == EWOULDBLOCK ? Result::held_elsewhere : Result::failed;
    }
    fd_ = fd;
    std::string holder = std::to_string(static_cast<long>(getpid())) + "\n" + instance_lock_host() + "\n";
    // The file is cut first so a shorter record leaves no stale tail; a failed write is ignored,
    // since the lock holds regardless.
    if (ftruncate(fd_, 0) == 0) {
        ssize_t written = pwrite(fd_, holder.data(), holder.size(), 0);
        (void)written;
    }
    return Result::acquired;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

long InstanceLock::holder_process_id() const {
    if (path_.empty()) return 0;
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char buffer[320] = {};
    ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(buffer, &end, 10);
    // No digits, or a number of 1 or less, gives 0, as an unknown holder does.
    if (end == buffer || pid <= 1) return 0;
    // A holder that named its host is only this host's when the names agree:
    // its number means another process here.
    if (*end == '\n') {
        const char* host = end + 1;
        const char* host_end = std::strchr(host, '\n');
        // A missing second newline or an empty host line accepts the number as it stands.
        if (host_end && host_end != host && std::string(host, host_end) != instance_lock_host()) return 0;
    }
    return pid;
}

}  // namespace platform
