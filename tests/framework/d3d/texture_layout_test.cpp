/*
 * Checks the texture layout helpers against known numbers: the size table, device limits built
 * from reported capabilities, fitting one image size to a texture, splitting an image into a grid
 * of pieces, locating the piece that holds an area, and copying a test-image piece into a locked
 * texture. Limits come from TextureLimits::from_device, and the layout from layout_pieces is what
 * find_piece reads.
 */
#include "framework/d3d/texture_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Lark {
namespace {

TEST(TextureSizeTable, TellingValues) {
    // Each pair is a table index and the size texture_size_table must return. The sizes rise and
    // fall, so each entry is checked on its own.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},     {1, 1},     {64, 64},   {100, 128},
                                                 {129, 128}, {192, 256}, {300, 256}, {400, 128},
                                                 {448, 512}, {600, 64},  {640, 512}, {700, 128},
                                                 {800, 256}, {960, 1024}};
    for (auto [i, expected] : cases) EXPECT_EQ(texture_size_table(i), expected) << "table[" << i << "]";
}

TEST(TextureLimits, FromDevice) {
    // Reported sizes above 1024 are expected to come back as 1024. A zero or negative minimum is
    // expected to become 1, and a zero aspect to become 65536.
    const TextureLimits capped = TextureLimits::from_device(4096, 2048, 0, -3, 0);
    EXPECT_EQ(capped.max_width, 1024);
    EXPECT_EQ(capped.max_height, 1024);
    EXPECT_EQ(capped.min_width, 1);
    EXPECT_EQ(capped.min_height, 1);
    EXPECT_EQ(capped.max_aspect, 65536);

    // A device reporting no maximum width is treated as 64 x 64, square.
    const TextureLimits none = TextureLimits::from_device(0, 2048, 1, 1, 8);
    EXPECT_EQ(none.max_width, 64);
    EXPECT_EQ(none.max_height, 64);
    EXPECT_EQ(none.min_width, 64);
    EXPECT_EQ(none.min_height, 64);
    EXPECT_EQ(none.max_aspect, 1);
}

TEST(TextureSize, Rules) {
    const TextureLimits big = TextureLimits::from_device(1024, 1024, 1, 1, 8);
    struct Case {
        int32_t w, h;
        bool pow2, limited;
        int32_t flags;
        int32_t want_w, want_h;
    };
    // Row 2 traces the cap and the aspect: 2000 is capped to 1024, then the height of 30 is
    // widened to 128 so 1024/128 stays within aspect 8. Row 3 widens 1 to 4 because 32/4 = 8.
    const Case cases[] = {
        {800, 600, false, true, 0, 256, 64},                         // table
        {2000, 30, false, true, 0, 1024, 128},                       // capped, then aspect widens h
        {1, 32, true, true, 0, 4, 32},                               // aspect widens w
        {100, 70, true, true, 0, 128, 128},                          // powers of two
        {700, 50, false, true, TEXTURE_HINT_MIN_SUBDIVIDE, 1024, 128},
        {5, 900, false, true, TEXTURE_HINT_PIECES_64, 64, 64},       // nothing else applies
        {100, 70, false, false, 0, 100, 70},                         // unlimited keeps the sizes
    };
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        // fit_texture_size rewrites w and h in place, so copies are passed and the originals are
        // kept for the failure message.
        fit_texture_size(w, h, c.pow2, c.limited, c.flags, big);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    }
}

