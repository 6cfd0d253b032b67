// Rotated and matrix-transformed drawing of memory images: the rotation with
// its own bilinear sampler, and the quad and triangle-list draws that hand
// textured vertices to the triangle rasteriser.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/pixel_math.h"
#include "framework/raster/raster.h"
#include "framework/util/matrix.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

using pixel_math::clamp_channel;
using pixel_math::clamp_color;

// Every 16.16 fixed-point conversion below goes through here: the value is scaled by 65536 and
// then turned into an int64 by the saturating converter.
inline int64_t trunc64(double v) { return tovre::math::saturating_int<int64_t>(v); }

// Column limits for one 16.16 coordinate of a row: first and last column
// whose 2 x 2 sample lies inside 0 .. size-1. False when the row is skipped.
bool axis_range(int64_t pos, int64_t step, int64_t size, bool is_v, int64_t& first,
                int64_t& last) {
    // Default limits: column 0 and no upper bound. The caller narrows them with the other axis,
    // the box width and the image width.
    first = 0;
    last = INT64_MAX;
    if (step > 0) {
        // With a positive step the position only grows. A row that starts at or past the last
        // pixel with a right or lower neighbour never reaches a valid 2 x 2 sample.
        if (!((pos >> 16) < size - 1))
            return false;
        // Example: step 0x10000, pos -0x28000 (u = -2.5), size 10. f = 0x38000 / 0x10000 = 3, the
        // first column with u = 0.5. last = 0xB0001 / 0x10000 = 11, where u = 8.5 and its
        // neighbour pixel 9 is still inside.
        int64_t f = (0x10000 - pos) / step;
        if (f >= 1)
            first = f;
        last = (size * 0x10000 - pos - 0x17FFF) / step;
    } else if (step < 0) {
        // With a negative step the position only falls, so a row that starts below zero never gets
        // a valid sample.
        if (is_v) {
            if (int16_t(uint16_t(uint64_t(pos) >> 16)) < 0 || pos < 0)
                return false;
        } else if (pos < 0) {
            return false;
        }
        // Example: step -0x10000, pos 0xC8000 (u = 12.5), size 10. f = -0x4FFFF / -0x10000 = 4,
        // where u = 8.5. For u, last = (0x7FFF - 0xC8000) / -0x10000 = 12, where u = 0.5.
        int64_t f = (size * 0x10000 - pos - 0x27FFF) / step;
        if (f >= 0)
            first = f;
        last = is_v ? -(pos / step) : (0x7FFF - pos) / step;
    } else {
        // A zero step holds the position fixed along the row. The whole row is then either valid
        // or skipped.
        if (!(pos >= 0 && pos < (size - 1) * 0x10000))
            return false;
    }
    return true;
}

} // namespace

// Maps the four corners of the source rect forward through the rotation, takes their bounding box,
// and clips it to `clip`. It returns false when nothing of the box remains.
bool MemoryImage::rotated_bounds(float px, float py, const IntRect& sr, const IntRect& clip,
                                 double angle, float cx, float cy, FloatRect& box) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double cu[4] = {0, double(sr.width), double(sr.width), 0};
    const double cv[4] = {0, 0, double(sr.height), double(sr.height)};
    // These start values are replaced by the first corner, so any finite corner sets the box.
    double min_x = 10000000.0, min_y = 10000000.0, max_x = -10000000.0, max_y = -10000000.0;
    for (int k = 0; k < 4; ++k) {
        // This is a rotation about (cx, cy), measured from the rect's top-left and placed at (px,
        // py). At angle 0 it reduces to X = px + u and Y = py + v, so the box is (px, py, width,
        // height).
        double X = px + cx + c * (cu[k] - cx) + s * (cv[k] - cy);
        double Y = py + cy - s * (cu[k] - cx) + c * (cv[k] - cy);
        min_x = std::min(min_x, X);
        max_x = std::max(max_x, X);
        min_y = std::min(min_y, Y);
        max_y = std::max(max_y, Y);
    }
    FloatRect b(min_x, min_y, max_x - min_x, max_y - min_y);
    box = b.intersection(FloatRect(clip.x, clip.y, clip.width, clip.height));
    return box.width > 0 && box.height > 0;
}

