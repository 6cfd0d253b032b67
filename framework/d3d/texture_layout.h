// How the accelerated renderer cuts an image into textures: the device's
// texture limits, the texture size function with its size table, the piece
// grid of an image and the lookup of the piece under a pixel. Pure
// arithmetic, shared by every device that draws through textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lark {

// Texture hint flags of an image (set from the resource manifest).
enum TextureHint : int32_t {
    TEXTURE_HINT_MIN_SUBDIVIDE = 1,  // pieces as large as the device allows
    TEXTURE_HINT_PIECES_64 = 2,      // pieces of exactly 64 x 64
    TEXTURE_HINT_PREFER_4444 = 4,
    TEXTURE_HINT_NO_565 = 8,
};

// The device's texture limits. The defaults are those of a device that
// reports nothing usable: 64 x 64 at most and at least, square only.
struct TextureLimits {
    int32_t max_width = 64;
    int32_t max_height = 64;
    int32_t min_width = 64;
    int32_t min_height = 64;
    int32_t max_aspect = 1;

    // Limits from what a device reports: maxima capped at 1024, minima
    // raised to 1, an aspect ratio of 0 meaning unlimited (65536). A device
    // that reports a maximum width of 0 gets the defaults.
    static TextureLimits from_device(int32_t max_w, int32_t max_h, int32_t min_w, int32_t min_h,
                                     int32_t aspect);
};

// The size table for 0..1023: the power of two at or above i when that
// wastes at most 64 texels, else a smaller power of two that cuts i into
// pieces leaving a remainder of at most 63 texels or a power of two.
int32_t texture_size_table(int32_t i);

// Fits (w, h) to a texture size in place. power_of_two rounds up to powers of
// two (also with the min-subdivide hint); limited false keeps the sizes
// before the minimum and aspect rules apply.
void fit_texture_size(int32_t& w, int32_t& h, bool power_of_two, bool limited, int32_t hint_flags,
                      const TextureLimits& limits);

struct PieceSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PieceSize&) const = default;
};

// The textures that together cover an image, row by row.
struct PieceLayout {
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t piece_width = 64;   // size of the regular pieces
    int32_t piece_height = 64;
    int32_t across = 0;
    int32_t down = 0;
    float extent_u = 0.0f;      // image width in piece widths
    float extent_v = 0.0f;
    std::vector<PieceSize> pieces;  // texture size of each piece

    const PieceSize& at(int32_t column, int32_t row) const { return pieces[size_t(row * across + column)]; }
};

PieceLayout layout_pieces(int32_t width, int32_t height, int32_t hint_flags, const TextureLimits& limits);

// The piece under image pixel (x, y) and the part of a w x h area that lies
// in it, with that part's texture coordinates.
struct PieceHit {
    int32_t index = 0;
    int32_t width = 0;   // the requested width cut to the piece's texture
    int32_t height = 0;
    float u_left = 0.0f;
    float v_top = 0.0f;
    float u_right = 0.0f;
    float v_bottom = 0.0f;
};

PieceHit find_piece(const PieceLayout& layout, int32_t x, int32_t y, int32_t w, int32_t h);

// The 3D acceleration test's image is uploaded into 64 x 64 textures one
// piece at a time. Copies the piece at (src_x, src_y) of a w x h ARGB image
// into a texture of `pitch` bytes per row, as ARGB8888 or as ARGB4444; a
// piece that reaches past the image is zero-filled first.
constexpr int32_t kTestPieceSize = 64;
void copy_test_piece(const uint32_t* pixels, int32_t width, int32_t height, int32_t src_x,
                     int32_t src_y, void* texture, int32_t pitch, bool argb8888);

}  // namespace Lark
