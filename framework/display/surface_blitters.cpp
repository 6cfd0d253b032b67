// Rectangle, line and masked-span blitters into a locked 16- or 32-bit
// surface, with the display format's exact integer arithmetic.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/display/blit_kernels.h"
#include "framework/graphics/blend_rows.h"
#include "framework/graphics/pixel_math.h"
#include "tovre/math/float_to_int.h"

namespace Lark::blit {

namespace {

using pixel_math::trunc_i32;

// Applies `op` to every pixel of the rectangle.
template <typename P, typename Op>
void each_pixel(const Target& t, const IntRect& r, Op op) {
    // Covers rows r.y to r.y+r.height-1 and columns r.x to r.x+r.width-1 with no clipping, so the
    // caller keeps the rectangle inside the target; a zero or negative width or height draws
    // nothing. op gets the pixel widened to uint32_t, and its result is cut back to P.
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        P* row = row_of<P>(t, y);
        for (int32_t x = r.x; x < r.x + r.width; ++x)
            row[x] = P(op(uint32_t(row[x])));
    }
}

// Fills the rectangle with the colour, blended by its alpha; 16-bit targets take the variants with
// the extra +1 rounding terms, 32-bit ones the others.
template <typename P>
void fill_normal_t(const Target& t, const IntRect& r, const Color& c) {
    const DisplayFormat& f = *t.format;
    const uint32_t A = uint32_t(c.alpha);
    const bool wide = sizeof(P) == 4;
    // Opaque: one packed value, built once, overwrites every pixel. On 16-bit each channel scales
    // its mask by cc+1, so for a 5-bit mask 0xF800, cc=255 gives (0xF800*256)>>8 = 0xF800 (full)
    // and cc=0 gives 0xF8 & 0xF800 = 0.
    if (A == 255) {
        uint32_t v = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t m = f.mask[ch], cc = uint32_t(channel_of(c, ch));
            v += ((m * (wide ? cc : cc + 1)) >> 8) & m;
        }
        each_pixel<P>(t, r, [v](uint32_t) { return v; });
        return;
    }
    // base holds the colour already weighted by alpha and rounded, (A*cc + 127 or 128) >> 8,
    // placed into each channel's field; it is added unchanged to every pixel.
    uint32_t base = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch], cc = uint32_t(channel_of(c, ch));
        base += ((m * (((A * cc + (wide ? 127 : 128)) >> 8) + 1)) >> 8) & m;
    }
    // The destination keeps k/256 of each channel: A=128 gives k=128, halving each field before
    // base is added.
    const uint32_t k = 256 - A;
    const uint32_t m0 = f.mask[0], m1 = f.mask[1], m2 = f.mask[2];
    each_pixel<P>(t, r, [=](uint32_t d) {
        // Only 16-bit targets add one mask's worth before the shift, rounding each scaled field
        // up.
        const uint32_t round = wide ? 0 : 1;
        return base + ((((d & m0) * k + m0 * round) >> 8) & m0) +
               ((((d & m1) * k + m1 * round) >> 8) & m1) + ((((d & m2) * k + m2 * round) >> 8) & m2);
    });
}

// The additive rule: per channel T[a + ((d AND m) >> h)] << h.
struct AddColor {
    // Per-channel colour amount, alpha-weighted and reduced to the channel's own bit count.
    uint32_t a[3];
    const DisplayFormat* f;
    // a[ch] = alpha*channel/255, shifted down by 8 minus the channel's bit count (no shift from 8
    // bits up): with 5 bits and alpha and channel at 255, 255>>3 = 31. The rule keeps a pointer to
    // fmt, so fmt must outlive it.
    AddColor(const DisplayFormat& fmt, const Color& c) : f(&fmt) {
        for (int ch = 0; ch < 3; ++ch)
            a[ch] = (uint32_t(c.alpha) * uint32_t(channel_of(c, ch)) / 255) >> (8 - std::min(fmt.count[ch], 8));
    }
    // Each field is read down to a plain number, added to a[ch] and looked up in the saturation
    // table, whose entry is shifted back into place; that index reaches a[ch] plus the field's
    // largest value, so the table needs entries up to it. Nothing outside the table entries
    // carries over from d.
    uint32_t operator()(uint32_t d) const {
        uint32_t out = 0;
        for (int ch = 0; ch < 3; ++ch)
            out |= uint32_t(f->saturation[ch][a[ch] + ((d & f->mask[ch]) >> f->shift[ch])])
                   << f->shift[ch];
        return out;
    }
};

