/*
 * Keeps one process-wide tree of ProfileNode entries that ProfileScope objects fill in. start
 * finds or creates the child node under the thread's current scope (or the root), counts a call
 * and starts a timer; stop adds the elapsed ticks to the node's total. Every start and stop also
 * charges its own cost to the node's overhead, and the first start calibrates a per-scope
 * overhead. write_profile_report_to banks running scopes, copies the tree under the lock, then
 * corrects and shares the copy before writing an indented report. Ticks come from a test clock
 * when set, else the time-stamp counter when usable, else the platform counter.
 */
#include "tovre/profiler.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/file.h"
#include "tovre/processor.h"

namespace tovre {

namespace {

// Allocated once and never freed, so the tree still exists for scopes that stop during static
// destruction.
ProfileNode& root() {
    static ProfileNode* node = new ProfileNode;
    return *node;
}

// Each thread nests its own scopes (a scope opened on a worker thread starts
// at the root); the tree and the figures are shared under one lock.
thread_local ProfileScope* current_scope = nullptr;
// Ticks added to a node's overhead on each start, for cost not caught between start's two clock
// reads; zero until calibration sets it.
std::uint64_t per_scope_overhead = 0;  // guarded by profile_lock()
bool calibrated = false;                // guarded by profile_lock()
// Atomic so ticks_now can read it without the lock that set_profile_clock takes while storing.
std::atomic<platform::Clock*> profile_clock{nullptr};

// Recursive because the calibration in start builds scopes whose start and stop lock again on the
// same thread while start still holds the lock.
std::recursive_mutex& profile_lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// Its address keys the calibration scopes' node under the node of the scope that calibrates.
const char calibration_name[] = "one_profile_time_measure";

// Decided once, on the first tick read.
bool use_time_stamp_counter() {
    static const bool use = processor_info().has(ProcessorInfo::feature_tsc);
    return use;
}

// Truncates to whole milliseconds: 3500000 ticks at 1000000 per second gives 3500 ms, so 3.5. The
// 128-bit product keeps ticks * 1000 from overflowing, and a zero rate falls back to 1000 per
// second.
double seconds(std::uint64_t ticks, std::uint64_t per_second) {
    if (per_second == 0) per_second = 1000;
    unsigned __int128 ms = static_cast<unsigned __int128>(ticks) * 1000u / per_second;
    return static_cast<double>(static_cast<std::uint64_t>(ms)) * 0.001;
}

}  // namespace

// Adds the time a running scope has run so far to its node's total and restarts its timer, then
// does the same for running scopes in child nodes, so a report taken mid-scope counts elapsed time
// without stopping anything; the cost of banking goes to overhead.
struct ProfilerAccess {
    static void bank(ProfileScope& scope) {
        std::uint64_t begin = ticks_now();
        if (scope.running_) {
            ProfileNode& node = *scope.node_;
            node.total += ticks_now() - scope.timer_;
            for (auto& [name, child] : node.children)
                if (child.running_scope) bank(*child.running_scope);
            scope.timer_ = ticks_now();
            node.overhead += ticks_now() - begin;
        }
    }

