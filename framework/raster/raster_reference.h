// A plain per-pixel model of the triangle fillers, for tests and benchmarks
// only (nothing in the program includes it). It is written for clarity, not
// speed: every pixel of a triangle's bounding box is tested against the
// coverage rule, every interpolated value is computed in closed form from
// the row's edge values, and every colour formula works channel by channel.
// The fast fillers must write exactly the same pixels.
#pragma once

#include "framework/raster/raster.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Lark::raster_reference {

// Keeps the low 32 bits of a 64-bit value as a signed word, so 16.16 sums and differences wrap the
// way 32-bit registers do; e.g. 0x1'0000'0005 becomes 5.
inline int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
inline int32_t hi32(uint64_t p) { return int32_t(uint32_t(p >> 32)); }
// A 16.16 by 16.16 product is scaled by 2^32; dropping 16 bits returns it to 16.16, and only the
// low 32 bits of that are kept.
inline int32_t bits16to47(uint64_t p) { return int32_t(uint32_t(p >> 16)); }
// Multiplies as unsigned so an overflowing product wraps to its low 64 bits instead of being
// undefined.
inline uint64_t low_product(int64_t a, int64_t b) { return uint64_t(a) * uint64_t(b); }
// 2^48 / d, truncated toward zero. d is never zero at the call sites, because the row checks and
// the mid-on-long-edge check in fill return or skip first.
inline int64_t reciprocal(int32_t d) { return (int64_t(1) << 48) / int64_t(d); }
// Rounds a 16.16 value up to a whole number: 0x28001, just above 2.0, becomes 0x30000, and 0x30000
// stays.
inline int32_t ceil_fixed(int32_t p) { return int32_t((uint32_t(p) + 0xFFFFu) & 0xFFFF0000u); }
inline int32_t row_fixed(int32_t p) { return int32_t(uint32_t(p) + 0xFFFFu) >> 16; }

// Numbers the six interpolated vertex fields in the order a, r, g, b, u, v that fill's value
// arrays and textured_pixel use; any index above 4 reads v.
inline int32_t field(const FixedVertex& f, int i) {
    switch (i) {
    case 0: return f.a;
    case 1: return f.r;
    case 2: return f.g;
    case 3: return f.b;
    case 4: return f.u;
    default: return f.v;
    }
}

struct Features {
    int format;  // 0 ARGB 8888, 1 RGB 888, 2 RGB 565, 3 RGB 555
    bool textured, texture_alpha, vertex_colours, global_colour, smoothing;
};

// Bits 5-6 of the index pick the format, bit 4 texturing, bit 3 texture alpha, bit 2 vertex
// colours, bit 1 global colour and bit 0 smoothing. E.g. 83 = 64+16+2+1 is RGB 565, textured,
// global colour, smoothed.
inline Features features_of(int index) {
    Features f{index >> 5, (index & 16) != 0, (index & 8) != 0, (index & 4) != 0, (index & 2) != 0,
               (index & 1) != 0};
    // Without texture alpha or colour factors, textured_pixel only takes the opaque write, which
    // yields the same 32-bit word for formats 0 and 1.
    if (f.format == 1 && f.textured && !f.texture_alpha && !f.vertex_colours && !f.global_colour)
        f.format = 0;  // entries 48 and 49 hold the ARGB 8888 fillers
    return f;
}

inline uint32_t ch(uint32_t w, int i) { return (w >> (16 - 8 * i)) & 0xFF; }  // i: 0 red, 1 green, 2 blue
// There is no masking, so each channel must already be at most 255 or it spills into its
// neighbour.
inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// With nearest sampling, a is the texel's alpha and c its straight colour. With filtered sampling,
// a is the summed tap weight and c is premultiplied by it.
struct Texel {
    uint32_t a, c[3];
};

// Indices past the texture, including negative ones wrapped to large unsigned values, read as 0, a
// transparent black texel.
inline uint32_t read_texel(const RasterTexture& t, uint32_t index) {
    return index < uint32_t(t.texel_count) ? t.texels[index] : 0u;
}

