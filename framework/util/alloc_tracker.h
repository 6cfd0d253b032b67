// Process-wide table of live allocations (size, source file and line) with
// a leak report written at teardown when asked for.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Lark {

struct AllocationRecord {
    int32_t size = 0;
    std::string file;
    int32_t line = 0;
};

class AllocationTracker {
public:
    AllocationTracker();  // create
    ~AllocationTracker();  // destroy

    void create();
    void destroy();

    void add(const void* address, int32_t size, const char* file, int32_t line);
    void remove(const void* address);
    size_t count() const;

    // Where the report goes. By default "mem_leaks.txt" in the user's folder
    // for this program, next to its log (<user data folder>/<program>/; the
    // folder is created when the report is written), or in the current
    // folder when the system gives no user folder. An empty path restores
    // the default.
    void set_report_path(const std::string& path);
    // The file the next report goes to.
    std::string report_path() const;
    void set_report_at_exit(bool on) { report_at_exit_ = on; }

    // Writes the report to the file and to the developer output. Returns the
    // text written, empty when tracking is off or the file cannot be opened.
    std::string write_leak_report();

private:
    mutable std::mutex lock_;
    std::map<uintptr_t, AllocationRecord> allocations_;
    std::string report_path_;  // empty: the default
    bool active_ = false;
    bool report_at_exit_ = false;
};

AllocationTracker& allocation_tracker();

}  // namespace Lark
