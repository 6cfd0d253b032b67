/*
 * Exercises MemoryImage's line, anti-aliased line and masked span drawing on small images with
 * exact expected pixels. Each test fills an image through set_pixels, draws, then compares against
 * pixel values worked out by hand or through MemoryImage::over_blend. The changed helper gathers
 * every pixel that differs from a background colour, so one EXPECT_EQ states the full set of
 * touched pixels and fails on any stray write as well as on a wrong value.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {
// Adds nothing of its own; the setup and teardown come from PixelGuardTest.
class LinesTest : public varnok_test::PixelGuardTest {};

using Pixels = std::map<std::pair<int, int>, uint32_t>;

// Every pixel that differs from `background`.
Pixels changed(MemoryImage& image, uint32_t background) {
    // Keyed by (x, y), so two maps compare equal regardless of scan order and a failure prints the
    // differing coordinates.
    Pixels out;
    // Scans the whole image, so a write anywhere shows up, not just near the line.
    for (int32_t y = 0; y < image.get_height(); ++y)
        for (int32_t x = 0; x < image.get_width(); ++x)
            if (pixel_at(image, x, y) != background)
                out[{x, y}] = pixel_at(image, x, y);
    return out;
}
} // namespace

TEST_F(LinesTest, PlainLineWritesWhiteAs254AndAlpha255) {
    MemoryImage image;
    set_pixels(image, 6, 6, {}, 0);
    image.draw_line(0, 0, 3, 3, opaque_white, 0);
    // Opaque white lands with 0xFE in each colour channel and 0xFF alpha. A 45-degree line has
    // exactly one pixel per step with both ends included, so (0,0) to (3,3) gives four pixels.
    const uint32_t w = 0xFFFEFEFE;
    EXPECT_EQ(changed(image, 0), (Pixels{{{0, 0}, w}, {{1, 1}, w}, {{2, 2}, w}, {{3, 3}, w}}));

    MemoryImage shallow;
    set_pixels(shallow, 6, 6, {}, 0);
    // The five pixels of this shallow line pin the row changes to x 2 and x 4. y moves up by one
    // on alternate steps along x.
    shallow.draw_line(4, 2, 0, 0, opaque_white, 0);  // ends given in either order
    EXPECT_EQ(changed(shallow, 0),
              (Pixels{{{0, 0}, w}, {{1, 0}, w}, {{2, 1}, w}, {{3, 1}, w}, {{4, 2}, w}}));
}

TEST_F(LinesTest, TranslucentPlainLineIsPremultipliedAndOpaque) {
    MemoryImage image;
    set_pixels(image, 3, 3, {}, 0xFF0000FF);
    image.draw_line(0, 0, 2, 2, Color(255, 0, 0, 128), 0);
    // Half-alpha red over opaque blue is expected to come out fully opaque with red and blue both
    // 0x7F. (1, 0) lies off the line and keeps the blue background.
    EXPECT_EQ(pixel_at(image, 1, 1), 0xFF7F007Fu);
    EXPECT_EQ(pixel_at(image, 1, 0), 0xFF0000FFu);
}

TEST_F(LinesTest, AdditiveLineOverTransparentPixelsLeavesThemOpaque) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0);
    // Mode 1 adds the colour, so over transparent black each pixel equals the colour with alpha
    // 0xFF.
    image.draw_line(0, 3, 3, 0, Color(100, 50, 0, 255), 1);
    EXPECT_EQ(changed(image, 0), (Pixels{{{0, 3}, 0xFF643200}, {{1, 2}, 0xFF643200},
                                         {{2, 1}, 0xFF643200}, {{3, 0}, 0xFF643200}}));
    // Adding (200, 250, 10) onto (100, 50, 0) gives red 300 and green 300, which clamp to 0xFF;
    // blue 10 stays 0x0A.
    image.draw_line(0, 3, 3, 0, Color(200, 250, 10, 255), 1);
    EXPECT_EQ(pixel_at(image, 1, 2), 0xFFFFFF0Au);  // saturated
}

TEST_F(LinesTest, StraightLinesAreFilledInNormalModeWhateverTheDrawMode) {
    MemoryImage image;
    set_pixels(image, 10, 10, {}, 0);
    const Color c(10, 20, 30, 255);
    // Both ends are included even when given from right to left. The vertical line covers rows 5
    // to 9 and the horizontal one x 3 to 7, ten pixels in all.
    image.draw_line(5, 5, 5, 9, c, 1);
    image.draw_line(7, 2, 3, 2, c, 1);
    Pixels expected;
    for (int y = 5; y <= 9; ++y)
        expected[{5, y}] = 0xFF0A141E;
    for (int x = 3; x <= 7; ++x)
        expected[{x, 2}] = 0xFF0A141E;
    EXPECT_EQ(changed(image, 0), expected);
    // Other draw modes draw no diagonal line.
    image.draw_line(0, 0, 3, 3, c, 2);
    // An unchanged map proves the mode 2 diagonal wrote no pixel at all.
    EXPECT_EQ(changed(image, 0), expected);
}

TEST_F(LinesTest, AntiAliasedDiagonalHasFullCoverageAndZeroBelow) {
    MemoryImage image;
    set_pixels(image, 5, 5, {}, 0xFF203040);
    image.draw_line_smooth(0, 0, 3, 3, opaque_white, 0);
    // Coverage 255 gives weight 255; the neighbours below the middle pixels
    // get coverage 0 and keep their colour.
    uint32_t full = MemoryImage::over_blend(0xFF203040, 255, 255, 255, 255);
    EXPECT_EQ(changed(image, 0xFF203040),
              (Pixels{{{0, 0}, full}, {{1, 1}, full}, {{2, 2}, full}, {{3, 3}, full}}));
}

TEST_F(LinesTest, AntiAliasedSteepLineSplitsCoverage) {
    MemoryImage image;
    set_pixels(image, 4, 6, {}, 0);
    // Both ends sit on pixel centres and x moves 1 over 4 rows. Rows 1 and 2 split their coverage
    // between columns 0 and 1: 0x7F + 0x80 and 0x3F + 0xC0 both sum to 255.
    image.draw_line_smooth(0.5, 0.5, 1.5, 4.5, opaque_white, 0);
    EXPECT_EQ(changed(image, 0), (Pixels{{{0, 0}, 0xBFFEFEFE}, {{0, 1}, 0x7FFEFEFE},
                                         {{1, 1}, 0x80FEFEFE}, {{0, 2}, 0x3FFEFEFE},
                                         {{1, 2}, 0xC0FEFEFE}, {{1, 3}, 0xFFFEFEFE},
                                         {{1, 4}, 0xFFFEFEFE}}));
}

TEST_F(LinesTest, AntiAliasedLineInsideOnePixelTerminatesAndDrawsItOnce) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0);
    image.draw_line_smooth(2.2, 2.3, 2.7, 2.9, opaque_white, 0);
    // Coverage 255 - (trunc(0.3 * 0.2 * 65536) >> 8) = 240, over a transparent
    // pixel once (twice would raise the alpha to 254).
    EXPECT_EQ(changed(image, 0), (Pixels{{{2, 2}, 0xF0FEFEFE}}));
    // Only the normal mode draws anti-aliased diagonals.
    image.draw_line_smooth(0, 0, 3, 2, opaque_white, 1);
    // One entry means the mode 1 call added nothing to the pixel already drawn.
    EXPECT_EQ(changed(image, 0).size(), 1u);
}

TEST_F(LinesTest, AntiAliasedColourAlphaScalesCoverage) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0);
    image.draw_line_smooth(0, 0, 3, 3, Color(255, 255, 255, 127), 0);
    // A = 255 * 128 >> 8 = 127 over transparent: alpha 127, weight 255.
    EXPECT_EQ(pixel_at(image, 2, 2), 0x7FFEFEFEu);
}

TEST_F(LinesTest, LinesLeavingTheImageAreCut) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0);
    image.draw_line(-10, -10, 20, 20, opaque_white, 0);
    image.draw_line(-10, 2, 20, 3, opaque_white, 1);
    image.draw_line_smooth(-10.5, -8, 20, 21.5, opaque_white, 0);
    // These endpoints lie far outside the int32_t range. Only pixels inside the 4 x 4 image are
    // checked.
    image.draw_line(-1e300, 0, 1e300, 5, opaque_white, 0);
    image.draw_line(-3e9, 3, 3e9, 3, Color(1, 2, 3), 0);  // straight: a fill of the row
    // Only the alpha is checked, because several of the lines above cross (1, 1) and the last
    // writer there is not pinned.
    EXPECT_EQ(pixel_at(image, 1, 1) >> 24, 0xFFu);
    // Both ends of row 3 hold the last line's colour, so the clipped horizontal line filled the
    // whole row.
    EXPECT_EQ(pixel_at(image, 0, 3), 0xFF010203u);
    EXPECT_EQ(pixel_at(image, 3, 3), 0xFF010203u);
}

TEST_F(LinesTest, MaskedSpansPairEachPixelWithItsMaskByte) {
    MemoryImage image;
    set_pixels(image, 6, 3, {}, 0xFF000000);
    // Mask of 4 x 2 at (1, 1).
    const uint8_t mask[8] = {9, 0, 255, 127, 9, 9, 9, 9};
    // The checks below show the span covers x 2 to 4 on row 1. With the mask placed at x 1, pixel
    // x pairs with mask[x - 1], so the pixels get 0, 255 and 127, and the leading 9 is never read.
    ImageSpan span{1, 2, 3};
    image.fill_spans_masked(&span, 1, opaque_white, 0, mask, 1, 1, 4, 0);
    EXPECT_EQ(pixel_at(image, 2, 1), 0xFF000000u);  // mask 0: (255 * 1) >> 8 = 0, skipped
    EXPECT_EQ(pixel_at(image, 3, 1), 0xFFFEFEFEu);  // mask 255: coverage 255
    EXPECT_EQ(pixel_at(image, 4, 1), MemoryImage::over_blend(0xFF000000, 255, 255, 255, 127));
    // (1, 1) and (5, 1) lie outside the span and keep the black background.
    EXPECT_EQ(pixel_at(image, 1, 1), 0xFF000000u);
    EXPECT_EQ(pixel_at(image, 5, 1), 0xFF000000u);
    // Any colour alpha: mask 0 stays skipped.
    image.fill_spans_masked(&span, 1, Color(255, 0, 0, 255), 0, mask, 1, 1, 4, 0);
    EXPECT_EQ(pixel_at(image, 2, 1), 0xFF000000u);
}