TEST(PieceLayout, Grids) {
    const TextureLimits big = TextureLimits::from_device(1024, 1024, 1, 1, 8);
    const TextureLimits square256 = TextureLimits::from_device(256, 256, 1, 1, 1);
    const TextureLimits fallback;
    struct Case {
        const char* name;
        TextureLimits limits;
        int32_t w, h, flags;
        int32_t pw, ph, across, down;
        PieceSize first, last_column, last_row, corner;
        float extent_u, extent_v;
    };
    // Row 1 traces 800x600 in 256x64 pieces: 3*256 = 768 leaves a 32-wide last column, and 9*64 =
    // 576 leaves 24 rows, rounded up to 32. extent_u = 800/256 = 3.125 and extent_v = 600/64 =
    // 9.375. In row 2 the one leftover column is widened to 4 so that 32/4 keeps aspect 8.
    const Case cases[] = {
        {"800x600 max 1024 aspect 8", big, 800, 600, 0, 256, 64, 4, 10, {256, 64}, {32, 64}, {256, 32}, {32, 32}, 3.125f, 9.375f},
        {"129x20: last column rounded up and widened", big, 129, 20, 0, 128, 32, 2, 1, {128, 32}, {4, 32}, {128, 32}, {4, 32}, 129.0f / 128, 20.0f / 32},
        {"800x600 max 256 aspect 1", square256, 800, 600, 0, 256, 256, 4, 3, {256, 256}, {256, 256}, {256, 256}, {256, 256}, 3.125f, 600.0f / 256},
        {"min-subdivide 700x50", big, 700, 50, TEXTURE_HINT_MIN_SUBDIVIDE, 1024, 128, 1, 1, {1024, 128}, {1024, 128}, {1024, 128}, {1024, 128}, 700.0f / 1024, 50.0f / 128},
        {"64-pieces 800x600", big, 800, 600, TEXTURE_HINT_PIECES_64, 64, 64, 13, 10, {64, 64}, {64, 64}, {64, 64}, {64, 64}, 12.5f, 9.375f},
        {"fallback device 100x70", fallback, 100, 70, 0, 64, 64, 2, 2, {64, 64}, {64, 64}, {64, 64}, {64, 64}, 100.0f / 64, 70.0f / 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PieceLayout layout = layout_pieces(c.w, c.h, c.flags, c.limits);
        EXPECT_EQ(layout.piece_width, c.pw);
        EXPECT_EQ(layout.piece_height, c.ph);
        ASSERT_EQ(layout.across, c.across);
        ASSERT_EQ(layout.down, c.down);
        // The piece list must hold exactly one entry per grid cell.
        ASSERT_EQ(layout.pieces.size(), size_t(c.across * c.down));
        EXPECT_EQ(layout.at(0, 0), c.first);
        if (c.down > 1) {
            EXPECT_EQ(layout.at(c.across - 1, 0), c.last_column);
        }
        if (c.across > 1) {
            EXPECT_EQ(layout.at(0, c.down - 1), c.last_row);
        }
        EXPECT_EQ(layout.at(c.across - 1, c.down - 1), c.corner);
        EXPECT_FLOAT_EQ(layout.extent_u, c.extent_u);
        EXPECT_FLOAT_EQ(layout.extent_v, c.extent_v);
        // Every piece fits the device.
        for (const PieceSize& p : layout.pieces) {
            EXPECT_LE(p.width, c.limits.max_width);
            EXPECT_LE(p.height, c.limits.max_height);
        }
    }
}

TEST(PieceLayout, EmptyImageHasNoPieces) {
    // A zero width is expected to give an empty layout rather than a grid of zero-sized pieces.
    const PieceLayout layout = layout_pieces(0, 10, 0, TextureLimits{});
    EXPECT_TRUE(layout.pieces.empty());
    EXPECT_EQ(layout.across, 0);
}

TEST(FindPiece, CutsTheAreaToThePiece) {
    const PieceLayout layout = layout_pieces(800, 600, 0, TextureLimits::from_device(1024, 1024, 1, 1, 8));
    // Inside a regular piece, reaching into the next one.
    PieceHit hit = find_piece(layout, 250, 3, 100, 64);
    EXPECT_EQ(hit.index, 0);
    EXPECT_EQ(hit.width, 6);
    EXPECT_EQ(hit.height, 61);
    EXPECT_FLOAT_EQ(hit.u_left, 250.0f / 256);
    EXPECT_FLOAT_EQ(hit.u_right, 1.0f);
    EXPECT_FLOAT_EQ(hit.v_top, 3.0f / 64);
    EXPECT_FLOAT_EQ(hit.v_bottom, 1.0f);
    // The corner piece is 32 x 32: coordinates are in its own texture size.
    hit = find_piece(layout, 790, 590, 100, 100);
    EXPECT_EQ(hit.index, 39);
    EXPECT_EQ(hit.width, 10);
    EXPECT_EQ(hit.height, 18);
    EXPECT_FLOAT_EQ(hit.u_left, 22.0f / 32);
    EXPECT_FLOAT_EQ(hit.u_right, 1.0f);
    EXPECT_FLOAT_EQ(hit.v_top, 14.0f / 32);
}

// The 3D test image: 100 x 70 in 64 x 64 pieces; the far pieces carry 36
// columns and 6 rows of the image and zeros beyond.
TEST(TestPieceCopy, PadsPartialPiecesWithZeros) {
    const int32_t w = 100, h = 70;
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) pixels[size_t(y * w + x)] = 0xFF000000u | uint32_t(y << 8 | x);

    // Eight bytes of padding per row make it visible whether the copy clears or leaves the bytes
    // past the texels.
    const int32_t pitch = 64 * 4 + 8;
    std::vector<uint8_t> texture(size_t(64 * pitch), 0xAB);
    // The piece at (64, 64) holds image columns 64..99 and rows 64..69, which are texels up to
    // (35, 5).
    copy_test_piece(pixels.data(), w, h, 64, 64, texture.data(), pitch, true);
    auto texel = [&](int32_t x, int32_t y) {
        uint32_t t;
        std::memcpy(&t, texture.data() + size_t(y * pitch + x * 4), 4);
        return t;
    };
    EXPECT_EQ(texel(0, 0), pixels[size_t(64 * w + 64)]);
    EXPECT_EQ(texel(35, 5), pixels[size_t(69 * w + 99)]);
    EXPECT_EQ(texel(36, 5), 0u);
    EXPECT_EQ(texel(0, 6), 0u);
    EXPECT_EQ(texture[size_t(63 * pitch + pitch - 1)], 0);  // the whole locked area was cleared

    // A full piece is copied without clearing: the row padding stays.
    std::fill(texture.begin(), texture.end(), 0xAB);
    // The piece at the origin is filled entirely by image pixels, so the padding byte keeps its
    // 0xAB fill.
    copy_test_piece(pixels.data(), w, h, 0, 0, texture.data(), pitch, true);
    EXPECT_EQ(texel(63, 63), pixels[size_t(63 * w + 63)]);
    EXPECT_EQ(texture[size_t(pitch - 1)], 0xAB);
}

TEST(TestPieceCopy, Argb4444KeepsTheTopNibbles) {
    const uint32_t pixels[2] = {0xFF80C0FFu, 0x1F2E3D4Cu};  // alpha 255, red 128, green 192, blue 255
    std::vector<uint8_t> texture(size_t(64 * 128), 0xAB);
    // With false the copy writes 16-bit texels, one nibble per channel: 0xFF80C0FF keeps F, 8, C,
    // F and gives 0xF8CF.
    copy_test_piece(pixels, 2, 1, 0, 0, texture.data(), 128, false);
    uint16_t t[3];
    std::memcpy(t, texture.data(), sizeof t);
    EXPECT_EQ(t[0], 0xF8CF);  // nibbles 15, 8, 12, 15
    EXPECT_EQ(t[1], 0x1234);
    EXPECT_EQ(t[2], 0);       // past the image: cleared
}

}  // namespace
}  // namespace Lark
