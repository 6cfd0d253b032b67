#include "framework/raster/poly_fill.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"

namespace tovre::larkui {

namespace {

using Lark::Vector2;

constexpr float k_min_edge_squared = 9.999999e-9f;

Vector2 sub(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// Unit vector of the part of `v` perpendicular to `along`.
Vector2 perpendicular_unit(Vector2 v, Vector2 along) {
    const float k = dot(v, along) / dot(along, along);
    const Vector2 p{v.x - k * along.x, v.y - k * along.y};
    const float len = std::sqrt(dot(p, p));
    return {p.x / len, p.y / len};
}

// One side of the pixel square: the line x = value (vertical) or y = value,
// with the inside below the value (upper side) or above it (lower side).
struct Side {
    bool vertical;
    float value;
    bool upper;
};

// -1 inside, 0 on the line, 1 outside.
int classify(Vector2 p, const Side& side) {
    const float c = side.vertical ? p.x : p.y;
    if (c == side.value) return 0;
    const bool below = c < side.value;
    return below == side.upper ? -1 : 1;
}

Vector2 crossing(Vector2 a, Vector2 b, const Side& side) {
    if (side.vertical) {
        const float t = (side.value - a.x) / (b.x - a.x);
        return {side.value, a.y + t * (b.y - a.y)};
    }
    const float t = (side.value - a.y) / (b.y - a.y);
    return {a.x + t * (b.x - a.x), side.value};
}

// Clips `poly` against one side: crossing points go in after the vertex
// where the class changes, then the outside vertices go.
void clip_side(Polygon& poly, Polygon& scratch, const Side& side) {
    scratch.clear();
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = poly[i];
        const Vector2 b = poly[(i + 1) % n];
        const int ca = classify(a, side);
        const int cb = classify(b, side);
        if (ca <= 0) scratch.push_back(a);
        if (ca != cb && ca != 0 && cb != 0) scratch.push_back(crossing(a, b, side));
        else if (ca != cb && ca == 0 && cb != 0) {
            // The crossing of a segment that starts on the line is its start:
            // it was kept above as a vertex on the line.
            scratch.push_back(a);
        } else if (ca != cb && cb == 0) {
            scratch.push_back(b);
        }
    }
    poly.swap(scratch);
}

// Drops every vertex that lies (almost) on its successor.
void drop_short_edges(Polygon& poly, Polygon& scratch) {
    scratch.clear();
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 d = sub(poly[(i + 1) % n], poly[i]);
        if (dot(d, d) >= k_min_edge_squared) scratch.push_back(poly[i]);
    }
    poly.swap(scratch);
}

float channel(uint32_t pixel, int shift) { return float((pixel >> shift) & 0xFFu); }

// The pixel columns (or rows) [lo, hi) a span [min, max] touches: from
// floor(min) (0 when min <= 0) to ceil(max), the upper end cut at `limit`.
// False when nothing is left (also for coordinates that are not finite).
bool pixel_range(float min, float max, int32_t limit, int32_t& lo, int32_t& hi) {
    if (!std::isfinite(min) || !std::isfinite(max) || max <= 0.0f || min >= float(limit))
        return false;
    lo = min <= 0.0f ? 0 : int32_t(std::floor(min));
    hi = int32_t(std::min(std::ceil(max), float(limit)));
    return lo < hi;
}

}  // namespace

TriangleMapping::TriangleMapping(const TexturedVertex& a, const TexturedVertex& b,
                                 const TexturedVertex& c)
    : a_(a), du_b_(b.u - a.u), dv_b_(b.v - a.v), du_c_(c.u - a.u), dv_c_(c.v - a.v) {
    const Vector2 ab{b.x - a.x, b.y - a.y};
    const Vector2 ac{c.x - a.x, c.y - a.y};
    n_c_ = perpendicular_unit(ac, ab);
    n_b_ = perpendicular_unit(ab, ac);
    len_c_ = dot(ac, n_c_);
    len_b_ = dot(ab, n_b_);
}

Vector2 TriangleMapping::map(float x, float y) const {
    const Vector2 p{x - a_.x, y - a_.y};
    const float s = dot(p, n_b_) / len_b_;
    const float t = dot(p, n_c_) / len_c_;
    return {a_.u + s * du_b_ + t * du_c_, a_.v + s * dv_b_ + t * dv_c_};
}

float triangle_area(Vector2 a, Vector2 b, Vector2 c) {
    const Vector2 ab = sub(b, a), bc = sub(c, b), ca = sub(a, c);
    const float x = std::sqrt(dot(ab, ab));
    const float y = std::sqrt(dot(bc, bc));
    const float z = std::sqrt(dot(ca, ca));
    const float s = (x + y + z) * 0.5f;
    const float product = s * (s - x) * (s - y) * (s - z);
    return product > 0.0f ? std::sqrt(product) : 0.0f;
}

float polygon_area(const Polygon& polygon) {
    if (polygon.size() < 3) return 0.0f;
    float area = 0.0f;
    for (size_t i = 2; i < polygon.size(); ++i)
        area += triangle_area(polygon[0], polygon[i - 1], polygon[i]);
    return area;
}