// The line colour rule: rounded by half the mask.
struct LineColor {
    // Set when alpha is 255; then every pixel gets value and the destination is not read.
    bool opaque;
    uint32_t value = 0;
    uint32_t k = 0;
    uint32_t m[3];
    // Rounds by adding half the mask before the >>8; translucent colours are first weighted by
    // alpha, (A*cc + 128) >> 8.
    LineColor(const DisplayFormat& f, const Color& c) : opaque(c.alpha == 255) {
        const uint32_t A = uint32_t(c.alpha);
        for (int ch = 0; ch < 3; ++ch) {
            m[ch] = f.mask[ch];
            const uint32_t cc = uint32_t(channel_of(c, ch));
            const uint32_t amount = opaque ? cc : (A * cc + 128) >> 8;
            value += (((m[ch] >> 1) + m[ch] * amount) >> 8) & m[ch];
        }
        k = 256 - A;
    }
    // Translucent: the stored colour plus each destination field scaled by k = 256 - A, with the
    // same half-mask rounding.
    uint32_t operator()(uint32_t d) const {
        if (opaque)
            return value;
        uint32_t out = value;
        for (int ch = 0; ch < 3; ++ch)
            out += (((m[ch] >> 1) + (d & m[ch]) * k) >> 8) & m[ch];
        return out;
    }
};

// The Bresenham walk of the plain lines, driven by the exact end points.
template <typename Plot>
void walk_line(double x1, double y1, double x2, double y2, Plot plot) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double min_x = std::min(x1, x2), max_x = std::max(x1, x2);
    const double min_y = std::min(y1, y2), max_y = std::max(y1, y2);
    // The axis with the larger extent is the major one; equal extents take y as major.
    const bool x_major = std::fabs(dx) > std::fabs(dy);
    // Major axis a, minor axis b.
    double a0, b0, ae, be, min_a, max_a, min_b, max_b;
    // The end points are ordered so the major coordinate rises along the walk.
    if (x_major) {
        const bool first = x1 <= x2;
        a0 = first ? x1 : x2; b0 = first ? y1 : y2; ae = first ? x2 : x1; be = first ? y2 : y1;
        min_a = min_x; max_a = max_x; min_b = min_y; max_b = max_y;
    } else {
        const bool first = y1 <= y2;
        a0 = first ? y1 : y2; b0 = first ? x1 : x2; ae = first ? y2 : y1; be = first ? x2 : x1;
        min_a = min_y; max_a = max_y; min_b = min_x; max_b = max_x;
    }
    // kk is the minor extent and s the minor direction. With a major extent L, the error grows by
    // E = 2*kk when the minor coordinate stays and by G = 2*(kk - L) when it steps, starting from
    // F = E - L.
    const double kk = std::fabs(be - b0);
    const int32_t s = be >= b0 ? 1 : -1;
    const double E = 2 * kk, F = E - (ae - a0), G = 2 * (kk - (ae - a0));
    int32_t r = trunc_i32(b0);
    // The start error takes the fractional minor offset into account; E, F and G lose their
    // fractions through trunc_i32.
    int64_t e = trunc_i32((b0 - r) * trunc_i32(E) + trunc_i32(F));
    const int64_t iE = trunc_i32(E), iG = trunc_i32(G);
    // The first pixel is the truncated start point, plotted before any bound is checked.
    int32_t q = trunc_i32(a0);
    x_major ? plot(q, r) : plot(r, q);
    // Example (0,0) to (4,2): E=4, F=0, G=-4, e=0. The walk plots (0,0), (1,0) with e=4, (2,1)
    // with e=0, (3,1) with e=4, (4,2), then stops at q=5.
    for (++q; q <= ae; ++q) {
        if (e < 1) {
            e += iE;
        } else {
            // A minor step ends the line when the major coordinate is before the segment's range,
            // or the step would leave the minor or major range; the pixel that would have been
            // plotted is dropped.
            if (q < min_a)
                break;
            r += s;
            if (r < min_b || q > max_a || r > max_b)
                break;
            e += iG;
        }
        x_major ? plot(q, r) : plot(r, q);
    }
}

