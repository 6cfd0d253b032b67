/*
 * Records live allocations in a map from address to size, file and line, with one mutex around
 * every access. Tracking is on between create and destroy: add ignores calls while it is off, but
 * remove always erases. write_leak_report sends a timestamped header, one line per remaining
 * record and a byte total to the report file, to standard error and to its return value.
 * allocation_tracker hands out one function-local instance, whose destructor runs destroy at
 * program exit.
 */
#include "framework/util/alloc_tracker.h"

#include "platform/fs.h"
#include "platform/system.h"

#include <cstdio>
#include <ctime>

namespace Lark {

AllocationTracker::AllocationTracker() { create(); }

AllocationTracker::~AllocationTracker() { destroy(); }

void AllocationTracker::create()
{
    std::lock_guard<std::mutex> guard(lock_);
    allocations_.clear();
    active_ = true;
}

void AllocationTracker::destroy()
{
    // This runs before the lock is taken and before active_ is cleared, because the report takes
    // the non-recursive lock itself and returns nothing once tracking is off.
    if (report_at_exit_) write_leak_report();
    std::lock_guard<std::mutex> guard(lock_);
    active_ = false;
    allocations_.clear();
}

void AllocationTracker::add(const void* address, int32_t size, const char* file, int32_t line)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!active_) return;
    // A reused address replaces the earlier record, and a null file is stored as empty text.
    allocations_[reinterpret_cast<uintptr_t>(address)] = AllocationRecord{size, file ? file : "", line};
}

void AllocationTracker::remove(const void* address)
{
    std::lock_guard<std::mutex> guard(lock_);
    allocations_.erase(reinterpret_cast<uintptr_t>(address));
}

size_t AllocationTracker::count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return allocations_.size();
}

void AllocationTracker::set_report_path(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    report_path_ = path;
}

namespace {

// The default report file: next to the program's log in the user's folder.
std::string default_report_path()
{
    const std::string user = platform::app_data_folder();
    if (user.empty()) return "mem_leaks.txt";
    const std::string& program = platform::program_name();
    return user + "/" + (program.empty() ? std::string("_tovre") : program) + "/mem_leaks.txt";
}

}  // namespace

std::string AllocationTracker::report_path() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return report_path_.empty() ? default_report_path() : report_path_;
}

std::string AllocationTracker::write_leak_report()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!active_) return {};
    std::string path = report_path_;
    // Only the default location gets its folder created. For a set path, a missing folder makes
    // fopen fail and the result empty.
    if (path.empty()) {
        path = default_report_path();
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) platform::fs::create_folders(path.substr(0, slash));
    }
    std::FILE* file = std::fopen(platform::fs::resolve_path(path).c_str(), "wt");
    if (file == nullptr) return {};

    std::string text;  // what goes to the file
    const auto emit = [&](const std::string& part) {
        std::fputs(part.c_str(), file);
        std::fputs(part.c_str(), stderr);
        text += part;
    };

    char line[1024];
    const std::time_t now = std::time(nullptr);
    // asctime ends its text with a newline; the fallback supplies one when the time cannot be
    // converted.
    const char* stamp = std::asctime(std::localtime(&now));
    std::snprintf(line, sizeof line, "Memory Leak Report for %s\n", stamp ? stamp : "\n");
    std::fputs("\n", stderr);
    emit(line);

    int64_t total = 0;
    for (const auto& entry : allocations_) {
        const AllocationRecord& r = entry.second;
        std::snprintf(line, sizeof line, "(%d) : Leak %d byte%s\n", r.line, r.size, r.size > 1 ? "s" : "");
        emit(r.file + line);
        total += r.size;
    }
    emit("-----------------------------------------------------------\n");
    std::snprintf(line, sizeof line, "Total Unfreed: %lld bytes (%lldKB)\n\n", static_cast<long long>(total),
                  static_cast<long long>(total / 1024));
    emit(line);
    std::fclose(file);
    return text;
}

AllocationTracker& allocation_tracker()
{
    static AllocationTracker tracker;
    return tracker;
}

}  // namespace Lark