// u and v are unsigned 16.16, so their integer parts are taken without sign; only read_texel
// limits the index.
inline Texel nearest(const RasterTexture& t, uint32_t u, uint32_t v) {
    const uint32_t index = uint32_t(t.width) * (v >> 16) + (u >> 16);
    const uint32_t w = read_texel(t, index);
    return {w >> 24, {ch(w, 0), ch(w, 1), ch(w, 2)}};
}

inline Texel filtered(const RasterTexture& t, uint32_t u, uint32_t v) {
    // Moving the sample back half a texel makes the four taps the texels whose centres surround
    // it. E.g. u = 2.25 becomes 1.75, giving taps at columns 1 and 2 with fraction 0xC001 on
    // column 2, three quarters of the way from centre 1.5 to centre 2.5.
    const int32_t u1 = wrap32(int64_t(int32_t(u)) - 0x8000), v1 = wrap32(int64_t(int32_t(v)) - 0x8000);
    const int32_t iu = int32_t(uint32_t(u1) & 0xFFFF0000u), iv = int32_t(uint32_t(v1) & 0xFFFF0000u);
    const uint32_t w = uint32_t(t.width);
    const uint32_t i = uint32_t(int64_t(iv >> 16) * int64_t(t.width) + (iu >> 16));
    const uint32_t taps[4] = {read_texel(t, i), read_texel(t, i + 1), read_texel(t, i + w), read_texel(t, i + w + 1)};
    // The fraction is forced odd, 1..0xFFFF, so neither weight is ever 0 or 0x10000 and every
    // product in p fits in 32 bits.
    const uint32_t fu = ((uint32_t(u1) - uint32_t(iu)) & 0xFFFEu) + 1;
    const uint32_t fv = ((uint32_t(v1) - uint32_t(iv)) & 0xFFFEu) + 1;
    const uint32_t p[4] = {(0x10000 - fu) * (0x10000 - fv), fu * (0x10000 - fv), (0x10000 - fu) * fv, fu * fv};
    Texel out{0, {0, 0, 0}};
    uint32_t sums[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // The four p values sum to 2^32. Each is cut to 16 bits, multiplied by its tap's alpha and
        // divided by 2^16, so the weights add up to at most 255 and out.a stays a byte.
        const uint32_t weight = ((p[k] >> 16) * (taps[k] >> 24)) >> 16;
        out.a += weight;
        for (int c = 0; c < 3; ++c) sums[c] += ch(taps[k], c) * weight;
    }
    // Dividing by 256 leaves the colour premultiplied by the tap alphas. This is why blend is told
    // premultiplied whenever smoothing is on.
    for (int c = 0; c < 3; ++c) out.c[c] = sums[c] >> 8;
    return out;
}

// ---------------------------------------------------------------------------
// Destination access

inline uint32_t load(const void* row, int format, int64_t x) {
    // Formats 2 and 3 hold 16-bit pixels, 0 and 1 hold 32-bit ones; x counts pixels, not bytes.
    if (format >= 2) return static_cast<const uint16_t*>(row)[x];
    return static_cast<const uint32_t*>(row)[x];
}
inline void store(void* row, int format, int64_t x, uint32_t value) {
    if (format >= 2) static_cast<uint16_t*>(row)[x] = uint16_t(value);
    else static_cast<uint32_t*>(row)[x] = value;
}

// This is only for the 16-bit formats: any format other than 2 packs as 555, so callers test
// format >= 2 first.
inline uint32_t pack(int format, const uint32_t c[3]) {
    return format == 2 ? pack_rgb565(rgb(c[0], c[1], c[2])) : pack_rgb555(rgb(c[0], c[1], c[2]));
}

// Opaque write of a colour (textured fillers).
inline uint32_t opaque(int format, const uint32_t c[3]) {
    if (format >= 2) return pack(format, c);
    return 0xFF000000u | rgb(c[0], c[1], c[2]);
}

