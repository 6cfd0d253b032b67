// The level autosave of the desktop. Levels are not saved yet: leaving a
// running level drops it, and a level always starts anew.
#include "gui/play/game_desktop_impl.h"

namespace tovre::varnok::gui {

void GameDesktop::Impl_::save_game_to_autosave() {}

void GameDesktop::Impl_::autosave_if_running() {}

bool GameDesktop::Impl_::load_autosave() { return false; }

}  // namespace tovre::varnok::gui
