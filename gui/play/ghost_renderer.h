// The big foul ghost over the playfield, as the desktop sees it: it takes
// the player's clicks, and while it is at full size with life left the
// desktop shows the ghost cursor.
#pragma once

#include "gui/play/basic_renderer.h"

namespace tovre::varnok::gui {

class GhostRenderer : public BasicRenderer {
public:
    using BasicRenderer::BasicRenderer;

    // A left click at the screen point (hits damage the ghost).
    virtual void on_click(int x, int y) = 0;
    // Grown to full size and life above 0.
    virtual bool is_big_and_alive() const = 0;
};

}  // namespace tovre::varnok::gui
