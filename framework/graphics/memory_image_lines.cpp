// Colour drawing of memory images: rectangle fill and clear, masked spans
// and the plain, additive and anti-aliased lines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/pixel_math.h"

namespace Lark {

namespace {

using pixel_math::clamp_channel;
using pixel_math::clamp_color;
using pixel_math::trunc_i32;

// The drawing context clips lines to its clip rect, which lies inside the
// image. A line reaching outside the image (only a direct call makes one) is
// cut to the image first, so its walk stays short.
bool fit_line(double& x1, double& y1, double& x2, double& y2, int32_t w, int32_t h) {
    // Non-finite ends and an empty image draw nothing. When both ends are already inside, the line
    // is used unchanged. Otherwise the result of Graphics::clip_line decides whether anything is
    // drawn.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    if (w <= 0 || h <= 0)
        return false;
    auto inside = [w, h](double x, double y) { return x >= 0 && y >= 0 && x < w && y < h; };
    if (inside(x1, y1) && inside(x2, y2))
        return true;
    return Graphics::clip_line(x1, y1, x2, y2, IntRect(0, 0, w, h));
}

} // namespace

// The draw mode is ignored. An opaque colour is stored directly, a partial alpha blends each pixel
// by the over rule, and alpha 0 leaves the pixels alone. bits_changed runs in every case.
void MemoryImage::fill_rect(const IntRect& rect, const Color& color_in, int32_t) {
    IntRect r = rect.intersection(IntRect(0, 0, width_, height_));
    Color c = clamp_color(color_in);
    if (r.width > 0 && r.height > 0 && c.alpha > 0) {
        uint32_t* p = get_bits();
        if (c.alpha == 255) {
            uint32_t v = c.to_argb();
            for (int32_t j = 0; j < r.height; ++j)
                std::fill_n(p + size_t(r.y + j) * size_t(width_) + size_t(r.x), r.width, v);
        } else {
            for (int32_t j = 0; j < r.height; ++j) {
                uint32_t* row = p + size_t(r.y + j) * size_t(width_) + size_t(r.x);
                for (int32_t i = 0; i < r.width; ++i)
                    row[i] = over_blend(row[i], c.red, c.green, c.blue, c.alpha);
            }
        }
    }
    bits_changed();
}

// The covered pixels become 0: zero alpha and zero colour.
void MemoryImage::clear_rect(const IntRect& rect) {
    IntRect r = rect.intersection(IntRect(0, 0, width_, height_));
    if (r.width > 0 && r.height > 0) {
        uint32_t* p = get_bits();
        for (int32_t j = 0; j < r.height; ++j)
            std::fill_n(p + size_t(r.y + j) * size_t(width_) + size_t(r.x), r.width, 0u);
    }
    bits_changed();
}

void MemoryImage::fill_spans_masked(const ImageSpan* spans, int32_t count, const Color& color_in,
                                    int32_t, const uint8_t* mask, int32_t mask_x, int32_t mask_y,
                                    int32_t mask_stride, int32_t) {
    Color c = clamp_color(color_in);
    if (spans && mask && count > 0) {
        uint32_t* p = get_bits();
        for (int32_t k = 0; k < count; ++k) {
            const ImageSpan& s = spans[k];
            if (s.y < 0 || s.y >= height_ || s.width <= 0)
                continue;
            // The mask row and column are taken relative to (mask_x, mask_y), so the mask must
            // cover every span pixel that falls inside the image.
            const uint8_t* mrow = mask + std::ptrdiff_t(s.y - mask_y) * mask_stride;
            uint32_t* row = p + size_t(s.y) * size_t(width_);
            int32_t first = std::max(s.x, 0);
            // The end is summed in 64 bits so that a large x + width cannot overflow before it is
            // cut to the image width.
            int32_t last = int32_t(std::min<int64_t>(int64_t(s.x) + s.width, width_));
            for (int32_t x = first; x < last; ++x) {
                // The mask value scales the colour alpha. For example, at alpha 255 a mask of 255
                // gives (255 * 256) >> 8 = 255, and a mask of 0 gives 0, which is skipped.
                int32_t a = (c.alpha * (int32_t(mrow[x - mask_x]) + 1)) >> 8;
                if (a == 0)
                    continue;
                row[x] = over_blend(row[x], c.red, c.green, c.blue, a);
            }
        }
    }
    bits_changed();
}

void MemoryImage::draw_line(double x1, double y1, double x2, double y2, const Color& color,
                            int32_t draw_mode) {
    // A horizontal line becomes a one-pixel-tall fill in normal mode, whatever draw_mode is. Both
    // ends are inclusive: x1 = 2.7 and x2 = 5.2 give a = 2, b = 5 and a width of 4.
    if (y1 == y2) {
        // Ends far outside the image are pulled in to just past its edges.
        int32_t a = std::clamp(trunc_i32(std::min(x1, x2)), -1, width_);
        int32_t b = std::clamp(trunc_i32(std::max(x1, x2)), -1, width_);
        fill_rect(IntRect(a, trunc_i32(y1), int32_t(int64_t(b) - a + 1), 1), color, DRAWMODE_NORMAL);
        return;
    }
    if (x1 == x2) {
        int32_t a = std::clamp(trunc_i32(std::min(y1, y2)), -1, height_);
        int32_t b = std::clamp(trunc_i32(std::max(y1, y2)), -1, height_);
        // A vertical line is the same, with the roles of x and y swapped.
        fill_rect(IntRect(trunc_i32(x1), a, 1, int32_t(int64_t(b) - a + 1)), color, DRAWMODE_NORMAL);
        return;
    }
    // Sloped lines in modes other than normal and additive draw nothing, but bits_changed still
    // runs.
    if (fit_line(x1, y1, x2, y2, width_, height_)) {
        if (draw_mode == DRAWMODE_NORMAL)
            draw_line_normal(x1, y1, x2, y2, color);
        else if (draw_mode == DRAWMODE_ADDITIVE)
            draw_line_additive(x1, y1, x2, y2, color);
    }
    bits_changed();
}

void MemoryImage::draw_line_smooth(double x1, double y1, double x2, double y2,
                                   const Color& color, int32_t draw_mode) {
    // Horizontal and vertical lines are never anti-aliased. Sloped lines are anti-aliased only in
    // normal mode.
    if (y1 == y2 || x1 == x2) {
        draw_line(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    if (draw_mode == DRAWMODE_NORMAL && fit_line(x1, y1, x2, y2, width_, height_))
        draw_line_aa(x1, y1, x2, y2, color);
    bits_changed();
}

namespace {

// One Bresenham walk along the major axis m with the minor axis n;
// plot(m, n) is called for every pixel.
template <typename Plot>
void walk_major(double m1, double n1, double m2, double n2, Plot plot) {
    // The bounds are taken before the ends are swapped. The walk stops if the minor coordinate or
    // the step ever leaves the line's own span.
    const double min_m = std::min(m1, m2), max_m = std::max(m1, m2);
    const double min_n = std::min(n1, n2), max_n = std::max(n1, n2);
    double dm = m2 - m1, dn = n2 - n1;
    if (dm < 0) {
        std::swap(m1, m2);
        std::swap(n1, n2);
        dm = -dm;
        dn = -dn;
    }
    int32_t step = 1;
    if (dn < 0) {
        step = -1;
        dn = -dn;
    }
    // The first pixel is plotted before the loop. The loop then runs while k is no greater than
    // the far end, so both ends are included.
    int32_t n = trunc_i32(n1);
    const int32_t first = trunc_i32(m1);
    plot(first, n);
    const int32_t two_dn = trunc_i32(2 * dn);
    const int32_t two_dn_dm = trunc_i32(2 * (dn - dm));
    // The starting decision value includes the fractional part of the minor coordinate, so a line
    // that starts part-way through a pixel steps earlier.
    int64_t d = trunc_i32((n1 - trunc_i32(n1)) * two_dn + trunc_i32(2 * dn - dm));
    for (int64_t k = int64_t(first) + 1; double(k) <= m2; ++k) {
        if (d < 1) {
            d += two_dn;
        } else {
            n += step;
            if (n < min_n || n > max_n || double(k) < min_m || double(k) > max_m)
                return;
            d += two_dn_dm;
        }
        plot(int32_t(k), n);
    }
}

// The Bresenham walk shared by the plain and the additive line; plot(x, y)
// is called for every pixel of the line.
template <typename Plot>
void walk_line(double x1, double y1, double x2, double y2, Plot plot) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    // Steep lines walk along y. The wrapper swaps the coordinates back before calling plot.
    if (std::fabs(y2 - y1) >= std::fabs(x2 - x1))
        walk_major(y1, x1, y2, x2, [&](int32_t y, int32_t x) { plot(x, y); });
    else
        walk_major(x1, y1, x2, y2, plot);
}

} // namespace

void MemoryImage::draw_line_normal(double x1, double y1, double x2, double y2,
                                   const Color& color_in) {
    Color c = clamp_color(color_in);
    uint32_t* p = get_bits();
    const int32_t w = width_, h = height_;
    const int32_t ca = c.alpha;
    // The channel is scaled by 255/256 with rounding. A partial alpha premultiplies it first. For
    // example, an opaque 255 becomes (65025 + 127) >> 8 = 254.
    auto chan = [ca](int32_t v) {
        if (ca == 255)
            return (v * 255 + 127) >> 8;
        int32_t pc = (ca * v + 128) >> 8;
        return (pc * 255 + 127) >> 8;
    };
    const int32_t r = chan(c.red), g = chan(c.green), b = chan(c.blue);
    walk_line(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint32_t& d = p[size_t(y) * size_t(w) + size_t(x)];
        if (ca == 255) {
            d = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
            return;
        }
        // The destination is scaled by (256 - ca)/256 with rounding, the premultiplied colour is
        // added, and the result is clamped. The pixel's alpha is set to 255.
        auto mix = [ca](uint32_t dc, int32_t cc) {
            return uint32_t(clamp_channel(int32_t(((dc * uint32_t(256 - ca)) + 127) >> 8) + cc));
        };
        d = 0xFF000000u | (mix((d >> 16) & 255, r) << 16) | (mix((d >> 8) & 255, g) << 8) |
            mix(d & 255, b);
    });
}

void MemoryImage::draw_line_additive(double x1, double y1, double x2, double y2,
                                     const Color& color_in) {
    Color c = clamp_color(color_in);
    uint32_t* p = get_bits();
    const int32_t w = width_, h = height_;
    // The colour is premultiplied by its alpha. Unlike the additive image draw, each plotted pixel
    // is set fully opaque.
    const uint32_t ar = uint32_t(c.alpha * c.red / 255), ag = uint32_t(c.alpha * c.green / 255),
                   ab = uint32_t(c.alpha * c.blue / 255);
    walk_line(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint32_t& d = p[size_t(y) * size_t(w) + size_t(x)];
        d = 0xFF000000u | (uint32_t(saturation_table[((d >> 16) & 255) + ar]) << 16) |
            (uint32_t(saturation_table[((d >> 8) & 255) + ag]) << 8) |
            uint32_t(saturation_table[(d & 255) + ab]);
    });
}

