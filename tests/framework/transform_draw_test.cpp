#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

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
