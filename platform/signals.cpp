// Termination and notification signals over POSIX sigaction. Lacks any
// handling of other signals (faults belong to the crash reporter).
#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include <signal.h>
#include <sys/types.h>

namespace platform {

namespace {

// Set only by the handlers and cleared only by the take_ functions, so the main loop never misses
// a signal that arrived between polls.
std::atomic<bool> close_requested{false};
std::atomic<bool> termination{false};
std::atomic<bool> instance_notice{false};

extern "C" void on_close_signal(int) {
    // termination is stored first. A poller that sees close_requested therefore also sees
    // termination set.
    termination.store(true);
    close_requested.store(true);
}
extern "C" void on_notice_signal(int) { instance_notice.store(true); }

// SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR. The
// empty mask blocks no extra signals while the handler runs.
void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        install(SIGTERM, on_close_signal);
        install(SIGINT, on_close_signal);
        install(SIGHUP, on_close_signal);
        install(SIGUSR1, on_notice_signal);
    });
}

// exchange reads and clears in one step. Of two callers racing after one signal, only one gets
// true.
bool take_close_request() { return close_requested.exchange(false); }

bool termination_requested() { return termination.load(); }

bool take_instance_notice() { return instance_notice.exchange(false); }

bool send_instance_notice(long process_id) {
    // kill with 0 would signal the whole process group and 1 is init, so ids of 1 or less are
    // refused.
    if (process_id <= 1) return false;
    return kill(static_cast<pid_t>(process_id), SIGUSR1) == 0;
}

}  // namespace platform