void MemoryImage::draw_line_aa(double x1, double y1, double x2, double y2, const Color& color_in) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    Color c = clamp_color(color_in);
    uint32_t* p = get_bits();
    const int32_t w = width_, h = height_;
    auto plot = [&](int32_t x, int32_t y, int32_t k) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        // The coverage k is scaled by the colour alpha as (k * (alpha + 1)) >> 8 unless the colour
        // is opaque.
        int32_t a = c.alpha == 255 ? k : (k * (c.alpha + 1)) >> 8;
        uint32_t& d = p[size_t(y) * size_t(w) + size_t(x)];
        d = over_blend(d, c.red, c.green, c.blue, a);
    };
    // The ends are swapped so that y never decreases along the walk.
    if (trunc_i32(y2) < trunc_i32(y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t sx = trunc_i32(x1), sy = trunc_i32(y1), ex = trunc_i32(x2), ey = trunc_i32(y2);
    const int32_t r = ex >= sx ? 1 : -1;
    const int64_t U = std::llabs(int64_t(ex) - sx);
    const int64_t V = int64_t(ey) - sy;
    // The accumulator is a 16.16 fraction. Its high byte is the coverage that goes to the
    // neighbouring pixel, and the first pixel gets the rest.
    uint32_t acc = uint32_t(trunc_i32(std::fabs(y1 - trunc_i32(y1)) * std::fabs(x1 - trunc_i32(x1)) * 65536));
    plot(sx, sy, 255 - int32_t((acc >> 8) & 0xFF));
    int32_t x = sx, y = sy;
    const double dx = (x2 - x1) * r, dy = y2 - y1;
    // For steep lines, each step moves one row, and x advances by r whenever the accumulator
    // passes 0x10000. Each row splits its coverage, 255 - f and f, between x and x + r.
    if (U < V) {
        const uint32_t inc = uint32_t(trunc_i32(dx / dy * 65536));
        for (int64_t i = 0; i < V - 1; ++i) {
            acc += inc;
            if (acc >= 0x10000) {
                x += r;
                acc &= 0xFFFF;
            }
            ++y;
            int32_t f = int32_t((acc >> 8) & 0xFF);
            plot(x, y, 255 - f);
            plot(x + r, y, f);
        }
    } else {
        // For shallow lines, each step moves one column, and the split is between y and y + 1. A
        // zero dx gives no vertical drift.
        const uint32_t inc = dx != 0 ? uint32_t(trunc_i32(dy / dx * 65536)) : 0;
        for (int64_t i = 0; i < U - 1; ++i) {
            acc += inc;
            if (acc >= 0x10000) {
                ++y;
                acc &= 0xFFFF;
            }
            x += r;
            int32_t f = int32_t((acc >> 8) & 0xFF);
            plot(x, y, 255 - f);
            plot(x, y + 1, f);
        }
    }
    // Both ends in one pixel: that pixel was drawn once already.
    if (ex != sx || ey != sy)
        plot(ex, ey, 255 - int32_t((acc >> 8) & 0xFF));
}

} // namespace Lark