template <typename P, typename Rule>
void line_t(const Target& t, double x1, double y1, double x2, double y2, const Rule& rule) {
    // Each plotted pixel off the target is skipped on its own, and the walk carries on past it.
    walk_line(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= t.width || y >= t.height)
            return;
        P* p = row_of<P>(t, y) + x;
        *p = P(rule(uint32_t(*p)));
    });
}

// Weighted plot of the anti-aliased line.
template <typename P>
struct SmoothPlot {
    const Target& t;
    // The colour packed into the target's fields.
    uint32_t P_;
    // The format's spread mask; zero selects the per-channel blend below.
    uint32_t K;
    uint32_t m[3];
    void operator()(int32_t x, int32_t y, int32_t w) const {
        if (x < 0 || y < 0 || x >= t.width || y >= t.height)
            return;
        // w=255 blends with iw=1, so 1/256 of the destination still shows through.
        w = std::clamp(w, 0, 255);
        P* p = row_of<P>(t, y) + x;
        const uint32_t d = *p, uw = uint32_t(w), iw = 256 - uw;
        uint32_t out = 0;
        // 32-bit: blends the three bytes at bits 0, 8 and 16; the top byte of the result is zero.
        if (sizeof(P) == 4) {
            for (int shift = 0; shift <= 16; shift += 8)
                out |= ((((P_ >> shift) & 0xFF) * uw + ((d >> shift) & 0xFF) * iw) >> 8) << shift;
        } else if (K) {
            // Multiplying by 0x10001 copies the 16-bit pixel into the upper half; masking with K
            // leaves the fields spaced apart so all three blend at once with 5-bit weights (w>>3
            // out of 32), and the two halves are then folded back together.
            const uint32_t sp = (P_ * 0x10001u) & K, sd = (d * 0x10001u) & K;
            const uint32_t q = (((sp * (uw >> 3)) >> 5) & K) + (((sd * (iw >> 3)) >> 5) & K);
            out = (q | (q >> 16)) & 0xFFFF;
        } else {
            // Fallback: a separate masked blend for each channel.
            for (int ch = 0; ch < 3; ++ch)
                out |= (((P_ & m[ch]) * uw + (d & m[ch]) * iw) >> 8) & m[ch];
        }
        *p = P(out);
    }
};

