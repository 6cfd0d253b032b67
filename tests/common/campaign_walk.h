// Test helper shared by the campaign walks: a player led through the
// campaign by its progression rules, as the campaign screen leads one.
//
//     CampaignProgression rules(session);
//     walk_campaign(rules, 1000, [&](const LevelActionDescriptor& a) {
//         if (a.type == level_action_dialog) rules.choice_made("helped_smith");
//     });
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Core/campaign_progression.h"
#include "Core/level_action.h"

namespace varnok_test {

// The walk's line for an action: "dialog ID", "scenario IMAGE", "mini TYPE",
// "game FILE" or "comics FOLDER".
inline std::string action_line(const tovre::varnok::core::LevelActionDescriptor& a) {
    namespace core = tovre::varnok::core;
    switch (a.type) {
    case core::level_action_dialog:
        return "dialog " + a.data_as<core::LevelActionData_Dialog>()->id;
    case core::level_action_scenario_action:
        return "scenario " + a.data_as<core::LevelActionData_ScenarioAction>()->image;
    case core::level_action_mini_game:
        return "mini " + a.data_as<core::LevelActionData_MiniGame>()->mini_game_type;
    case core::level_action_game:
        return "game " + a.data_as<core::LevelActionData_Game>()->fname;
    case core::level_action_comics:
        return "comics " + a.data_as<core::LevelActionData_Comics>()->images_folder;
    default:
        ADD_FAILURE() << "unknown action type " << a.type;
        return {};
    }
}

// Plays the first open level of the current group, again and again: each
// action the rules give is run by `run` (which may answer a quest through
// the rules) and ended, until `budget` actions have been started (the last
// one is then left running, as when the program is closed in it). True when
// no group is left; the campaign's end (finish_campaign) is the caller's.
template <typename RunAction>
bool walk_campaign(tovre::varnok::core::CampaignProgression& rules, int budget, RunAction&& run) {
    using tovre::varnok::core::CampaignStep;
    for (;;) {
        if (!rules.update_current_group()) return true;
        std::int32_t level = 0;
        while (!rules.level_open(level)) ++level;
        rules.choose_level(level);
        for (CampaignStep step = rules.next_step(); step.kind != CampaignStep::level_completed;
             step = rules.next_step()) {
            if (step.kind != CampaignStep::run_action) {
                ADD_FAILURE() << "step " << step.kind << " in the level " << level;
                return false;
            }
            if (budget-- == 0) return false;
            run(*step.action);
            rules.action_done();
        }
        // A quest answer brings the group it opened.
        rules.take_choice();
    }
}

}  // namespace varnok_test
