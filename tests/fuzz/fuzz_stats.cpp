// The statistics file ("saves\stats.dat": a leading byte, then the
// session's statistics records) over arbitrary bytes. Loading never crashes
// or throws; a file that loads is left as it was, one that does not is
// moved aside as "<name>.bad" with its bytes intact; whatever was read is
// saved, and the saved file loads and saves again to the same bytes.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// made by the statistics writer itself into that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/stats_file.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/config/config_document.h"

namespace {

namespace core = tovre::varnok::core;
using varnok_test::FuzzWorkDir;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_stats: %s\n", what);
    std::abort();
}

// A session reads the campaign: the one of the campaign fixture, and the
// work folder as the user folder.
void set_folders(const FuzzWorkDir& dir) {
    static const bool done = [&dir] {
        core::set_user_folder(dir.path(""));
        tovre::larkui::app_config().set_string("levels/@dir", std::string(VARNOK_FIXTURES_DIR) + "/core/levels");
        return true;
    }();
    (void)done;
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    core::Profiles profiles;
    {
        core::SingleSession session(&profiles);
        core::save_stats_file(session, folder + "/empty.dat", 0);
    }
    {
        core::SingleSession session(&profiles);
        session.stats().counter = 12;
        session.stats_by_name()["level_01"].stored_int = 3;
        session.stats_by_name()["level_02"].stored_int = -1;
        core::save_stats_file(session, folder + "/played.dat", 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    static core::Profiles profiles;
    set_folders(dir);
    FuzzWorkDir::write_seeds_once(write_seeds);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("stats.dat", bytes);
    const std::string aside = path + ".bad";
    const std::string saved = dir.path("saved.dat");
    const std::string saved_again = dir.path("saved_again.dat");

    std::uint8_t leading = 0;
    {
        core::SingleSession session(&profiles);
        const bool loaded = core::load_stats_file(session, path, leading);
        if (loaded && FuzzWorkDir::read_all(path) != bytes) fail("a file that loaded was changed");
        if (!loaded) {
            if (FuzzWorkDir::read_all(aside) != bytes) fail("the damaged file was not kept byte for byte");
            if (std::filesystem::exists(path)) fail("the damaged file is still in place");
        }
        if (!core::save_stats_file(session, saved, leading)) fail("cannot save what was read");
    }
    core::SingleSession again(&profiles);
    std::uint8_t leading_again = 0;
    if (!core::load_stats_file(again, saved, leading_again)) fail("the saved stats do not load");
    if (leading_again != leading) fail("the leading byte changed");
    if (!core::save_stats_file(again, saved_again, leading_again)) fail("cannot save the stats again");
    if (FuzzWorkDir::read_all(saved_again) != FuzzWorkDir::read_all(saved))
        fail("the saved stats do not come back the same");
    return 0;
}
