#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/raster/raster.h"
#include "framework/util/matrix.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {
class TransformDrawTest : public varnok_test::PixelGuardTest {};

using Pixels = std::map<std::pair<int, int>, uint32_t>;

Pixels changed(MemoryImage& image, uint32_t background) {
    Pixels out;
    for (int32_t y = 0; y < image.get_height(); ++y)
        for (int32_t x = 0; x < image.get_width(); ++x)
            if (pixel_at(image, x, y) != background)
                out[{x, y}] = pixel_at(image, x, y);
    return out;
}

// True when the fill table holds the filler for textured 32-bit draws.
bool rasteriser_ready() {
    fill_triangle_variant_table();
    return raster_variant_table[16] != nullptr;
}
} // namespace

TEST_F(TransformDrawTest, FloatDrawAtIntegerPositionSkipsTheEdgesOfTheSample) {
    MemoryImage src;
    set_pixels(src, 4, 3, {}, 0xFFFFFFFF);
    MemoryImage dest;
    set_pixels(dest, 10, 10, {}, 0xFF000000);
    dest.draw_image_at_float(&src, 2, 3, IntRect(0, 0, 4, 3), IntRect(0, 0, 10, 10), opaque_white,
                             0);
    EXPECT_TRUE(src.was_drawn_from());
    // P = 255 * 254 / 256 = 253 for interior pixels; the first and last
    // columns and the last row are not drawn.
    const uint32_t p = 0xFFFDFDFD;
    EXPECT_EQ(changed(dest, 0xFF000000), (Pixels{{{3, 3}, p}, {{4, 3}, p}, {{3, 4}, p}, {{4, 4}, p}}));
}

TEST_F(TransformDrawTest, TransparentSourcePixelsBlendAgainstTheDestination) {
    MemoryImage src;
    set_pixels(src, 3, 2, {0x00FFFFFF, 0xFFFF0000, 0xFFFF0000, 0x00FFFFFF, 0xFFFF0000, 0xFFFF0000});
    MemoryImage dest;
    set_pixels(dest, 4, 2, {}, 0xFF0000FF);
    dest.draw_image_at_float(&src, 0.5f, 0, IntRect(0, 0, 3, 2), IntRect(0, 0, 4, 2), opaque_white,
                             0);
    // Half of the red pixel over blue; the transparent white adds nothing.
    EXPECT_EQ(changed(dest, 0xFF0000FF), (Pixels{{{1, 0}, 0xFF7E007F}, {{2, 0}, 0xFFFD0000}}));

    // A palettized source gives the same pixels.
    MemoryImage pal(src);
    ASSERT_TRUE(pal.palettize());
    MemoryImage dest2;
    set_pixels(dest2, 4, 2, {}, 0xFF0000FF);
    dest2.draw_image_at_float(&pal, 0.5f, 0, IntRect(0, 0, 3, 2), IntRect(0, 0, 4, 2),
                              opaque_white, 0);
    EXPECT_EQ(changed(dest2, 0xFF0000FF), changed(dest, 0xFF0000FF));
}

TEST_F(TransformDrawTest, QuarterTurnOfTallSourceCoversWideBox) {
    FloatRect box;
    ASSERT_TRUE(MemoryImage::rotated_bounds(0, 0, IntRect(0, 0, 10, 20), IntRect(-100, -100, 200, 200),
                                            M_PI / 2, 5, 10, box));
    EXPECT_NEAR(box.x, -5, 1e-9);
    EXPECT_NEAR(box.y, 5, 1e-9);
    EXPECT_NEAR(box.width, 20, 1e-9);
    EXPECT_NEAR(box.height, 10, 1e-9);

    // Drawn: the covered pixels lie in that box, and the interior is filled.
    MemoryImage src;
    set_pixels(src, 10, 20, {}, 0xFFFFFFFF);
    MemoryImage dest;
    set_pixels(dest, 40, 40, {}, 0xFF000000);
    dest.draw_image_rotated(&src, 10, 10, IntRect(0, 0, 10, 20), IntRect(0, 0, 40, 40),
                            opaque_white, 0, M_PI / 2, 5, 10);
    Pixels px = changed(dest, 0xFF000000);
    ASSERT_FALSE(px.empty());
    for (const auto& [pos, v] : px) {
        EXPECT_GE(pos.first, 5);
        EXPECT_LT(pos.first, 25);
        EXPECT_GE(pos.second, 15);
        EXPECT_LT(pos.second, 25);
    }
    EXPECT_EQ(pixel_at(dest, 15, 20), 0xFFFDFDFDu);
}

TEST_F(TransformDrawTest, RotatedBoxOutsideTheClipDrawsNothing) {
    MemoryImage src;
    set_pixels(src, 8, 8, {}, 0xFFFFFFFF);
    MemoryImage dest;
    set_pixels(dest, 16, 16, {}, 0xFF000000);
    int32_t before = dest.get_change_count();
    dest.draw_image_rotated(&src, 20, 20, IntRect(0, 0, 8, 8), IntRect(0, 0, 16, 16), opaque_white,
                            0, 0.3, 4, 4);
    EXPECT_EQ(dest.get_change_count(), before);
    EXPECT_TRUE(changed(dest, 0xFF000000).empty());
}

