// Exact software fill of one texture-mapped triangle: every destination pixel
// gets the texture colour averaged over the texels its footprint covers,
// weighted by the exact part of the pixel the triangle covers, added to what
// the pixel holds. Two triangles that share an edge therefore join without a
// seam. Slow on purpose (polygons are clipped and measured per pixel and per
// texel): it builds cached images once, it does not draw frames.
#pragma once

#include <array>
#include <vector>

#include "framework/util/matrix.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::larkui {

// x, y in destination pixels (pixel (i, j) is the square [i, i+1) x [j, j+1));
// u, v as fractions 0..1 of the source image's width and height.
struct TexturedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;

    void assign(const TexturedVertex& other) { *this = other; }
};

using Polygon = std::vector<Lark::Vector2>;

// A colour as four float channels 0..255.
struct FloatColor {
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// The affine map from destination (x, y) to texture (u, v) that the triangle
// A, B, C defines: A + s (B - A) + t (C - A) goes to
// uv(A) + s (uv(B) - uv(A)) + t (uv(C) - uv(A)).
class TriangleMapping {
public:
    TriangleMapping(const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c);
    Lark::Vector2 map(float x, float y) const;

private:
    TexturedVertex a_;
    float du_b_, dv_b_, du_c_, dv_c_;
    Lark::Vector2 n_b_, n_c_;  // unit normals for s and t
    float len_b_, len_c_;      // (B - A) . nB and (C - A) . nC
};

// Draws the triangle A, B, C of `source` into `destination` (both 32-bit
// ARGB). Pixels the triangle does not touch stay as they are; touched ones
// get coverage x colour added per channel, limited to 255.
void fill_textured_triangle(Lark::MemoryImage& destination, Lark::MemoryImage& source,
                            const TexturedVertex& a, const TexturedVertex& b,
                            const TexturedVertex& c);

// The area of `polygon` inside the unit square with top-left corner `corner`.
float pixel_coverage(Lark::Vector2 corner, const Polygon& polygon);

// The colour of `source` averaged over the quadrilateral (texel units); parts
// outside the image count as transparent. A quadrilateral without area takes
// the texel under its centre.
FloatColor sample_texture_area(Lark::MemoryImage& source, const std::array<Lark::Vector2, 4>& quad);

// Fan of Heron triangles from the first point; 0 for fewer than three points.
float polygon_area(const Polygon& polygon);

// Heron's formula; 0 when the product under the root is not positive.
float triangle_area(Lark::Vector2 a, Lark::Vector2 b, Lark::Vector2 c);

}  // namespace tovre::larkui