    // Nodes and forced flags survive; a node with a running scope counts that one call and
    // restarts its timer so its total measures only from the reset.
    static void reset(ProfileNode& node) {
        node.total = 0;
        node.subtree_overhead = 0;
        node.overhead = 0;
        node.share = 0.0;
        node.count = 0;
        if (node.running_scope) {
            node.count = 1;
            node.running_scope->timer_ = ticks_now();
        }
        for (auto& [name, child] : node.children) reset(child);
    }
};

ProfileScope::ProfileScope(const char* name, bool force, bool top_level) : name_(name) {
    start(force, top_level);
}

ProfileScope::~ProfileScope() { stop(); }

// An already running scope returns at once, so a second start neither counts a call nor changes
// the nesting.
void ProfileScope::start(bool force, bool top_level) {
    if (running_) return;
    // Read before taking the lock, so waiting for it counts as overhead rather than scope time.
    std::uint64_t measure = ticks_now();
    std::lock_guard<std::recursive_mutex> lock(profile_lock());
    parent_ = current_scope;
    current_scope = this;
    // top_level puts the node directly under the root even inside another scope, while parent_
    // still records the enclosing scope.
    ProfileNode& base = (parent_ && !top_level) ? *parent_->node_ : root();
    // operator[] creates the child on first use; the key is the name pointer, so equal texts at
    // two addresses make two nodes.
    node_ = &base.children[name_];
    node_->running_scope = this;
    // Runs once until set_profile_clock clears the flag, which is set first so the nested starts
    // skip this block. The 100 empty scopes nest under this node; the part of their total time
    // their own overhead accounting did not see, divided by 100, becomes the cost charged to each
    // later start.
    if (!calibrated) {
        calibrated = true;
        per_scope_overhead = 0;
        std::uint64_t begin = ticks_now();
        for (int i = 0; i < 100; ++i) ProfileScope calibration(calibration_name);
        std::uint64_t elapsed = ticks_now() - begin;
        std::uint64_t measured = node_->children[calibration_name].overhead;
        per_scope_overhead = elapsed > measured ? (elapsed - measured) / 100 : 0;
    }
    // Marks the node forced once and each enclosing scope's node as having a forced descendant,
    // stopping at the first already marked, so the report can reach a forced node through
    // ancestors below the threshold.
    if (force && !node_->forced) {
        node_->forced = true;
        for (ProfileScope* up = parent_; up && !up->node_->has_forced_descendant; up = up->parent_)
            up->node_->has_forced_descendant = true;
    }
    node_->count += 1;
    running_ = true;
    // The timer starts last, so none of start's own work lands in total.
    node_->overhead += ticks_now() - measure + per_scope_overhead;
    timer_ = ticks_now();
}

void ProfileScope::stop() {
    std::uint64_t measure = ticks_now();
    // A scope whose start never ran has no node; after a stop node_ stays set, so a second stop
    // only adds its own overhead.
    if (!node_) return;
    std::lock_guard<std::recursive_mutex> lock(profile_lock());
    if (running_) {
        node_->total += ticks_now() - timer_;
        node_->running_scope = nullptr;
        current_scope = parent_;
        running_ = false;
    }
    node_->overhead += ticks_now() - measure;
}

void reset_profile() {
    std::lock_guard<std::recursive_mutex> lock(profile_lock());
    ProfilerAccess::reset(root());
}

namespace {

// The report's correction and shares, worked out on a copy so that the
// measured figures stay untouched and a second report gives the same view.
void correct(ProfileNode& node) {
    // Works bottom-up: subtree_overhead is the node's overhead plus its children's subtree
    // overheads, and the children's part is taken out of the node's total, clamped at zero. A
    // total of 500 with children's subtree overheads 30 and 20 becomes 450.
    std::uint64_t children_overhead = 0;
    for (auto& [name, child] : node.children) {
        correct(child);
        children_overhead += child.subtree_overhead;
    }
    node.subtree_overhead = node.overhead + children_overhead;
    node.total = node.total > children_overhead ? node.total - children_overhead : 0;
}

void set_shares(ProfileNode& node, double root_total) {
    // Every share is against the root's corrected total, not the parent's.
    node.share = static_cast<double>(node.total) * 100.0 / root_total;
    for (auto& [name, child] : node.children) set_shares(child, root_total);
}

void write_node(std::ostream& out, const std::string& indent, const char* name, const ProfileNode& node,
                float threshold, std::uint64_t per_second) {
    // A forced node below the threshold is printed, but its children are walked only when one
    // leads to another forced node.
    bool listed = threshold <= node.share;
    if (node.forced || listed) {
        char text[256];
        double time = seconds(node.total, per_second);
        out << indent << name << ": ";
        if (!node.children.empty()) {
            double children_time = 0.0;
            for (auto& [child_name, child] : node.children) children_time += seconds(child.total, per_second);
            // The bracketed figure is the children's time as a percent of this node's time, both
            // in truncated seconds.
            std::snprintf(text, sizeof text, "%0.2f%%[%0.2f]. time: %0.2f", node.share,
                          children_time / time * 100.0, time);
        } else {
            std::snprintf(text, sizeof text, "%0.2f%%. time: %0.2f", node.share, time);
        }
        out << text;
        if (node.count > 0) {
            // Average is milliseconds per call.
            std::snprintf(text, sizeof text, ". n: %d. average: %0.2f", node.count,
                          time * 1000.0 / node.count);
            out << text;
        }
        out << std::endl;
    }
    if (node.has_forced_descendant || listed) {
        for (auto& [child_name, child] : node.children)
            write_node(out, indent + "  ", child_name, child, threshold, per_second);
    }
}

}  // namespace

void write_profile_report(float threshold) {
    // Next to the log, in the user's folder for this program: files the
    // program writes never go to its own (possibly read-only) folder. Without
    // a user folder the current folder takes it.
    std::string path = "profile.log";
    std::string user = platform::app_data_folder();
    const std::string& program = platform::program_name();
    if (!user.empty()) {
        // An empty program name gives the folder _tovre.
        std::string folder = user + "/" + (program.empty() ? std::string("_tovre") : program) + "/";
        // When the folders cannot be created the report stays at profile.log in the current
        // folder.
        if (create_file_folders(folder + "profile.log")) path = folder + "profile.log";
    }
    write_profile_report_to(path.c_str(), threshold);
}

void write_profile_report_to(const char* path, float threshold) {
    ProfileNode view;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_lock());
        ProfileNode& tree = root();
        // Banking each running top-level scope walks into its running descendants, so the copy
        // includes time run so far.
        for (auto& [name, child] : tree.children)
            if (child.running_scope) ProfilerAccess::bank(*child.running_scope);
        view = tree;
    }
    // The root is never timed itself, so its total is the sum of its children's; correction and
    // shares then run outside the lock.
    for (auto& [name, child] : view.children) view.total += child.total;
    correct(view);
    set_shares(view, static_cast<double>(view.total));

    std::ofstream out(platform::fs::resolve_path(path), std::ios::out | std::ios::trunc);
    if (!out) return;
    std::uint64_t per_second = ticks_per_second();
    // The whole tree's overhead, in truncated seconds.
    out << "Time lost on profile: " << seconds(view.subtree_overhead, per_second) << std::endl;
    write_node(out, "", "all", view, threshold, per_second);
}

std::uint64_t ticks_now() {
    // Acquire pairs with the release store in set_profile_clock.
    if (platform::Clock* clock = profile_clock.load(std::memory_order_acquire)) return clock->counter();
    if (use_time_stamp_counter()) return platform::read_time_stamp_counter();
    return platform::counter();
}

std::uint64_t ticks_per_second() {
    if (platform::Clock* clock = profile_clock.load(std::memory_order_acquire)) return clock->counter_frequency();
    if (use_time_stamp_counter()) return processor_info().tsc_rate();
    std::uint64_t frequency = platform::counter_frequency();
    // A zero frequency falls back to 1000, as in seconds.
    return frequency ? frequency : 1000;
}

void set_profile_clock(platform::Clock* clock) {
    std::lock_guard<std::recursive_mutex> lock(profile_lock());
    profile_clock.store(clock, std::memory_order_release);
    // Overhead measured with another tick source means nothing here.
    calibrated = false;
    per_scope_overhead = 0;
}

const ProfileNode& profile_root() {
    std::lock_guard<std::recursive_mutex> lock(profile_lock());
    return root();
}

}  // namespace tovre
