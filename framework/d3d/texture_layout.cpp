/*
 * Fits image sizes to texture sizes under a device's limits and cuts an image into a grid of
 * textures. fit_texture_size rounds each side to a power of two or to the size table's entry and
 * caps it at the maxima, then applies the minima and widens the narrower side for the aspect
 * limit. layout_pieces runs it for the regular piece, then for the last column, the last row and
 * the corner piece. find_piece maps an image pixel to its piece and texture coordinates, and
 * copy_test_piece fills one 64 x 64 test texture as ARGB8888 or ARGB4444.
 */
#include "framework/d3d/texture_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/graphics/texture_convert.h"

namespace Lark {

namespace {

// Any v of 1 or less gives 1; 100 gives 128.
int32_t power_of_two_at_least(int32_t v) {
    int32_t c = 1;
    while (c < v) c *= 2;
    return c;
}

bool is_power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Built once on the first call. For example, i = 300: 512 wastes 212, so d starts at 256 and 300 %
// 256 = 44 stops it, giving 256. For i = 600: 1024 wastes 424; 600 % 512, % 256 and % 128 are all
// 88, so d halves to 64, where 600 % 64 = 24 gives 64.
const std::array<int32_t, 1024>& size_table() {
    static const std::array<int32_t, 1024> table = [] {
        std::array<int32_t, 1024> t{};
        for (int32_t i = 0; i < 1024; ++i) {
            const int32_t c = power_of_two_at_least(i);
            if (c - i <= 64) {
                t[size_t(i)] = c;
                continue;
            }
            int32_t d = c / 2;
            while (i % d > 63 && !is_power_of_two(i % d)) d /= 2;
            t[size_t(i)] = d;
        }
        return t;
    }();
    return table;
}

// Widens the narrower side until the ratio is within the device's limit.
void apply_aspect(int32_t& w, int32_t& h, int32_t ratio) {
    // 64-bit so r * h cannot overflow with a 65536 ratio. For example, w = 256, h = 16, ratio 4: h
    // doubles to 32, then 64, where 4 * 64 is no longer below 256.
    const int64_t r = ratio;
    if (h < w) {
        while (r * h < w) h *= 2;
    } else if (w < h) {
        while (r * w < h) w *= 2;
    }
}

}  // namespace

TextureLimits TextureLimits::from_device(int32_t max_w, int32_t max_h, int32_t min_w, int32_t min_h,
                                         int32_t aspect) {
    TextureLimits limits;
    // A zero maximum width keeps every default, whatever the other arguments.
    if (max_w == 0) return limits;
    limits.max_width = std::min(max_w, 1024);
    limits.max_height = std::min(max_h, 1024);
    limits.min_width = std::max(min_w, 1);
    limits.min_height = std::max(min_h, 1);
    limits.max_aspect = aspect == 0 ? 65536 : aspect;
    return limits;
}

// Indexes outside 0..1023 read the first or last entry.
int32_t texture_size_table(int32_t i) { return size_table()[size_t(std::clamp(i, 0, 1023))]; }

void fit_texture_size(int32_t& w, int32_t& h, bool power_of_two, bool limited, int32_t hint_flags,
                      const TextureLimits& limits) {
    // This hint overrides the limits, the minima and the aspect rule.
    if (hint_flags & TEXTURE_HINT_PIECES_64) {
        w = 64;
        h = 64;
        return;
    }
    if (limited) {
        if (power_of_two || (hint_flags & TEXTURE_HINT_MIN_SUBDIVIDE)) {
            // A side at or past the maximum becomes the maximum itself; a smaller side is rounded
            // up.
            w = w >= limits.max_width ? limits.max_width : power_of_two_at_least(w);
            h = h >= limits.max_height ? limits.max_height : power_of_two_at_least(h);
        } else {
            w = w >= limits.max_width ? limits.max_width : texture_size_table(w);
            h = h >= limits.max_height ? limits.max_height : texture_size_table(h);
        }
    }
    // With limited false only these steps and the aspect rule change the sizes.
    w = std::max(w, limits.min_width);
    h = std::max(h, limits.min_height);
    // A zero minimum could leave a zero side, which no ratio can widen.
    w = std::max(w, 1);
    h = std::max(h, 1);
    apply_aspect(w, h, limits.max_aspect);
}

// Example with a 1024 maximum, minimum 1, no hints, image 300 x 100. The regular piece is 256 x
// 128, and the last column fits 44 x 128 to 64 x 128. The last row fits 256 x 100 to 256 x 128,
// and the corner becomes 64 x 128. That gives across 2 and down 1, extent_u 300 / 256 and extent_v
// 100 / 128.
PieceLayout layout_pieces(int32_t width, int32_t height, int32_t hint_flags, const TextureLimits& limits) {
    PieceLayout layout;
    layout.image_width = width;
    layout.image_height = height;
    // Non-positive sizes give no pieces, and the piece size stays at 64.
    if (width <= 0 || height <= 0) return layout;

    int32_t pw = width, ph = height;
    fit_texture_size(pw, ph, false, true, hint_flags, limits);

    // The last column's width is what the regular pieces leave over; an exact fit keeps the
    // regular width.
    int32_t lw = width % pw, lch = ph;
    if (lw > 0) fit_texture_size(lw, lch, true, true, hint_flags, limits);
    else lw = pw;

    int32_t lrw = pw, lh = height % ph;
    if (lh > 0) fit_texture_size(lrw, lh, true, true, hint_flags, limits);
    else lh = ph;

    // The corner starts from the fitted last-column width and last-row height.
    int32_t cw = lw, ch = lh;
    fit_texture_size(cw, ch, true, true, hint_flags, limits);

    layout.piece_width = pw;
    layout.piece_height = ph;
    layout.across = (width + pw - 1) / pw;
    layout.down = (height + ph - 1) / ph;
    layout.pieces.assign(size_t(layout.across) * size_t(layout.down), PieceSize{pw, ph});
    // The last-row loop runs after this one and overwrites its last column; the corner assignment
    // below then overwrites the final entry.
    for (int32_t row = 0; row < layout.down; ++row)
        layout.pieces[size_t(row * layout.across + layout.across - 1)] = {lw, lch};
    for (int32_t col = 0; col < layout.across; ++col)
        layout.pieces[size_t((layout.down - 1) * layout.across + col)] = {lrw, lh};
    layout.pieces.back() = {cw, ch};
    layout.extent_u = float(width) / float(pw);
    layout.extent_v = float(height) / float(ph);
    return layout;
}

// x and y must lie inside the image. For pieces 256 wide and across 2, pixel (270, 10) with w =
// 100 is piece 1 at lx = 14. In a 64-wide texture the width is cut to 50, giving u from 14/64 to
// 1; the rest of the area needs further calls.
PieceHit find_piece(const PieceLayout& layout, int32_t x, int32_t y, int32_t w, int32_t h) {
    PieceHit hit;
    const int32_t column = x / layout.piece_width;
    const int32_t row = y / layout.piece_height;
    hit.index = column + row * layout.across;
    const PieceSize& tex = layout.pieces[size_t(hit.index)];
    const int32_t lx = x % layout.piece_width;
    const int32_t ly = y % layout.piece_height;
    hit.width = std::min(lx + w, tex.width) - lx;
    hit.height = std::min(ly + h, tex.height) - ly;
    hit.u_left = float(lx) / float(tex.width);
    hit.v_top = float(ly) / float(tex.height);
    hit.u_right = float(lx + hit.width) / float(tex.width);
    hit.v_bottom = float(ly + hit.height) / float(tex.height);
    return hit;
}

void copy_test_piece(const uint32_t* pixels, int32_t width, int32_t height, int32_t src_x,
                     int32_t src_y, void* texture, int32_t pitch, bool argb8888) {
    // w and h are clamped to 0..64, so a source beyond the image copies nothing.
    const int32_t w = std::max(0, std::min(kTestPieceSize, width - src_x));
    const int32_t h = std::max(0, std::min(kTestPieceSize, height - src_y));
    auto* out = static_cast<uint8_t*>(texture);
    // All 64 rows are cleared before a partial copy, so texels outside the image read as zero.
    if (w < kTestPieceSize || h < kTestPieceSize) std::memset(out, 0, size_t(kTestPieceSize) * size_t(pitch));
    for (int32_t row = 0; row < h; ++row) {
        const uint32_t* src = pixels + size_t(src_y + row) * size_t(width) + size_t(src_x);
        uint8_t* dst = out + size_t(row) * size_t(pitch);
        if (argb8888) {
            // 4 bytes per pixel; the 4444 branch writes 2 bytes per pixel through memcpy, so the
            // destination needs no alignment.
            std::memcpy(dst, src, size_t(w) * 4);
        } else {
            for (int32_t i = 0; i < w; ++i) {
                const uint16_t t = argb_to_4444(src[i]);
                std::memcpy(dst + size_t(i) * 2, &t, 2);
            }
        }
    }
}

}  // namespace Lark
