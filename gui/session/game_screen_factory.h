// The game's screen factory: the screens, flows, attached parts and opening
// sequence that the session controller asks for through
// gui/app/screen_factory.h. This room is the one of gui/ that knows every
// screen; the program's entry, the tools and the tests hand this factory to
// the game application or the screen system they make.
//
// Main thread only.
#pragma once

#include "gui/app/screen_factory.h"

namespace tovre::varnok::gui {

// The one factory (it holds nothing of its own).
ScreenFactory& game_screen_factory();

}  // namespace tovre::varnok::gui
