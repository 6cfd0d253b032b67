// The crash report's map-file step over arbitrary bytes: a map file found
// in the program's folder names the code addresses ("SSSS:OOOOOOOO") of a
// report. Whatever the two hold, the step ends, a report without an address
// stays as it was, and the resolved report stays within its size limit.
//
// Input: two bytes (little-endian) giving the map file's length, the map
// file, then the report text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/crash/crash_report.h"
#include "tests/common/fuzz_workdir.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_crash_map: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    if (size < 2 || size > (1u << 18)) return 0;
    const size_t map_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    const std::string map(reinterpret_cast<const char*>(data + 2), map_size);
    const std::string report(reinterpret_cast<const char*>(data + 2 + map_size), size - 2 - map_size);
    dir.put_input("varnok.map", map);

    std::string resolved = report;
    Lark::ResolveMapFileSymbolsInFolder(resolved, dir.path(""));
    if (report.find(':') == std::string::npos && resolved != report) fail("a report without an address changed");
    // The limit (4 MiB) is checked before each replacement; one replacement
    // adds at most a name and a source line, each cut to a map line.
    if (resolved.size() > (4u << 20) + 3 * 4096) fail("the resolved report outgrew its limit");
    return 0;
}
