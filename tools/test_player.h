// The player the test programs play as: the remembered one, or a new
// "Tester" with a campaign when there is none.
#pragma once

#include <string>

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "tovre/config/config_value.h"

namespace test_programs {

inline void ensure_player(tovre::varnok::core::Profiles& players) {
    namespace core = tovre::varnok::core;
    const std::string remembered = tovre::larkui::user_config().get_string("profiles/@last_logged", "");
    if (!remembered.empty() && players.contains(remembered)) return;
    auto tester = boost::make_shared<core::Profile>("Tester");
    tester->set_campaign_player(boost::make_shared<core::CampaignPlayer>());
    players.add(tester);
    players.save();
    tovre::larkui::user_config().set_string("profiles/@last_logged", "Tester");
}

}  // namespace test_programs
