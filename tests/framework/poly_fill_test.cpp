/*
 * Tests for a coverage-based triangle filler: pixel_coverage gives the fraction of a unit pixel
 * that a polygon covers, the area helpers give areas, and fill_textured_triangle adds to each
 * destination pixel its covered fraction times the average texture colour over the pixel's
 * footprint, clamped at 255 per channel. Images are built with set_pixels and read back with
 * pixel_at. A double-precision reference, made from a box clipper and the shoelace formula,
 * recomputes the whole expected image for random triangles. The float filler must match that
 * reference to within one step in every channel.
 */
#include "framework/raster/poly_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"

namespace {

using Lark::MemoryImage;
using Lark::Vector2;
using tovre::larkui::fill_textured_triangle;
using tovre::larkui::pixel_coverage;
using tovre::larkui::Polygon;
using tovre::larkui::TexturedVertex;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

// Empty fixture: every test here runs with the set-up and checks that varnok_test::PixelGuardTest
// provides.
class PolyFillTest : public varnok_test::PixelGuardTest {};

// One named polygon and the coverage it should give for pixel (1, 1), which is the unit square [1,
// 2] x [1, 2].
struct CoverageCase {
    const char* name;
    Polygon polygon;
    float expected;
};

TEST_F(PolyFillTest, PixelCoverageOfPixel_1_1) {
    // Covers both windings, a pixel fully inside a larger triangle, and a small triangle (0.5 x
    // 0.5 / 2 = 0.125). It also covers shapes that only touch the pixel's edge and give 0, and
    // degenerate input (two points, collinear points) that also gives 0.
    const CoverageCase cases[] = {
        {"lower-left half", {{1, 1}, {2, 2}, {1, 2}}, 0.5f},
        {"upper-right half", {{1, 1}, {2, 1}, {2, 2}}, 0.5f},
        {"upper-left half, reversed winding", {{1, 2}, {2, 1}, {1, 1}}, 0.5f},
        {"big triangle cut by the diagonal", {{0, 0}, {3, 0}, {0, 3}}, 0.5f},
        {"big triangle around the pixel", {{-10, -10}, {20, -10}, {-10, 20}}, 1.0f},
        {"upper-left half", {{1, 1}, {2, 1}, {1, 2}}, 0.5f},
        {"small inner triangle", {{1.25f, 1.25f}, {1.75f, 1.25f}, {1.25f, 1.75f}}, 0.125f},
        {"touching the right edge only", {{2, 1}, {3, 1}, {3, 2}}, 0.0f},
        {"left of the pixel", {{-1, 0}, {0.5f, 0}, {0, 4}}, 0.0f},
        {"square polygon", {{1.5f, 0}, {3, 0}, {3, 3}, {1.5f, 3}}, 0.5f},
        {"two points only", {{0, 0}, {3, 3}}, 0.0f},
        {"line through the pixel", {{0, 0}, {3, 3}, {1.5f, 1.5f}}, 0.0f},
    };
    // The tolerance of 1e-6 allows float rounding in the clipping but nothing more.
    for (const auto& c : cases)
        EXPECT_NEAR(pixel_coverage({1, 1}, c.polygon), c.expected, 1e-6f) << c.name;
}

TEST_F(PolyFillTest, AreasOfTrianglesAndPolygons) {
    using tovre::larkui::polygon_area;
    using tovre::larkui::triangle_area;
    // Right triangle with legs 4 and 3: 4 * 3 / 2 = 6.
    EXPECT_FLOAT_EQ(triangle_area({0, 0}, {4, 0}, {0, 3}), 6.0f);
    // Collinear points must give exactly zero, not a tiny rounding remainder, hence EXPECT_EQ.
    EXPECT_EQ(triangle_area({0, 0}, {1, 1}, {2, 2}), 0.0f);
    // A 2 x 3 rectangle traced as a four-point polygon gives 6.
    EXPECT_FLOAT_EQ(polygon_area({{0, 0}, {2, 0}, {2, 3}, {0, 3}}), 6.0f);
    // Two points enclose no area.
    EXPECT_EQ(polygon_area({{0, 0}, {2, 0}}), 0.0f);
}

// A texture of one colour over its whole area.
void solid_texture(MemoryImage& texture, uint32_t argb, int w = 4, int h = 4) {
    set_pixels(texture, w, h, {}, argb);
}

// u and v are fractions of the whole texture: reference_fill multiplies them by the texture width
// and height to get texels.
TexturedVertex vtx(float x, float y, float u, float v) { return {x, y, u, v}; }

// Two triangles that share an edge through pixel (2, 1) each add half of the colour there, so
// together they restore the full colour and leave no seam.
TEST_F(PolyFillTest, HalfPixelTrianglesAddHalfTheColourAndCompleteEachOther) {
    // Channels are even so that halves are whole numbers.
    const uint32_t colour = 0xC8804020;  // a 200, r 128, g 64, b 32
    // first and second split a region along a diagonal, and every first triangle cuts pixel (2, 1)
    // corner to corner. In the third case the line x + y = 4 runs through (2, 2) and (3, 1).
    struct Case {
        const char* name;
        TexturedVertex first[3];
        TexturedVertex second[3];
    };
    const Case cases[] = {
        {"diagonal down",
         {vtx(2, 1, 0, 0), vtx(3, 1, 1, 0), vtx(3, 2, 1, 1)},
         {vtx(2, 1, 0, 0), vtx(3, 2, 1, 1), vtx(2, 2, 0, 1)}},
        {"diagonal up",
         {vtx(2, 1, 0, 0), vtx(3, 1, 1, 0), vtx(2, 2, 0, 1)},
         {vtx(3, 1, 1, 0), vtx(3, 2, 1, 1), vtx(2, 2, 0, 1)}},
        {"half of a larger triangle's pixel",
         {vtx(0, 0, 0, 0), vtx(4, 0, 1, 0), vtx(0, 4, 0, 1)},
         {vtx(4, 0, 1, 0), vtx(4, 4, 1, 1), vtx(0, 4, 0, 1)}},
    };
    MemoryImage texture;
    solid_texture(texture, colour);
    for (const auto& c : cases) {
        MemoryImage dest;
        // A 5 x 4 black destination, so pixel (4, 3) lies outside every case's triangles and must
        // stay zero.
        set_pixels(dest, 5, 4, {}, 0);
        fill_textured_triangle(dest, texture, c.first[0], c.first[1], c.first[2]);
        // Pixel (2, 1) is cut in half by every first triangle.
        EXPECT_EQ(pixel_at(dest, 2, 1), 0x64402010u) << c.name;
        fill_textured_triangle(dest, texture, c.second[0], c.second[1], c.second[2]);
        EXPECT_EQ(pixel_at(dest, 2, 1), colour) << c.name;
        EXPECT_EQ(pixel_at(dest, 4, 3), 0u) << c.name << ": untouched pixel";
    }
}

// The filler adds to what is there. A second full draw doubles each channel and clamps it: 200 +
// 200 and 128 + 128 both become 255, 64 becomes 128 and 32 becomes 64.
TEST_F(PolyFillTest, DrawingTwiceDoublesUpTo255) {
    MemoryImage texture;
    solid_texture(texture, 0xC8804020);
    MemoryImage dest;
    set_pixels(dest, 4, 4, {}, 0);
    const auto a = vtx(0, 0, 0, 0), b = vtx(4, 0, 1, 0), c = vtx(0, 4, 0, 1);
    fill_textured_triangle(dest, texture, a, b, c);
    // Pixel (0, 0) lies wholly inside the triangle, and the texture is uniform, so one draw gives
    // exactly the texture colour.
    EXPECT_EQ(pixel_at(dest, 0, 0), 0xC8804020u);
    fill_textured_triangle(dest, texture, a, b, c);
    EXPECT_EQ(pixel_at(dest, 0, 0), 0xFFFF8040u);
    // On the diagonal each draw adds half: 100 + 100 of 200, 64 + 64 of 128.
    EXPECT_EQ(pixel_at(dest, 3, 0), 0xC8804020u);
}

// Collinear vertices and three equal vertices have zero area, so no pixel may change from its
// starting value.
TEST_F(PolyFillTest, DegenerateTriangleChangesNothing) {
    MemoryImage texture;
    solid_texture(texture, 0xFFFFFFFF);
    MemoryImage dest;
    set_pixels(dest, 6, 6, {}, 0x11223344);
    fill_textured_triangle(dest, texture, vtx(0, 0, 0, 0), vtx(3, 3, 1, 0), vtx(6, 6, 1, 1));
    fill_textured_triangle(dest, texture, vtx(2, 2, 0, 0), vtx(2, 2, 1, 0), vtx(2, 2, 1, 1));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel_at(dest, x, y), 0x11223344u) << x << "," << y;
}

