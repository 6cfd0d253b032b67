// Settings of the session, players and campaign read from the application
// configuration.
#pragma once

#include <string>

namespace tovre::varnok::core {

// "levels/@dir" (default "data/logic/levels"): the levels folder holding
// "campaign.xml", the level descriptions and "dialogs/". Read at each call.
std::string levels_folder();

}  // namespace tovre::varnok::core
