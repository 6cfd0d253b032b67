// Test helper shared by the campaign walks: where the campaign screens would
// take a player next.
#pragma once

#include <cstdint>
#include <utility>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/level_id.h"

namespace varnok_test {

// The first group, in campaign order, whose choices the player made and that
// still has a level to complete, as {chapter, group}; {-1, -1} when none is
// left.
inline std::pair<int, int> first_open_group(const tovre::varnok::core::Campaign& campaign,
                                            tovre::varnok::core::CampaignPlayer& p) {
    using tovre::varnok::core::LevelID;
    for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c) {
        for (std::uint32_t g = 0; g < campaign.chapter(c).num_groups(); ++g) {
            const auto& group = campaign.chapter(c).group(g);
            bool allowed = true;
            for (const auto& choice : group.choices) allowed = allowed && p.has_choice(choice);
            if (!allowed) continue;
            for (std::uint32_t l = 0; l < group.num_levels(); ++l)
                if (!p.is_level_completed(LevelID(static_cast<int>(c), static_cast<int>(g), static_cast<int>(l))))
                    return {static_cast<int>(c), static_cast<int>(g)};
        }
    }
    return {-1, -1};
}

}  // namespace varnok_test
