// The hint fairy that flies in now and then while the tip is not full; the
// desktop's fairy timer asks for one when her time has come.
#pragma once

#include <memory>

#include "gui/play/basic_renderer.h"

namespace tovre::varnok::gui {

// A new fairy on the desktop, or null when none can come.
std::shared_ptr<BasicRenderer> make_fairy_renderer(GameDesktop& desktop);

}  // namespace tovre::varnok::gui
