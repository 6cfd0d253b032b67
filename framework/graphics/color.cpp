/*
 * Holds the single opaque white colour and the two rectangle intersections, each of which takes
 * the larger of the near edges and the smaller of the far edges.
 */
#include "framework/graphics/color.h"

#include <algorithm>

namespace Lark {

const Color opaque_white(255, 255, 255, 255);

IntRect IntRect::intersection(const IntRect& other) const {
    // Edges are computed in 64 bits so that huge rectangles cannot overflow.
    int64_t left = std::max<int64_t>(x, other.x);
    int64_t top = std::max<int64_t>(y, other.y);
    int64_t right = std::min<int64_t>(int64_t(x) + width, int64_t(other.x) + other.width);
    int64_t bottom = std::min<int64_t>(int64_t(y) + height, int64_t(other.y) + other.height);
    int64_t w = right - left;
    int64_t h = bottom - top;
    // Only a negative extent means no overlap: zero is kept, so rects that merely touch give a
    // zero-width or zero-height result at the shared edge.
    if (w < 0 || h < 0)
        return IntRect();
    return IntRect(int32_t(left), int32_t(top), int32_t(w), int32_t(h));
}

FloatRect FloatRect::intersection(const FloatRect& other) const {
    double left = std::max(x, other.x);
    double top = std::max(y, other.y);
    double w = std::min(x + width, other.x + other.width) - left;
    double h = std::min(y + height, other.y + other.height) - top;
    if (w < 0 || h < 0)
        return FloatRect();
    return FloatRect(left, top, w, h);
}

} // namespace Lark