// Checks the input, trims the source rect, bounds the rotated rect and then blends. bits_changed
// is reached only when something was blended.
void MemoryImage::draw_image_rotated(Image* src_image, float px, float py, const IntRect& src_rect,
                                     const IntRect& clip, const Color& color, int32_t draw_mode,
                                     double angle, float cx, float cy) {
    if (!src_image)
        return;
    // Any non-null source is marked as drawn from, even one that is not a memory image and ends up
    // drawing nothing.
    src_image->set_drawn_from(true);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    if (!src || !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(angle) ||
        !std::isfinite(cx) || !std::isfinite(cy))
        return;
    // Keep the source rect inside the source; the mapping of the points that
    // remain is unchanged.
    IntRect sr = src_rect.intersection(IntRect(0, 0, src->width_, src->height_));
    // Example: src_rect.x = -3 gives sr.x = 0 and dx = 3. px grows by 3 and cx shrinks by 3, so px
    // + cx and u - cx stay the same for each kept pixel.
    float dx = float(sr.x - src_rect.x), dy = float(sr.y - src_rect.y);
    px += dx;
    py += dy;
    cx -= dx;
    cy -= dy;
    if (sr.width <= 0 || sr.height <= 0)
        return;
    IntRect c = clip.intersection(IntRect(0, 0, width_, height_));
    FloatRect box;
    if (!rotated_bounds(px, py, sr, c, angle, cx, cy, box))
        return;
    // Every draw mode other than DRAWMODE_NORMAL takes the additive path.
    blend_rotated(src, px, py, sr, box, color, draw_mode != DRAWMODE_NORMAL, angle, cx, cy);
    bits_changed();
}

