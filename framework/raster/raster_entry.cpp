// Triangle drawing entry, filler table and polygon clipper of the software
// rasteriser. Built with -ffp-contract=off (project-wide): the clipper's
// (B - A) * t + A must not be fused, or clipped vertices move.
#include "framework/raster/raster.h"
#include "framework/raster/raster_fillers.h"
#include "tovre/math/float_to_int.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Lark {

RasterVariant raster_variant_table[128] = {};

int raster_format_block(int32_t format) {
    switch (format) {
    case raster_format_rgb555: return 96;
    case raster_format_rgb565: return 64;
    case raster_format_rgb888: return 32;
    default: return 0;
    }
}

namespace raster_detail {

std::vector<FillerSet> runnable_filler_sets() {
    std::vector<FillerSet> sets{{"base", &base::filler_table}};
#if RASTER_HAS_X86_FILLERS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) sets.push_back({"avx2", &avx2::filler_table});
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
        sets.push_back({"avx512", &avx512::filler_table});
#endif
    return sets;
}

const FillerTable& filler_table() {
    static const FillerTable* const best = runnable_filler_sets().back().table;
    return *best;
}

}  // namespace raster_detail

RasterVariant raster_filler_for_index(int index) {
    if (index < 0 || index >= 128) return nullptr;
    return raster_detail::filler_table()[static_cast<size_t>(index)];
}

void fill_triangle_variant_table() {
    const raster_detail::FillerTable& table = raster_detail::filler_table();
    for (int i = 0; i < 128; ++i) raster_variant_table[i] = table[static_cast<size_t>(i)];
}

void reset_triangle_variant_table() {
    for (auto& e : raster_variant_table) e = nullptr;
}

RasterTextureView RasterTextureView::scanned(const uint32_t* pixels, int32_t width, int32_t height) {
    bool alpha = false, transparency = false;
    if (pixels && width > 0 && height > 0) {
        const int64_t n = int64_t(width) * height;
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t a = pixels[i] >> 24;
            if (a == 0) transparency = true;
            else if (a != 255) alpha = true;
        }
    } else {
        transparency = true;
    }
    return RasterTextureView(pixels, width, height, alpha, transparency);
}

// ---------------------------------------------------------------------------
// Clipper

namespace {

enum class Side { left, right, top, bottom };

template <Side S>
inline bool outside(const RasterVertex& p, float bound) {
    if constexpr (S == Side::left) return p.x < bound;
    else if constexpr (S == Side::right) return p.x > bound;
    else if constexpr (S == Side::top) return p.y < bound;
    else return p.y > bound;
}

// One channel at factor t (finite: see cross). The result stays in 0..255
// whatever rounding does to t near its ends.
inline uint32_t lerp_channel(uint32_t a, uint32_t b, int shift, float t) {
    const int ca = int((a >> shift) & 0xFF);
    const int cb = int((b >> shift) & 0xFF);
    float f = float(ca) + float(cb - ca) * t;
    if (!(f >= 0.0f)) f = 0.0f;
    if (f > 255.0f) f = 255.0f;
    return uint32_t(int(f)) << shift;
}

// The point where edge A (outside) - B (inside) crosses the bound, always
// computed from the outside end so that shared edges give the same point.
template <Side S>
inline const RasterVertex* cross(const RasterVertex& a, const RasterVertex& b, float bound,
                                 ClipWorkspace& ws) {
    float t;
    if constexpr (S == Side::left || S == Side::right) t = (bound - a.x) / (b.x - a.x);
    else t = (bound - a.y) / (b.y - a.y);
    RasterVertex& n = ws.pool[ws.used++];
    n.x = (b.x - a.x) * t + a.x;
    n.y = (b.y - a.y) * t + a.y;
    n.u = (b.u - a.u) * t + a.u;
    n.v = (b.v - a.v) * t + a.v;
    // Edges of huge extent overflow the difference and give a factor that is
    // not finite (such points are dropped after clipping); the colour then
    // comes from the outside end, and no NaN reaches the integer conversion.
    const float tc = std::isfinite(t) ? t : 0.0f;
    n.colour = lerp_channel(a.colour, b.colour, 24, tc) | lerp_channel(a.colour, b.colour, 16, tc) |
               lerp_channel(a.colour, b.colour, 8, tc) | lerp_channel(a.colour, b.colour, 0, tc);
    return &n;
}

template <Side S>
unsigned clip_stage(const RasterVertex* const* in, const RasterVertex** out, float bound,
                    ClipWorkspace& ws) {
    unsigned n = 0;
    while (in[n]) ++n;
    unsigned emitted = 0;
    for (unsigned i = 0; i < n; ++i) {
        const RasterVertex* c = in[i];
        const RasterVertex* nx = in[i + 1 < n ? i + 1 : 0];
        const bool c_out = outside<S>(*c, bound);
        const bool n_out = outside<S>(*nx, bound);
        // A polygon of three or more vertices gains at most one vertex per
        // stage; a fixed cap keeps damaged input from running past the lists.
        if (emitted + 2 > 63 || ws.used + 1 > 64) break;
        if (!c_out) {
            out[emitted++] = c;
            if (n_out) out[emitted++] = cross<S>(*nx, *c, bound, ws);
        } else if (!n_out) {
            out[emitted++] = cross<S>(*c, *nx, bound, ws);
        }
    }
    out[emitted] = nullptr;
    return emitted;
}

}  // namespace

