// The object scalings file ("scalings.dat": object names and their scale
// factors) over arbitrary bytes. Reading never crashes and raises nothing
// but std::exception; a file that is refused leaves the factors read before
// it; one that is read gives exactly the pairs it stores, the last of a
// repeated name winning.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "logic/data/objs_data_reader.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/io/stream.h"

namespace {

namespace core = tovre::varnok::core;
namespace io = tovre::io;
using varnok_test::FuzzWorkDir;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_scalings: %s\n", what);
    std::abort();
}

// The file as the reader's format has it.
std::string scalings_file(const std::map<std::string, float>& factors) {
    std::stringbuf buf;
    io::OStream out(&buf);
    out.write_header();
    io::write_byte(out, 0);
    io::write_count(out, factors.size());
    for (const auto& [name, factor] : factors) {
        io::write(out, name);
        io::write(out, factor);
    }
    return buf.str();
}

// Float maps compared bit for bit (a stored NaN equals itself).
bool same(const std::map<std::string, float>& a, const std::map<std::string, float>& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || std::memcmp(&i->second, &j->second, sizeof(float)) != 0) return false;
    return true;
}

const std::map<std::string, float> kBefore = {{"vase", 0.75f}, {"lamp", 1.5f}};

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/two.dat", std::ios::binary) << scalings_file(kBefore);
    std::ofstream(folder + "/none.dat", std::ios::binary) << scalings_file({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    FuzzWorkDir::write_seeds_once(write_seeds);
    static core::ObjsDataReader reader;
    reader.read_scalings(dir.put_input("scalings.dat", scalings_file(kBefore)));
    if (!same(reader.scalings(), kBefore)) fail("a good file is not read as written");

    const std::string path = dir.put_input("scalings.dat", std::string(reinterpret_cast<const char*>(data), size));
    try {
        reader.read_scalings(path);
    } catch (const std::exception&) {
        if (!same(reader.scalings(), kBefore)) fail("a refused file changed the factors");
        return 0;
    }
    // Read: written back, it reads the same.
    const std::map<std::string, float> read = reader.scalings();
    reader.read_scalings(dir.put_input("scalings.dat", scalings_file(read)));
    if (!same(reader.scalings(), read)) fail("the factors read do not come back the same");
    return 0;
}