// For each destination row of `box`, maps the row's first column back into the source with the
// inverse rotation, in 16.16 fixed point. It works out the columns whose 2 x 2 sample lies inside
// sr, then steps along the row. Each step takes an alpha-weighted bilinear sample and either adds
// it or blends it over the destination.
void MemoryImage::blend_rotated(MemoryImage* src, float px, float py, const IntRect& sr,
                                const FloatRect& box, const Color& color_in, bool additive,
                                double angle, float cx, float cy) {
    const Color color = clamp_color(color_in);
    // With an opaque white tint, all tint arithmetic below is skipped.
    const bool white = color == opaque_white;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Each destination column moves the source position by (cos, sin). At angle 0, su = 65536 and
    // sv = 0: one source pixel per column, along u only.
    const int64_t su = trunc64(cs * 65536), sv = trunc64(sn * 65536);
    const int64_t W = sr.width, H = sr.height;

    // The source: the pixels, or the colour table through the index bytes.
    const bool paletted = src->color_table_ && src->index_bytes_ && !src->pixels_;
    // When the source is this image, reads come from a snapshot, so pixels already written in this
    // pass are not sampled again.
    MemoryImage self_copy(static_cast<ImageHost*>(nullptr));
    MemoryImage* from = src;
    if (src == this) {
        self_copy.set_bits(get_bits(), width_, height_, false);
        from = &self_copy;
    }
    const uint32_t* pix = paletted ? nullptr : from->get_bits();
    const uint32_t* table = paletted ? from->color_table_ : nullptr;
    const uint8_t* idx = paletted ? from->index_bytes_ : nullptr;
    const size_t stride = size_t(from->width_);
    // `origin` is sr's top-left in the source buffer, so iu and iv below are relative to sr.
    const size_t origin = size_t(sr.y) * stride + size_t(sr.x);
    auto fetch = [&](size_t i) { return paletted ? table[idx[i]] : pix[i]; };

    uint32_t* dst = get_bits();
    // X0 truncates box.x. Column `col` of a row lands at destination x = X0 + col.
    const int32_t X0 = int32_t(box.x);
    const int64_t row_last = int64_t(box.width - 1);
    const uint32_t ca = uint32_t(color.alpha);
    const uint32_t kr = uint32_t(color.red), kg = uint32_t(color.green), kb = uint32_t(color.blue);
    // The tint channels premultiplied by the tint alpha. They are used only on the additive path.
    const uint32_t ar = ca * kr / 255, ag = ca * kg / 255, ab = ca * kb / 255;

    for (int64_t i = 0; double(i) < box.height; ++i) {
        const int64_t Y = int64_t(box.y) + i;
        if (Y < 0 || Y >= height_)
            continue;
        // This inverts the forward rotation in rotated_bounds. ox and oy are the offsets of column
        // 0 of row Y from the destination pivot, and (u0, v0) is its source point.
        const double ox = double(X0) - px - cx, oy = double(Y) - py - cy;
        const int64_t u0 = trunc64((cx + cs * ox - sn * oy) * 65536);
        const int64_t v0 = trunc64((cy + sn * ox + cs * oy) * 65536);
        int64_t fu, lu, fv, lv;
        // Each axis gives its own column limits. The row uses their overlap, capped at the box
        // width.
        if (!axis_range(u0, su, W, false, fu, lu) || !axis_range(v0, sv, H, true, fv, lv))
            continue;
        int64_t first = std::max(fu, fv);
        int64_t last = std::min({lu, lv, row_last});
        // Stay inside this image as well.
        first = std::max<int64_t>(first, -int64_t(X0));
        last = std::min<int64_t>(last, int64_t(width_) - 1 - X0);
        if (first > last)
            continue;
        uint32_t* drow = dst + size_t(Y) * size_t(width_);
        for (int64_t col = first; col <= last; ++col) {
            // The position is found by stepping from (u0, v0), not by rotating again, which
            // matches the limits computed by axis_range.
            const int64_t u = u0 + col * su, v = v0 + col * sv;
            const int64_t iu = u >> 16, iv = v >> 16;
            if (iu < 0 || iv < 0 || iu + 1 >= W || iv + 1 >= H)
                continue; // cannot happen within the limits above; kept as a guard
            // The low bit of each in-pixel fraction is forced to 1, so a fraction is never 0 or
            // 0x10000.
            const uint32_t fu16 = (uint32_t(u) & 0xFFFE) | 1, fv16 = (uint32_t(v) & 0xFFFE) | 1;
            const size_t base = origin + size_t(iv) * stride + size_t(iu);
            const uint32_t p00 = fetch(base), p10 = fetch(base + 1), p01 = fetch(base + stride),
                           p11 = fetch(base + stride + 1);
            // Each weight is the bilinear area of its tap times that tap's alpha, on a 0..255
            // scale. A fully transparent tap adds nothing to colour or coverage.
            uint32_t w00 = ((p00 >> 24) * ((0x10000 - fu16) * (0x10000 - fv16) / 0x10000)) >> 16;
            uint32_t w10 = ((p10 >> 24) * (fu16 * (0x10000 - fv16) / 0x10000)) >> 16;
            uint32_t w01 = ((p01 >> 24) * ((0x10000 - fu16) * fv16 / 0x10000)) >> 16;
            uint32_t w11 = ((p11 >> 24) * (fu16 * fv16 / 0x10000)) >> 16;
            // In normal mode a tint scales coverage by the tint alpha. The additive path applies
            // alpha through ar, ag and ab instead.
            if (!additive && !white) {
                w00 = (ca * w00) >> 8;
                w10 = (ca * w10) >> 8;
                w01 = (ca * w01) >> 8;
                w11 = (ca * w11) >> 8;
            }
            // `sum` is the coverage of the blended sample. Zero leaves the destination untouched.
            const uint32_t sum = w00 + w10 + w01 + w11;
            if (sum == 0)
                continue;
            auto total = [&](int shift) {
                return ((p00 >> shift) & 255) * w00 + ((p10 >> shift) & 255) * w10 +
                       ((p01 >> shift) & 255) * w01 + ((p11 >> shift) & 255) * w11;
            };
            // Each total is channel times weight, i.e. premultiplied colour times 256.
            const uint32_t tr = total(16), tg = total(8), tb = total(0);
            uint32_t P_r, P_g, P_b;
            if (white) {
                P_r = tr / 256;
                P_g = tg / 256;
                P_b = tb / 256;
            } else if (!additive) {
                // Tinting multiplies each channel by (k + 1) / 256, so k = 255 gives the same
                // result as the white path.
                P_r = tr * (kr + 1) / 65536;
                P_g = (tg / 256) * (kg + 1) / 256;
                P_b = (tb / 256) * (kb + 1) / 256;
            } else {
                P_r = (tr / 256) * ar / 256;
                P_g = tg * ag / 65536;
                P_b = tb * ab / 65536;
            }
            uint32_t& d = drow[X0 + col];
            // Adds to each destination channel through saturation_table, with the index capped at
            // 511. The destination alpha byte is kept.
            if (additive) {
                d = (d & 0xFF000000u) |
                    (uint32_t(saturation_table[std::min<uint32_t>(((d >> 16) & 255) + P_r, 511)]) << 16) |
                    (uint32_t(saturation_table[std::min<uint32_t>(((d >> 8) & 255) + P_g, 511)]) << 8) |
                    uint32_t(saturation_table[std::min<uint32_t>((d & 255) + P_b, 511)]);
                continue;
            }
            // Sums of 251 and up are written as fully opaque, replacing the destination.
            if (sum >= 251) {
                d = 0xFF000000u | (std::min<uint32_t>(P_r, 255) << 16) |
                    (std::min<uint32_t>(P_g, 255) << 8) | std::min<uint32_t>(P_b, 255);
                continue;
            }
            // Example onto a transparent pixel (ad = 0): F = sum, so the alpha becomes sum - 1 and
            // each channel P * 256 / sum. This turns the premultiplied sample back into straight
            // colour.
            const uint32_t ad = d >> 24;
            const uint32_t e = 256 - sum;
            // F is one more than the combined alpha of source over destination, in 1..256. Because
            // sum > 0 here, F is at least 1, so the divisions below cannot be by zero.
            const uint32_t F = 256 - (256 - ad) * e / 256;
            auto ch = [&](uint32_t P, uint32_t dc) {
                return std::min<uint32_t>((P * 256 + (dc * ad / 256) * e) / F, 255);
            };
            d = ((F - 1) << 24) | (ch(P_r, (d >> 16) & 255) << 16) | (ch(P_g, (d >> 8) & 255) << 8) |
                ch(P_b, d & 255);
        }
    }
}



} // namespace Lark

