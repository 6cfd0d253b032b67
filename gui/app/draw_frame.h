// Draws a frame picture fitted to a box: the picture, at least as large as
// the box, is cut into its four corner quarters, which are drawn so that
// they cover the box exactly (the middle of the picture is left out).
// The in-game interface frames its separate window with it and the
// mini-game screen its whole screen.
//
//   draw_frame_fitted(g, frame.get(), 0, 0, 800, 600);
#pragma once

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace tovre::varnok::gui {

// Box: left, top, right, bottom. Nothing is drawn without a picture or when
// the picture's cel is narrower or lower than the box. An odd width takes
// one column more from the right edge than from the left (7: 3 and 4);
// heights likewise.
void draw_frame_fitted(Lark::Graphics& g, Lark::Image* image, int left, int top, int right, int bottom);

}  // namespace tovre::varnok::gui
