// Stretched, mirrored-stretched and rotated drawing into a locked 16- or
// 32-bit surface: 16.16 fixed-point stepping, one loop per mode, colour kind
// and destination depth (the source kind is read through Source).
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "framework/display/blit_kernels.h"
#include "framework/graphics/blend_rows.h"
#include "framework/graphics/pixel_math.h"

namespace Lark::blit {

namespace {

using pixel_math::trunc_i32;

// Walks the stretched rectangle: fn(destination pixel, source native value).
template <typename P, bool Mirror, typename Fn>
void stretch_walk(const Target& t, const Source& s, const IntRect& dest, const FloatRect& src, Fn fn) {
    // du and dv are source steps per destination pixel in 16.16: 10 source columns over 20
    // destination columns gives du = 32768, so each source column is used twice.
    const int64_t du = int64_t(src.width * 65536.0 / dest.width);
    const int64_t dv = int64_t(src.height * 65536.0 / dest.height);
    const int64_t u_row = int64_t(src.x * 65536.0);
    int64_t v = int64_t(src.y * 65536.0);
    // Source coordinates are clamped to columns 0 to stride-1 and rows 0 to rows-1, so the walk
    // never reads past the source.
    const int64_t max_u = s.stride - 1, max_v = s.rows - 1;
    for (int32_t j = 0; j < dest.height; ++j, v += dv) {
        const int64_t sy = std::clamp<int64_t>(v >> 16, 0, max_v);
        const size_t row = size_t(sy) * size_t(s.stride);
        // The destination is not clipped, so dest must lie inside the target. Mirrored rows start
        // at the rightmost destination pixel and run left, so the first source column lands on the
        // right.
        P* d = row_of<P>(t, dest.y + j) + (Mirror ? dest.x + dest.width - 1 : dest.x);
        int64_t u = u_row;
        for (int32_t i = 0; i < dest.width; ++i, u += du) {
            const uint32_t val = s.at(row + size_t(std::clamp<int64_t>(u >> 16, 0, max_u)));
            P* p = Mirror ? d - i : d + i;
            fn(*p, val);
        }
    }
}

template <typename P, bool Mirror>
void stretch_t(const Target& t, const Source& s, const IntRect& dest, const FloatRect& src,
               const Color& c, bool additive) {
    // fn receives the source value in its native layout, with the source alpha in its top byte.
    const DisplayFormat& f = *t.format;
    const uint32_t m0 = f.mask[0], m1 = f.mask[1], m2 = f.mask[2];
    const bool white = c == opaque_white;
    const uint32_t ca = uint32_t(c.alpha);
    const uint32_t cm[3] = {ca * uint32_t(c.red) / 255, ca * uint32_t(c.green) / 255,
                            ca * uint32_t(c.blue) / 255};
    // Opaque white, normal: the destination keeps (256-A)/256 and the source fields are added
    // unscaled, as in a premultiplied over; on 32-bit targets the source's top byte goes into the
    // result as well.
    if (!additive && white) {
        stretch_walk<P, Mirror>(t, s, dest, src, [=](P& d, uint32_t v) {
            const uint32_t A = v >> 24;
            // Fully transparent source pixels leave the destination as it is.
            if (A == 0)
                return;
            const uint32_t k = 256 - A, o = d;
            d = P(((((o & m0) * k) >> 8) & m0) + ((((o & m1) * k) >> 8) & m1) +
                  ((((o & m2) * k) >> 8) & m2) + v);
        });
    } else if (!additive) {
        stretch_walk<P, Mirror>(t, s, dest, src, [=](P& d, uint32_t v) {
            // The coverage is the source alpha times the colour alpha /255; the source fields are
            // weighted by cm, the channels already weighted by the colour alpha.
            const uint32_t K = (v >> 24) * ca / 255;
            if (K == 0)
                return;
            const uint32_t k = 256 - K, o = d;
            d = P(((((o & m0) * k + (v & m0) * cm[0]) >> 8) & m0) +
                  ((((o & m1) * k + (v & m1) * cm[1]) >> 8) & m1) +
                  ((((o & m2) * k + (v & m2) * cm[2]) >> 8) & m2));
        });
    } else {
        // Additive: each channel's source and destination amounts are summed and looked up in the
        // saturation table; a source value of 0 leaves the pixel as it was. A coloured source
        // field is scaled by cm/256 first.
        const int32_t* T[3] = {f.saturation[0].data(), f.saturation[1].data(), f.saturation[2].data()};
        stretch_walk<P, Mirror>(t, s, dest, src, [&](P& d, uint32_t v) {
            if (v == 0)
                return;
            const uint32_t o = d;
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = f.mask[ch];
                const int32_t h = f.shift[ch];
                const uint32_t idx = white ? ((o & m) + (v & m)) >> h
                                           : ((v & m) >> h) * cm[ch] / 256 + ((o & m) >> h);
                out |= uint32_t(T[ch][idx]) << h;
            }
            d = P(out);
        });
    }
}

// The four bilinear samples of one destination pixel and their coverages.
struct Taps {
    // Samples, in order: (U,V), (U+1,V), (U,V+1), (U+1,V+1).
    uint32_t p[4];
    // Each sample's weight times its alpha, in 0 to 256 units.
    uint32_t a[4];
    uint32_t d;  // 256 - sum of the coverages
};

// general covers opaque white on the remaining formats; rotate_depth picks the kind.
enum class RotKind { general, packed16, coloured, additive };

template <typename P, RotKind Kind>
void rotate_t(const Target& t, const Source& s, float px, float py, const IntRect& sr,
              const FloatRect& box, const Color& c, double angle, float cx, float cy) {
    const DisplayFormat& f = *t.format;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Along a destination row the source position moves by (cos, sin) in 16.16 per pixel.
    const int64_t du = int64_t(cs * 65536.0), dv = int64_t(sn * 65536.0);
    const int32_t x0 = trunc_i32(box.x), y0 = trunc_i32(box.y);
    // The walk covers box columns x0+first to x0+last, with last starting at the truncated box
    // width minus 1.
    const int64_t last_box = trunc_i32(box.width - 1);
    const float dx0 = float(x0) - cx - px;
    const int64_t W = sr.width, H = sr.height;
    const uint32_t K = f.spread_mask();
    const uint32_t ca = uint32_t(c.alpha);
    const uint32_t cm[3] = {ca * uint32_t(c.red) / 255, ca * uint32_t(c.green) / 255,
                            ca * uint32_t(c.blue) / 255};
    // Unrotated (angle 0): the source steps one pixel per destination pixel
    // and the bilinear weights are the same along a row; at a whole-pixel
    // position only the first tap weighs anything, and the others are not
    // read. The pixels come out as from the general walk.
    const bool level = du == 0x10000 && dv == 0;
    // Unturned rows on byte channels: the same sums with the row's weights,
    // without the taps that weigh nothing (one tap at a whole-pixel
    // position) and with the edges cut once per row.
    const bool bytes = f.has_byte_channels();
    // Used by level_row, which reads each channel as the byte at its shift.
    const uint32_t shifts[3] = {uint32_t(f.shift[0]), uint32_t(f.shift[1]), uint32_t(f.shift[2])};
    const bool xrgb = bytes && shifts[0] == 16 && shifts[1] == 8 && shifts[2] == 0;
    // Tint factors 1 to 256, so a channel of 255 passes the source through at full strength.
    const uint32_t tint[3] = {uint32_t(c.red) + 1, uint32_t(c.green) + 1, uint32_t(c.blue) + 1};
    auto level_row = [&](auto taps, P* drow, int64_t u_row, int64_t v_row, int64_t first, int64_t last,
                         const uint32_t* w) {
        constexpr int N = decltype(taps)::value;
        const int64_t U0 = u_row >> 16, V = v_row >> 16;
        // The row needs source rows V and V+1 inside the rectangle, or nothing is drawn on it.
        if (V < 0 || V + 1 >= H)
            return;
        // lo..hi keeps the destination columns inside the target and the source columns U0+i
        // within 0 to W-2, so the right-hand taps exist.
        const int64_t lo = std::max({first, -int64_t(x0), -U0});
        const int64_t hi = std::min({last, int64_t(t.width) - 1 - x0, W - 2 - U0});
        const size_t stride = size_t(s.stride);
        const size_t base = size_t(sr.y + V) * stride + size_t(int64_t(sr.x) + U0);
        const uint32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
        // Here the kernel paths need 32-bit x8r8g8b8 targets and a source read as plain ARGB
        // pixels, not through s.index.
        if constexpr (N == 1 && Kind == RotKind::general) {
            // On x8r8g8b8 from plain pixels the row kernels do this.
            if (xrgb && !s.index) {
                if (hi >= lo)
                    blend_detail::blend_kernels().level_over(reinterpret_cast<uint32_t*>(drow) + x0 + lo,
                                                             s.argb + base + size_t(lo), int32_t(hi - lo + 1), w0);
                return;
            }
        }
        if constexpr (N == 4) {
            // On x8r8g8b8 from plain pixels the row kernels do this too.
            if (xrgb && !s.index) {
                if (hi >= lo) {
                    // The untinted case passes 256 as both alpha and tint, so the kernel leaves
                    // the sums unscaled.
                    const bool tinted = Kind == RotKind::coloured;
                    const blend_detail::SmoothTaps taps{{w0, w1, w2, w3},
                                                        tinted ? ca : 256u,
                                                        {tinted ? tint[0] : 256u, tinted ? tint[1] : 256u,
                                                         tinted ? tint[2] : 256u}};
                    const uint32_t* row = s.argb + base + size_t(lo);
                    blend_detail::blend_kernels().level_smooth(reinterpret_cast<uint32_t*>(drow) + x0 + lo, row,
                                                               row + stride, int32_t(hi - lo + 1), taps);
                }
                return;
            }
        }
        // Same sums as walk, but writing each channel as the byte at its shift.
        for (int64_t i = lo; i <= hi; ++i) {
            const size_t at = base + size_t(i);
            uint32_t p[4], a[4];
            p[0] = s.argb_at(at);
            if constexpr (N == 4) {
                p[1] = s.argb_at(at + 1);
                p[2] = s.argb_at(at + stride);
                p[3] = s.argb_at(at + stride + 1);
            }
            const uint32_t ws[4] = {w0, w1, w2, w3};
            uint32_t sum_a = 0;
            for (int k = 0; k < N; ++k) {
                // Weights are about 0x10000 in total and alpha is at most 255, so each coverage
                // stays under 256 after >>16.
                a[k] = (ws[k] * (p[k] >> 24)) >> 16;
                if (Kind == RotKind::coloured)
                    a[k] = (a[k] * ca) >> 8;
                sum_a += a[k];
            }
            // What is left of 256 goes to the destination.
            const uint32_t d = 256 - sum_a;
            P& dp = drow[x0 + i];
            const uint32_t old = dp;
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                uint32_t S = 0;
                for (int k = 0; k < N; ++k)
                    S += ((p[k] >> (16 - 8 * ch)) & 0xFF) * a[k];
                uint32_t src;
                if (Kind == RotKind::coloured)
                    src = ch == 2 ? ((S >> 8) * tint[2]) >> 8 : (S * tint[ch]) >> 16;
                else
                    src = S >> 8;
                const uint32_t h = shifts[ch];
                out |= (src << h) + (((((old >> h) & 0xFF) * d) >> 8) << h);
            }
            dp = P(out);
        }
    };
    // Rows are counted while j is below the box height; rows outside the target are skipped.
    for (int32_t j = 0; double(j) < box.height; ++j) {
        const int32_t r = y0 + j;
        if (r < 0 || r >= t.height)
            continue;
        const float dy = float(r) - cy - py;
        // Row start in the source: the offset from the centre, rotated, plus the centre: u =
        // dx*cos - dy*sin + cx and v = dy*cos + dx*sin + cy.
        const int64_t u_row = int64_t((double(dx0) * cs - double(dy) * sn + double(cx)) * 65536.0);
        const int64_t v_row = int64_t((double(dy) * cs + double(cy) + double(dx0) * sn) * 65536.0);
        int64_t first = 0, last = last_box;
        // Narrows first..last to the columns whose u keeps both taps inside the source. A row
        // whose start is already past the side that u moves away from is skipped, and with du
        // zero, u_row alone decides the whole row.
        if (du <= -1) {
            if ((u_row >> 16) < 0)
                continue;
            const int64_t a = ((W << 16) - u_row - 0x27FFF) / du;
            if (a >= 0)
                first = a;
            last = std::min(last, (0x7FFF - u_row) / du);
        } else if (du >= 1) {
            if ((u_row >> 16) >= W - 1)
                continue;
            const int64_t a = (0x10000 - u_row) / du;
            if (a > 0)
                first = a;
            last = std::min(last, ((W << 16) - u_row - 0x17FFF) / du);
        } else if (u_row < 0 || u_row >= (W << 16) - 0x10000) {
            continue;
        }
        // The same narrowing for v against the source height.
        if (dv <= -1) {
            if ((v_row >> 16) < 0)
                continue;
            first = std::max(first, ((H << 16) - v_row - 0x27FFF) / dv);
            last = std::min(last, -(v_row / dv));
        } else if (dv >= 1) {
            if ((v_row >> 16) >= H - 1)
                continue;
            first = std::max(first, (0x10000 - v_row) / dv);
            last = std::min(last, ((H << 16) - v_row - 0x17FFF) / dv);
        } else if (v_row < 0 || v_row >= (H << 16) - 0x10000) {
            continue;
        }
        P* drow = row_of<P>(t, r);
        uint32_t w[4];
        auto weigh = [&w](int64_t u, int64_t v) {
            // Taking the fraction's low bit off and adding 1 keeps fu and fv in 1 to 0xFFFF, so
            // each product fits in 32 bits. At a whole-pixel position the weights are 65534, 0, 0,
            // 0.
            const uint32_t fu = uint32_t(u & 0xFFFE) + 1, fv = uint32_t(v & 0xFFFE) + 1;
            w[0] = ((0x10000 - fu) * (0x10000 - fv)) >> 16;
            w[1] = (fu * (0x10000 - fv)) >> 16;
            w[2] = ((0x10000 - fu) * fv) >> 16;
            w[3] = (fu * fv) >> 16;
        };
        // Taps: 4, or 1 where the other three weigh nothing (their
        // coverage, and so their share of every sum, is 0).
        auto walk = [&](auto taps) {
            constexpr int N = decltype(taps)::value;
            // Rechecks each pixel against the target and the source rectangle before any tap is
            // read.
            for (int64_t i = first; i <= last; ++i) {
                const int64_t col = x0 + i;
                const int64_t u = u_row + i * du, v = v_row + i * dv;
                const int64_t U = u >> 16, V = v >> 16;
                // The cut keeps the samples inside; stay safe at its edges.
                if (col < 0 || col >= t.width || U < 0 || V < 0 || U + 1 >= W || V + 1 >= H)
                    continue;
                // Sample index in the source, offset by the source rectangle's corner.
                const size_t i00 = size_t(sr.y + V) * size_t(s.stride) + size_t(sr.x + U);
                Taps tp;
                tp.p[0] = s.argb_at(i00);
                if constexpr (N == 4) {
                    tp.p[1] = s.argb_at(i00 + 1);
                    tp.p[2] = s.argb_at(i00 + size_t(s.stride));
                    tp.p[3] = s.argb_at(i00 + size_t(s.stride) + 1);
                }
                // Level rows set w once before walk runs; other rows weigh each pixel.
                if (!level)
                    weigh(u, v);
                uint32_t sum_a = 0;
                for (int k = 0; k < N; ++k) {
                    // With one opaque tap of weight 65534, a = 254 and d = 2, so 2/256 of the
                    // destination remains.
                    tp.a[k] = (w[k] * (tp.p[k] >> 24)) >> 16;
                    if (Kind == RotKind::coloured)
                        tp.a[k] = (tp.a[k] * ca) >> 8;
                    sum_a += tp.a[k];
                }
                tp.d = 256 - sum_a;
                P& dp = drow[col];
                const uint32_t old = dp;
                uint32_t S[3] = {0, 0, 0};
                for (int k = 0; k < N; ++k)
                    for (int ch = 0; ch < 3; ++ch)
                        S[ch] += ((tp.p[k] >> (16 - 8 * ch)) & 0xFF) * tp.a[k];
                uint32_t out = 0;
                if (Kind == RotKind::packed16) {
                    // The 16-bit source value from the sums, 5 bits for red and blue, with green's
                    // width from count[1]; red goes to bit 11 on 565 and bit 10 on 555.
                    const uint32_t src = ((S[0] >> 11) << (f.count[1] == 6 ? 11 : 10)) |
                                         ((S[1] >> (16 - f.count[1])) << 5) | (S[2] >> 11);
                    // The destination is scaled by d with 5-bit precision on the spread copy of
                    // the pixel, as in SmoothPlot.
                    const uint32_t q = ((((old | (old << 16)) & K) * (tp.d >> 3)) >> 5) & K;
                    out = src + ((q | (q >> 16)) & 0xFFFF);
                } else {
                    for (int ch = 0; ch < 3; ++ch) {
                        const uint32_t m = f.mask[ch];
                        const int32_t h = f.shift[ch], n = f.count[ch];
                        uint32_t field;
                        // The additive source amount is scaled by cm and reduced to the field's n
                        // bits, then added to the destination field through the saturation table;
                        // red is shifted down before the multiply, the others after.
                        if (Kind == RotKind::additive) {
                            const uint32_t add = ch == 0 ? ((S[0] >> (16 - n)) * cm[0]) >> 8
                                                         : (S[ch] * cm[ch]) >> (24 - n);
                            field = uint32_t(f.saturation[ch][add + ((old & m) >> h)]) << h;
                        } else {
                            uint32_t src;
                            // Tinted fields multiply by the channel+1; blue is shifted down before
                            // the multiply, the others after.
                            if (Kind == RotKind::coloured)
                                src = ch == 2 ? ((S[2] >> 8) * (uint32_t(c.blue) + 1)) >> (16 - n)
                                              : (S[ch] * (uint32_t(channel_of(c, ch)) + 1)) >> (24 - n);
                            else
                                src = S[ch] >> (16 - n);
                            // The source fields are added to the destination field scaled by
                            // d/256.
                            field = (src << h) + ((((old & m) * tp.d) >> 8) & m);
                        }
                        out |= field;
                    }
                }
                dp = P(out);
            }
        };
        // Level rows have the same weights at every pixel, taken once from the row start.
        if (level) {
            weigh(u_row, v_row);
            const bool one_tap = w[1] == 0 && w[2] == 0 && w[3] == 0;
            // Only 32-bit targets of the general or coloured kind with byte channels use
            // level_row; packed16 and additive rows go through walk.
            if constexpr (sizeof(P) == 4 && (Kind == RotKind::general || Kind == RotKind::coloured)) {
                if (bytes) {
                    if (one_tap)
                        level_row(std::integral_constant<int, 1>(), drow, u_row, v_row, first, last, w);
                    else
                        level_row(std::integral_constant<int, 4>(), drow, u_row, v_row, first, last, w);
                    continue;
                }
            }
            if (one_tap) {
                walk(std::integral_constant<int, 1>());
                continue;
            }
        }
        walk(std::integral_constant<int, 4>());
    }
}