namespace Lark {

namespace {

// A memory image as the rasteriser's texture.
class ImageRasterSource final : public RasterSource {
public:
    explicit ImageRasterSource(MemoryImage* image) : image_(image) {}
    void commit_bits() override { image_->commit_bits(); }
    const uint32_t* get_bits() override { return image_->get_bits(); }
    int32_t width() const override { return image_->get_width(); }
    int32_t height() const override { return image_->get_height(); }
    bool has_alpha() const override { return image_->has_alpha(); }
    bool has_transparency() const override { return image_->has_transparency(); }

private:
    // Not owned. The image must outlive the source, which exists only for one rasterise call.
    MemoryImage* image_;
};

static_assert(sizeof(TriVertex) == sizeof(RasterVertex), "vertex layouts match");

// Hands a strip of vertices to the triangle rasteriser.
void rasterise(const TriVertex* vertices, int32_t count, MemoryImage* src, const Color& color,
               int32_t draw_mode, const IntRect& clip, void* dest, int32_t pitch, int32_t format,
               bool smooth, bool vertex_colors) {
    // Nothing is drawn without a destination buffer, a positive pitch and a non-empty clip.
    if (!dest || pitch <= 0 || clip.width <= 0 || clip.height <= 0)
        return;
    RasterVertex rv[4];
    // At most four vertices are copied, so a count above four is cut to four.
    const int32_t n = count < 4 ? count : 4;
    for (int32_t i = 0; i < n; ++i)
        rv[i] = RasterVertex{vertices[i].x, vertices[i].y, vertices[i].u, vertices[i].v,
                             vertices[i].color};
    ImageRasterSource source(src);
    RasterColor c{color.alpha, color.red, color.green, color.blue};
    RasterRect r{clip.x, clip.y, clip.width, clip.height};
    // A null source image passes no texture to the rasteriser.
    rasterise_triangles(rv, n, src ? &source : nullptr, c, draw_mode, r, dest, pitch, format,
                        smooth, vertex_colors);
}

} // namespace

// Builds a four-vertex quad for sr, transforms it by `m`, places it at (x, y) and rasterises it
// with the source as texture.
void MemoryImage::draw_quad_matrix(MemoryImage* src, float x, float y, const Matrix3x3& m,
                                   const IntRect& clip, const Color& color, int32_t draw_mode,
                                   const IntRect& sr, bool smooth, void* dest, int32_t pitch,
                                   int32_t format) {
    if (!src || src->width_ <= 0 || src->height_ <= 0)
        return;
    const float hw = float(sr.width) / 2, hh = float(sr.height) / 2;
    const float w = float(src->width_), h = float(src->height_);
    // Texture coordinates are normalised by the full source size. Example: sr = (10, 0, 20, 20) in
    // a 40-pixel-wide source gives u0 = 0.25 and u1 = 0.75.
    const float u0 = float(sr.x) / w, u1 = float(sr.x + sr.width) / w;
    const float v0 = float(sr.y) / h, v1 = float(sr.y + sr.height) / h;
    // The quad is centred on the origin, so the matrix acts about the centre of sr. The order is
    // top-left, top-right, bottom-left, bottom-right, each with an opaque white vertex colour.
    TriVertex v[4] = {
        {-hw, -hh, u0, v0, 0xFFFFFFFFu},
        {hw, -hh, u1, v0, 0xFFFFFFFFu},
        {-hw, hh, u0, v1, 0xFFFFFFFFu},
        {hw, hh, u1, v1, 0xFFFFFFFFu},
    };
    for (TriVertex& t : v) {
        Vector2 p = m.transform_point(t.x, t.y);
        // The -0.5 shift moves every transformed corner half a pixel up and left of (x, y).
        t.x = p.x + (x - 0.5f);
        t.y = p.y + (y - 0.5f);
    }
    rasterise(v, 4, src, color, draw_mode, clip, dest, pitch, format, smooth, false);
}

// Translates each triangle by (x, y) and rasterises it on its own. A count of zero or less draws
// nothing.
void MemoryImage::draw_triangle_list(MemoryImage* src, const TriVertex (*triangles)[3],
                                     int32_t count, const IntRect& clip, const Color& color,
                                     int32_t draw_mode, float x, float y, bool smooth, void* dest,
                                     int32_t pitch, int32_t format) {
    if (!triangles)
        return;
    for (int32_t k = 0; k < count; ++k) {
        TriVertex v[3];
        bool colors = false;
        for (int i = 0; i < 3; ++i) {
            v[i] = triangles[k][i];
            v[i].x += x;
            v[i].y += y;
            // A triangle uses vertex colours when any of its three colours is non-zero.
            colors = colors || v[i].color != 0;
        }
        rasterise(v, 3, src, color, draw_mode, clip, dest, pitch, format, smooth, colors);
    }
}

// Draws only with a memory-image source and a non-empty clip inside this image. bits_changed is
// called in every case.
void MemoryImage::draw_image_matrix(Image* src_image, float x, float y, const Matrix3x3& matrix,
                                    const IntRect& clip, const Color& color, int32_t draw_mode,
                                    const IntRect& src_rect, bool smooth) {
    if (src_image)
        src_image->set_drawn_from(true);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    IntRect c = clip.intersection(IntRect(0, 0, width_, height_));
    if (src && c.width > 0 && c.height > 0) {
        MemoryImage self_copy(static_cast<ImageHost*>(nullptr));
        if (src == this) {
            // Drawing an image into itself reads from a snapshot taken before any pixel changes.
            self_copy.set_bits(get_bits(), width_, height_, true);
            src = &self_copy;
        }
        // Pitch is width_ * 4 bytes, one 32-bit pixel per column.
        draw_quad_matrix(src, x, y, matrix, c, color, draw_mode, src_rect, smooth, get_bits(),
                         width_ * 4, raster_format());
    }
    bits_changed();
}

// Unlike draw_image_matrix, a null or non-memory source still rasterises the triangles, just with
// no texture.
void MemoryImage::draw_image_triangles(Image* src_image, const TriVertex (*triangles)[3],
                                       int32_t count, const IntRect& clip, const Color& color,
                                       int32_t draw_mode, float x, float y, bool smooth) {
    if (src_image)
        src_image->set_drawn_from(true);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    IntRect c = clip.intersection(IntRect(0, 0, width_, height_));
    if (c.width > 0 && c.height > 0) {
        MemoryImage self_copy(static_cast<ImageHost*>(nullptr));
        if (src == this) {
            self_copy.set_bits(get_bits(), width_, height_, true);
            src = &self_copy;
        }
        draw_triangle_list(src, triangles, count, c, color, draw_mode, x, y, smooth, get_bits(),
                           width_ * 4, raster_format());
    }
    bits_changed();
}

} // namespace Lark
