// The read-only model of the campaign: chapters of groups of levels, each
// level with the ordered list of actions that playing it runs. Read once
// from "campaign.xml" in the levels folder:
//
//   <campaign>
//     <chapter0 background="ch0_bg">
//       <group0 num_tips="3" num_fouls="3" choice0="helped_smith">
//         <level0 level_button_id="lvl_0_0_0">
//           <action0 type="game" fname="level_01.xml"/>
//
// Indices are part of the element names; every list is dense from 0 and
// ends at the first missing index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/level_action.h"
#include "Core/level_id.h"

namespace tovre::varnok::core {

class Campaign {
public:
    struct Level {
        std::string level_button_id;
        std::vector<LevelActionDescriptor> actions;

        // Index of the first game action (type 3); 0xFFFFFFFF when none.
        std::uint32_t first_game_action() const;
    };

    struct Group {
        std::uint32_t num_tips = 0;
        std::uint32_t num_fouls = 0;
        std::vector<Level> levels;
        std::vector<std::string> choices;

        std::uint32_t num_levels() const { return static_cast<std::uint32_t>(levels.size()); }
        // Throws std::out_of_range for an index at or beyond the count.
        const Level& level(std::uint32_t i) const { return levels.at(i); }
    };

    struct Chapter {
        std::string background;
        std::vector<Group> groups;

        std::uint32_t num_groups() const { return static_cast<std::uint32_t>(groups.size()); }
        const Group& group(std::uint32_t i) const { return groups.at(i); }
    };

    // Reads levels_folder() + "/campaign.xml". A file that cannot be opened
    // raises "Cannot open campaign file"; a bad number or an unknown action
    // type raises its error too.
    Campaign();
    // The same with a given levels folder.
    explicit Campaign(const std::string& levels_folder);
    ~Campaign();
    Campaign(const Campaign&) = delete;
    Campaign& operator=(const Campaign&) = delete;

    std::uint32_t num_chapters() const;
    const Chapter& chapter(std::uint32_t i) const;

    // True when id names a level of the campaign.
    bool contains(const LevelID& id) const;
    // The level at id (throws std::out_of_range when there is none).
    const Level& level(const LevelID& id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovre::varnok::core
