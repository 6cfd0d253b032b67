/*
 * Exercises DDImage on displays built in 565, 555 and 8888. It covers fills and their bit-exact
 * results, reading a surface back as ARGB, purging and restoring pixels, nested locks, colour
 * keys, lines, lost surfaces and zero sizes. The raw and set_raw helpers lock the image's surface,
 * reach a pixel through the row pitch and unlock it again. They therefore work on whatever surface
 * the image holds at that moment and leave the lock count balanced. Most tests create or set
 * pixels, draw, then compare raw surface values or get_bits against expected numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/resource/image_services.h"
#include "tests/common/log_capture.h"
#include "display_fixture.h"

namespace {

using Lark::Color;
using Lark::DDImage;
using Lark::IntRect;

// The raw surface pixel at (x, y).
uint32_t raw(DDImage& img, int32_t x, int32_t y) {
    // Rows are addressed by the locked pitch in bytes, not by the width. A pixel is 32 or 16 bits,
    // as the locked format says.
    EXPECT_TRUE(img.lock_surface());
    const platform::LockedSurface& l = img.locked();
    const uint8_t* row = l.pixels + size_t(y) * size_t(l.pitch);
    const uint32_t v = l.format.bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                           : reinterpret_cast<const uint16_t*>(row)[x];
    img.unlock_surface();
    return v;
}

void set_raw(DDImage& img, int32_t x, int32_t y, uint32_t v) {
    ASSERT_TRUE(img.lock_surface());
    const platform::LockedSurface& l = img.locked();
    uint8_t* row = l.pixels + size_t(y) * size_t(l.pitch);
    // A 16-bit surface keeps only the low half of v.
    if (l.format.bits == 32)
        reinterpret_cast<uint32_t*>(row)[x] = v;
    else
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
    img.unlock_surface();
}

// Any name other than 565 or 555 gets a 32-bit display.
std::unique_ptr<Lark::DDInterface> display_of(const char* name) {
    const std::string n = name;
    if (n == "565")
        return display_test::make_display(16);
    if (n == "555")
        return display_test::make_display(16, 32, 16, platform::PixelFormat::rgb555());
    return display_test::make_display(32);
}

// Fills the centre 2 by 2 of a 4 by 4 image over a known raw value, then checks the result inside
// and the untouched value outside. On 8888 a 255 channel comes out as 0xFE, and the alpha byte is
// cleared even over 0xFF000000. Alpha 128 red over black gives 0x7F on 8888, and 15 of 31 (0x7800)
// on 565.
TEST(SurfaceFill, FormatTable) {
    struct Case {
        const char* format;
        Color color;
        int32_t mode;
        uint32_t dest, want;
    } cases[] = {
        {"565", Color(255, 255, 255), 0, 0x0000, 0xFFFF},
        {"555", Color(255, 255, 255), 0, 0x0000, 0x7FFF},
        {"8888", Color(255, 255, 255), 0, 0x00000000, 0x00FEFEFE},
        {"8888", Color(255, 255, 255), 0, 0xFF000000, 0x00FEFEFE},
        // Alpha 128 over black: about half of the colour.
        {"565", Color(255, 0, 0, 128), 0, 0x0000, 0x7800},
        {"8888", Color(255, 0, 0, 128), 0, 0x00000000, 0x007F0000},
        {"8888", Color(0, 255, 0, 128), 0, 0x00FFFFFF, 0x007FFE7F},
        // Additive: saturated over white, A x c / 255 over black.
        {"8888", Color(255, 255, 255), 1, 0x00FFFFFF, 0x00FFFFFF},
        {"8888", Color(100, 50, 25, 255), 1, 0x00000000, 0x00643219},
        {"8888", Color(100, 50, 200, 128), 1, 0x00F0F0F0, 0x00FFFFFF},
        {"565", Color(255, 255, 255), 1, 0xFFFF, 0xFFFF},
        {"565", Color(255, 255, 255, 128), 1, 0x8410, 0xFFFF},
        {"565", Color(255, 0, 0, 255), 1, 0x0841, 0xF841},
        // Modes other than 0 and 1 draw nothing.
        {"8888", Color(255, 255, 255), 2, 0x00123456, 0x00123456},
    };
    for (const Case& c : cases) {
        auto d = display_of(c.format);
        ASSERT_TRUE(d);
        DDImage img(d.get());
        img.create(4, 4);
        img.set_image_mode(false, false);
        ASSERT_TRUE(img.lock_surface());
        img.unlock_surface();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                set_raw(img, x, y, c.dest);
        img.fill_rect(IntRect(1, 1, 2, 2), c.color, c.mode);
        // (1, 1) and (2, 2) are opposite corners of the filled square, while (0, 0) and (3, 1) lie
        // outside it.
        EXPECT_EQ(raw(img, 1, 1), c.want) << c.format << " mode " << c.mode;
        EXPECT_EQ(raw(img, 2, 2), c.want) << c.format;
        EXPECT_EQ(raw(img, 0, 0), c.dest) << c.format;
        EXPECT_EQ(raw(img, 3, 1), c.dest) << c.format;
    }
}

// A translucent fill of the colour already there may move each channel by at most one step. Shifts
// 0, 8 and 16 test blue, green and red.
TEST(SurfaceFill, TranslucentFillOverItsOwnColourStaysWithinOneStep) {
    auto d = display_of("8888");
    DDImage img(d.get());
    img.create(2, 1);
    img.set_image_mode(false, false);
    const Color c(200, 100, 50, 128);
    img.fill_rect(IntRect(0, 0, 2, 1), Color(200, 100, 50), 0);
    const uint32_t before = raw(img, 0, 0);
    img.fill_rect(IntRect(0, 0, 2, 1), c, 0);
    const uint32_t after = raw(img, 0, 0);
    for (int shift = 0; shift <= 16; shift += 8)
        EXPECT_LE(std::abs(int((after >> shift) & 0xFF) - int((before >> shift) & 0xFF)), 1);
}

// When an image holds only a surface, get_bits builds ARGB from it, with full alpha and the low
// bits of each 16-bit channel zero. 565 white comes back as 0xF8, 0xFC, 0xF8.
TEST(SurfaceImage, ReadsBackReducedColoursWithFullAlpha) {
    struct Case {
        const char* format;
        uint32_t raw, argb;
    } cases[] = {{"565", 0xFFFF, 0xFFF8FCF8}, {"555", 0x7FFF, 0xFFF8F8F8},
                 {"565", 0x07E0, 0xFF00FC00}, {"8888", 0x00123456, 0xFF123456}};
    for (const Case& c : cases) {
        auto d = display_of(c.format);
        DDImage img(d.get());
        img.create(2, 2);
        img.set_image_mode(false, false);
        img.fill_rect(IntRect(0, 0, 2, 2), Color(0, 0, 0), 0);
        set_raw(img, 1, 0, c.raw);
        // Before get_bits, the image holds no ARGB buffer, only the surface.
        EXPECT_EQ(img.peek_bits(), nullptr);
        const uint32_t* px = img.get_bits();
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px[1], c.argb) << c.format;
        EXPECT_EQ(px[0], 0xFF000000u);
        // px[4] lies just past the 2 by 2 pixels and holds the guard value.
        EXPECT_EQ(px[4], Lark::k_pixel_guard);
    }
}

// An image with alpha purged on a 16-bit display keeps its picture in the
// display's format, premultiplied; its pixels come back from that copy with
// the bits below each channel's lowest one lost.
TEST(SurfaceImage, PurgedPixelsComeBackFromTheSixteenBitCopy) {
    struct Case {
        const char* format;
        uint32_t pixel, back;
    } cases[] = {
        {"565", 0xFFFFFFFFu, 0xFFF8FCF8u},
        {"565", 0x80C86432u, 0x80B85C28u},
        {"565", 0xC0C8C8C8u, 0xC0B8C4B8u},
        {"565", 0x00FFFFFFu, 0x00000000u},
        {"555", 0x80C86432u, 0x80B85828u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + (" " + std::to_string(c.pixel)));
        auto d = display_of(c.format);
        ASSERT_TRUE(d);
        // The services become the image host for this case, and the previous host is put back at
        // the end.
        Lark::ImageServices services;
        services.set_display(d.get());
        Lark::ImageHost* previous = Lark::get_image_host();
        Lark::set_image_host(&services);
        {
            // The image lives in its own block, so it is destroyed while the services are still
            // the host.
            DDImage img(d.get());
            const std::vector<uint32_t> px(4, c.pixel);
            img.set_bits(px.data(), 2, 2);
            img.set_image_mode(true, true);
            img.purge_bits();
            ASSERT_EQ(img.peek_bits(), nullptr);
            ASSERT_NE(img.peek_native_data(), nullptr);
            // A fully transparent pixel comes back as 0, its colour included.
            EXPECT_EQ(img.get_bits()[3], c.back);
        }
        Lark::set_image_host(previous);
    }
}

// Two locks raise the image's lock count to 2, while the surface itself stays locked only once.
TEST(SurfaceImage, NestedLocksLockTheSurfaceOnce) {
    auto d = display_of("565");
    DDImage img(d.get());
    img.create(3, 3);
    img.set_image_mode(false, false);
    ASSERT_TRUE(img.lock_surface());
    ASSERT_TRUE(img.lock_surface());
    EXPECT_EQ(img.lock_count(), 2);
    platform::Surface* s = img.peek_surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lock_calls(), 2);  // one to fill it from the pixels, one for both locks
    EXPECT_TRUE(s->is_locked());
    // The first unlock leaves the surface locked and only the last one releases it. An unlock with
    // no lock outstanding returns false.
    EXPECT_TRUE(img.unlock_surface());
    EXPECT_TRUE(s->is_locked());
    EXPECT_TRUE(img.unlock_surface());
    EXPECT_FALSE(s->is_locked());
    EXPECT_FALSE(img.unlock_surface());
}

// An image whose pixels carry alpha refuses a surface, so the fill writes into the ARGB buffer.
// Pixel 0 becomes opaque red and pixel 1 keeps its translucent value.
TEST(SurfaceImage, AnImageWithAlphaNeverGetsASurface) {
    auto d = display_of("8888");
    DDImage img(d.get());
    std::vector<uint32_t> px(4, 0x80102030u);
    img.set_bits(px.data(), 2, 2);
    EXPECT_TRUE(img.has_alpha());
    EXPECT_FALSE(img.generate_surface());
    EXPECT_FALSE(img.lock_surface());
    img.fill_rect(IntRect(0, 0, 1, 1), Color(255, 0, 0), 0);
    EXPECT_FALSE(img.has_surface());
    ASSERT_NE(img.peek_bits(), nullptr);
    EXPECT_EQ(img.peek_bits()[0], 0xFFFF0000u);
    EXPECT_EQ(img.peek_bits()[1], 0x80102030u);
}

// Drawing a line on an image with no surface creates one and drops the ARGB buffer. get_bits then
// rebuilds that buffer from the surface, with the line pixel as 0xFE white and the second row
// unchanged.
TEST(SurfaceImage, ASurfaceDrawKeepsNoPixelBuffer) {
    auto d = display_of("8888");
    DDImage img(d.get());
    std::vector<uint32_t> px(4, 0xFF102030u);
    img.set_bits(px.data(), 2, 2);
    EXPECT_FALSE(img.has_surface());
    img.draw_line(0, 0, 1, 0, Color(255, 255, 255), 0);
    EXPECT_TRUE(img.has_surface());
    EXPECT_EQ(img.peek_bits(), nullptr);
    const uint32_t* back = img.get_bits();
    EXPECT_EQ(back[0], 0xFFFEFEFEu);
    EXPECT_EQ(back[2], 0xFF102030u);
    // New pixels are the truth: the surface goes and is made again from them.
    img.bits_changed();
    EXPECT_FALSE(img.has_surface());
    img.fill_rect(IntRect(1, 1, 1, 1), Color(0, 0, 255), 0);
    // The rebuilt surface keeps the line's white from the pixels and adds the fill. The raw values
    // have an empty alpha byte.
    EXPECT_EQ(raw(img, 0, 0), 0x00FEFEFEu);
    EXPECT_EQ(raw(img, 1, 1), 0x000000FEu);
}

// Setting video memory to false keeps the existing surface, while switching to true drops it. The
// ARGB buffer remains, and the next surface is made in video memory.
TEST(SurfaceImage, VideoMemorySwitchAndPurgeRules) {
    auto d = display_of("565");
    DDImage img(d.get());
    std::vector<uint32_t> px(4, 0xFF808080u);
    img.set_bits(px.data(), 2, 2);
    ASSERT_TRUE(img.generate_surface());
    img.set_video_memory(false);
    EXPECT_TRUE(img.has_surface());
    img.set_video_memory(true);
    EXPECT_FALSE(img.has_surface());
    ASSERT_NE(img.peek_bits(), nullptr);
    ASSERT_TRUE(img.generate_surface());
    EXPECT_EQ(img.peek_surface()->memory(), platform::SurfaceMemory::video);
    // Purging keeps the surface as the only copy.
    img.purge_bits();
    EXPECT_TRUE(img.has_surface());
    EXPECT_EQ(img.peek_bits(), nullptr);
    // The screen image's surface is never purged away.
    DDImage* screen = d->get_screen_image();
    screen->purge_bits();
    screen->delete_native_data();
    EXPECT_EQ(screen->peek_surface(), d->draw_surface());
}

TEST(SurfaceImage, TransparentKeyAvoidsColoursOfVisiblePixels) {
    auto d = display_of("565");
    DDImage src(d.get());
    // The transparent pixel is black, like the first visible one; another
    // visible pixel converts to 1, so the key must become 2.
    const uint32_t px[4] = {0x00000000u, 0xFF000000u, 0xFF000008u, 0x00000000u};
    src.set_bits(px, 4, 1);
    ASSERT_TRUE(src.has_transparency());
    ASSERT_FALSE(src.has_alpha());
    ASSERT_TRUE(src.generate_surface());
    EXPECT_TRUE(src.peek_surface()->has_color_key());
    EXPECT_EQ(src.peek_surface()->color_key(), 2u);
    EXPECT_EQ(raw(src, 0, 0), 2u);
    EXPECT_EQ(raw(src, 1, 0), 0u);

    DDImage dst(d.get());
    dst.create(4, 1);
    dst.set_image_mode(false, false);
    dst.fill_rect(IntRect(0, 0, 4, 1), Color(255, 255, 255), 0);
    // The keyed pixels at x = 0 and 3 leave the white fill showing, while the visible ones copy 0
    // and 1.
    dst.draw_image(&src, 0, 0, IntRect(0, 0, 4, 1), Lark::opaque_white, 0);
    EXPECT_EQ(raw(dst, 0, 0), 0xFFFFu);
    EXPECT_EQ(raw(dst, 1, 0), 0x0000u);  // the opaque black stays visible
    EXPECT_EQ(raw(dst, 2, 0), 0x0001u);
    EXPECT_EQ(raw(dst, 3, 0), 0xFFFFu);
}

// The visible pixels use 1 and 0, so the key is 2 even though the transparent pixel's own colour
// is 1. When no visible pixel shares the transparent pixel's colour, that colour itself,
// 0x00ABCDEF, becomes the key.
TEST(SurfaceImage, ThirtyTwoBitKeySearchesAllColours) {
    auto d = display_of("8888");
    DDImage src(d.get());
    const uint32_t px[3] = {0x00000001u, 0xFF000001u, 0xFF000000u};
    src.set_bits(px, 3, 1);
    ASSERT_TRUE(src.generate_surface());
    EXPECT_EQ(src.peek_surface()->color_key(), 2u);
    const uint32_t plain[2] = {0x00ABCDEFu, 0xFF000000u};
    DDImage other(d.get());
    other.set_bits(plain, 2, 1);
    ASSERT_TRUE(other.generate_surface());
    EXPECT_EQ(other.peek_surface()->color_key(), 0x00ABCDEFu);
}

// A draw at x = 10 misses the 4-wide image and leaves the source unmarked. A draw at (3, 3)
// overlaps a single pixel and marks it.
TEST(SurfaceImage, DrawingWhollyOutsideDoesNotMarkTheSource) {
    auto d = display_of("8888");
    DDImage dst(d.get());
    dst.create(4, 4);
    dst.set_image_mode(false, false);
    Lark::MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    src.set_bits(px.data(), 2, 2);
    dst.draw_image(&src, 10, 0, IntRect(0, 0, 2, 2), Lark::opaque_white, 0);
    EXPECT_FALSE(src.was_drawn_from());
    dst.draw_image(&src, 3, 3, IntRect(0, 0, 2, 2), Lark::opaque_white, 0);
    EXPECT_TRUE(src.was_drawn_from());
    // The opaque copy writes the whole native value, alpha byte included.
    EXPECT_EQ(raw(dst, 3, 3), 0xFFFFFFFFu);
    // (2, 3) lies left of the overlap and keeps the created image's 0.
    EXPECT_EQ(raw(dst, 2, 3), 0u);
}

// The line from (0.5, 0.5) to (10.5, 3.5) lights exactly one pixel in each of columns 0..10, at
// the rows in want_row, climbing one row about every three columns.
TEST(SurfaceImage, LinesBecomeFillsOrWalkTheirBoundingBox) {
    auto d = display_of("8888");
    DDImage img(d.get());
    img.create(16, 8);
    img.set_image_mode(false, false);
    img.fill_rect(IntRect(0, 0, 16, 8), Color(0, 0, 0), 0);
    img.draw_line(0.5, 0.5, 10.5, 3.5, Color(255, 255, 255), 0);
    const int want_row[11] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (raw(img, x, y)) {
                ++lit;
                ASSERT_LT(x, 11);
                EXPECT_EQ(y, want_row[x]) << x;
            }
    EXPECT_EQ(lit, 11);

    // A reversed horizontal line fills from the smaller x; a point is one pixel.
    img.fill_rect(IntRect(0, 0, 16, 8), Color(0, 0, 0), 0);
    // End points 7.9 and 3.2 cover columns 3..7, whichever way round they are given.
    img.draw_line(7.9, 5.0, 3.2, 5.0, Color(0, 0, 255), 0);
    img.draw_line(12.0, 1.0, 12.0, 1.0, Color(0, 0, 255), 0);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(raw(img, x, 5) != 0, x >= 3 && x <= 7) << x;
    // The point lights (12, 1) and leaves the pixel below it dark.
    EXPECT_NE(raw(img, 12, 1), 0u);
    EXPECT_EQ(raw(img, 12, 2), 0u);

    // A slanted line stays inside the box of its end points.
    img.fill_rect(IntRect(0, 0, 16, 8), Color(0, 0, 0), 0);
    // Mode 1 (additive) over black still lights only pixels within x 2..9 and y 1..6.
    img.draw_line(2.2, 6.7, 9.9, 1.1, Color(255, 0, 0), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (raw(img, x, y)) {
                EXPECT_TRUE(x >= 2 && x <= 9 && y >= 1 && y <= 6) << x << "," << y;
            }
}

// Checks the exact weight of the start pixel and that the end pixel is lit.
TEST(SurfaceImage, SmoothLineStartsWithFullWeightAtAnIntegerStart) {
    auto d = display_of("8888");
    DDImage img(d.get());
    img.create(16, 8);
    img.set_image_mode(false, false);
    img.fill_rect(IntRect(0, 0, 16, 8), Color(0, 0, 0), 0);
    img.draw_line_smooth(2, 2, 12, 5, Color(255, 255, 255), 0);
    // The colour is 254 per channel; weight 255 over black gives 253.
    EXPECT_EQ(raw(img, 2, 2), 0x00FDFDFDu);
    EXPECT_NE(raw(img, 12, 5), 0u);
    // Both end points in one pixel: the walk stops after that pixel.
    img.draw_line_smooth(4.2, 4.3, 4.7, 4.9, Color(255, 255, 255), 0);
    EXPECT_NE(raw(img, 4, 4), 0u);
}

// A lost source makes the draw skip. A lost destination makes the fill and the line skip, and
// makes get_bits return null. Once the surface is restored, (0, 0) still holds the first fill,
// (10, 20, 30) stored as 9, 19, 29, and the log names both kinds of skip.
TEST(SurfaceImage, LostSurfacesAreSkippedAndLogged) {
    varnok_test::LogCapture log;
    auto d = display_of("8888");
    DDImage dst(d.get());
    dst.create(4, 4);
    dst.set_image_mode(false, false);
    dst.fill_rect(IntRect(0, 0, 4, 4), Color(10, 20, 30), 0);
    DDImage src(d.get());
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    src.set_bits(px.data(), 2, 2);
    ASSERT_TRUE(src.generate_surface());
    src.peek_surface()->set_lost(true);
    dst.draw_image(&src, 0, 0, IntRect(0, 0, 2, 2), Lark::opaque_white, 0);
    dst.peek_surface()->set_lost(true);
    dst.fill_rect(IntRect(0, 0, 4, 4), Color(255, 255, 255), 0);
    dst.draw_line(0, 0, 3, 2, Color(255, 255, 255), 0);
    EXPECT_EQ(dst.get_bits(), nullptr);
    dst.peek_surface()->set_lost(false);
    EXPECT_EQ(raw(dst, 0, 0), 0x0009131Du);
    const std::string text = log.text();
    EXPECT_NE(text.find("a blit skipped, the surface is lost"), std::string::npos) << text;
    EXPECT_NE(text.find("drawing skipped, the surface is lost"), std::string::npos) << text;
}

// A zero-width image gets no surface, and a fill afterwards does not create one.
TEST(SurfaceImage, ZeroSizedImagesGetNoSurface) {
    auto d = display_of("8888");
    DDImage img(d.get());
    img.create(0, 5);
    img.set_image_mode(false, false);
    EXPECT_FALSE(img.generate_surface());
    img.fill_rect(IntRect(0, 0, 1, 1), Color(255, 255, 255), 0);
    EXPECT_FALSE(img.has_surface());
}

}  // namespace
