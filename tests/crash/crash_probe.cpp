// Faults on request after installing the crash handler. The report goes to
// the folder given as the second argument; the crash box is answered by
// the headless message-box path. Before the fault the probe holds its log
// in memory (as a start does until it knows it is the only one) and writes
// an entry into it: the crash handler writes it to the log file
// ("crash_probe/crash_probe.log" in the user's data folder).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_report.h"
#include "tovre/log.h"

namespace {

// Application facts as an application adds them to the report.
class ProbeApplication : public Lark::ApplicationHooks {
public:
    std::string get_crash_info() override { return "Probe state: level 7\r\n"; }
};

volatile int* volatile null_target = nullptr;
volatile int zero_divisor = 0;

}  // namespace

// Exported (the program is linked with its symbols visible), so the report
// names the faulting function.
__attribute__((noinline, no_sanitize("address", "undefined"))) void probe_write_through_null() {
    *null_target = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) int probe_divide_by_zero() { return 7 / zero_divisor; }

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_probe segv|fpe|ill|abort report-folder\n");
        return 2;
    }
    Lark::InstallCrashFilter();
    Lark::set_crash_report_folder(argv[2]);
    ProbeApplication app;
    Lark::set_application_hooks(&app);
    tovre::global_log_settings().raise(tovre::log_all_categories, tovre::log_level_max);
    tovre::default_log_settings().raise(tovre::log_all_categories, tovre::log_level_max);
    tovre::hold_process_log();
    tovre::root_info_log().entry() << "held until the fault: " << argv[1] << std::endl;
    if (std::strcmp(argv[1], "segv") == 0) probe_write_through_null();
    if (std::strcmp(argv[1], "fpe") == 0) std::printf("%d\n", probe_divide_by_zero());
    if (std::strcmp(argv[1], "ill") == 0) __builtin_trap();
    if (std::strcmp(argv[1], "abort") == 0) std::abort();
    return 0;
}
