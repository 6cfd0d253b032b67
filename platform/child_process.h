// Starting a program as a child process and hearing from it (benchmarks and
// tools that time another program's start): the child is started with
// posix_spawn and inherits the write end of a notice pipe, whose descriptor
// number it finds in the environment variable VARNOK_NOTICE_FD. Linux only;
// lacks: input and output redirection, process groups.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills a child still running and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with the arguments (argv[0] is the program) and the
    // environment of this process plus `extra` (NAME, value; replacing a
    // variable of the same name). False when it cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& extra = {});
    // Waits for the child's notice (notify_parent) at most timeout_ms; false
    // when it ended or the time ran out first.
    bool wait_notice(int timeout_ms);
    // Waits for the child to end; its exit code, 128 + the signal for a
    // child ended by a signal, -1 when there is no child.
    int wait_exit();
    // Ends the child at once (SIGKILL) and reaps it.
    void kill();
    // Processor time the running child has used so far (user and system,
    // all its threads), in seconds; negative when it cannot be read.
    double cpu_seconds() const;
    bool running() const { return pid_ > 0; }

private:
    int pid_ = 0;
    int notice_fd_ = -1;
};

// In a child started by ChildProcess: tells the parent (one byte on the
// notice pipe). False when there is no pipe.
bool notify_parent();

// Ends the process at once with `code`: no destructors, no exit handlers.
[[noreturn]] void exit_process_now(int code);

}  // namespace platform
