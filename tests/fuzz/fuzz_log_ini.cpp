// The log settings reader over arbitrary bytes: it may only ever throw the
// reserved-form exception, and must end. Every input starts from the same
// settings: the global, default and per-name records are put back to what
// they were before the first input, so that what one input applied never
// changes how the next one reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>

#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/log_settings.h"

namespace {

struct Baseline {
    tovre::LogSettings global = tovre::global_log_settings();
    tovre::LogSettings defaults = tovre::default_log_settings();
};

// Named records live for the process (channels point at them): they are
// reset to the defaults rather than removed.
void reset_settings(const Baseline& baseline) {
    std::lock_guard<std::recursive_mutex> lock(tovre::log_lock());
    tovre::global_log_settings() = baseline.global;
    tovre::default_log_settings() = baseline.defaults;
    tovre::copy_default_log_settings_to_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Baseline baseline;
    reset_settings(baseline);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        tovre::load_log_ini(in);
    } catch (const tovre::Exception&) {
        // "+=" and "-=" are reserved forms.
    }
    reset_settings(baseline);
    return 0;
}
