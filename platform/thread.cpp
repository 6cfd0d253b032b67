// Thread helpers over pthreads and sched: affinity through
// pthread_setaffinity_np, priority through sched_setscheduler/setpriority
// (best effort; unprivileged processes cannot raise it); fork handlers
// through pthread_atfork.
#include "platform/thread.h"

#include <exception>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool set_current_thread_affinity(int index) {
    // The bound keeps CPU_ISSET within the set. A negative index could never be matched by the
    // count below, so it is refused here.
    if (index < 0 || index >= CPU_SETSIZE) return false;
    // Processors are counted among those the process may run on, so that
    // "the first processor" exists also where the process is confined to a
    // subset of the machine's processors.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    int cpu = -1;
    // seen counts only the allowed processors. For example, with processors {2, 3, 6} allowed,
    // index 1 picks processor 3, and index 3 finds none.
    for (int i = 0, seen = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &allowed) && seen++ == index) {
            cpu = i;
            break;
        }
    }
    if (cpu < 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Only the calling thread is pinned; the process's other threads keep their affinity.
    return ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) == 0;
}

bool set_current_thread_priority(ThreadPriority priority) {
    // First tries real-time FIFO scheduling at its highest priority. When that is refused, which
    // is usual without privileges, it falls back to nice -20 below.
    if (priority == ThreadPriority::time_critical) {
        sched_param param{};
        param.sched_priority = ::sched_get_priority_max(SCHED_FIFO);
        if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0) return true;
    }
    int nice_value = 0;
    switch (priority) {
        case ThreadPriority::idle: nice_value = 19; break;
        case ThreadPriority::lowest: nice_value = 10; break;
        case ThreadPriority::below_normal: nice_value = 5; break;
        case ThreadPriority::normal: nice_value = 0; break;
        case ThreadPriority::above_normal: nice_value = -5; break;
        case ThreadPriority::highest: nice_value = -10; break;
        case ThreadPriority::time_critical: nice_value = -20; break;
    }
    // setpriority is given the kernel thread id, so on Linux the nice value changes this thread
    // alone.
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_value) == 0;
}

int processor_count() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown; 1 is reported then.
    return n == 0 ? 1 : static_cast<int>(n);
}

bool run_on_processor(int index, ThreadPriority priority, const std::function<void()>& work) {
    bool ran = false;
    std::exception_ptr failure;
    try {
        // The lambda captures the locals by reference; join() returns before any of them go out of
        // scope.
        std::thread worker([&] {
            // When pinning fails the work is skipped and ran stays false, so the caller gets
            // false.
            if (!set_current_thread_affinity(index)) return;
            set_current_thread_priority(priority);
            ran = true;
            try {
                work();
            } catch (...) {
                // The exception is kept and rethrown on the caller's thread, since one escaping
                // the thread function would call std::terminate.
                failure = std::current_exception();
            }
        });
        worker.join();
    } catch (const std::system_error&) {
        return false;
    }
    if (failure) std::rethrow_exception(failure);
    return ran;
}

// The result of pthread_atfork is ignored. Any handler may be null to skip that stage.
void on_fork(void (*prepare)(), void (*parent)(), void (*child)()) { ::pthread_atfork(prepare, parent, child); }

// The kernel's thread id, the same one set_current_thread_priority passes to setpriority.
std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

}  // namespace platform
