/*
 * Tests MemoryImage's derived data and bookkeeping. It covers the run-length alpha and additive
 * bytes and the transparency and alpha flags found by commit_bits. It also covers palettizing,
 * purging pixels down to a display-format copy and rebuilding them, and how bits_changed drops
 * cached buffers. Images are filled with set_pixels and read with pixel_at, and guard_intact
 * checks the guard word stored after the last pixel. DisplayHost supplies a 16-bit display format
 * and an optional 3D mode with texture readback, and it counts reads and texture removals for the
 * purge tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {
class MemoryImageTest : public varnok_test::PixelGuardTest {};

// The run-length buffer holds width bytes per row, so row r starts at r * width. The size_t casts
// keep the product from overflowing int.
std::vector<uint8_t> rl_row(MemoryImage& image, int32_t row) {
    const uint8_t* rl = image.get_rl_alpha_data();
    return std::vector<uint8_t>(rl + size_t(row) * size_t(image.get_width()),
                                rl + size_t(row + 1) * size_t(image.get_width()));
}
} // namespace

TEST_F(MemoryImageTest, RunLengthAlphaBytes) {
    MemoryImage image;
    set_pixels(image, 5, 2,
               {0x00000000, 0x00FFFFFF, 0xFF102030, 0x80102030, 0x80405060,  //
                0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0x01000000});
    // Each byte counts the pixels left in its run, itself included. The two transparent pixels
    // give 2, 1 and the lone opaque one gives 1. The two half-alpha pixels form one run of 2
    // despite their different colours.
    EXPECT_EQ(rl_row(image, 0), (std::vector<uint8_t>{2, 1, 1, 2, 1}));
    EXPECT_EQ(rl_row(image, 1), (std::vector<uint8_t>{4, 3, 2, 1, 1}));  // rows never merge

    MemoryImage column;
    // With width 1 every run is one pixel, however many rows in a row share the same alpha.
    set_pixels(column, 1, 6, {0, 0xFF000000, 0xFF000000, 0x80000000, 0, 0});
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(rl_row(column, y), std::vector<uint8_t>{1});

    // A run of 300 is capped at 255: 46 bytes of 255, then 254 down to 1.
    MemoryImage wide;
    set_pixels(wide, 300, 1, {}, 0xFF112233);
    std::vector<uint8_t> row = rl_row(wide, 0);
    for (int i = 0; i < 46; ++i)
        ASSERT_EQ(row[size_t(i)], 255) << i;
    for (int i = 46; i < 300; ++i)
        ASSERT_EQ(row[size_t(i)], 300 - i) << i;
}

TEST_F(MemoryImageTest, RunLengthAlphaOfPalettizedImage) {
    MemoryImage image;
    // Palettizing drops the 32-bit pixels, yet the run-length bytes come out as for the same row
    // unpalettized.
    set_pixels(image, 5, 1, {0, 0, 0xFF00FF00, 0x80102030, 0x80102030});
    ASSERT_TRUE(image.palettize());
    EXPECT_EQ(image.peek_bits(), nullptr);
    EXPECT_EQ(rl_row(image, 0), (std::vector<uint8_t>{2, 1, 1, 2, 1}));
}

TEST_F(MemoryImageTest, RunLengthAdditiveBytes) {
    MemoryImage image;
    set_pixels(image, 5, 1, {0xFF000000, 0x00000000, 0xFF010000, 0x80808080, 0xFF000000});
    NativeFormat f;
    const uint8_t* rl = image.get_rl_additive_data(f);
    // Black (after premultiplying) or not: 0x80808080 stays non-black.
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));
}

TEST_F(MemoryImageTest, CommitFindsTransparencyAndAlpha) {
    // Transparency follows any pixel with alpha 0. Alpha follows any alpha strictly between 0 and
    // 255, as the 0xFE and 0x01 cases show.
    struct Case { std::vector<uint32_t> px; bool transparency, alpha; } cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00000000, 0xFFFFFFFF}, true, false},
        {{0xFE000000, 0xFFFFFFFF}, false, true},
        {{0x00000000, 0x01FFFFFF}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        set_pixels(image, 2, 1, c.px);
        EXPECT_EQ(image.has_transparency(), c.transparency);
        EXPECT_EQ(image.has_alpha(), c.alpha);
        // After set_pixels the changed flag is expected to be clear.
        EXPECT_FALSE(image.is_bits_changed());
    }
    MemoryImage empty;
    empty.bits_changed();
    empty.commit_bits();
    // An empty image, once committed, reports transparency and no alpha.
    EXPECT_TRUE(empty.has_transparency());
    EXPECT_FALSE(empty.has_alpha());
}

TEST_F(MemoryImageTest, ForcedModeSurvivesCommit) {
    MemoryImage image;
    set_pixels(image, 2, 1, {0x00000000, 0x80FFFFFF});
    // The flags forced off here survive the commit although the pixels hold alpha 0 and 0x80. The
    // changed flag also stays set and the format becomes RGB888.
    image.set_image_mode(false, false);
    image.bits_changed();
    image.commit_bits();
    EXPECT_FALSE(image.has_transparency());
    EXPECT_FALSE(image.has_alpha());
    EXPECT_TRUE(image.is_bits_changed());
    EXPECT_EQ(image.raster_format(), k_format_rgb888);
}

TEST_F(MemoryImageTest, SetBitsWithOwnBufferDoesNothing) {
    MemoryImage image;
    set_pixels(image, 3, 3, {}, 0xFF102030);
    int32_t before = image.get_change_count();
    // Handing the image its own buffer must leave the change count and the pixels as they were.
    image.set_bits(image.get_bits(), 3, 3, true);
    EXPECT_EQ(image.get_change_count(), before);
    EXPECT_EQ(pixel_at(image, 2, 2), 0xFF102030u);
}

TEST_F(MemoryImageTest, PalettizeAt256ColoursButNot257) {
    for (int colours : {256, 257}) {
        MemoryImage image;
        std::vector<uint32_t> px;
        for (int i = 0; i < colours; ++i)
            px.push_back(0xFF000000u | uint32_t(i * 65793));
        set_pixels(image, colours, 1, px);
        bool ok = image.palettize();
        EXPECT_EQ(ok, colours == 256);
        // is_keep_palettized follows the result of palettize.
        EXPECT_EQ(image.is_keep_palettized(), ok);
        if (ok) {
            EXPECT_EQ(image.peek_bits(), nullptr);
            EXPECT_NE(image.get_color_table(), nullptr);
            EXPECT_TRUE(image.palettize());  // already palettized: true at once
        } else {
            EXPECT_NE(image.peek_bits(), nullptr);  // the pixels stay
            EXPECT_EQ(image.get_color_table(), nullptr);
            EXPECT_EQ(image.get_index_bytes(), nullptr);
        }
        // Either way the pixels come back unchanged.
        for (int i = 0; i < colours; ++i)
            ASSERT_EQ(pixel_at(image, i, 0), px[size_t(i)]);
    }
}

TEST_F(MemoryImageTest, CreateAtAnotherSizeDropsColourTable) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0xFF00FF00);
    ASSERT_TRUE(image.palettize());
    image.create(64, 64);  // 16 index bytes could not fill 4096 pixels
    EXPECT_EQ(image.get_color_table(), nullptr);
    EXPECT_EQ(image.get_index_bytes(), nullptr);
    // After the resize the image reports transparency and alpha, and every pixel reads as 0.
    EXPECT_TRUE(image.has_transparency());
    EXPECT_TRUE(image.has_alpha());
    const uint32_t* p = image.get_bits();
    for (int i = 0; i < 64 * 64; ++i)
        ASSERT_EQ(p[i], 0u);
}

TEST_F(MemoryImageTest, CopyOfPurgedImageHasPixelsAndSourceStaysPurged) {
    MemoryImage image;
    set_pixels(image, 3, 2, {0xFF102030, 0x80406080, 0, 0xFFFFFFFF, 0xFF000000, 0x40FFFFFF});
    // Purging frees the 32-bit pixels but keeps the display-format copy. The copy constructor must
    // rebuild pixels for the new image and leave the source purged.
    image.purge_bits();
    EXPECT_TRUE(image.is_purge_requested());
    ASSERT_EQ(image.peek_bits(), nullptr);
    ASSERT_NE(image.peek_native_data(), nullptr);
    MemoryImage copy(image);
    EXPECT_EQ(image.peek_bits(), nullptr);
    ASSERT_NE(copy.peek_bits(), nullptr);
    EXPECT_TRUE(varnok_test::guard_intact(copy));
    // Opaque pixels come back exactly from the display-format copy.
    EXPECT_EQ(pixel_at(copy, 0, 0), 0xFF102030u);
    EXPECT_EQ(pixel_at(copy, 0, 1), 0xFFFFFFFFu);
    // The fully transparent pixel comes back as 0.
    EXPECT_EQ(pixel_at(copy, 2, 0), 0u);
    // The copy also carries the purge request.
    EXPECT_EQ(copy.is_purge_requested(), true);
}

TEST_F(MemoryImageTest, NativeDataIsPremultipliedInDisplayFormat) {
    MemoryImage image;
    set_pixels(image, 3, 1, {0xFFFFFFFF, 0x80FF8040, 0x00FFFFFF});
    const uint32_t* n32 = image.get_native_data(NativeFormat());
    EXPECT_EQ(n32[0], 0xFFFFFFFFu);
    // c' = c * (A + 1) >> 8 with A = 128: 255 -> 128, 128 -> 64, 64 -> 32.
    EXPECT_EQ(n32[1], 0x80804020u);
    // Alpha 0 premultiplies every channel to zero.
    EXPECT_EQ(n32[2], 0x00000000u);
    // The 565 masks give green 6 bits at shift 5.
    NativeFormat f565 = NativeFormat::from_masks(0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(f565.green_bits, 6);
    EXPECT_EQ(f565.green_shift, 5);
    const uint32_t* n16 = image.get_native_data(f565);
    EXPECT_EQ(n16[0], 0xFF00FFFFu);  // alpha kept in the top byte
    EXPECT_EQ(n16[1], 0x80008204u);  // 128>>3 <<11, 64>>2 <<5, 32>>3
}

TEST_F(MemoryImageTest, BitsChangedDropsDerivedBuffers) {
    MemoryImage image;
    set_pixels(image, 2, 2, {}, 0xFF000000);
    // Building both caches first lets the checks below show that clear_rect drops them.
    image.get_native_data(NativeFormat());
    image.get_rl_alpha_data();
    int32_t count = image.get_change_count();
    // Row 0 holds two opaque pixels, so its first byte is 2.
    EXPECT_EQ(image.get_rl_alpha_data()[0], 2);
    // One clear_rect raises the change count by one, drops the display-format copy and sets the
    // changed flag. Clearing pixel 0 splits row 0 into runs of 1.
    image.clear_rect(IntRect(0, 0, 1, 1));
    EXPECT_EQ(image.get_change_count(), count + 1);
    EXPECT_EQ(image.peek_native_data(), nullptr);
    EXPECT_TRUE(image.is_bits_changed());
    EXPECT_EQ(image.peek_bits()[0], 0u);
    EXPECT_EQ(image.get_rl_alpha_data()[0], 1);  // rebuilt from the new pixels
}

TEST_F(MemoryImageTest, ClearMakesEveryPixelTransparentBlack) {
    MemoryImage image;
    set_pixels(image, 4, 3, {}, 0xFFABCDEF);
    image.clear();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(pixel_at(image, x, y), 0u);
}

TEST_F(MemoryImageTest, GuardCheckerSeesAnOverrun) {
    MemoryImage image;
    set_pixels(image, 2, 2, {}, 0xFF000000);
    EXPECT_TRUE(varnok_test::guard_intact(image));
    uint32_t* p = image.get_bits();
    p[4] = 0;  // the guard word
    EXPECT_FALSE(varnok_test::guard_intact(image));
    // Writes the guard value back so the image ends with its guard intact.
    p[4] = k_pixel_guard;
}

namespace {
// A host with a 16-bit display and, when asked, 3D textures that hold the
// image's pixels.
class DisplayHost : public varnok_test::GuardCheckingHost {
public:
    const NativeFormat* display_format() const override { return &format; }
    bool is_3d_active() const override { return three_d; }
    // Fills every pixel with one fixed colour and counts the calls, so pixels read back from a
    // texture can be told apart from pixels rebuilt from a display-format copy.
    bool read_texture_into_bits(MemoryImage* image, uint32_t* out) override {
        ++reads;
        for (size_t i = 0; i < image->pixel_count(); ++i)
            out[i] = 0xFF445566;
        return true;
    }
    // Clears the image's texture pointer, so get_texture_data reads null afterwards.
    void remove_image_texture(MemoryImage* image) override {
        ++removed;
        image->set_texture_data(nullptr);
    }
    NativeFormat format = NativeFormat::from_masks(0xF800, 0x07E0, 0x001F);
    bool three_d = false;
    int reads = 0;
    int removed = 0;
};
} // namespace

TEST(MemoryImagePurgeTest, PurgedPixelsComeBackFromTheDisplayFormat) {
    DisplayHost host;
    {
        MemoryImage image(&host);
        set_pixels(image, 2, 1, {0xFFFFFFFF, 0xFF102030});
        image.purge_bits();
        EXPECT_EQ(image.peek_bits(), nullptr);
        // The display copy uses the 565 format with alpha in the top byte. Rebuilding leaves the
        // low bits of each field zero, so white returns as 0xF8 red and blue and 0xFC green, while
        // 0x10, 0x20 and 0x30 have no low bits and return exactly.
        EXPECT_EQ(image.peek_native_data()[0], 0xFF00FFFFu);
        EXPECT_EQ(pixel_at(image, 0, 0), 0xFFF8FCF8u);
        EXPECT_EQ(pixel_at(image, 1, 0), 0xFF102030u);
        EXPECT_TRUE(varnok_test::guard_intact(image));
        // Purged again, then asked for another format: made from the old copy.
        image.purge_bits();
        ASSERT_EQ(image.peek_bits(), nullptr);
        // The second pixel, rebuilt into the 32-bit native format, equals the original.
        EXPECT_EQ(image.get_native_data(NativeFormat())[1], 0xFF102030u);
    }
    // The inner block has ended the image's life, so the count is read after destruction.
    EXPECT_EQ(host.checked, 1);
}

TEST(MemoryImagePurgeTest, With3DOnlyATexturedImageDropsItsPixels) {
    DisplayHost host;
    host.three_d = true;
    MemoryImage image(&host);
    set_pixels(image, 2, 2, {}, 0xFF000000);
    image.purge_bits();
    EXPECT_NE(image.peek_bits(), nullptr);  // no texture yet: kept
    int dummy_texture = 0;
    image.set_texture_data(&dummy_texture);
    image.purge_bits();
    EXPECT_EQ(image.peek_bits(), nullptr);
    EXPECT_EQ(pixel_at(image, 1, 1), 0xFF445566u);  // read back from the texture
    EXPECT_EQ(host.reads, 1);
    // Deleting the native data asks the host once to remove the texture, which clears the pointer.
    image.delete_native_data();
    EXPECT_EQ(host.removed, 1);
    EXPECT_EQ(image.get_texture_data(), nullptr);
}
