// The profiler: named scopes on the stack accumulate their time and call
// count in one process-wide tree, written on request to "profile.log".
//
//   void Game::update(float dt) {
//       static const char name[] = "Game::update()";
//       tovre::ProfileScope scope(name);
//       ...
//
// Nodes are keyed by the address of the name text: pass a static text. A
// scope is opened and closed on one thread; scopes nest per thread (a scope
// opened on a worker thread starts at the root), and the tree is shared
// under a lock.
#pragma once

#include <cstdint>
#include <map>

namespace platform {
class Clock;
}

namespace tovre {

class ProfileScope;

struct ProfileNode {
    std::map<const char*, ProfileNode> children;  // keyed by the name's address
    std::uint64_t total = 0;
    std::uint64_t subtree_overhead = 0;
    std::uint64_t overhead = 0;
    double share = 0.0;
    std::int32_t count = 0;
    bool forced = false;
    bool has_forced_descendant = false;
    ProfileScope* running_scope = nullptr;
};

class ProfileScope {
public:
    explicit ProfileScope(const char* name, bool force = false, bool top_level = false);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    void start(bool force = false, bool top_level = false);
    void stop();
    bool running() const { return running_; }
    const char* name() const { return name_; }

private:
    friend struct ProfilerAccess;
    ProfileNode* node_ = nullptr;
    ProfileScope* parent_ = nullptr;
    std::uint64_t timer_ = 0;
    const char* name_;
    bool running_ = false;
};

// Clears the figures of the whole tree (nodes, forced flags and the
// calibration stay); running scopes count 1 and restart their timers.
void reset_profile();
// Writes "profile.log" into the user's folder of the program (the folder of
// the log file; the current folder when there is no user folder): nodes
// whose share is at least `threshold` percent (and forced ones).
void write_profile_report(float threshold);
// The same into a file of a given path (tests, tools).
void write_profile_report_to(const char* path, float threshold);

// The tick source: the time-stamp counter when the processor information
// says it is usable, otherwise the steady high-resolution counter.
std::uint64_t ticks_now();
std::uint64_t ticks_per_second();

// Makes the profiler read its ticks from `clock` (counter and frequency);
// null restores the default tick source. For tests.
void set_profile_clock(platform::Clock* clock);

// The tree's root ("all"); for tests and diagnostics.
const ProfileNode& profile_root();

}  // namespace tovre