TEST_F(TransformDrawTest, AdditiveRotationKeepsDestinationAlpha) {
    MemoryImage src;
    set_pixels(src, 8, 8, {}, 0xFF404040);
    MemoryImage dest;
    set_pixels(dest, 16, 16, {}, 0x40102030);
    dest.draw_image_rotated(&src, 4, 4, IntRect(0, 0, 8, 8), IntRect(0, 0, 16, 16), opaque_white,
                            1, 0.7, 4, 4);
    Pixels px = changed(dest, 0x40102030);
    ASSERT_FALSE(px.empty());
    for (const auto& [pos, v] : px)
        ASSERT_EQ(v >> 24, 0x40u);
    // An exact interior sample adds 64 * 254 / 256 = 63 (angle 0).
    MemoryImage d2;
    set_pixels(d2, 16, 16, {}, 0x40102030);
    d2.draw_image_rotated(&src, 4, 4, IntRect(0, 0, 8, 8), IntRect(0, 0, 16, 16), opaque_white, 1,
                          0, 4, 4);
    EXPECT_EQ(pixel_at(d2, 6, 6), 0x404F5F6Fu);
}

// Exact pixels of the sampler's colour arithmetic, drawn through the drawing
// context at angle 0. With C = (Cr, Cg, Cb, Ca) the colour, each of the 2 x 2
// samples weighs w = A x bilinear factor >> 16 (254 for an exact sample of an
// opaque pixel), and t = sum of channel x w over the four:
// - normal, tinted: every w first becomes Ca x w >> 8; then
//   red = t x (Cr + 1) / 65536, green = (t / 256) x (Cg + 1) / 256, blue alike;
//   with the weight sum S >= 251 the pixel is written opaque, otherwise
//   e = 256 - S, F = 256 - (256 - Ad) x e / 256,
//   channel = (P x 256 + (d x Ad / 256) x e) / F and alpha F - 1;
// - additive: k = Ca x channel of C / 255 (white: P = t / 256);
//   red = (t / 256) x kr / 256, green = t x kg / 65536, blue alike; each
//   destination channel becomes min(d + P, 255), its alpha stays.
// Worked example, "tinted, translucent colour": S = 160 x 254 >> 8 = 158,
// red P = 200 x 158 x 181 / 65536 = 87, e = 98, F = 256, so red =
// (87 x 256 + (32 x 255 / 256) x 98) / 256 = 98 (0x62).
TEST_F(TransformDrawTest, ColourArithmeticOfTheSamplerIsExact) {
    // A uniform source (200, 150, 100) and one whose neighbours all differ
    // in colour and alpha.
    const std::vector<uint32_t> uniform(16, 0xFFC89664);
    const std::vector<uint32_t> mixed = {
        0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFFFFFFFF,  //
        0xFF0000FF, 0xFFFFFF00, 0xFF808080, 0x00000000,  //
        0xFF204080, 0x40FFFFFF, 0xFF102030, 0xFF00FF00,  //
        0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF123456};
    struct Probe {
        int x, y;
        uint32_t expected;
    };
    struct Case {
        const char* name;
        const std::vector<uint32_t>* source;
        float x, y;
        Color color;
        int32_t mode;
        uint32_t background;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // An exact sample at an integer position: S = 253, written opaque.
        {"tinted, opaque colour", &uniform, 2, 1, Color(100, 60, 30, 255), 0, 0xFF000000,
         {{3, 2, 0xFF4D230B}}},
        {"tinted, translucent colour", &uniform, 2, 1, Color(180, 90, 45, 160), 0, 0xFF204060,
         {{3, 2, 0xFF62382E}}},
        {"tinted over a translucent destination", &uniform, 2, 1, Color(180, 90, 45, 160), 0,
         0x80204060, {{3, 2, 0xCE733623}}},
        // Fractional position (u .5, v .75): four different neighbours.
        {"tinted, bilinear", &mixed, 2.5f, 1.25f, Color(180, 90, 45, 160), 0, 0xFF204060,
         {{3, 2, 0xFF42332F}, {4, 3, 0xFF31343B}, {5, 4, 0xFF242E2E}}},
        {"white, bilinear", &mixed, 2.5f, 1.25f, opaque_white, 0, 0xFF204060,
         {{3, 2, 0xFF7D7D5E}, {4, 3, 0xFF546354}, {5, 4, 0xFF386555}}},
        {"additive, tinted", &uniform, 2, 1, Color(120, 200, 80, 200), 1, 0x80102030,
         {{3, 2, 0x80587A48}}},
        {"additive, tinted, bilinear", &mixed, 2.5f, 1.25f, Color(120, 200, 80, 200), 1,
         0x80102030, {{3, 2, 0x803D6C46}, {4, 3, 0x802B513D}, {5, 4, 0x80245D44}}},
        // 64 + 198 saturates; 48 + 148 and 32 + 99 do not.
        {"additive, white, red saturates", &uniform, 2, 1, opaque_white, 1, 0x40403020,
         {{3, 2, 0x40FFC483}}},
        {"additive, tinted, green and blue saturate", &uniform, 2, 1, Color(250, 240, 230, 255), 1,
         0xFF30A0E0, {{3, 2, 0xFFF1FFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage src;
        set_pixels(src, 4, 4, *c.source);
        MemoryImage dest;
        set_pixels(dest, 8, 8, {}, c.background);
        Graphics g(&dest);
        g.set_color(c.color);
        g.set_tint_images(true);
        g.set_draw_mode(c.mode);
        g.draw_image_at_float(&src, c.x, c.y);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixel_at(dest, p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    }
}

TEST_F(TransformDrawTest, RotatedDrawStaysInsideBothImages) {
    MemoryImage src;
    set_pixels(src, 8, 8, {}, 0xFF808080);
    MemoryImage dest;
    set_pixels(dest, 8, 8, {}, 0);
    for (double angle : {0.0, 0.4, 1.9, -2.5, 3.14159}) {
        dest.draw_image_rotated(&src, -3.3f, 2.7f, IntRect(-4, -4, 20, 20), IntRect(-10, -10, 40, 40),
                                Color(200, 100, 50, 180), 0, angle, 3, 3);
        dest.draw_image_rotated(&src, 5.5f, -2.5f, IntRect(0, 0, 8, 8), IntRect(0, 0, 8, 8),
                                opaque_white, 1, angle, 4, 4);
        dest.draw_image_rotated(&dest, 1, 1, IntRect(0, 0, 8, 8), IntRect(0, 0, 8, 8),
                                opaque_white, 0, angle, 4, 4);
    }
    EXPECT_FALSE(changed(dest, 0).empty());
}

TEST_F(TransformDrawTest, IdentityMatrixPlacesTheMiddleHalfAPixelUpLeft) {
    ASSERT_TRUE(rasteriser_ready()) << "the fill table has no filler for textured 32-bit draws";
    MemoryImage src;
    set_pixels(src, 4, 4, {}, 0xFFFFFFFF);
    MemoryImage dest;
    set_pixels(dest, 12, 12, {}, 0xFF000000);
    Matrix3x3 identity;
    dest.draw_image_matrix(&src, 5.5f, 5.5f, identity, IntRect(0, 0, 12, 12), opaque_white, 0,
                           IntRect(0, 0, 4, 4), false);
    // Middle at (5, 5), top-left at (3, 3): pixels 3..6 in each direction.
    Pixels expected;
    for (int y = 3; y <= 6; ++y)
        for (int x = 3; x <= 6; ++x)
            expected[{x, y}] = 0xFFFFFFFF;
    EXPECT_EQ(changed(dest, 0xFF000000), expected);

    // The matrix's own translation moves it; the clip cuts it.
    MemoryImage d2;
    set_pixels(d2, 12, 12, {}, 0xFF000000);
    Matrix3x3 m;
    m.translate(4, 0);
    d2.draw_image_matrix(&src, 5.5f, 5.5f, m, IntRect(0, 0, 9, 12), opaque_white, 0,
                         IntRect(0, 0, 4, 4), false);
    Pixels px = changed(d2, 0xFF000000);
    // The rasteriser's right clip bound is x + width - 1 = 8, an edge that is
    // not filled: only column 7 of rows 3..6 remains.
    EXPECT_EQ(px.size(), 4u);
    EXPECT_EQ(px.count({7, 3}), 1u);
    EXPECT_EQ(px.count({8, 3}), 0u);
}

TEST_F(TransformDrawTest, TriangleListWithVertexColours) {
    ASSERT_TRUE(rasteriser_ready()) << "the fill table has no filler for textured 32-bit draws";
    MemoryImage dest;
    set_pixels(dest, 16, 16, {}, 0xFF000000);
    TriVertex tri[1][3] = {{{0, 0, 0, 0, 0xFFFF0000}, {8, 0, 0, 0, 0xFFFF0000}, {0, 8, 0, 0, 0xFFFF0000}}};
    dest.draw_image_triangles(nullptr, tri, 1, IntRect(0, 0, 16, 16), opaque_white, 0, 4, 4, false);
    Pixels px = changed(dest, 0xFF000000);
    ASSERT_FALSE(px.empty());
    for (const auto& [pos, v] : px) {
        EXPECT_GE(pos.first, 4);
        EXPECT_GE(pos.second, 4);
        EXPECT_LE(pos.first + pos.second, 4 + 4 + 8);
        EXPECT_EQ(v, 0xFFFF0000u);
    }
    EXPECT_EQ(pixel_at(dest, 5, 5), 0xFFFF0000u);
}
