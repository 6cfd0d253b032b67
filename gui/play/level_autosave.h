// The head of a level autosave: after the stream header, u8 0 and the level
// info record of the level it holds (see game_desktop_autosave.cpp).
#pragma once

#include "gui/play/level_info.h"

namespace tovre::io {
class IStream;
}

namespace tovre::varnok::gui {

enum class AutosaveHead {
    ours,     // the stored level is the expected one (same id and name)
    foreign,  // another level's file (same level number)
    damaged,  // the head cannot be read
};

// Reads the version byte and the level record into `stored` and compares
// them with the level the caller prepares. The game state follows in `in`.
AutosaveHead read_autosave_head(io::IStream& in, const LevelInfo& expected, LevelInfo& stored);

}  // namespace tovre::varnok::gui