// Blend of a textured source: c straight (weighted by k here) or already
// premultiplied.
inline bool blend(int format, uint32_t dest, const uint32_t c[3], uint32_t k, bool premultiplied, uint32_t& out) {
    // k is the source weight (0..255) and L is the new alpha plus one. With dest alpha 0, k 128
    // and a straight channel of 200: wd is 128, L is 128, s is 100, and q = 100·256/128 = 200 with
    // alpha 127. The colour is stored unpremultiplied and clamped to 255.
    if (format == 0) {
        const uint32_t da = dest >> 24;
        const uint32_t wd = 256 - k;
        const uint32_t L = 256 - (((256 - da) * wd) >> 8);
        if (L == 0) return false;  // no weight on either side: the pixel stays
        uint32_t q[3];
        for (int i = 0; i < 3; ++i) {
            const uint32_t s = premultiplied ? c[i] : (c[i] * k) >> 8;
            q[i] = std::min((((ch(dest, i) * da) >> 8) * wd + s * 256) / L, 255u);
        }
        out = ((L - 1) << 24) | rgb(q[0], q[1], q[2]);
        return true;
    }
    // RGB 888 has no destination alpha. Each channel is s plus dest·(255 − k)/256, placed in its
    // byte of sum, and the alpha byte is forced to 255.
    if (format == 1) {
        uint32_t sum = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t s = premultiplied ? c[i] : (c[i] * k) >> 8;
            sum += (s + ((ch(dest, i) * (255 - k)) >> 8)) << (16 - 8 * i);
        }
        out = sum | 0xFF000000u;
        return true;
    }
    // The destination is scaled by a 5-bit weight, 0..31, and added to the source in packed form.
    // Straight channels are taken as c·k/256 and cut to 5 bits (>>11), with green cut to 6 bits in
    // 565 (>>10). Only 16 bits of the sum are kept.
    const uint32_t weight = (255 - k) >> 3;
    const uint32_t scaled = format == 2 ? scale_rgb565(dest, weight) : scale_rgb555(dest, weight);
    uint32_t src;
    if (premultiplied) {
        src = pack(format, c);
    } else if (format == 2) {
        src = (((c[0] * k) >> 11) << 11) | (((c[1] * k) >> 10) << 5) | ((c[2] * k) >> 11);
    } else {
        src = (((c[0] * k) >> 11) << 10) | (((c[1] * k) >> 11) << 5) | ((c[2] * k) >> 11);
    }
    out = (scaled + src) & 0xFFFF;
    return true;
}

// Per-pixel work of a colour filler (the formulas are given on whole words).
inline bool colour_pixel(int format, uint32_t dest, uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t& out) {
    // Interpolated channels carry their byte in bits 16-23.
    const uint32_t R = (r >> 16) & 0xFF, G = (g >> 16) & 0xFF, B = (b >> 16) & 0xFF;
    const uint32_t C = rgb(R, G, B);
    // Alpha above 240.0 writes the colour opaque, and alpha of 8.0 or less leaves the pixel;
    // exactly 0xF00000 still blends.
    if (a > 0xF00000u) {
        out = format == 2 ? pack_rgb565(C) : format == 3 ? pack_rgb555(C) : (0xFF000000u | C);
        return true;
    }
    if (a <= 0x80000u) return false;
    const uint32_t A = a >> 16;
    if (format == 0) {
        const uint32_t Ad = dest >> 24, Rd = ch(dest, 0), Gd = ch(dest, 1), Bd = ch(dest, 2);
        const uint32_t k = 256 - A;
        // This is the same composition as blend, with L the result alpha plus one. A is at least 8
        // here, so k ≤ 248 and L ≥ 8, and the division never sees zero. Source products are
        // floored to whole multiples of 256 at each channel's position, and quotients are masked
        // to 8 bits rather than clamped.
        const uint32_t L = 256 - (((256 - Ad) * k) >> 8);
        const uint32_t blue = ((((Bd * Ad) >> 8) * k + (((b >> 16) * A) & 0xFF00u)) / L) & 0xFF;
        const uint32_t green = ((((((Gd * Ad) >> 8) * k) << 8) + (((g >> 8) * A) & 0xFF0000u)) / L >> 8) & 0xFF;
        const uint32_t red = ((((((Rd * Ad) >> 8) * k) << 16) + ((r * A) & 0xFF000000u)) / L >> 16) & 0xFF;
        out = ((L - 1) << 24) | (red << 16) | (green << 8) | blue;
        return true;
    }
    if (format == 1) {
        const uint32_t k = 255 - A;
        const uint32_t red = ((ch(dest, 0) * k) >> 8) + ((R * A) >> 8);
        const uint32_t green = ((ch(dest, 1) * k) >> 8) + ((G * A) >> 8);
        const uint32_t blue = ((ch(dest, 2) * k) >> 8) + (((b >> 16) * A) >> 8);
        out = 0xFF000000u | (red << 16) | (green << 8) | blue;
        return true;
    }
    // Red (bits 16-23) and blue (bits 0-7) share one word and are scaled by A in a single
    // multiply; the mask keeps both products' high bytes. The green product, at most
    // 255·255·65536, still fits in 32 bits.
    const uint32_t S = ((((R << 16) | (b >> 16)) * A) >> 8) & 0xFF00FFu;
    const uint32_t weight = (255 - A) >> 3;
    if (format == 2)
        out = (scale_rgb565(dest, weight) + (((S >> 8) & 0xF800u) | ((S >> 3) & 0x1Fu) | ((((G << 16) * A) >> 21) & 0x7E0u))) & 0xFFFF;
    else
        out = (scale_rgb555(dest, weight) + (((S >> 9) & 0x7C00u) | ((S >> 3) & 0x1Fu) | ((((G << 16) * A) >> 22) & 0x3E0u))) & 0xFFFF;
    return true;
}