template <typename P>
void line_smooth_t(const Target& t, double x1, double y1, double x2, double y2, const Color& c) {
    const DisplayFormat& f = *t.format;
    // The colour is placed into each field as channel*mask >> 8, without rounding.
    SmoothPlot<P> plot{t, 0, f.spread_mask(), {f.mask[0], f.mask[1], f.mask[2]}};
    for (int ch = 0; ch < 3; ++ch)
        plot.P_ |= ((uint32_t(channel_of(c, ch)) * f.mask[ch]) >> 8) & f.mask[ch];
    const uint32_t A = uint32_t(c.alpha);
    // Below full alpha each weight is scaled by (A+1)/256, and negative weights become 0; at 255
    // the weight passes through and plot clamps it.
    auto weigh = [A](int32_t w) { return A < 255 ? int32_t((uint32_t(std::max(w, 0)) * (A + 1)) >> 8) : w; };

    // The start has the smaller truncated y.
    double xs = x1, ys = y1, xe = x2, ye = y2;
    // After this swap ddy is never negative, so the walk only moves down in y.
    if (trunc_i32(y2) < trunc_i32(y1)) {
        std::swap(xs, xe);
        std::swap(ys, ye);
    }
    const int32_t sx = trunc_i32(xs), sy = trunc_i32(ys), ex = trunc_i32(xe), ey = trunc_i32(ye);
    const int32_t ddx = ex - sx, ddy = ey - sy;
    const int32_t step = ddx >= 0 ? 1 : -1;
    // The axis with the longer pixel run is the major one; equal runs take x as major.
    const bool y_major = std::abs(ddx) < ddy;
    // acc is the minor-axis fraction in 16.16, seeded with the product of the start point's
    // fractional x and y offsets.
    int64_t acc = tovre::math::saturating_int<int64_t>(std::fabs(ys - sy) * std::fabs(xs - sx) * 65536.0);
    const double edx = std::fabs(xe - xs), edy = ye - ys;
    double slope = y_major ? (edy != 0 ? edx / edy : 0) : (edx != 0 ? edy / edx : 0);
    // g is the minor step per major pixel in 16.16; slope is never negative, and step carries the
    // x direction.
    const int64_t g = trunc_i32(slope * 65536.0);

    // The start pixel gets the weight left after the seeded fraction.
    plot(sx, sy, weigh(255 - int32_t(acc >> 8)));
    // Pixels strictly between the two end points; a run of 0 or 1 gives none.
    const int32_t steps = y_major ? ddy - 1 : std::abs(ddx) - 1;
    int32_t x = sx, y = sy;
    for (int32_t i = 0; i < steps; ++i) {
        acc += g;
        // When the fraction passes 1.0 the minor axis steps and only the fraction is kept. Slope
        // 0.5 (g=32768) from acc=0 gives acc=32768, weights 127 and 128, then a carry to acc=0
        // with weight 255.
        if (acc >= 65536) {
            if (y_major)
                x += step;
            else
                ++y;
            acc &= 0xFFFF;
        }
        if (y_major)
            ++y;
        else
            x += step;
        // The top byte of the fraction splits the coverage: 255-fw on the main pixel, fw on its
        // neighbour across the line.
        const int32_t fw = int32_t((acc >> 8) & 0xFF);
        plot(x, y, weigh(255 - fw));
        // The x neighbour is drawn only inside the width; the neighbour below only when y+1 <
        // t.height - 1, so never on the target's last row.
        if (y_major) {
            if (x + step >= 0 && x + step < t.width)
                plot(x + step, y, weigh(fw));
        } else if (y + 1 < t.height - 1) {
            plot(x, y + 1, weigh(fw));
        }
    }
    // The end pixel sits at the truncated end point, weighted by whatever fraction is left.
    plot(ex, ey, weigh(255 - int32_t(acc >> 8)));
}

