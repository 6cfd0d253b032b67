/*
 * Checks MemoryImage's pixel arithmetic against hand-worked numbers. It covers the over rule used
 * by fill_rect and by blits onto destinations with alpha, and sprite draws through opaque runs,
 * palettes, tints and the additive mode. It also covers quick and smooth stretches with their
 * clipping, and calls whose rects reach past either image. Each test builds small images with
 * set_pixels, draws, and reads rows back through row_of or single pixels through pixel_at. The
 * last test repeats the sprite-over-opaque rule of the blend kernel tests for every alpha from 1
 * to 254, through the whole draw_image path.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {
class BlitTest : public varnok_test::PixelGuardTest {};

// Reads row y with a stride of get_width(), so it treats the pixel rows as packed with no padding;
// y must lie within the image.
std::vector<uint32_t> row_of(MemoryImage& image, int32_t y) {
    const uint32_t* p = image.get_bits() + size_t(y) * size_t(image.get_width());
    return std::vector<uint32_t>(p, p + image.get_width());
}
} // namespace

TEST(OverRuleTest, Table) {
    // over_blend takes the destination pixel, three colour bytes and a coverage. Over opaque black
    // the weight is the coverage alone, so red is 200 * 128 / 256 = 100 = 0x64 and blue is 50 *
    // 128 / 256 = 25 = 0x19.
    struct Case { uint32_t d; Color c; int32_t a; uint32_t expected; } cases[] = {
        // Over a transparent pixel: alpha A, weight 255.
        {0x00000000, Color(200, 100, 50), 128, 0x80C76331},
        // Over opaque black: weight A.
        {0xFF000000, Color(200, 100, 50), 128, 0xFF643219},
        {0x80FFFFFF, Color(0, 0, 0), 255, 0xFF000000},
        {0x80204060, Color(255, 255, 255), 64, 0x9F788C9F},
        // Coverage 0 leaves the pixel as it is, even over alpha 0 (no
        // division by a new alpha of 0).
        {0x00000000, Color(255, 255, 255), 0, 0x00000000},
        {0x00123456, Color(255, 255, 255), 0, 0x00123456},
        {0x40102030, Color(255, 0, 0), 0, 0x40102030},
    };
    // std::hex prints the destination in the failure message, then std::dec switches back to
    // decimal for the coverage.
    for (const Case& c : cases)
        EXPECT_EQ(MemoryImage::over_blend(c.d, c.c.red, c.c.green, c.c.blue, c.a), c.expected)
            << std::hex << c.d << " a=" << std::dec << c.a;
}

TEST_F(BlitTest, FillRectUsesTheOverRuleAndAlpha255WritesThePackedColour) {
    MemoryImage image;
    set_pixels(image, 3, 1, {0x00000000, 0xFF000000, 0x80204060});
    // The first call blends the transparent and the opaque black pixel with the table's first two
    // cases. The second meets the table's fourth case on its own.
    image.fill_rect(IntRect(0, 0, 2, 1), Color(200, 100, 50, 128), 0);
    image.fill_rect(IntRect(2, 0, 1, 1), Color(255, 255, 255, 64), 1);  // mode not used
    EXPECT_EQ(row_of(image, 0), (std::vector<uint32_t>{0x80C76331, 0xFF643219, 0x9F788C9F}));
    // Alpha 255 overwrites every pixel with the packed colour, whatever alpha lay under it.
    image.fill_rect(IntRect(0, 0, 3, 1), Color(0x11, 0x22, 0x33, 0xFF), 0);
    EXPECT_EQ(row_of(image, 0), std::vector<uint32_t>(3, 0xFF112233u));
    // Alpha 0 over transparent pixels changes nothing.
    image.clear_rect(IntRect(0, 0, 3, 1));
    image.fill_rect(IntRect(0, 0, 3, 1), Color(255, 255, 255, 0), 0);
    EXPECT_EQ(row_of(image, 0), std::vector<uint32_t>(3, 0u));
}

TEST_F(BlitTest, OpaqueFastPathCopiesRunsSkipsTransparentBlendsPartial) {
    MemoryImage sprite;
    set_pixels(sprite, 5, 1, {0x00FFFFFF, 0xFF112233, 0xFF445566, 0x80C86433, 0x00000000});
    MemoryImage dest;
    set_pixels(dest, 16, 1, {}, 0xFF0A1433);
    // Both asserts fix the destination as opaque before the draw, which is the case this test
    // covers.
    ASSERT_FALSE(dest.has_alpha());
    ASSERT_FALSE(dest.has_transparency());
    dest.draw_image(&sprite, 0, 0, IntRect(0, 0, 5, 1), opaque_white, 0);
    EXPECT_TRUE(sprite.was_drawn_from());
    // Partial: red (200 * 128 + 10 * 128) / 256; blue as two truncated terms,
    // 51 * 128 / 256 + 51 * 128 / 256 = 50.
    std::vector<uint32_t> expected = {0xFF0A1433, 0xFF112233, 0xFF445566, 0xFF693C32, 0xFF0A1433};
    std::vector<uint32_t> row = row_of(dest, 0);
    EXPECT_EQ(std::vector<uint32_t>(row.begin(), row.begin() + 5), expected);
    // A source rect that starts inside a run uses the count left there.
    dest.draw_image(&sprite, 10, 0, IntRect(2, 0, 2, 1), opaque_white, 0);
    // Source x 2 is the second pixel of the opaque run, so one pixel is copied and the partial one
    // is blended. Pixel 12 lies past the rect's width of 2.
    EXPECT_EQ(pixel_at(dest, 10, 0), 0xFF445566u);
    EXPECT_EQ(pixel_at(dest, 11, 0), 0xFF693C32u);
    EXPECT_EQ(pixel_at(dest, 12, 0), 0xFF0A1433u);
}

TEST_F(BlitTest, OpaqueSourceIsCopiedWholeButForcedModeStillFollowsItsRuns) {
    MemoryImage opaque;
    set_pixels(opaque, 3, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
    MemoryImage dest;
    set_pixels(dest, 4, 3, {}, 0xFF000000);
    // Source columns 1 and 2 of both rows land at destination columns 1 and 2 of rows 1 and 2;
    // everything else stays black.
    dest.draw_image(&opaque, 1, 1, IntRect(1, 0, 2, 2), opaque_white, 0);
    EXPECT_EQ(row_of(dest, 0), std::vector<uint32_t>(4, 0xFF000000u));
    EXPECT_EQ(row_of(dest, 1), (std::vector<uint32_t>{0xFF000000, 0xFF040506, 0xFF070809, 0xFF000000}));
    EXPECT_EQ(row_of(dest, 2), (std::vector<uint32_t>{0xFF000000, 0xFF0D0E0F, 0xFF101112, 0xFF000000}));

    // A source whose mode says "opaque" but which holds a partial pixel is
    // still drawn by its runs.
    MemoryImage forced;
    set_pixels(forced, 2, 1, {0x80C86433, 0xFF112233});
    // After set_image_mode(false, false), the partial pixel still blends to the same 0xFF693C32
    // the fast path gives, and the opaque one is copied.
    forced.set_image_mode(false, false);
    MemoryImage d2;
    set_pixels(d2, 2, 1, {}, 0xFF0A1433);
    d2.draw_image(&forced, 0, 0, IntRect(0, 0, 2, 1), opaque_white, 0);
    EXPECT_EQ(row_of(d2, 0), (std::vector<uint32_t>{0xFF693C32, 0xFF112233}));
}

TEST_F(BlitTest, PalettizedSourceDrawsThroughItsColourTable) {
    MemoryImage sprite;
    set_pixels(sprite, 5, 1, {0x00FFFFFF, 0xFF112233, 0xFF445566, 0x80C86433, 0x00000000});
    // palettize must succeed on these five colours, and the draw must then give the same row as
    // the unpalettized sprite.
    ASSERT_TRUE(sprite.palettize());
    MemoryImage dest;
    set_pixels(dest, 5, 1, {}, 0xFF0A1433);
    dest.draw_image(&sprite, 0, 0, IntRect(0, 0, 5, 1), opaque_white, 0);
    EXPECT_EQ(row_of(dest, 0),
              (std::vector<uint32_t>{0xFF0A1433, 0xFF112233, 0xFF445566, 0xFF693C32, 0xFF0A1433}));
    EXPECT_EQ(sprite.peek_bits(), nullptr);  // the source stays palettized
}

TEST_F(BlitTest, GeneralPathWhiteGreyAndColour) {
    MemoryImage sprite;
    set_pixels(sprite, 1, 1, {0xFFC86433});
    MemoryImage half;
    set_pixels(half, 1, 1, {0x80C86433});
    // Each case gives the source, the destination pixel, the tint colour and the expected result.
    // The second and third cases draw an opaque source over an opaque destination, so only the
    // tint changes their results.
    struct Case { MemoryImage* src; uint32_t d; Color c; uint32_t expected; } cases[] = {
        {&half, 0x00000000, opaque_white, 0x80C76332},         // destination with alpha
        {&sprite, 0xFF0A1433, Color(128, 128, 128), 0xFF633118},  // grey tint
        {&sprite, 0xFF0A1433, Color(255, 128, 0), 0xFFC63100},    // colour tint
        {&sprite, 0xFF0A1433, Color(255, 255, 255, 0), 0xFF0A1433},  // colour alpha 0
    };
    for (const Case& c : cases) {
        MemoryImage dest;
        set_pixels(dest, 1, 1, {c.d});
        dest.draw_image(c.src, 0, 0, IntRect(0, 0, 1, 1), c.c, 0);
        EXPECT_EQ(pixel_at(dest, 0, 0), c.expected) << std::hex << c.expected;
    }
    // Any draw mode other than normal and additive draws nothing.
    MemoryImage dest;
    set_pixels(dest, 1, 1, {0xFF000000});
    dest.draw_image(&sprite, 0, 0, IntRect(0, 0, 1, 1), opaque_white, 2);
    EXPECT_EQ(pixel_at(dest, 0, 0), 0xFF000000u);
}

TEST_F(BlitTest, AdditiveSaturatesAndKeepsDestinationAlpha) {
    MemoryImage white;
    set_pixels(white, 1, 1, {0xFFFFFFFF});
    MemoryImage dest;
    set_pixels(dest, 1, 1, {0x80FFFFFF});
    dest.draw_image(&white, 0, 0, IntRect(0, 0, 1, 1), opaque_white, 1);
    // Saturated channels stay at 255, and the destination alpha 0x80 is kept rather than raised.
    EXPECT_EQ(pixel_at(dest, 0, 0), 0x80FFFFFFu);

    MemoryImage src;
    set_pixels(src, 2, 1, {0x80402010, 0xFF000000});
    ASSERT_TRUE(src.has_alpha());
    MemoryImage d2;
    set_pixels(d2, 2, 1, {0xFF010203, 0x00010203});
    d2.draw_image(&src, 0, 0, IntRect(0, 0, 2, 1), opaque_white, 1);
    // Each channel adds S * 128 / 256: red 64 * 128 / 256 = 32 turns 0x01 into 0x21, green 16 + 2
    // gives 0x12, and blue 8 + 3 gives 0x0B.
    EXPECT_EQ(pixel_at(d2, 0, 0), 0xFF21120Bu);  // added S * Sa / 256
    // The black source adds nothing, and the alpha-0 destination keeps its alpha 0.
    EXPECT_EQ(pixel_at(d2, 1, 0), 0x00010203u);
    MemoryImage d3;
    set_pixels(d3, 1, 1, {0xFF010203});
    d3.draw_image(&src, 0, 0, IntRect(0, 0, 1, 1), Color(255, 0, 0, 128), 1);
    // The green and blue tints are 0, so those channels add nothing and 0x02 and 0x03 remain.
    EXPECT_EQ(pixel_at(d3, 0, 0), 0xFF110203u);  // 64 * 128 * 128 / 65536 = 16
}

TEST_F(BlitTest, QuickStretchRepeatsPixels) {
    MemoryImage src;
    set_pixels(src, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    MemoryImage dest;
    set_pixels(dest, 4, 4, {}, 0xFF000000);
    // The 2x2 source fills the 4x4 rect, each pixel repeated as a 2x2 block.
    dest.draw_image_stretched(&src, IntRect(0, 0, 4, 4), IntRect(0, 0, 2, 2), IntRect(0, 0, 4, 4),
                              opaque_white, 0, true);
    // Opaque over opaque black: weight 255, so 255 becomes 254.
    const uint32_t a = 0xFFFE0000, b = 0xFF00FE00, c = 0xFF0000FE, d = 0xFFFEFEFE;
    EXPECT_EQ(row_of(dest, 0), (std::vector<uint32_t>{a, a, b, b}));
    EXPECT_EQ(row_of(dest, 1), (std::vector<uint32_t>{a, a, b, b}));
    EXPECT_EQ(row_of(dest, 2), (std::vector<uint32_t>{c, c, d, d}));
    EXPECT_EQ(row_of(dest, 3), (std::vector<uint32_t>{c, c, d, d}));

    // Starting at the source rect's first pixel; clipped to the clip.
    MemoryImage d2;
    set_pixels(d2, 2, 4, {}, 0xFF000000);
    // The source rect is the right-hand column of src, stretched to two columns by four rows, two
    // rows per source pixel. The clip ends before row 3, so row 3 keeps its black.
    d2.draw_image_stretched(&src, IntRect(0, 0, 2, 4), IntRect(1, 0, 1, 2), IntRect(0, 0, 2, 3),
                            opaque_white, 0, true);
    EXPECT_EQ(row_of(d2, 0), (std::vector<uint32_t>{b, b}));
    EXPECT_EQ(row_of(d2, 2), (std::vector<uint32_t>{d, d}));
    EXPECT_EQ(row_of(d2, 3), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));

    // A tinted quick stretch draws nothing on a memory image.
    MemoryImage d3;
    set_pixels(d3, 4, 4, {}, 0xFF000000);
    d3.draw_image_stretched(&src, IntRect(0, 0, 4, 4), IntRect(0, 0, 2, 2), IntRect(0, 0, 4, 4),
                            Color(255, 255, 255, 128), 0, true);
    EXPECT_EQ(row_of(d3, 0), std::vector<uint32_t>(4, 0xFF000000u));
}

TEST_F(BlitTest, SmoothStretchEnlargesAndShrinks) {
    MemoryImage ramp;
    set_pixels(ramp, 2, 1, {0xFF000000, 0xFFFFFFFF});
    MemoryImage dest;
    set_pixels(dest, 4, 1, {}, 0xFF000000);
    dest.draw_image_stretched(&ramp, IntRect(0, 0, 4, 1), IntRect(0, 0, 2, 1), IntRect(0, 0, 4, 1),
                              opaque_white, 0, false);
    // Weights out of 257 at u = 0, 1/3, 2/3, 1, then A = 255 over black.
    EXPECT_EQ(row_of(dest, 0), (std::vector<uint32_t>{0xFF000000, 0xFF545454, 0xFFAAAAAA, 0xFFFEFEFE}));

    MemoryImage steps;
    set_pixels(steps, 4, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF});
    MemoryImage small;
    set_pixels(small, 2, 1, {}, 0xFF000000);
    small.draw_image_stretched(&steps, IntRect(0, 0, 2, 1), IntRect(0, 0, 4, 1), IntRect(0, 0, 2, 1),
                               opaque_white, 0, false);
    // Each destination pixel covers two equal source pixels, so black stays black and white ends
    // at 0xFE, like the enlarged ramp.
    EXPECT_EQ(row_of(small, 0), (std::vector<uint32_t>{0xFF000000, 0xFFFEFEFE}));

    // Onto a transparent destination the alpha follows the over rule.
    MemoryImage clear;
    set_pixels(clear, 2, 1, {}, 0);
    clear.draw_image_stretched(&steps, IntRect(0, 0, 2, 1), IntRect(0, 0, 4, 1), IntRect(0, 0, 2, 1),
                               opaque_white, 0, false);
    // The results match those on the opaque destination, alpha 0xFF included.
    EXPECT_EQ(row_of(clear, 0), (std::vector<uint32_t>{0xFF000000, 0xFFFEFEFE}));
}

TEST_F(BlitTest, StretchOutsideTheClipDrawsNothing) {
    MemoryImage src;
    set_pixels(src, 2, 2, {}, 0xFFFFFFFF);
    for (bool quick : {true, false}) {
        MemoryImage dest;
        set_pixels(dest, 8, 8, {}, 0xFF000000);
        // The change count must stay put as well as the pixels, so a draw whose destination lies
        // wholly outside the clip counts as no change.
        int32_t before = dest.get_change_count();
        dest.draw_image_stretched(&src, IntRect(10, 10, 4, 4), IntRect(0, 0, 2, 2),
                                  IntRect(0, 0, 8, 8), opaque_white, 0, quick);
        EXPECT_EQ(dest.get_change_count(), before);
        for (int32_t y = 0; y < 8; ++y)
            EXPECT_EQ(row_of(dest, y), std::vector<uint32_t>(8, 0xFF000000u));
    }
}

// The smooth stretch keeps accumulators for every destination row and
// column plus spare ones: a destination whose counts of them, or whose bytes,
// overflow is refused and draws nothing.
TEST_F(BlitTest, SmoothStretchRefusesSizesWhoseArithmeticOverflows) {
    constexpr int32_t high = std::numeric_limits<int32_t>::max();
    MemoryImage src;
    set_pixels(src, 2, 2, {}, 0xFFFFFFFF);
    // Widths and heights at or just under the int32_t maximum, alone and together. stretch_smooth
    // is called directly, with no clip rect.
    for (const IntRect& to : {IntRect(0, 0, high, 1), IntRect(0, 0, 1, high - 3), IntRect(0, 0, high - 4, high - 4)}) {
        MemoryImage dest;
        set_pixels(dest, 4, 4, {}, 0xFF000000);
        dest.stretch_smooth(&src, to, FloatRect(0, 0, 2, 2));
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_EQ(row_of(dest, y), std::vector<uint32_t>(4, 0xFF000000u)) << to.width << " x " << to.height;
    }
}

TEST_F(BlitTest, ClipStretchScalesTheSourceRect) {
    IntRect cd;
    FloatRect cs;
    // The source spans half as many pixels as the destination on each axis, 20 of 40 and 10 of 20.
    // Clipping cuts 10 destination pixels on the left, so the source starts at 5, and the kept 25
    // x 15 destination maps to 12.5 x 7.5 source pixels.
    ASSERT_TRUE(MemoryImage::clip_stretch(IntRect(-10, 0, 40, 20), IntRect(0, 0, 20, 10),
                                          IntRect(0, 0, 25, 15), cd, cs));
    EXPECT_EQ(cd, IntRect(0, 0, 25, 15));
    EXPECT_DOUBLE_EQ(cs.x, 5.0);
    EXPECT_DOUBLE_EQ(cs.y, 0.0);
    EXPECT_DOUBLE_EQ(cs.width, 12.5);
    EXPECT_DOUBLE_EQ(cs.height, 7.5);
    // A destination of width 0 gives false.
    EXPECT_FALSE(MemoryImage::clip_stretch(IntRect(0, 0, 0, 5), IntRect(0, 0, 2, 2),
                                           IntRect(0, 0, 10, 10), cd, cs));
}

TEST_F(BlitTest, DrawsOutsideTheDestinationAreCut) {
    // The drawing context clips, but a direct call with a rect reaching past
    // either image must not read or write outside them.
    MemoryImage src;
    set_pixels(src, 4, 4, {}, 0xFF808080);
    MemoryImage dest;
    set_pixels(dest, 3, 3, {}, 0xFF000000);
    // Each call reaches past the 3x3 destination, the 4x4 source, or both. The test passes if the
    // calls finish and the pixel at (2, 2) ends opaque.
    dest.draw_image(&src, 2, 2, IntRect(0, 0, 4, 4), opaque_white, 0);
    dest.draw_image(&src, -3, -3, IntRect(-2, -2, 10, 10), opaque_white, 1);
    dest.draw_image_stretched(&src, IntRect(-5, -5, 20, 20), IntRect(0, 0, 4, 4),
                              IntRect(-5, -5, 20, 20), opaque_white, 0, true);
    dest.draw_image_stretched(&src, IntRect(-5, -5, 20, 20), IntRect(0, 0, 4, 4),
                              IntRect(-5, -5, 20, 20), opaque_white, 0, false);
    EXPECT_EQ(pixel_at(dest, 2, 2) >> 24, 0xFFu);
}

TEST_F(BlitTest, FastPathBlendMatchesTheRuleForEveryAlpha) {
    // Rows of partial pixels of every alpha 1..254 over varied opaque pixels,
    // checked against the rule written out per pixel.
    std::mt19937 rng(77);
    // 254 columns by three rows, so column c holds alpha c + 1 in every row.
    std::vector<uint32_t> src(254 * 3), dst(254 * 3);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = (uint32_t(i % 254 + 1) << 24) | (uint32_t(rng()) & 0xFFFFFF);
        // Opaque destinations keep every pixel in the sprite-over-opaque case that the formula
        // below covers.
        dst[i] = 0xFF000000u | (uint32_t(rng()) & 0xFFFFFF);
    }
    MemoryImage sprite;
    set_pixels(sprite, 254, 3, src);
    MemoryImage dest;
    set_pixels(dest, 254, 3, dst);
    dest.draw_image(&sprite, 0, 0, IntRect(0, 0, 254, 3), opaque_white, 0);
    for (size_t i = 0; i < src.size(); ++i) {
        uint32_t s = src[i], d = dst[i], a = s >> 24;
        // The same rule as the blend kernel reference: red and green as one sum over 256, blue as
        // two truncated terms.
        uint32_t r = (((s >> 16) & 255) * a + ((d >> 16) & 255) * (256 - a)) / 256;
        uint32_t g = (((s >> 8) & 255) * a + ((d >> 8) & 255) * (256 - a)) / 256;
        uint32_t b = (s & 255) * a / 256 + (d & 255) * (256 - a) / 256;
        ASSERT_EQ(dest.get_bits()[i], 0xFF000000u | (r << 16) | (g << 8) | b) << i;
    }
}
