// Single-instance lock: an advisory lock (flock) on a file named after the
// product, in a folder of the caller's (the user's data folder, so that
// every run on that folder sees it, whatever its runtime folder) or in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder). The
// holder writes its process id and its host's name into the file so that a
// second start on the same host can notify it. The lock ends with the
// process, also after a crash. Lacks the desktop's named mutex and broadcast
// messages.
#pragma once

#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { acquired, held_elsewhere, failed };

    // Takes the lock named `name` (a plain file name: letters, digits, '.',
    // '-', '_'; anything else is replaced by '_'). held_elsewhere when
    // another process holds it; failed when the file cannot be used (the
    // caller then runs without the check).
    Result acquire(const std::string& name);
    // The same with the lock file "<name>.lock" in `folder` (made when
    // missing).
    Result acquire_in_folder(const std::string& folder, const std::string& name);
    // Releases the lock (also done by the destructor).
    void release();

    bool held() const { return fd_ >= 0; }
    // The lock file's path (after acquire).
    const std::string& path() const { return path_; }
    // The process id stored by the holder; 0 when unknown or when the
    // holder runs on another host (a folder shared over the network).
    long holder_process_id() const;

private:
    Result acquire_path(const std::string& path);

    int fd_ = -1;
    std::string path_;
};

// The folder for per-user runtime files (no final separator).
std::string runtime_folder();

}  // namespace platform