// Per-pixel work of a textured filler. v: a, r, g, b, u, v at the pixel.
inline bool textured_pixel(const Features& f, const RasterTexture& t, const RasterColor& col, uint32_t dest,
                           const uint32_t v[6], uint32_t& out) {
    const Texel x = f.smoothing ? filtered(t, v[4], v[5]) : nearest(t, v[4], v[5]);
    const bool factors = f.vertex_colours || f.global_colour;
    uint32_t m = 0, mc[3] = {0, 0, 0};
    // Vertex colours take precedence because, when both are set, fill has already multiplied the
    // global colour into each vertex.
    if (f.vertex_colours) {
        m = v[0] >> 16;
        for (int i = 0; i < 3; ++i) mc[i] = v[1 + i] >> 16;
    } else if (f.global_colour) {
        m = uint32_t(col.a);
        mc[0] = uint32_t(col.r);
        mc[1] = uint32_t(col.g);
        mc[2] = uint32_t(col.b);
    }
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = x.c[i];
        if (factors) c[i] = ((c[i] * mc[i]) >> 8) & 0xFF;
        // With smoothing, the colour is also multiplied by the factor alpha. It then stays
        // premultiplied like the filtered texel, which matches blend receiving premultiplied =
        // true.
        if (factors && f.smoothing) c[i] = ((c[i] * m) >> 8) & 0xFF;
    }
    if (!f.texture_alpha) {
        if (!factors) {
            out = opaque(f.format, x.c);
            return true;
        }
        // The factor alpha is mapped so that 255 gives 254; at 240 or above the pixel is written
        // opaque.
        const uint32_t sa = (m * 255) >> 8;
        if (sa >= 240) {
            out = opaque(f.format, c);
            return true;
        }
        return blend(f.format, dest, c, sa, f.smoothing, out);
    }
    // A texel alpha of 8 or less leaves the pixel. Otherwise the texel alpha, times the factor
    // alpha when there is one, is the source weight.
    if (x.a <= 8) return false;
    const uint32_t k = factors ? (m * x.a) >> 8 : x.a;
    if (k >= 240) {
        out = opaque(f.format, c);
        return true;
    }
    return blend(f.format, dest, c, k, f.smoothing, out);
}