float pixel_coverage(Vector2 corner, const Polygon& polygon) {
    if (polygon.size() < 3) return 0.0f;
    const Side sides[4] = {{true, corner.x, false},
                           {true, corner.x + 1.0f, true},
                           {false, corner.y, false},
                           {false, corner.y + 1.0f, true}};
    // Called for every pixel of every textured triangle: the two working
    // polygons are kept per thread so that no call allocates once they
    // have grown to the largest clip seen.
    thread_local Polygon poly;
    thread_local Polygon scratch;
    poly.assign(polygon.begin(), polygon.end());
    scratch.reserve(poly.size() * 2 + 4);
    for (const Side& side : sides) {
        clip_side(poly, scratch, side);
        if (poly.size() < 3) return 0.0f;
        drop_short_edges(poly, scratch);
        if (poly.size() < 3) return 0.0f;
    }
    return polygon_area(poly);
}

FloatColor sample_texture_area(Lark::MemoryImage& source, const std::array<Vector2, 4>& quad) {
    const int32_t width = source.get_width();
    const int32_t height = source.get_height();
    const uint32_t* texels = width > 0 && height > 0 ? source.get_bits() : nullptr;
    FloatColor out;
    if (!texels) return out;

    float min_x = quad[0].x, max_x = quad[0].x, min_y = quad[0].y, max_y = quad[0].y;
    for (const Vector2& p : quad) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    thread_local Polygon polygon;
    polygon.assign(quad.begin(), quad.end());
    const float area = polygon_area(polygon);
    if (!(area > 0.0f)) {
        // A footprint without area (all texture coordinates of the triangle
        // on one line or point) has no average: take the texel under it.
        const float cx = (min_x + max_x) * 0.5f, cy = (min_y + max_y) * 0.5f;
        if (!(cx >= 0.0f && cy >= 0.0f && cx < float(width) && cy < float(height))) return out;
        const uint32_t t = texels[size_t(int32_t(cy)) * size_t(width) + size_t(int32_t(cx))];
        return {channel(t, 24), channel(t, 16), channel(t, 8), channel(t, 0)};
    }

    int32_t x0, x1, y0, y1;
    if (!pixel_range(min_x, max_x, width, x0, x1) || !pixel_range(min_y, max_y, height, y0, y1))
        return out;
    float sa = 0.0f, sr = 0.0f, sg = 0.0f, sb = 0.0f;
    for (int32_t col = x0; col < x1; ++col) {
        for (int32_t row = y0; row < y1; ++row) {
            const float w = pixel_coverage({float(col), float(row)}, polygon);
            if (w <= 0.0f) continue;
            const uint32_t t = texels[size_t(row) * size_t(width) + size_t(col)];
            sa += channel(t, 24) * w;
            sr += channel(t, 16) * w;
            sg += channel(t, 8) * w;
            sb += channel(t, 0) * w;
        }
    }
    return {sa / area, sr / area, sg / area, sb / area};
}

void fill_textured_triangle(Lark::MemoryImage& destination, Lark::MemoryImage& source,
                            const TexturedVertex& a, const TexturedVertex& b,
                            const TexturedVertex& c) {
    const int32_t width = destination.get_width();
    const int32_t height = destination.get_height();
    if (width <= 0 || height <= 0) return;
    // A triangle without area covers nothing (and has no mapping).
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(cross) > 0.0f)) return;

    const float min_x = std::min({a.x, b.x, c.x}), max_x = std::max({a.x, b.x, c.x});
    const float min_y = std::min({a.y, b.y, c.y}), max_y = std::max({a.y, b.y, c.y});
    int32_t x0, x1, y0, y1;
    if (!pixel_range(min_x, max_x, width, x0, x1) || !pixel_range(min_y, max_y, height, y0, y1))
        return;

    const TriangleMapping mapping(a, b, c);
    const Polygon triangle{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    const float tex_w = float(source.get_width());
    const float tex_h = float(source.get_height());
    uint32_t* pixels = destination.get_bits();

    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = y0; y < y1; ++y) {
            const float coverage = pixel_coverage({float(x), float(y)}, triangle);
            if (!(coverage > 0.0f)) continue;
            std::array<Vector2, 4> quad{};
            const float corners[4][2] = {{float(x), float(y)},
                                         {float(x + 1), float(y)},
                                         {float(x + 1), float(y + 1)},
                                         {float(x), float(y + 1)}};
            for (int i = 0; i < 4; ++i) {
                const Vector2 uv = mapping.map(corners[i][0], corners[i][1]);
                quad[size_t(i)] = {uv.x * tex_w, uv.y * tex_h};
            }
            const FloatColor colour = sample_texture_area(source, quad);
            uint32_t& px = pixels[size_t(y) * size_t(width) + size_t(x)];
            auto add = [&](int shift, float c) {
                const float v = std::min(channel(px, shift) + coverage * c, 255.0f);
                return uint32_t(v) << shift;
            };
            px = add(24, colour.a) | add(16, colour.r) | add(8, colour.g) | add(0, colour.b);
        }
    }
    destination.bits_changed();
}

}  // namespace tovre::larkui