unsigned ClipPolygonToRect(const RasterVertex* const* input, const RasterVertex** out, float left,
                           float right, float top, float bottom, ClipWorkspace& ws) {
    ws.used = 0;
    if (clip_stage<Side::left>(input, ws.scratch, left, ws) < 3) return 0;
    if (clip_stage<Side::right>(ws.scratch, out, right, ws) < 3) return 0;
    if (clip_stage<Side::top>(out, ws.scratch, top, ws) < 3) return 0;
    const unsigned n = clip_stage<Side::bottom>(ws.scratch, out, bottom, ws);
    if (n < 3) {
        out[0] = nullptr;
        return 0;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Entry

namespace {

// float -> 16.16 with truncation toward zero; values beyond the 32-bit range
// saturate (callers reject NaN first).
inline int32_t to_fixed(float f) { return tovre::math::saturating_int<int32_t>(f * 65536.0f); }

inline int32_t channel16(uint32_t colour, int shift) { return int32_t(((colour >> shift) & 0xFF) << 16); }

inline bool finite_xy(const RasterVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool finite_uv(const RasterVertex& v) { return std::isfinite(v.u) && std::isfinite(v.v); }

// Whether no stage of the clipper would find the point outside (x and y
// finite).
inline bool inside_rect(const RasterVertex& p, float left, float right, float top, float bottom) {
    return !(p.x < left) && !(p.x > right) && !(p.y < top) && !(p.y > bottom);
}

}  // namespace

void rasterise_triangles(const RasterVertex* vertices, int32_t count, RasterSource* texture,
                         const RasterColor& colour, int32_t /*draw_mode*/, const RasterRect& clip,
                         void* destination, int32_t pitch, int32_t format, bool smoothing,
                         bool vertex_colours) {
    const float left = float(clip.x);
    const float top = float(clip.y);
    const float right = float(int64_t(clip.x) + clip.width - 1);
    const float bottom = float(int64_t(clip.y) + clip.height - 1);

    const RasterColor col = colour;
    const bool global_colour = col.a != 255 || col.r != 255 || col.g != 255 || col.b != 255;

    bool texture_alpha = false;
    if (texture) {
        texture->commit_bits();
        texture_alpha = texture->has_alpha() || texture->has_transparency() || smoothing;
    }
    if (count < 3 || !vertices) return;

    // A positive pitch is part of the contract; without it the row step would
    // point anywhere.
    assert(pitch > 0);
    if (pitch <= 0 || !destination) return;

    const int index = raster_format_block(format) + (texture ? raster_feature_textured : 0) +
                      (texture_alpha ? raster_feature_texture_alpha : 0) +
                      (vertex_colours ? raster_feature_vertex_colours : 0) +
                      (global_colour ? raster_feature_global_colour : 0) +
                      (smoothing ? raster_feature_smoothing : 0);
    const RasterVariant filler = raster_variant_table[index];
    if (!filler) return;

    int32_t tex_w = 0, tex_h = 0;
    if (texture) {
        tex_w = texture->width();
        tex_h = texture->height();
        // The fillers index the texels with 32-bit numbers.
        if (tex_w < 0 || tex_h < 0 || int64_t(tex_w) * tex_h > INT32_MAX) return;
    }

    const RasterBounds bounds{clip.x, clip.y, int32_t(std::min<int64_t>(int64_t(clip.x) + clip.width, INT32_MAX)),
                              int32_t(std::min<int64_t>(int64_t(clip.y) + clip.height, INT32_MAX))};
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;

    ClipWorkspace ws;
    const RasterVertex* poly[65];
    FixedVertex fixed[64];
    RasterTexture tex{};

    const float fw = float(tex_w);
    const float fh = float(tex_h);

    for (int32_t k = 0; k + 2 < count; ++k) {
        const RasterVertex* tri[4] = {&vertices[k], (k & 1) ? &vertices[k + 2] : &vertices[k + 1],
                                      (k & 1) ? &vertices[k + 1] : &vertices[k + 2], nullptr};
        bool ok = true;
        for (int i = 0; i < 3; ++i) ok = ok && finite_xy(*tri[i]) && (!texture || finite_uv(*tri[i]));
        if (!ok) continue;

        // A triangle inside the rectangle comes out of the clipper as it went
        // in: such triangles skip it.
        unsigned n = 3;
        if (inside_rect(*tri[0], left, right, top, bottom) && inside_rect(*tri[1], left, right, top, bottom) &&
            inside_rect(*tri[2], left, right, top, bottom)) {
            poly[0] = tri[0];
            poly[1] = tri[1];
            poly[2] = tri[2];
            poly[3] = nullptr;
        } else {
            n = ClipPolygonToRect(tri, poly, left, right, top, bottom, ws);
            if (n < 3) continue;
        }

        // Clipped vertices lie on the rectangle up to float rounding; one far
        // off it only comes from absurd magnitudes, and is not drawn.
        for (unsigned i = 0; i < n && ok; ++i) {
            const RasterVertex& p = *poly[i];
            ok = p.x >= left - 1.0f && p.x <= right + 1.0f && p.y >= top - 1.0f &&
                 p.y <= bottom + 1.0f && (!texture || finite_uv(p));
        }
        if (!ok) continue;

        for (unsigned i = 0; i < n; ++i) {
            const RasterVertex& p = *poly[i];
            FixedVertex& f = fixed[i];
            f.x = to_fixed(p.x);
            f.y = to_fixed(p.y);
            if (texture) {
                f.u = to_fixed(fw * p.u);
                f.v = to_fixed(fh * p.v);
            } else {
                f.u = 0;
                f.v = 0;
            }
            if (vertex_colours) {
                f.a = channel16(p.colour, 24);
                f.r = channel16(p.colour, 16);
                f.g = channel16(p.colour, 8);
                f.b = channel16(p.colour, 0);
            } else {
                f.a = f.r = f.g = f.b = 0;
            }
        }

        if (texture) {
            const uint32_t* bits = texture->get_bits();
            if (!bits) continue;  // the texture cannot give its pixels now (self-draw on a locked surface)
            int s = 0;
            for (uint32_t w = uint32_t(tex_w); w > 1; w >>= 1) ++s;
            tex.texels = bits;
            tex.width = tex_w;
            tex.height = tex_h;
            tex.texel_count = tex_w * tex_h;
            tex.shift = 16 - s;
            tex.max_u = int32_t(uint32_t(tex_w - 1) << 16);
            tex.max_v = int32_t(uint32_t(tex_h - 1) << 16);
        }

        filler(fixed, destination, pitch, &tex, &col, &bounds);
        for (unsigned j = 3; j < n; ++j) {
            fixed[1] = fixed[j - 1];
            fixed[2] = fixed[j];
            filler(fixed, destination, pitch, &tex, &col, &bounds);
        }
    }
}

}  // namespace Lark
