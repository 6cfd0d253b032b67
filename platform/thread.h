// Thread helpers: processor affinity and scheduling priority of the calling
// thread, running a function on a thread pinned to one processor, and the
// locks used across the code base. Linux (pthreads, sched); real-time
// priorities usually need privileges, so raising priority may do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

using Mutex = std::mutex;
using RecursiveMutex = std::recursive_mutex;

enum class ThreadPriority { idle, lowest, below_normal, normal, above_normal, highest, time_critical };

// Restricts the calling thread to processor `index` (0-based, counted among
// the processors this process may use). False when there is no such
// processor or the system refuses.
bool set_current_thread_affinity(int index);
// Sets the calling thread's priority as far as the system allows; false when
// refused (for example raising without privileges). Never fails hard.
bool set_current_thread_priority(ThreadPriority priority);
// Number of processors available to the process (at least 1).
int processor_count();

// Runs `work` on a new thread restricted to processor `index` and waits for
// it. Mirrors "pin a worker, run, join": when the affinity cannot be set the
// work is not run and the answer is false. `priority` is applied as far as
// the system allows. An exception thrown by `work` is passed on to the
// caller after the thread has ended.
bool run_on_processor(int index, ThreadPriority priority, const std::function<void()>& work);

// Handlers around a fork of the process (pthread_atfork): `prepare` runs in
// the forking thread before the fork, `parent` in the parent after it,
// `child` in the child (which has only the forking thread). For code with
// threads of its own whose state a forked child must not inherit locked.
void on_fork(void (*prepare)(), void (*parent)(), void (*child)());

// A small numeric id of the calling thread (for diagnostics only).
std::uint64_t current_thread_id();

}  // namespace platform
