// The campaign file ("campaign.xml": chapters, groups, levels and their
// actions) over arbitrary bytes. Reading never crashes and raises nothing
// but std::exception; whatever was read is consistent: every level the
// lists hold is found by its id and none past them, the first game action
// is a game action, and no game action names a level file outside the
// levels folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Core/campaign.h"
#include "Core/level_action.h"
#include "Core/level_id.h"
#include "tests/common/fuzz_workdir.h"

namespace {

using tovre::varnok::core::Campaign;
using tovre::varnok::core::LevelActionData_Game;
using tovre::varnok::core::LevelID;
using varnok_test::FuzzWorkDir;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_campaign: %s\n", what);
    std::abort();
}

bool climbs_out(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("/\\", start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

void check(const Campaign& campaign) {
    const auto chapters = static_cast<std::int32_t>(campaign.num_chapters());
    for (std::int32_t c = 0; c < chapters; ++c) {
        const Campaign::Chapter& chapter = campaign.chapter(static_cast<std::uint32_t>(c));
        const auto groups = static_cast<std::int32_t>(chapter.num_groups());
        for (std::int32_t g = 0; g < groups; ++g) {
            const Campaign::Group& group = chapter.group(static_cast<std::uint32_t>(g));
            const auto levels = static_cast<std::int32_t>(group.num_levels());
            for (std::int32_t l = 0; l < levels; ++l) {
                const LevelID id(c, g, l);
                if (!campaign.contains(id)) fail("a listed level is not found by its id");
                const Campaign::Level& level = campaign.level(id);
                if (&level != &group.level(static_cast<std::uint32_t>(l))) fail("an id finds another level");
                const std::uint32_t first = level.first_game_action();
                if (first != 0xFFFFFFFFu &&
                    (first >= level.actions.size() ||
                     level.actions[first].type != tovre::varnok::core::level_action_game))
                    fail("the first game action is not a game action");
                for (const auto& action : level.actions) {
                    if (action.type < 0 || action.type >= tovre::varnok::core::level_action_type_count)
                        fail("an action of an unknown type was kept");
                    if (const auto* game = action.data_as<LevelActionData_Game>()) {
                        if (climbs_out(game->fname)) fail("a level file outside the levels folder was kept");
                        (void)game->level_path();
                    }
                }
            }
            if (campaign.contains(LevelID(c, g, levels))) fail("a level past the list is found");
        }
        if (campaign.contains(LevelID(c, groups, 0))) fail("a group past the list is found");
    }
    if (campaign.contains(LevelID(chapters, 0, 0))) fail("a chapter past the list is found");
    if (campaign.contains(LevelID::none())) fail("the empty id is found");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    dir.put_input("campaign.xml", std::string(reinterpret_cast<const char*>(data), size));
    try {
        const Campaign campaign(dir.path(""));
        check(campaign);
    } catch (const std::exception&) {
        // Refused: a bad number or an unknown action type.
    }
    return 0;
}
