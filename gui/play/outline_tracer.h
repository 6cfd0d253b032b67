// The outline of an object picture: one polyline along the outer edge of
// each 8-connected region of opaque pixels, walked clockwise on screen from
// the region's first pixel in row-major order. The star effects spread their
// stars along these lines; the object renderer draws them as a debug overlay.
//
//   ImageOutline outline = trace_outline(picture, params.alpha);
//   for (std::size_t i = 0; i < outline.polylines.size(); ++i)
//       for (float d = 0; d < outline.outline_length(i); d += spacing)
//           place_star(outline.outline_point_at(i, d));
//
// A pixel is opaque when its alpha is at least min(255, (a + 1) * 100), a
// being the presentation's alpha adjustment (0: threshold 100). Only the
// picture's first cel is traced. Pure computation on the picture's pixels;
// any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "tovre/math/point2.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

using IntPoint = math::Point2<int32_t>;

struct ImageOutline {
    // One open polyline per region, in the order their first pixels come in
    // row-major order; consecutive points are 8-neighbours.
    std::vector<std::vector<IntPoint>> polylines;
    int32_t width = 0;
    int32_t height = 0;

    // Sum of the step lengths of polyline i (1 straight, sqrt 2 diagonal);
    // no closing step back to the first point.
    float outline_length(std::size_t i) const;
    // The point at distance d along polyline i from its first point; the
    // last point beyond the end.
    math::Point2f outline_point_at(std::size_t i, float d) const;
};

// The opacity threshold of alpha adjustment a.
float outline_threshold(float a);

ImageOutline trace_outline(Lark::MemoryImage& image, float a);

// The first opaque pixel, in row-major order, whose visited bit (index
// y * width + x) is clear; false when none is left.
bool find_first_opaque_pixel(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                             const std::vector<bool>& visited, float threshold, IntPoint& out);

}  // namespace tovre::varnok::gui