template <typename P>
void rotate_depth(const Target& t, const Source& s, float px, float py, const IntRect& sr,
                  const FloatRect& box, const Color& c, bool additive, double angle, float cx,
                  float cy) {
    const DisplayFormat& f = *t.format;
    // additive wins over colour; any colour other than opaque white is coloured; packed16 needs a
    // 16-bit 565 or 555 target with red in the high field.
    if (additive)
        rotate_t<P, RotKind::additive>(t, s, px, py, sr, box, c, angle, cx, cy);
    else if (!(c == opaque_white))
        rotate_t<P, RotKind::coloured>(t, s, px, py, sr, box, c, angle, cx, cy);
    else if (sizeof(P) == 2 && f.red_high && (f.is_565() || f.is_555()))
        rotate_t<P, RotKind::packed16>(t, s, px, py, sr, box, c, angle, cx, cy);
    else
        rotate_t<P, RotKind::general>(t, s, px, py, sr, box, c, angle, cx, cy);
}

}  // namespace

void stretch(const Target& t, const Source& s, const IntRect& dest, const FloatRect& src,
             const Color& c, bool additive, bool mirrored) {
    // Empty destination or source rectangles draw nothing; other depths draw nothing either.
    if (dest.width <= 0 || dest.height <= 0 || s.stride <= 0 || s.rows <= 0)
        return;
    if (t.format->bits == 16)
        mirrored ? stretch_t<uint16_t, true>(t, s, dest, src, c, additive)
                 : stretch_t<uint16_t, false>(t, s, dest, src, c, additive);
    else if (t.format->bits == 32)
        mirrored ? stretch_t<uint32_t, true>(t, s, dest, src, c, additive)
                 : stretch_t<uint32_t, false>(t, s, dest, src, c, additive);
}

void rotate(const Target& t, const Source& s, float px, float py, const IntRect& sr,
            const FloatRect& box, const Color& c, bool additive, double angle, float cx, float cy) {
    // With no rows in the box, nothing is drawn; formats other than 16 or 32 bits draw nothing.
    if (t.format->bits == 16)
        rotate_depth<uint16_t>(t, s, px, py, sr, box, c, additive, angle, cx, cy);
    else if (t.format->bits == 32)
        rotate_depth<uint32_t>(t, s, px, py, sr, box, c, additive, angle, cx, cy);
}

}  // namespace Lark::blit
