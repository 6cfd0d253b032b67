// Child processes with a notice pipe over posix_spawn (see the header).
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The parent's environment, copied into the child's.
extern char** environ;

namespace platform {

namespace {

// Carries the descriptor number of the notice pipe's write end in the child.
constexpr const char* kNoticeVariable = "VARNOK_NOTICE_FD";

}  // namespace

// Kills and reaps a running child, so none outlives the object unreaped.
ChildProcess::~ChildProcess() { kill(); }

// Only one child at a time: false while one runs. Both pipe ends are close-on-exec; the dup2
// action places the write end in the child at descriptor 100 without that flag, so only the child
// keeps it.
bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& extra) {
    if (pid_ > 0)
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The write end goes to the child under a number above the standard ones.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int child_fd = 100;
    posix_spawn_file_actions_adddup2(&actions, fds[1], child_fd);

    std::vector<std::string> env_text;
    // Drops parent entries named in `extra` or the notice variable, so each name appears once. The
    // '=' test keeps "PATHX=" when "PATH" is replaced.
    auto replaced = [&extra](const char* entry) {
        for (const auto& [name, value] : extra)
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
                return true;
        return std::strncmp(entry, kNoticeVariable, std::strlen(kNoticeVariable)) == 0 &&
               entry[std::strlen(kNoticeVariable)] == '=';
    };
    for (char** e = environ; e && *e; ++e)
        if (!replaced(*e))
            env_text.emplace_back(*e);
    for (const auto& [name, value] : extra)
        env_text.push_back(name + "=" + value);
    env_text.push_back(std::string(kNoticeVariable) + "=" + std::to_string(child_fd));
    std::vector<char*> envp;
    for (std::string& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    if (args.empty())
        args.push_back(program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn takes `program` as a path and does not search PATH.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    pid_ = pid;
    notice_fd_ = fds[0];
    return true;
}

// True only when one byte arrives in time; each call consumes one byte. Timeout, end of file or an
// error give false, and a negative timeout waits without limit.
bool ChildProcess::wait_notice(int timeout_ms) {
    if (notice_fd_ < 0)
        return false;
    pollfd p{notice_fd_, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return false;
    char byte = 0;
    return ::read(notice_fd_, &byte, 1) == 1;
}

int ChildProcess::wait_exit() {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(pid_, &status, 0);
    } while (rc < 0 && errno == EINTR);
    pid_ = 0;
    if (notice_fd_ >= 0) {
        ::close(notice_fd_);
        notice_fd_ = -1;
    }
    if (rc < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait_exit();
    }
}

// Reads Linux's /proc stat and parses after the last ')'. User plus system ticks are divided by
// the clock rate: 250 ticks at 100 per second give 2.5 seconds; -1 on any failure.
double ChildProcess::cpu_seconds() const {
    if (pid_ <= 0)
        return -1.0;
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1.0;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = 0;
    // Fields after the command name (which may hold spaces) in parentheses:
    // state is field 3; utime and stime are fields 14 and 15.
    const char* p = std::strrchr(text, ')');
    if (!p)
        return -1.0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1.0;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(utime + stime) / double(ticks) : -1.0;
}

bool notify_parent() {
    const char* text = std::getenv(kNoticeVariable);
    if (!text || !*text)
        return false;
    const int fd = std::atoi(text);
    const char byte = 1;
    // Descriptors 0..2, including atoi's 0 for text that is not a number, are refused.
    return fd > 2 && ::write(fd, &byte, 1) == 1;
}

// _exit skips atexit handlers and stdio flushing.
void exit_process_now(int code) { ::_exit(code); }

}  // namespace platform
