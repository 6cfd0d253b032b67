// The level a game screen plays: the campaign's address of the level, when
// it is a campaign level, and the level's name, the path of its description
// without the ".xml" extension (the logic adds it). The campaign makes one
// for a level action of kind "game" (with the address) and for the scenery
// behind a dialog (without); the game screen and its desktop keep it.
//
//   auto info = std::make_shared<LevelInfo>(core::LevelID(0, 1, 0), "data/logic/levels/demo_by_title");
//   if (info->level_id) ... a campaign level
#pragma once

#include <memory>
#include <string>

#include "Core/level_id.h"

namespace tovre::varnok::gui {

class LevelInfo {
public:
    // Copies the address into a new shared record.
    LevelInfo(const core::LevelID& id, std::string level_name)
        : level_id(std::make_shared<core::LevelID>(id)), name(std::move(level_name)) {}
    // No address.
    explicit LevelInfo(std::string level_name) : name(std::move(level_name)) {}

    // The campaign address; empty for levels opened without one.
    std::shared_ptr<core::LevelID> level_id;
    // The level's path without extension.
    std::string name;
};

// The name of a level from its description's path: a trailing ".xml" is
// dropped ("levels/a.xml" gives "levels/a"); any other path stays as it is.
inline std::string level_name_of(const std::string& path) {
    const std::string extension = ".xml";
    if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path.substr(0, path.size() - extension.size());
    return path;
}

}  // namespace tovre::varnok::gui
