// The names the level reports give the game actions: each code its own name.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "logic/data/level_report.h"
#include "logic/game_action.h"

namespace {

namespace lg = tovre::varnok::logic;
using tovre::varnok::core::action_name;

// Covers every named action, the unused codes between them, and codes outside the table. Those
// outside fall back to "action" followed by the decimal code, negatives included, and the table
// size itself gives "action23".
TEST(ActionNames, EveryCodeHasItsOwnName) {
    struct Case {
        std::int32_t code;
        const char* name;
    };
    // INT32_MIN checks that the fallback prints the most negative value whole.
    const Case cases[] = {
        {lg::GameActionType::load_finished, "load_finished"},
        {lg::GameActionType::animation, "animation"},
        {lg::GameActionType::light_source_changed, "light_source_changed"},
        {lg::GameActionType::level_ready, "level_ready"},
        {lg::GameActionType::life_lost, "life_lost"},
        {lg::GameActionType::run_mini_game, "run_mini_game"},
        {lg::GameActionType::taken, "taken"},
        {lg::GameActionType::unlock, "unlock"},
        {lg::GameActionType::dyn_obj_switched, "dyn_obj_switched"},
        {lg::GameActionType::ghost, "ghost"},
        {lg::GameActionType::dyn_obj_activated, "dyn_obj_activated"},
        {lg::GameActionType::compound_obj_changed, "compound_obj_changed"},
        {lg::GameActionType::tip_used, "tip_used"},
        {lg::GameActionType::mini_game_complete, "mini_game_complete"},
        {lg::GameActionType::gears_action, "gears_action"},
        {lg::GameActionType::puzzle_action, "puzzle_action"},
        {lg::GameActionType::pipe_action, "pipe_action"},
        {lg::GameActionType::glide_action, "glide_action"},
        {lg::GameActionType::bad_click, "bad_click"},
        {lg::GameActionType::click, "click"},
        {lg::GameActionType::fairy, "fairy"},
        // The codes no action uses, and those outside the table.
        {0, "action0"},
        {2, "action2"},
        {lg::kGameActionCodes, "action23"},
        {-1, "action-1"},
        {INT32_MIN, "action-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(action_name(c.code), c.name) << "code " << c.code;

    std::set<std::string> names;
    // Every code from 0 to kGameActionCodes - 1 must give a different name, so the set must hold
    // one entry per code.
    for (std::int32_t code = 0; code < lg::kGameActionCodes; ++code) names.insert(action_name(code));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(lg::kGameActionCodes)) << "two codes share a name";
}

}  // namespace
