// The places text (the place tool's "<level>.places" files) over arbitrary
// bytes. Parsing never crashes or throws; text that parses is written back
// by the formatter and parses again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <sstream>
#include <string>

#include "logic/data/places_text.h"

namespace {

namespace core = tovre::varnok::core;
namespace lg = tovre::varnok::logic;

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_places: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::list<lg::Place> places;
    std::string error;
    if (!core::parse_places(in, places, error)) {
        if (error.empty()) fail("refused without a reason", "");
        return 0;
    }
    const std::string text = core::format_places(places);
    std::istringstream again_in(text);
    std::list<lg::Place> again;
    if (!core::parse_places(again_in, again, error)) fail("the formatted places do not parse", error);
    if (again.size() != places.size()) fail("the formatted places give another count", text);
    if (core::format_places(again) != text) fail("the formatted places do not come back the same", text);
    return 0;
}
