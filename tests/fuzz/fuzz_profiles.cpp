// The profile file reader over arbitrary bytes. Opening never crashes or
// throws; a file that does not load is moved aside as "<name>.bad" with its
// bytes intact; and whatever was read is saved again in a form that loads
// back cleanly with the same profiles.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// made by the profile writer itself into that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "tests/common/fuzz_workdir.h"

namespace {

using varnok_test::FuzzWorkDir;
using tovre::varnok::core::CampaignPlayer;
using tovre::varnok::core::Profile;
using tovre::varnok::core::Profiles;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_profiles: %s\n", what);
    std::abort();
}

std::vector<std::string> names_of(const Profiles& list) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < list.count(); ++i) out.push_back(list.at(i)->name());
    return out;
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const auto save = [&](const char* name, const std::vector<boost::shared_ptr<Profile>>& list) {
        Profiles profiles;
        profiles.open(folder + "/" + name);
        for (const auto& p : list) profiles.add(p);
        profiles.save();
    };
    save("empty.dat", {});
    save("two_plain.dat", {boost::make_shared<Profile>("Ann"), boost::make_shared<Profile>("Boris")});
    auto player = boost::make_shared<Profile>("Vera");
    player->set_campaign_player(boost::make_shared<CampaignPlayer>());
    save("with_campaign.dat", {player, boost::make_shared<Profile>("")});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    FuzzWorkDir::write_seeds_once(write_seeds);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("profiles.dat", bytes);
    const std::string aside = path + ".bad";

    std::vector<std::string> first;
    {
        Profiles profiles;
        profiles.open(path);
        first = names_of(profiles);
        const bool damaged = std::filesystem::exists(aside);
        if (damaged && FuzzWorkDir::read_all(aside) != bytes) fail("the damaged file was not kept byte for byte");
        if (!damaged && FuzzWorkDir::read_all(path) != bytes) fail("a file that loaded was changed");
    }  // saves what was read

    std::error_code ec;
    std::filesystem::remove(aside, ec);
    Profiles again;
    again.open(path);
    if (std::filesystem::exists(aside)) fail("the saved profiles do not load");
    if (names_of(again) != first) fail("the saved profiles do not load back the same");
    return 0;
}
