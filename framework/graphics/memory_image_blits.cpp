// Image-to-image drawing of memory images: straight copies in the normal and
// additive modes, the fractional-position draw and the stretched draws.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/graphics/blend_rows.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/pixel_math.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

using pixel_math::clamp_channel;
using pixel_math::clamp_color;

// Each channel must already lie in 0..255, because a larger value spills into the channel above
// it. The callers clamp first.
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Clips a copy of src_rect placed at (x, y) to both images. False when
// nothing is left.
bool clip_copy(int32_t& x, int32_t& y, IntRect& sr, int32_t src_w, int32_t src_h, int32_t dst_w,
               int32_t dst_h) {
    // First cuts the source rect to the source image and shifts the destination point by the same
    // amount. For example, sr.x = -3 gives s.x = 0 and x += 3. Then it cuts the placed rect to the
    // destination and moves the source origin by whatever was cut there. For example, x = -5 gives
    // d.x = 0, s.x += 5 and a width that is 5 narrower.
    IntRect s = sr.intersection(IntRect(0, 0, src_w, src_h));
    x += s.x - sr.x;
    y += s.y - sr.y;
    IntRect d = IntRect(x, y, s.width, s.height).intersection(IntRect(0, 0, dst_w, dst_h));
    s.x += d.x - x;
    s.y += d.y - y;
    s.width = d.width;
    s.height = d.height;
    x = d.x;
    y = d.y;
    sr = s;
    // The caller's x, y and sr are all rewritten, so afterwards they describe only the part that
    // lands inside both images.
    return s.width > 0 && s.height > 0;
}

// The over rule of the white normal draw: blue is the sum of two truncated terms.
inline uint32_t over_white(uint32_t d, uint32_t s) {
    // n is the resulting alpha. Over a clear pixel (ad = 0) n equals sa, so w = 255 and the source
    // colour almost replaces the old one. Over an opaque pixel (ad = 255) n is 255 and w is sa.
    uint32_t sa = s >> 24;
    uint32_t ad = d >> 24;
    uint32_t n = ad + (255 - ad) * sa / 255;
    // n is 0 only when both alphas are 0. Returning early also avoids dividing by zero in the next
    // line.
    if (n == 0)
        return d;
    uint32_t w = sa * 255 / n;
    uint32_t iw = 256 - w;
    uint32_t r = (((s >> 16) & 255) * w + ((d >> 16) & 255) * iw) / 256;
    uint32_t g = (((s >> 8) & 255) * w + ((d >> 8) & 255) * iw) / 256;
    uint32_t b = (s & 255) * w / 256 + (d & 255) * iw / 256;
    return pack(n, r, g, b);
}

} // namespace

// With a clamped to 1..255, n is at least 1, so the division for w is defined. For example, over
// an opaque pixel n = 255 and w = a. With a = 255 over a clear pixel, n = 255, w = 255 and iw = 1.
uint32_t MemoryImage::over_blend(uint32_t d, int32_t sr, int32_t sg, int32_t sb, int32_t a) {
    if (a <= 0)
        return d; // coverage 0: nothing to add, and no alpha to divide by
    if (a > 255)
        a = 255;
    int32_t ad = int32_t(d >> 24);
    int32_t n = ad + (255 - ad) * a / 255;
    int32_t w = a * 255 / n;
    int32_t iw = 256 - w;
    int32_t r = (sr * w + int32_t((d >> 16) & 255) * iw) / 256;
    int32_t g = (sg * w + int32_t((d >> 8) & 255) * iw) / 256;
    int32_t b = (sb * w + int32_t(d & 255) * iw) / 256;
    // The weighted sums are clamped before packing so that no channel spills into its neighbour.
    return pack(uint32_t(n), uint32_t(clamp_channel(r)), uint32_t(clamp_channel(g)),
                uint32_t(clamp_channel(b)));
}

