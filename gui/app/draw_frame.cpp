/*
 * Cuts the cel into four corner pieces, each half the box in width and height, and draws each
 * piece into its quarter of the box.
 */
#include "gui/app/draw_frame.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"

namespace tovre::varnok::gui {

void draw_frame_fitted(Lark::Graphics& g, Lark::Image* image, int left, int top, int right, int bottom) {
    if (!image) return;
    const int w = right - left, h = bottom - top;
    const int iw = image->get_cel_width(), ih = image->get_cel_height();
    if (iw < w || ih < h) return;
    // A box 7 by 5 gives a = 3 and b = 4 columns and c = 2 and d = 3 rows; the right and bottom
    // pieces start at offsets 3 and 2.
    const int a = w / 2, b = (w + 1) / 2, c = h / 2, d = (h + 1) / 2;
    g.draw_image_part(image, left, top, Lark::IntRect(0, 0, a, c));
    g.draw_image_part(image, left, top + h / 2, Lark::IntRect(0, ih - d, a, d));
    g.draw_image_part(image, left + w / 2, top, Lark::IntRect(iw - b, 0, b, c));
    g.draw_image_part(image, left + w / 2, top + h / 2, Lark::IntRect(iw - b, ih - d, b, d));
}

}  // namespace tovre::varnok::gui
