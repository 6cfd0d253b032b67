/*
 * Checks conversions between 32-bit ARGB pixels and 4444, 565, 8888 and 8-bit palette texels,
 * first one texel at a time and then row by row between a MemoryImage and raw texture memory.
 * Uploads take a row count, the destination and its pitch in bytes, the image, a source origin and
 * width, and an extend flag. Downloads take the source texels, their pitch, the image, a
 * destination origin, a width and a height. The palette cases also check that an image stays
 * palettized while it is read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/texture_convert.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {
class TextureConvTest : public varnok_test::PixelGuardTest {};
} // namespace

TEST(TexelFormatTest, Table) {
    // Each row holds the ARGB input, its 4444 texel, that texel expanded back, and the same for
    // 565. Expansion makes alpha opaque and leaves the low bits empty, so 0x8F84 comes back as
    // 0xFFF08040 and white as 0xFFF0F0F0.
    struct Case { uint32_t argb; uint16_t t4444; uint32_t back4444; uint16_t t565; uint32_t back565; } cases[] = {
        {0x80FF8040, 0x8F84, 0xFFF08040, 0xFC08, 0xFFF88040},
        {0xFFFFFFFF, 0xFFFF, 0xFFF0F0F0, 0xFFFF, 0xFFF8FCF8},
        {0x00000000, 0x0000, 0xFF000000, 0x0000, 0xFF000000},
        {0x12345678, 0x1357, 0xFF305070, 0x32AF, 0xFF305478},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(argb_to_4444(c.argb), c.t4444) << std::hex << c.argb;
        EXPECT_EQ(argb_from_4444(c.t4444), c.back4444) << std::hex << c.argb;
        EXPECT_EQ(argb_to_565(c.argb), c.t565) << std::hex << c.argb;
        EXPECT_EQ(argb_from_565(c.t565), c.back565) << std::hex << c.argb;
    }
}

TEST_F(TextureConvTest, UploadRowsWithPitchAndExtend) {
    MemoryImage image;
    set_pixels(image, 4, 3, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,  //
                             0xFF000005, 0x80FF8040, 0xFFFFFFFF, 0xFF000008,  //
                             0xFF000009, 0xFF00000A, 0xFF00000B, 0xFF00000C});
    // Two rows of three pixels from (1, 1), pitch 5 texels, with extend.
    std::vector<uint32_t> tex(10, 0xDEADBEEF);
    // A pitch of 20 bytes is 5 texels per row. With extend, the fourth texel repeats the row's
    // last pixel and the fifth keeps 0xDEADBEEF.
    upload_rows_argb8888(2, tex.data(), 20, &image, 1, 1, 3, true);
    EXPECT_EQ(tex, (std::vector<uint32_t>{0x80FF8040, 0xFFFFFFFF, 0xFF000008, 0xFF000008, 0xDEADBEEF,
                                          0xFF00000A, 0xFF00000B, 0xFF00000C, 0xFF00000C, 0xDEADBEEF}));
    std::vector<uint16_t> t16(4, 0xABCD);
    // A pitch of 8 bytes is 4 texels. Without extend, only the two converted texels change.
    upload_rows_argb4444(1, t16.data(), 8, &image, 1, 1, 2, false);
    EXPECT_EQ(t16, (std::vector<uint16_t>{0x8F84, 0xFFFF, 0xABCD, 0xABCD}));
    // One pixel with extend writes its texel twice, replacing the earlier 0x8F84.
    upload_rows_rgb565(1, t16.data(), 8, &image, 2, 1, 1, true);
    EXPECT_EQ(t16, (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0xABCD, 0xABCD}));
    // A request reaching past the image reads only what is inside it.
    std::vector<uint32_t> edge(4, 0);
    // A width of 4 from x 3 is cut to one column, and the third row (y 3) lies below the image, so
    // only two texels are written.
    upload_rows_argb8888(3, edge.data(), 4, &image, 3, 1, 4, false);
    EXPECT_EQ(edge, (std::vector<uint32_t>{0xFF000008, 0xFF00000C, 0, 0}));
}

TEST_F(TextureConvTest, PalettizedImageUploadsThroughItsColourTable) {
    MemoryImage image;
    set_pixels(image, 3, 1, {0x80FF0000, 0x00000000, 0x80FF0000});
    ASSERT_TRUE(image.palettize());
    std::vector<uint32_t> tex(3, 0);
    // The 32-bit upload reads colours through the palette without giving the image 32-bit bits
    // again.
    upload_rows_argb8888(1, tex.data(), 12, &image, 0, 0, 3, false);
    EXPECT_EQ(tex, (std::vector<uint32_t>{0x80FF0000, 0x00000000, 0x80FF0000}));
    EXPECT_EQ(image.peek_bits(), nullptr);  // the image stays palettized
    std::vector<uint8_t> idx(5, 0xEE);
    // The three pixels give indices 0, 1, 0. Extend then repeats the last index, and the fifth
    // byte stays 0xEE.
    upload_rows_palette8(1, idx.data(), 5, &image, 0, 0, 3, true);
    EXPECT_EQ(idx, (std::vector<uint8_t>{0, 1, 0, 0, 0xEE}));

    // Palette-8 only uploads palettized images.
    MemoryImage plain;
    set_pixels(plain, 2, 1, {}, 0xFF000000);
    std::vector<uint8_t> untouched(2, 0xEE);
    upload_rows_palette8(1, untouched.data(), 2, &plain, 0, 0, 2, false);
    EXPECT_EQ(untouched, (std::vector<uint8_t>(2, 0xEE)));
}

TEST_F(TextureConvTest, DownloadRowsIntoPixels) {
    MemoryImage image;
    set_pixels(image, 3, 2, {}, 0);
    const uint16_t t4444[4] = {0x8F84, 0x1234, 0xFFFF, 0x0000};  // pitch 2 texels
    // A pitch of 4 bytes is two texels per row, so the 2 x 2 block lands at (1, 0). The alpha
    // nibble of 0x1234 is dropped and it reads back as 0xFF203040.
    download_rows_argb4444(t4444, 4, &image, 1, 0, 2, 2);
    EXPECT_EQ(pixel_at(image, 1, 0), 0xFFF08040u);
    EXPECT_EQ(pixel_at(image, 2, 0), 0xFF203040u);
    EXPECT_EQ(pixel_at(image, 1, 1), 0xFFF0F0F0u);
    EXPECT_EQ(pixel_at(image, 0, 0), 0u);
    const uint16_t t565[1] = {0xFFFF};
    download_rows_rgb565(t565, 2, &image, 0, 1, 1, 1);
    EXPECT_EQ(pixel_at(image, 0, 1), 0xFFF8FCF8u);
    const uint32_t t8888[1] = {0x12345678};
    download_rows_argb8888(t8888, 4, &image, 0, 0, 1, 1);
    EXPECT_EQ(pixel_at(image, 0, 0), 0x12345678u);

    PaletteEntry palette[256];
    // The expected 0x80102030 shows that the entry's fields run red, green, blue, alpha.
    palette[7] = PaletteEntry{0x10, 0x20, 0x30, 0x80};
    const uint8_t t8[3] = {7, 0, 7};
    download_rows_palette8(t8, 3, &image, 0, 1, 3, 1, palette);
    EXPECT_EQ(pixel_at(image, 0, 1), 0x80102030u);
    EXPECT_EQ(pixel_at(image, 1, 1), 0x00000000u);
    // Rows and columns outside the image are not written.
    download_rows_argb8888(t8888, 4, &image, 2, 1, 5, 3);
    EXPECT_EQ(pixel_at(image, 2, 1), 0x12345678u);
}
