// The 3D test's adapter lists ("vhwb.dat": refused adapters, "vhw.dat":
// accepted ones, in the current folder) over arbitrary bytes: reading them
// never crashes, an adapter listed as refused is never accepted, and one
// listed as accepted (and not refused) always is.
//
// Input: a flags byte (bit 0: "vhwb.dat" exists, bit 1: "vhw.dat" exists,
// bit 2: an old driver), two bytes (little-endian) with the length of
// "vhwb.dat", two with the length of "vhw.dat", the two files, then the
// adapter's description.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "framework/d3d/d3d_tester.h"
#include "tovre/text/text_utils.h"
#include "tests/common/fuzz_workdir.h"

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_adapter_lists: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Whether a line of the list names the description, as the lists are read:
// lines cut at 4000 characters, blanks around them dropped.
bool names(const std::string& list, const std::string& description) {
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 4000) line.resize(4000);
        const std::string entry = Lark::trim(line);
        if (!entry.empty() && Lark::find_no_case(description.c_str(), entry.c_str()) >= 0) return true;
    }
    return false;
}

void put(const std::string& name, bool exists, const std::string& bytes) {
    if (exists) {
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) fail("cannot write", name);
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("cannot write", name);
        std::fclose(f);
    } else {
        std::remove(name.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lists are read from the current folder: the work folder.
    static varnok_test::FuzzWorkDir dir;
    static const bool entered = [] {
        std::filesystem::current_path(dir.path(""));
        return true;
    }();
    (void)entered;
    if (size < 5 || size > (1u << 16)) return 0;
    const uint8_t flags = data[0];
    size_t at = 5;
    const size_t refused_size = std::min<size_t>(size - at, size_t(data[1] | data[2] << 8));
    const std::string refused(reinterpret_cast<const char*>(data + at), refused_size);
    at += refused_size;
    const size_t accepted_size = std::min<size_t>(size - at, size_t(data[3] | data[4] << 8));
    const std::string accepted(reinterpret_cast<const char*>(data + at), accepted_size);
    at += accepted_size;
    const std::string description(reinterpret_cast<const char*>(data + at), size - at);
    put("vhwb.dat", flags & 1, refused);
    put("vhw.dat", flags & 2, accepted);

    Lark::D3DTester tester;
    tester.driver_year = (flags & 4) ? 2001 : 2010;
    const bool known = tester.is_known_adapter(description);
    const std::string shown = description.substr(0, 80);
    if ((flags & 1) && names(refused, description) && known) fail("a refused adapter was accepted", shown);
    if ((flags & 2) && !((flags & 1) && names(refused, description))) {
        if (known != names(accepted, description)) fail("the accepted list was not followed", shown);
    }
    return 0;
}
