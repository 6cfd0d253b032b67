#include "gui/play/fairy_renderer.h"

namespace tovre::varnok::gui {

// No fairy flies yet: the timer keeps its rhythm and nothing appears.
std::shared_ptr<BasicRenderer> make_fairy_renderer(GameDesktop& /*desktop*/) { return nullptr; }

}  // namespace tovre::varnok::gui