// The hypotenuse x + y = 10 lies beyond the far corner of the 4 x 3 image (x + y is at most 7), so
// every pixel is fully covered. The triangle must also not write past the image's edges.
TEST_F(PolyFillTest, DrawsOnlyInsideTheImage) {
    MemoryImage texture;
    solid_texture(texture, 0xFF808080);
    MemoryImage dest;
    set_pixels(dest, 4, 3, {}, 0);
    // Reaches far beyond every side of the image.
    fill_textured_triangle(dest, texture, vtx(-20, -20, 0, 0), vtx(30, -20, 1, 0),
                           vtx(-20, 30, 0, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(dest, x, y), 0xFF808080u) << x << "," << y;
    EXPECT_TRUE(varnok_test::guard_intact(dest));
    // Entirely outside: nothing at all.
    MemoryImage far;
    set_pixels(far, 4, 3, {}, 0);
    // This triangle covers only x >= 4, and the left one below covers only x <= 0. Both touch the
    // image along an edge but cover no area in it.
    fill_textured_triangle(far, texture, vtx(4, 0, 0, 0), vtx(9, 0, 1, 0), vtx(4, 3, 0, 1));
    fill_textured_triangle(far, texture, vtx(-9, -1, 0, 0), vtx(0, -1, 1, 0), vtx(0, 3, 0, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(far, x, y), 0u);
}

TEST_F(PolyFillTest, TextureFadesToTransparentOutsideItsBorder) {
    // The pixel's footprint is texels [-1, 1) x [0, 2): half of it lies off
    // the texture, so the average is half the texel colour.
    MemoryImage texture;
    solid_texture(texture, 0xC8C8C8C8, 2, 2);
    MemoryImage dest;
    set_pixels(dest, 2, 2, {}, 0);
    // Destination (0..2) maps to texels (-1..3): one pixel spans two texels.
    fill_textured_triangle(dest, texture, vtx(0, 0, -0.5f, 0), vtx(2, 0, 1.5f, 0),
                           vtx(0, 2, -0.5f, 2));
    // Full coverage times half of 0xC8 (200) gives 100 = 0x64 in every channel, alpha included.
    EXPECT_EQ(pixel_at(dest, 0, 0), 0x64646464u);
}

TEST_F(PolyFillTest, MinifiedTextureIsAveraged) {
    // A 2 x 2 checker of black and white shrunk into one pixel gives grey.
    MemoryImage texture;
    // A black and grey checker: the average over all four texels is alpha 255 and 100 in each
    // colour channel.
    set_pixels(texture, 2, 2, {0xFF000000, 0xFFC8C8C8, 0xFFC8C8C8, 0xFF000000});
    MemoryImage dest;
    set_pixels(dest, 1, 1, {}, 0);
    fill_textured_triangle(dest, texture, vtx(0, 0, 0, 0), vtx(1, 0, 1, 0), vtx(0, 1, 0, 1));
    // The expected alpha of 0xFE follows from each half adding 127.5 and keeping 127 before the
    // other half adds its own 127.
    fill_textured_triangle(dest, texture, vtx(1, 0, 1, 0), vtx(1, 1, 1, 1), vtx(0, 1, 0, 1));
    // Each half triangle adds half of the average of its own footprint, which
    // is the whole texture here: 0.5 * (255, 100, 100, 100) twice.
    EXPECT_EQ(pixel_at(dest, 0, 0), 0xFE646464u);
}

// ---- An independent reference in double precision ----

struct DPoint {
    // Plain double point for the reference, independent of the float types under test.
    double x, y;
};

// Shoelace formula. The absolute value makes winding irrelevant. With fewer than three points the
// terms cancel to 0. Example: (0,0), (2,0), (2,3), (0,3) gives terms 0, 6, 6, 0, so 12 / 2 = 6.
double shoelace(const std::vector<DPoint>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const DPoint& a = p[i];
        const DPoint& b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) * 0.5;
}

// Area of the convex polygon inside the box [x0, x1] x [y0, y1].
double clipped_area(std::vector<DPoint> poly, double x0, double y0, double x1, double y1) {
    // One clipping stage: for each edge a -> b it keeps a if a is inside and adds the crossing
    // point when the edge crosses the line, then replaces poly. An empty polygon stays empty,
    // because the loop never reaches the modulo.
    auto clip = [&](auto inside, auto cross) {
        std::vector<DPoint> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const DPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        poly = out;
    };
    // Half-plane bounded by the vertical line x = c. The crossing is only asked for when a and b
    // lie on different sides, so b.x - a.x is never zero. Example: a = (0, 0), b = (4, 2), c = 1
    // gives (1, 0.5).
    auto vx = [](double c, bool keep_above) {
        return std::pair{[=](DPoint p) { return keep_above ? p.x >= c : p.x <= c; },
                         [=](DPoint a, DPoint b) {
                             return DPoint{c, a.y + (c - a.x) / (b.x - a.x) * (b.y - a.y)};
                         }};
    };
    // Same as vx for the horizontal line y = c, interpolating x instead.
    auto hy = [](double c, bool keep_above) {
        return std::pair{[=](DPoint p) { return keep_above ? p.y >= c : p.y <= c; },
                         [=](DPoint a, DPoint b) {
                             return DPoint{a.x + (c - a.y) / (b.y - a.y) * (b.x - a.x), c};
                         }};
    };
    for (auto [in, cr] : {vx(x0, true), vx(x1, false)}) clip(in, cr);
    for (auto [in, cr] : {hy(y0, true), hy(y1, false)}) clip(in, cr);
    // Fewer than three points means the box and polygon meet in at most a point or a segment.
    return poly.size() < 3 ? 0.0 : shoelace(poly);
}

// Double copy of a TexturedVertex: position, plus u and v as fractions of the texture.
struct RefVertex {
    double x, y, u, v;
};

// The expected image: coverage and texture average computed from scratch.
std::vector<uint32_t> reference_fill(std::vector<uint32_t> dest, int w, int h,
                                     const std::vector<uint32_t>& tex, int tw, int th,
                                     const RefVertex (&t)[3]) {
    // Twice the signed area of the triangle. It is zero for degenerate triangles, which is why the
    // random test skips small values before calling this.
    const double det = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    // Barycentric solve: (x, y) -> (s, t) -> (u, v) in texels.
    auto map = [&](double x, double y) {
        const double dx = x - t[0].x, dy = y - t[0].y;
        const double s = (dx * (t[2].y - t[0].y) - dy * (t[2].x - t[0].x)) / det;
        const double r = (dy * (t[1].x - t[0].x) - dx * (t[1].y - t[0].y)) / det;
        return DPoint{(t[0].u + s * (t[1].u - t[0].u) + r * (t[2].u - t[0].u)) * tw,
                      (t[0].v + s * (t[1].v - t[0].v) + r * (t[2].v - t[0].v)) * th};
    };
    const std::vector<DPoint> tri{{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The pixel has area 1, so the clipped area is directly the covered fraction.
            const double cov = clipped_area(tri, x, y, x + 1, y + 1);
            // Uncovered pixels keep their starting value.
            if (cov <= 0) continue;
            // The map is affine, so the pixel's square maps to a parallelogram in texel space,
            // which is the pixel's footprint.
            const std::vector<DPoint> quad{map(x, y), map(x + 1, y), map(x + 1, y + 1),
                                           map(x, y + 1)};
            // Footprint area, used to turn the weighted texel sum into an average. Parts of the
            // footprint off the texture add no weight but still count in this area, so they act as
            // transparent black.
            const double area = shoelace(quad);
            double sum[4] = {0, 0, 0, 0};
            for (int ty = 0; ty < th; ++ty) {
                for (int tx = 0; tx < tw; ++tx) {
                    // Each texel weighs as much as its overlap with the footprint.
                    const double wgt = clipped_area(quad, tx, ty, tx + 1, ty + 1);
                    for (int ch = 0; ch < 4; ++ch)
                        sum[ch] += wgt * double((tex[size_t(ty * tw + tx)] >> (24 - 8 * ch)) & 0xFF);
                }
            }
            uint32_t& px = dest[size_t(y * w + x)];
            uint32_t out = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const int shift = 24 - 8 * ch;
                // Old value plus coverage times the average, clamped at 255. The conversion on the
                // next line truncates: 0 + 0.5 * 200 gives 100.
                const double v = std::min(double((px >> shift) & 0xFF) + cov * sum[ch] / area, 255.0);
                out |= uint32_t(v) << shift;
            }
            px = out;
        }
    }
    return dest;
}