// ---------------------------------------------------------------------------
// The filler of one table index.
inline void fill(int index, const FixedVertex* in, void* destination, int32_t pitch, const RasterTexture* texture,
                 const RasterColor* colour, const RasterBounds* bounds) {
    const Features f = features_of(index);
    // Colour-only fillers need vertex colours, so indices with neither texturing nor vertex
    // colours draw nothing.
    if (!f.textured && !f.vertex_colours) return;  // the empty filler

    // Sort on y, equal keys in their given order.
    const FixedVertex* s[3] = {&in[0], &in[1], &in[2]};
    std::stable_sort(s, s + 3, [](const FixedVertex* a, const FixedVertex* b) { return a->y < b->y; });
    FixedVertex top = *s[0], mid = *s[1], bot = *s[2];
    // When both colour sources are on, each vertex channel is scaled by the matching global
    // channel over 256 before interpolation.
    if (f.vertex_colours && f.global_colour) {
        const uint32_t k[4] = {uint32_t(colour->a), uint32_t(colour->r), uint32_t(colour->g), uint32_t(colour->b)};
        for (FixedVertex* p : {&top, &mid, &bot}) {
            p->a = int32_t((uint32_t(p->a) * k[0]) >> 8);
            p->r = int32_t((uint32_t(p->r) * k[1]) >> 8);
            p->g = int32_t((uint32_t(p->g) * k[2]) >> 8);
            p->b = int32_t((uint32_t(p->b) * k[3]) >> 8);
        }
    }

    const int32_t top_row = row_fixed(top.y), mid_row = row_fixed(mid.y), bot_row = row_fixed(bot.y);
    // Rows run from ceil(top.y) up to but not including ceil(bot.y). For example, top.y 1.5 and
    // bot.y 1.75 both round to 2, so no row is drawn.
    if (top_row == bot_row) return;

    // Position steps whose 64-bit product would wrap: the triangle is skipped.
    auto step_of = [](int32_t d, int64_t r, int32_t& step) {
        // The 128-bit product catches a slope whose 64-bit product would wrap; its upper word is
        // the 16.16 ratio d/dy.
        const __int128 p = __int128(d) * r;
        if (p > INT64_MAX || p < INT64_MIN) return false;
        step = hi32(uint64_t(int64_t(p)));
        return true;
    };

    const int64_t L = reciprocal(wrap32(int64_t(bot.y) - top.y));
    int32_t step_x;
    if (!step_of(wrap32(int64_t(bot.x) - top.x), L, step_x)) return;
    const int32_t dym = wrap32(int64_t(mid.y) - top.y);
    // xm is the long edge's x at mid.y. When mid lies on it, the triangle has no width and is
    // skipped, which also keeps the reciprocal of mid.x − xm defined.
    const int32_t xm = wrap32(int64_t(top.x) + bits16to47(low_product(step_x, dym)));
    if (mid.x == xm) return;
    int32_t upper_step = 0, lower_step = 0;
    // A half with no rows keeps a zero step, and its reciprocal is never taken.
    if (mid_row != top_row &&
        !step_of(wrap32(int64_t(mid.x) - top.x), reciprocal(wrap32(int64_t(mid.y) - top.y)), upper_step))
        return;
    if (bot_row != mid_row &&
        !step_of(wrap32(int64_t(bot.x) - mid.x), reciprocal(wrap32(int64_t(bot.y) - mid.y)), lower_step))
        return;

    const int n_values = 6;
    int32_t step[6] = {}, long0[6] = {}, col_step[6] = {};
    // p is the distance, 0 to just under 1.0, from top.y down to the first row, so long0 holds
    // each value on the long edge at that row.
    const int32_t p = wrap32((int64_t(top_row) * 65536) - top.y);
    const int64_t W = reciprocal(wrap32(int64_t(mid.x) - xm));
    for (int i = 0; i < n_values; ++i) {
        step[i] = hi32(low_product(wrap32(int64_t(field(bot, i)) - field(top, i)), L));
        long0[i] = wrap32(int64_t(field(top, i)) + bits16to47(low_product(step[i], p)));
        // D is how far mid's value lies from the long edge's value at mid's height. Divided by the
        // width mid.x − xm, it gives the per-pixel step across a row, which is the same on every
        // row.
        const int64_t D = int64_t(field(mid, i)) - ((int64_t(step[i]) * dym) >> 16) - int64_t(field(top, i));
        col_step[i] = hi32(low_product(D, W));
    }
    const int32_t long_x0 = wrap32(int64_t(top.x) + bits16to47(low_product(step_x, p)));
    const int32_t upper_x0 = wrap32(int64_t(top.x) + bits16to47(low_product(upper_step, p)));
    const int32_t q = wrap32((int64_t(mid_row) * 65536) - mid.y);
    // The lower edge starts at mid, so its first row is offset by q from mid.y instead of p from
    // top.y.
    const int32_t lower_x0 = wrap32(int64_t(mid.x) + bits16to47(low_product(lower_step, q)));
    const bool long_left = xm < mid.x;

    // Pitch is in bytes; the stride counts whole pixels and any remainder is dropped.
    const int64_t stride = f.format >= 2 ? int64_t(uint32_t(pitch) >> 1) : int64_t(uint32_t(pitch) >> 2);
    const int64_t pixel_size = f.format >= 2 ? 2 : 4;

    // The bounding box of the corners, with a margin for the drift of the
    // stepped edges, limits the pixels tested.
    const int64_t min_x = std::min({int64_t(top.x), int64_t(mid.x), int64_t(bot.x)}) >> 16;
    const int64_t max_x = (std::max({int64_t(top.x), int64_t(mid.x), int64_t(bot.x)}) >> 16) + 1;
    // The right and bottom limits are exclusive, since the loops stop before x_to and y_to.
    const int64_t x_from = std::max<int64_t>(min_x - 4, bounds->left);
    const int64_t x_to = std::min<int64_t>(max_x + 4, bounds->right);
    const int64_t y_from = std::max<int64_t>(top_row, bounds->top);
    const int64_t y_to = std::min<int64_t>(bot_row, bounds->bottom);

    for (int64_t r = y_from; r < y_to; ++r) {
        const uint32_t n = uint32_t(r - top_row);
        // n · step in 32-bit unsigned arithmetic equals n repeated additions modulo 2^32, so the
        // closed form matches a filler that steps the edge row by row.
        const int32_t long_x = int32_t(uint32_t(long_x0) + n * uint32_t(step_x));
        // Rows before mid_row follow the upper edge from top; later rows follow the lower edge,
        // counted from mid_row.
        const int32_t short_x = r < mid_row ? int32_t(uint32_t(upper_x0) + n * uint32_t(upper_step))
                                            : int32_t(uint32_t(lower_x0) + uint32_t(r - mid_row) * uint32_t(lower_step));
        const int32_t xl = long_left ? long_x : short_x, xr = long_left ? short_x : long_x;
        const int32_t first = ceil_fixed(xl);
        // A span covers columns from ceil(xl) up to but not including ceil(xr). For example, xl
        // 1.25 and xr 4.0 give first 2 and count 2, which are columns 2 and 3.
        const int32_t count = wrap32(int64_t(ceil_fixed(xr)) - first) >> 16;
        const int64_t first_col = first >> 16;
        // Values are interpolated from the long edge, so offset is the distance from it to the
        // first pixel; it is negative when the long edge is on the right.
        const int32_t offset = wrap32(int64_t(first) - long_x);
        char* row = static_cast<char*>(destination) + r * stride * pixel_size;
        for (int64_t c = x_from; c < x_to; ++c) {
            // Every column of the box is visited, but only those in the span are drawn; a count of
            // zero or less skips the whole row.
            if (count <= 0 || c < first_col || c >= first_col + count) continue;
            uint32_t v[6];
            for (int i = 0; i < n_values; ++i) {
                const uint32_t on_edge = uint32_t(long0[i]) + n * uint32_t(step[i]);
                v[i] = on_edge + uint32_t(bits16to47(low_product(col_step[i], offset))) +
                       uint32_t(c - first_col) * uint32_t(col_step[i]);
            }
            const uint32_t dest = load(row, f.format, c);
            uint32_t out;
            const bool write = f.textured ? textured_pixel(f, *texture, *colour, dest, v, out)
                                          : colour_pixel(f.format, dest, v[0], v[1], v[2], v[3], out);
            // A false result means the pixel keeps its old value.
            if (write) store(row, f.format, c, out);
        }
    }
}

// Each index becomes its own function with the RasterVariant signature, with the index fixed at
// compile time.
template <int I>
void fill_entry(const FixedVertex* in, void* destination, int32_t pitch, const RasterTexture* texture,
                const RasterColor* colour, const RasterBounds* bounds) {
    fill(I, in, destination, pitch, texture, colour, bounds);
}

template <size_t... I>
std::array<RasterVariant, 128> make_table(std::index_sequence<I...>) {
    return {{&fill_entry<int(I)>...}};
}

// The reference fillers as a table of the same shape as the real one.
inline const std::array<RasterVariant, 128>& table() {
    // The table is built on the first call and kept, with 128 entries like FillerTable.
    static const std::array<RasterVariant, 128> t = make_table(std::make_index_sequence<128>{});
    return t;
}

}  // namespace Lark::raster_reference