void MemoryImage::draw_image(Image* src_image, int32_t x, int32_t y, const IntRect& src_rect,
                             const Color& color, int32_t draw_mode) {
    if (!src_image)
        return;
    // The source is marked as drawn from before its type is checked, so a source that is not a
    // memory image is marked even though nothing is drawn. Draw modes other than normal and
    // additive also draw nothing.
    src_image->set_drawn_from(true);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    if (!src)
        return;
    if (draw_mode == DRAWMODE_NORMAL)
        draw_image_normal(src, x, y, src_rect, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        draw_image_additive(src, x, y, src_rect, color);
}

void MemoryImage::draw_image_normal(MemoryImage* src, int32_t x, int32_t y, const IntRect& rect,
                                    const Color& color_in) {
    IntRect sr = rect;
    if (!clip_copy(x, y, sr, src->width_, src->height_, width_, height_))
        return;
    Color color = clamp_color(color_in);
    bool white = color == opaque_white;
    uint32_t* dst = get_bits();
    std::vector<uint32_t> scratch;
    bool self = src == this;
    // Scratch is needed in two cases. A self-draw copies each row into it, and a palettized source
    // without pixels has its rows expanded through the colour table into it.
    if (self || (src->color_table_ && !src->pixels_))
        scratch.resize(size_t(src->width_));

    auto row_of = [&](int32_t sy) -> const uint32_t* {
        const uint32_t* row = src->source_row(sy, scratch.data());
        // The copy is width_ words long, which is the source's own width because source and
        // destination are the same image.
        if (self && row != scratch.data()) {
            // Drawing an image onto itself: read each row before it is written.
            std::memcpy(scratch.data(), row, size_t(width_) * sizeof(uint32_t));
            row = scratch.data();
        }
        return row;
    };

    // The block copy applies only with an opaque white tint onto a destination with neither alpha
    // nor transparency. The source is committed before its mode flags are tested. A forced mode or
    // a pending change sends the draw to the per-pixel kernel instead.
    if (white && !has_alpha_ && !has_transparency_) {
        src->commit_bits();
        if (!src->mode_forced_ && !src->bits_changed_ && !src->has_alpha_ &&
            !src->has_transparency_) {
            // Every source pixel is opaque: the runs would all be copies.
            for (int32_t j = 0; j < sr.height; ++j)
                std::memmove(dst + size_t(y + j) * size_t(width_) + size_t(x),
                             row_of(sr.y + j) + sr.x, size_t(sr.width) * sizeof(uint32_t));
            bits_changed();
            return;
        }
        // Pixel by pixel: transparent ones skipped, opaque ones copied,
        // the others blended.
        const blend_detail::OverOpaqueRow over_opaque = blend_detail::blend_kernels().over_opaque;
        // The kernel gets the destination row and the source row, both already offset to the
        // clipped origin, plus the clipped width.
        for (int32_t j = 0; j < sr.height; ++j)
            over_opaque(dst + size_t(y + j) * size_t(width_) + size_t(x), row_of(sr.y + j) + sr.x, sr.width);
        bits_changed();
        return;
    }

    // This is the tinted path. It is also taken by a white draw onto a destination that has alpha
    // or transparency, which the first branch in the loop handles with over_white.
    const int32_t cr = color.red, cg = color.green, cb = color.blue, ca = color.alpha;
    const bool grey = cr == cg && cg == cb;
    for (int32_t j = 0; j < sr.height; ++j) {
        const uint32_t* s = row_of(sr.y + j) + sr.x;
        uint32_t* d = dst + size_t(y + j) * size_t(width_) + size_t(x);
        for (int32_t i = 0; i < sr.width; ++i) {
            uint32_t sv = s[i];
            if (white) {
                if ((sv >> 24) != 0)
                    d[i] = over_white(d[i], sv);
                continue;
            }
            // The tint alpha scales the source alpha. For example, ca = 128 and source alpha 255
            // give a = 128, and a result of 0 leaves the pixel untouched.
            int32_t a = ca * int32_t(sv >> 24) / 255;
            if (a == 0)
                continue;
            uint32_t dv = d[i];
            int32_t ad = int32_t(dv >> 24);
            // This is the same alpha and weight rule as over_blend. Since a is at least 1, n is
            // never 0.
            int32_t n = ad + (255 - ad) * a / 255;
            int32_t w = a * 255 / n;
            int32_t iw = 256 - w;
            int32_t S_r = int32_t((sv >> 16) & 255), S_g = int32_t((sv >> 8) & 255),
                    S_b = int32_t(sv & 255);
            int32_t D_r = int32_t((dv >> 16) & 255), D_g = int32_t((dv >> 8) & 255),
                    D_b = int32_t(dv & 255);
            int32_t r, g, b;
            // The channels are truncated in different orders: red and blue are scaled by the grey
            // level before weighting, and green after. Reordering the arithmetic shifts results by
            // small amounts.
            if (grey) {
                int32_t k = cr;
                int32_t sr2 = k * S_r / 256;
                int32_t sb2 = k * S_b / 256;
                r = (sr2 * w + D_r * iw) / 256;
                b = sb2 * w / 256 + D_b * iw / 256;
                g = (S_g * w * k / 256 + D_g * iw) / 256;
            } else {
                // Red divides once by 65536, green scales and weights in two steps, and blue sums
                // two truncated terms. The three channels therefore round differently.
                r = (S_r * w * cr + D_r * iw * 256) / 65536;
                g = (S_g * w * cg / 256 + D_g * iw) / 256;
                b = S_b * w * cb / 65536 + D_b * iw / 256;
            }
            d[i] = pack(uint32_t(n), uint32_t(clamp_channel(r)), uint32_t(clamp_channel(g)),
                        uint32_t(clamp_channel(b)));
        }
    }
    bits_changed();
}

// Only the colour channels are added. The destination alpha is kept.
void MemoryImage::draw_image_additive(MemoryImage* src, int32_t x, int32_t y, const IntRect& rect,
                                      const Color& color_in) {
    IntRect sr = rect;
    if (!clip_copy(x, y, sr, src->width_, src->height_, width_, height_))
        return;
    Color color = clamp_color(color_in);
    src->commit_bits();
    const bool src_alpha = src->has_alpha_;
    const bool white = color == opaque_white;
    // The tint is premultiplied by its own alpha. For example, red 200 at alpha 128 gives cr =
    // 100.
    const uint32_t cr = uint32_t(color.red * color.alpha / 255);
    const uint32_t cg = uint32_t(color.green * color.alpha / 255);
    const uint32_t cb = uint32_t(color.blue * color.alpha / 255);
    uint32_t* dst = get_bits();
    // The scratch row is always allocated, because source_row may expand into it whether or not
    // the draw is a self-draw.
    std::vector<uint32_t> scratch(size_t(src->width_));
    const bool self = src == this;
    for (int32_t j = 0; j < sr.height; ++j) {
        const uint32_t* s = src->source_row(sr.y + j, scratch.data());
        if (self && s != scratch.data()) {
            std::memcpy(scratch.data(), s, size_t(width_) * sizeof(uint32_t));
            s = scratch.data();
        }
        s += sr.x;
        uint32_t* d = dst + size_t(y + j) * size_t(width_) + size_t(x);
        for (int32_t i = 0; i < sr.width; ++i) {
            uint32_t sv = s[i], dv = d[i];
            uint32_t S_r = (sv >> 16) & 255, S_g = (sv >> 8) & 255, S_b = sv & 255, sa = sv >> 24;
            uint32_t ar, ag, ab;
            // With a white tint, the source is weighted only by its own alpha, or added unchanged
            // when it has none. Otherwise the premultiplied tint scales it too.
            if (white) {
                if (src_alpha) {
                    ar = S_r * sa / 256; ag = S_g * sa / 256; ab = S_b * sa / 256;
                } else {
                    ar = S_r; ag = S_g; ab = S_b;
                }
            } else if (!src_alpha) {
                ar = S_r * cr / 256; ag = S_g * cg / 256; ab = S_b * cb / 256;
            } else {
                ar = S_r * cr * sa / 65536; ag = S_g * cg * sa / 65536;
                ab = (S_b * cb / 256) * sa / 256;
            }
            // Each sum is at most 255 + 254, so the indices into saturation_table stay at or below
            // 509.
            d[i] = (dv & 0xFF000000u) |
                   (uint32_t(saturation_table[((dv >> 16) & 255) + ar]) << 16) |
                   (uint32_t(saturation_table[((dv >> 8) & 255) + ag]) << 8) |
                   uint32_t(saturation_table[(dv & 255) + ab]);
        }
    }
    bits_changed();
}

void MemoryImage::draw_image_at_float(Image* src, float x, float y, const IntRect& src_rect,
                                      const IntRect& clip, const Color& color,
                                      int32_t draw_mode) {
    if (!src)
        return;
    src->set_drawn_from(true);
    // A draw at a fractional position goes through the rotation path with a zero angle and a zero
    // centre.
    draw_image_rotated(src, x, y, src_rect, clip, color, draw_mode, 0.0, 0.0f, 0.0f);
}

// The source rect is cut in proportion to how much of the destination the clip removes. For
// example, dest (0,0,100,100), src (0,0,50,50) and clip (10,0,50,100) give rx = 0.5, cs.x = 5 and
// cs.width = 25.
bool MemoryImage::clip_stretch(const IntRect& dest, const IntRect& src, const IntRect& clip,
                               IntRect& cd, FloatRect& cs) {
    cd = dest.intersection(clip);
    // An empty destination also returns false, which keeps the ratios below from dividing by zero.
    if (cd.width <= 0 || cd.height <= 0 || dest.width <= 0 || dest.height <= 0)
        return false;
    double rx = double(src.width) / double(dest.width);
    double ry = double(src.height) / double(dest.height);
    cs.x = src.x + (cd.x - dest.x) * rx;
    cs.y = src.y + (cd.y - dest.y) * ry;
    cs.width = src.width + (cd.width - dest.width) * rx;
    cs.height = src.height + (cd.height - dest.height) * ry;
    return true;
}

// The draw mode is ignored here. The smooth stretch also ignores the colour.
void MemoryImage::draw_image_stretched(Image* src_image, const IntRect& dest_rect,
                                       const IntRect& src_rect, const IntRect& clip,
                                       const Color& color, int32_t, bool quick) {
    if (!src_image)
        return;
    src_image->set_drawn_from(true);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    if (!src)
        return;
    IntRect cd;
    FloatRect cs;
    if (!clip_stretch(dest_rect, src_rect, clip, cd, cs))
        return;
    if (quick)
        stretch_quick(src, cd, cs, color);
    else
        stretch_smooth(src, cd, cs);
}

void MemoryImage::stretch_quick(MemoryImage* src, const IntRect& dest, const FloatRect& s,
                                const Color& color) {
    // Only an opaque white tint draws anything. With another colour, only bits_changed runs.
    if (color == opaque_white && src->width_ > 0 && src->height_ > 0 && dest.width > 0 &&
        dest.height > 0) {
        MemoryImage* from = src;
        MemoryImage self_copy_holder(static_cast<ImageHost*>(nullptr));
        if (src == this) {
            // Stretching an image onto itself reads from a copy of its pixels.
            self_copy_holder.set_bits(get_bits(), width_, height_, false);
            from = &self_copy_holder;
        }
        // This samples the nearest pixel. Output pixel j reads source x = s.x + j * step_x,
        // converted to an integer and clamped into the source. For example, a 25-wide source over
        // a 50-wide destination steps 0.5 per pixel.
        double step_x = s.width / dest.width;
        double step_y = s.height / dest.height;
        uint32_t* dst = get_bits();
        std::vector<uint32_t> scratch(size_t(from->width_));
        for (int32_t i = 0; i < dest.height; ++i) {
            int32_t yy = dest.y + i;
            // The clipped destination comes from the caller's clip, which may reach outside this
            // image, so rows and columns outside it are skipped.
            if (yy < 0 || yy >= height_)
                continue;
            int32_t sy = tovre::math::saturating_int<int32_t>(s.y + i * step_y);
            sy = std::clamp(sy, 0, from->height_ - 1);
            const uint32_t* row = from->source_row(sy, scratch.data());
            uint32_t* d = dst + size_t(yy) * size_t(width_);
            for (int32_t j = 0; j < dest.width; ++j) {
                int32_t xx = dest.x + j;
                if (xx < 0 || xx >= width_)
                    continue;
                int32_t sx = std::clamp(tovre::math::saturating_int<int32_t>(s.x + j * step_x), 0, from->width_ - 1);
                uint32_t sv = row[sx];
                // Fully transparent source pixels are skipped. All others go through the same over
                // rule as the white normal draw.
                if ((sv >> 24) != 0)
                    d[xx] = over_white(d[xx], sv);
            }
        }
    }
    bits_changed();
}

namespace {

// These are weighted channel sums. A full horizontal weight of 257 times a full vertical weight of
// 256 gives 65792 per unit of channel value. So a full-coverage 255 sums to 16776960, and shifting
// right by 16 brings it back to 255.
struct Acc {
    uint32_t b = 0, g = 0, r = 0, a = 0;
    void add(uint32_t v, uint32_t w) {
        b += (v & 255) * w;
        g += ((v >> 8) & 255) * w;
        r += ((v >> 16) & 255) * w;
        a += (v >> 24) * w;
    }
    void add(const Acc& o, uint32_t w) {
        b += o.b * w;
        g += o.g * w;
        r += o.r * w;
        a += o.a * w;
    }
};

// One axis of the smooth stretch: the contributions of area positions
// 0 .. area-1 to output positions (1-based, with spare slots around).
struct Tap {
    int32_t from;  // area position
    int32_t to;    // output slot
    uint32_t weight;
};

// This builds the weights for one axis. When shrinking, each source position covers an interval of
// length r in output units, starting at m, and its weight is split between slot tm and slot tm + 1
// where that interval crosses a slot boundary. When enlarging, each output slot interpolates
// linearly between two neighbouring source positions.
std::vector<Tap> stretch_taps(double src_pos, double src_size, int32_t origin, int32_t area,
                              int32_t dest_size, uint32_t full) {
    std::vector<Tap> taps;
    const int32_t slots = dest_size + 4;
    auto push = [&](int32_t from, int32_t to, uint32_t w) {
        // Zero weights and slots outside the 0 .. dest_size + 3 range are dropped. The source
        // position is clamped into the area.
        if (w == 0 || to < 0 || to >= slots)
            return;
        taps.push_back({std::clamp(from, 0, area - 1), to, w});
    };
    if (double(dest_size) <= src_size) {
        double r = dest_size / src_size;
        for (int32_t i = 0; i < area; ++i) {
            double m = r * (origin - src_pos) + 1 + r * i;
            int32_t tm = int32_t(m), tmr = int32_t(m + r);
            // For example, with r = 0.5 and full = 257: m = 1.25 stays inside slot 1 and gets 128.
            // m = 1.75 straddles slots 1 and 2 and gives 64 to each.
            if (tm == tmr) {
                push(i, tm, uint32_t(int32_t(r * full)));
            } else {
                push(i, tm, uint32_t(int32_t((tmr - m) * full)));
                push(i, tm + 1, uint32_t(int32_t((r + m - tmr) * full)));
            }
        }
    } else {
        // The spacing g puts the first output sample at src_pos and the last at src_pos + src_size
        // - 1. For example, a source of 2 stretched to 3 gives g = 0.5, so the middle slot takes
        // 128 from each source pixel at full = 256.
        double g = dest_size == 1 ? src_size / dest_size : (src_size - 1) / (dest_size - 1);
        for (int32_t i = 1; i <= dest_size; ++i) {
            double u = g * (i - 1) + src_pos;
            int32_t t = int32_t(u);
            double frac = u - t;
            uint32_t w0 = uint32_t(int32_t((1 - frac) * full));
            int32_t a0 = t - origin;
            // The right neighbour is capped at the last area position, so the final sample reads
            // that position twice instead of past the end.
            int32_t a1 = std::min(a0 + 1, area - 1);
            push(a0, i, w0);
            push(a1, i, full - w0);
        }
    }
    return taps;
}

} // namespace

void MemoryImage::stretch_smooth(MemoryImage* src, const IntRect& dest, const FloatRect& s) {
    // The source area runs from the floor of the start, but not below 0, to the ceiling of the
    // end, and is cut to the source image. Taps index positions relative to this origin.
    int32_t x0 = std::max(0, tovre::math::saturating_int<int32_t>(std::floor(s.x)));
    int32_t y0 = std::max(0, tovre::math::saturating_int<int32_t>(std::floor(s.y)));
    int32_t aw = tovre::math::saturating_int<int32_t>(std::ceil(s.x - x0 + s.width));
    int32_t ah = tovre::math::saturating_int<int32_t>(std::ceil(s.y - y0 + s.height));
    aw = std::min(aw, src->width_ - x0);
    ah = std::min(ah, src->height_ - y0);
    if (aw < 1 || ah < 1 || dest.width < 1 || dest.height < 1) {
        // Even when nothing is drawn, bits_changed still runs.
        bits_changed();
        return;
    }
    const int32_t dw = dest.width, dh = dest.height;
    // The accumulators have two spare slots on each side of every row and
    // column: a size whose slot counts or byte counts do not fit is refused.
    int32_t cols = 0, rows = 0;
    size_t hbytes = 0, vbytes = 0;
    // This is the largest byte count a vector of Acc can hold. Both accumulator grids are checked
    // against it before they are allocated.
    const size_t most = std::vector<Acc>().max_size() * sizeof(Acc);
    if (__builtin_add_overflow(dw, 4, &cols) || __builtin_add_overflow(dh, 4, &rows) ||
        __builtin_mul_overflow(size_t(ah) * sizeof(Acc), size_t(cols), &hbytes) ||
        __builtin_mul_overflow(size_t(rows) * sizeof(Acc), size_t(cols), &vbytes) || hbytes > most ||
        vbytes > most) {
        bits_changed();
        return;
    }
    // The horizontal and vertical full weights are 257 and 256, so a full-coverage sum of 255
    // survives the final shift by 16 without rounding down to 254.
    std::vector<Tap> htaps = stretch_taps(s.x, s.width, x0, aw, dw, 257);
    std::vector<Tap> vtaps = stretch_taps(s.y, s.height, y0, ah, dh, 256);

    MemoryImage self_copy_holder(static_cast<ImageHost*>(nullptr));
    MemoryImage* from = src;
    if (src == this) {
        self_copy_holder.set_bits(get_bits(), width_, height_, false);
        from = &self_copy_holder;
    }
    // Horizontal pass: every row of the source area into cols accumulators.
    std::vector<Acc> hacc(size_t(ah) * size_t(cols));
    std::vector<uint32_t> scratch(size_t(from->width_));
    for (int32_t j = 0; j < ah; ++j) {
        const uint32_t* row = from->source_row(y0 + j, scratch.data()) + x0;
        Acc* out = hacc.data() + size_t(j) * size_t(cols);
        for (const Tap& t : htaps)
            out[t.to].add(row[t.from], t.weight);
    }
    // Vertical pass.
    std::vector<Acc> vacc(size_t(rows) * size_t(cols));
    // Each vertical tap adds a whole row of horizontal sums, scaled by its weight, into one output
    // row.
    for (const Tap& t : vtaps) {
        const Acc* in = hacc.data() + size_t(t.from) * size_t(cols);
        Acc* out = vacc.data() + size_t(t.to) * size_t(cols);
        for (int32_t c = 0; c < cols; ++c)
            out[c].add(in[c], t.weight);
    }
    uint32_t* dst = get_bits();
    // Output slots 1..dw map to destination columns dest.x .. dest.x + dw - 1. Slot 0 and the
    // trailing slots are the spare ones.
    for (int32_t j = 1; j <= dh; ++j) {
        int32_t yy = dest.y + j - 1;
        if (yy < 0 || yy >= height_)
            continue;
        const Acc* in = vacc.data() + size_t(j) * size_t(cols);
        uint32_t* d = dst + size_t(yy) * size_t(width_);
        for (int32_t i = 1; i <= dw; ++i) {
            int32_t xx = dest.x + i - 1;
            if (xx < 0 || xx >= width_)
                continue;
            const Acc& p = in[i];
            // The sums are capped at 255 after the shift, because overlapping taps can push them
            // past 255.
            uint32_t A = std::min<uint32_t>(p.a >> 16, 255);
            if (A == 0)
                continue;
            uint32_t S_r = std::min<uint32_t>(p.r >> 16, 255);
            uint32_t S_g = std::min<uint32_t>(p.g >> 16, 255);
            uint32_t S_b = std::min<uint32_t>(p.b >> 16, 255);
            uint32_t dv = d[xx];
            uint32_t ad = dv >> 24;
            // The colour uses A/256 as its weight while the alpha uses the over rule. For example,
            // A = 255 over an opaque pixel keeps 1/256 of the old colour.
            uint32_t r = S_r * A / 256 + ((dv >> 16) & 255) * (256 - A) / 256;
            uint32_t g = S_g * A / 256 + ((dv >> 8) & 255) * (256 - A) / 256;
            uint32_t b = S_b * A / 256 + (dv & 255) * (256 - A) / 256;
            uint32_t n = ad + (255 - ad) * A / 255;
            d[xx] = pack(n, std::min<uint32_t>(r, 255), std::min<uint32_t>(g, 255),
                         std::min<uint32_t>(b, 255));
        }
    }
    bits_changed();
}

} // namespace Lark