TEST_F(PolyFillTest, MatchesPerPixelReferenceOnRandomTriangles) {
    // Fixed seed, so every run draws the same 40 triangles.
    std::mt19937 rng(20261214);
    // Positions reach past the 12 x 10 image on every side, so edge clipping is exercised. UVs
    // reach past [0, 1], so fading at the texture border is exercised too.
    std::uniform_real_distribution<float> pos(-3.0f, 15.0f);
    std::uniform_real_distribution<float> uv(-0.25f, 1.25f);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    constexpr int w = 12, h = 10, tw = 5, th = 4;
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<uint32_t> tex(tw * th);
        for (auto& p : tex) p = byte(rng) << 24 | byte(rng) << 16 | byte(rng) << 8 | byte(rng);
        std::vector<uint32_t> start(w * h);
        // Grey starting pixels with channels of at most 63, so added colour is clamped at 255 less
        // often.
        for (auto& p : start) p = (byte(rng) & 0x3F) * 0x01010101u;
        RefVertex rv[3];
        TexturedVertex tv[3];
        for (int i = 0; i < 3; ++i) {
            tv[i] = {pos(rng), pos(rng), uv(rng), uv(rng)};
            // The reference receives the same float values widened to double, so both sides start
            // from identical input.
            rv[i] = {tv[i].x, tv[i].y, tv[i].u, tv[i].v};
        }
        const double det = (rv[1].x - rv[0].x) * (rv[2].y - rv[0].y) -
                           (rv[2].x - rv[0].x) * (rv[1].y - rv[0].y);
        if (std::fabs(det) < 1.0) continue;  // slivers make the reference ill-conditioned
        MemoryImage texture, dest;
        set_pixels(texture, tw, th, tex);
        set_pixels(dest, w, h, start);
        fill_textured_triangle(dest, texture, tv[0], tv[1], tv[2]);
        const auto expected = reference_fill(start, w, h, tex, tw, th, rv);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t got = pixel_at(dest, x, y);
                const uint32_t want = expected[size_t(y * w + x)];
                // Each of the four channels is compared separately.
                for (int shift = 0; shift < 32; shift += 8) {
                    const int g = int((got >> shift) & 0xFF), e = int((want >> shift) & 0xFF);
                    // Float against double: at most one step of truncation apart.
                    ASSERT_LE(std::abs(g - e), 1)
                        << "round " << round << " pixel " << x << "," << y << " shift " << shift;
                }
                ++compared;
            }
        }
    }
    // compared grows by w * h per round kept, so at least 31 of the 40 rounds must pass the sliver
    // filter.
    EXPECT_GT(compared, 30 * w * h);
}

}  // namespace
