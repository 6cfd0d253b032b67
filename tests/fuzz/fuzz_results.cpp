// The results file reader over arbitrary bytes. Loading never crashes or
// throws; a file that does not load is moved aside as "<name>.bad" with its
// bytes intact; and whatever was read is saved in a form that loads back
// cleanly with the same tables.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// made by the results writer itself into that folder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "Core/results.h"
#include "tests/common/fuzz_workdir.h"

namespace {

using varnok_test::FuzzWorkDir;
using tovre::varnok::core::PlayResult;
using tovre::varnok::core::ResultEntry;
using tovre::varnok::core::ResultsManager;
using tovre::varnok::core::ScoreLevelResult;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_results: %s\n", what);
    std::abort();
}

// Every table's line names, in order.
std::map<std::string, std::vector<std::string>> summary(const ResultsManager& results) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [key, table] : results.tables()) {
        auto& names = out[key];
        for (const ResultEntry& line : table) {
            if (!line.result) fail("a table line without a result");
            names.push_back(line.name);
        }
    }
    return out;
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    {
        ResultsManager results(folder + "/empty.dat", 10);
        results.save();
    }
    {
        ResultsManager results(folder + "/times.dat", 10);
        results.add("level_1", ResultEntry("Ann", boost::make_shared<PlayResult>(95)));
        results.add("level_1", ResultEntry("Boris", boost::make_shared<PlayResult>(80)));
        results.add("level_2", ResultEntry("Ann", boost::make_shared<PlayResult>(120)));
    }
    {
        ResultsManager results(folder + "/scores.dat", 10);
        std::array<std::uint8_t, 12> block{};
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 17);
        results.add("puzzle", ResultEntry("Vera", boost::make_shared<ScoreLevelResult>(1500, block)));
        results.add("puzzle", ResultEntry("Gleb", boost::make_shared<ScoreLevelResult>(900, block)));
        results.add("level_3", ResultEntry("Gleb", boost::make_shared<PlayResult>(60)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    FuzzWorkDir::write_seeds_once(write_seeds);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("results.dat", bytes);
    const std::string aside = path + ".bad";

    std::map<std::string, std::vector<std::string>> first;
    {
        ResultsManager results(path, 10);
        first = summary(results);
        const bool damaged = std::filesystem::exists(aside);
        if (damaged && FuzzWorkDir::read_all(aside) != bytes) fail("the damaged file was not kept byte for byte");
        if (!damaged && FuzzWorkDir::read_all(path) != bytes) fail("a file that loaded was changed");
        if (!results.save()) fail("cannot save what was read");
    }

    std::error_code ec;
    std::filesystem::remove(aside, ec);
    ResultsManager again(path, 10);
    if (std::filesystem::exists(aside)) fail("the saved results do not load");
    if (summary(again) != first) fail("the saved results do not load back the same");
    return 0;
}
