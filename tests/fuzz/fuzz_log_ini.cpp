// The log settings reader over arbitrary bytes: it may only ever throw the
// reserved-form exception, and must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/log_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        tovre::load_log_ini(in);
    } catch (const tovre::Exception&) {
        // "+=" and "-=" are reserved forms.
    }
    return 0;
}
