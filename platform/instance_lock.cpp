// Single-instance lock over flock(2) in the runtime folder.
#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

InstanceLock::Result InstanceLock::acquire(const std::string& name) {
    release();
    std::string file;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        file += plain ? c : '_';
    }
    if (file.empty() || file[0] == '.') file = "_" + file;
    path_ = runtime_folder() + "/" + file + "-" + std::to_string(getuid()) + ".lock";
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Result::held_elsewhere : Result::failed;
    }
    fd_ = fd;
    std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd_, 0) == 0) {
        ssize_t written = pwrite(fd_, pid.data(), pid.size(), 0);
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
    char buffer[32] = {};
    ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(buffer, &end, 10);
    return (end != buffer && pid > 1) ? pid : 0;
}

}  // namespace platform