template <typename P>
void spans_t(const Target& t, const ImageSpan* spans, int32_t count, const Color& c,
             const uint8_t* mask, int32_t mask_x, int32_t mask_y, int32_t stride) {
    const DisplayFormat& f = *t.format;
    // The colour is placed into each field as channel*mask >> 8, without rounding.
    uint32_t col = 0;
    for (int ch = 0; ch < 3; ++ch)
        col |= ((uint32_t(channel_of(c, ch)) * f.mask[ch]) >> 8) & f.mask[ch];
    // The masks in locals: the row's stores cannot change them.
    const uint32_t masks[3] = {f.mask[0], f.mask[1], f.mask[2]};
    // For 32-bit targets with byte channels, the row kernel takes over each span's blend.
    const uint32_t alpha = uint32_t(c.alpha);
    // On byte channels the row kernels fill by the same rule.
    const blend_detail::MaskFillRow kernel =
        sizeof(P) == 4 && f.has_byte_channels() ? blend_detail::blend_kernels().mask_fill : nullptr;
    // Spans on rows outside the target are skipped; the rest are cut to columns 0 to width-1.
    for (int32_t i = 0; i < count; ++i) {
        const ImageSpan& s = spans[i];
        if (s.y < 0 || s.y >= t.height)
            continue;
        const int32_t x0 = std::max(s.x, 0), x1 = std::min(s.x + s.width, t.width);
        P* row = row_of<P>(t, s.y);
        // mrow is offset so that mrow[x] is the mask byte at (x - mask_x, s.y - mask_y); the mask
        // must cover each cut span.
        const uint8_t* mrow = mask + int64_t(s.y - mask_y) * stride - mask_x;
        if constexpr (sizeof(P) == 4) {
            // if constexpr keeps the kernel call, which takes uint32_t rows, out of the 16-bit
            // build.
            if (kernel) {
                if (x1 > x0)
                    kernel(row + x0, mrow + x0, x1 - x0, col, alpha);
                continue;
            }
        }
        for (int32_t x = x0; x < x1; ++x) {
            // A = (mask+1)*alpha >> 8: mask 255 with alpha 255 gives 255, mask 0 gives 0 and
            // leaves the pixel as it was.
            const uint32_t A = ((uint32_t(mrow[x]) + 1) * alpha) >> 8;
            const uint32_t d = row[x];
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = masks[ch];
                out |= (((col & m) * A + (d & m) * (256 - A)) >> 8) & m;
            }
            row[x] = P(out);
        }
    }
}

}  // namespace

// Each public entry dispatches on the depth; formats other than 16 or 32 bits draw nothing.
void fill_normal(const Target& t, const IntRect& r, const Color& c) {
    if (t.format->bits == 16)
        fill_normal_t<uint16_t>(t, r, c);
    else if (t.format->bits == 32)
        fill_normal_t<uint32_t>(t, r, c);
}

void fill_additive(const Target& t, const IntRect& r, const Color& c) {
    const AddColor rule(*t.format, c);
    if (t.format->bits == 16)
        each_pixel<uint16_t>(t, r, rule);
    else if (t.format->bits == 32)
        each_pixel<uint32_t>(t, r, rule);
}

void line_normal(const Target& t, double x1, double y1, double x2, double y2, const Color& c) {
    const LineColor rule(*t.format, c);
    if (t.format->bits == 16)
        line_t<uint16_t>(t, x1, y1, x2, y2, rule);
    else if (t.format->bits == 32)
        line_t<uint32_t>(t, x1, y1, x2, y2, rule);
}

void line_additive(const Target& t, double x1, double y1, double x2, double y2, const Color& c) {
    const AddColor rule(*t.format, c);
    if (t.format->bits == 16)
        line_t<uint16_t>(t, x1, y1, x2, y2, rule);
    else if (t.format->bits == 32)
        line_t<uint32_t>(t, x1, y1, x2, y2, rule);
}

void line_smooth_normal(const Target& t, double x1, double y1, double x2, double y2, const Color& c) {
    if (t.format->bits == 16)
        line_smooth_t<uint16_t>(t, x1, y1, x2, y2, c);
    else if (t.format->bits == 32)
        line_smooth_t<uint32_t>(t, x1, y1, x2, y2, c);
}

void spans_masked(const Target& t, const ImageSpan* spans, int32_t count, const Color& c,
                  const uint8_t* mask, int32_t mask_x, int32_t mask_y, int32_t mask_stride) {
    if (t.format->bits == 16)
        spans_t<uint16_t>(t, spans, count, c, mask, mask_x, mask_y, mask_stride);
    else if (t.format->bits == 32)
        spans_t<uint32_t>(t, spans, count, c, mask, mask_x, mask_y, mask_stride);
}

}  // namespace Lark::blit
