// Texel rectangles in the memory device's arithmetic (see device_rect_blit.h).
#include "framework/display/device_rect_blit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lark {

namespace {

// White opaque colour, blend mode blend.
inline uint32_t blend_plain(uint32_t s, uint32_t d) {
    // For example, a texel with alpha 128 and red 200 over a pixel with red 100 gives (200 * 128
    // >> 8) + (100 * 127 >> 8) = 100 + 49 = 149.
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const uint32_t na = 255 - a;
    auto channel = [&](int shift, uint32_t m) {
        const uint32_t v = ((((s >> shift) & 0xFF) * m) >> 8) + ((((d >> shift) & 0xFF) * na) >> 8);
        return std::min(v, 255u) << shift;
    };
    // The alpha channel weighs the texel with 255 instead of a, as the device's blender does. The
    // `min` clamps each channel sum.
    return channel(24, 255) | channel(16, a) | channel(8, a) | channel(0, a);
}

// The header's second rule, with the modulation colour split into channels once per rectangle. The
// result always has alpha 0. For example, colour 0x80FF0000 with an opaque texel of red 200 over
// red 100 gives sa = 128, sr = 200 * 128 / 255 = 100, and then blend gives 100 + 127 * 100 / 255 =
// 149.
struct Modulated {
    uint32_t mr, mg, mb, ma;
    platform::RenderBlend blend;

    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t sr = ((s >> 16) & 0xFF) * mr / 255, sg = ((s >> 8) & 0xFF) * mg / 255,
                 sb = (s & 0xFF) * mb / 255, sa = (s >> 24) * ma / 255;
        uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        // Modulate multiplies without alpha, so only blend and add premultiply the texel.
        if (blend != platform::RenderBlend::modulate && sa < 255) {
            sr = sr * sa / 255;
            sg = sg * sa / 255;
            sb = sb * sa / 255;
        }
        switch (blend) {
        case platform::RenderBlend::blend:
            dr = sr + (255 - sa) * dr / 255;
            dg = sg + (255 - sa) * dg / 255;
            db = sb + (255 - sa) * db / 255;
            break;
        case platform::RenderBlend::add:
            dr = std::min(sr + dr, 255u);
            dg = std::min(sg + dg, 255u);
            db = std::min(sb + db, 255u);
            break;
        default:
            dr = sr * dr / 255;
            dg = sg * dg / 255;
            db = sb * db / 255;
            break;
        }
        return dr << 16 | dg << 8 | db;
    }
};

// The visible part of the destination rectangle.
struct Span {
    int64_t x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Clips the destination rectangle to the target in 64-bit arithmetic so dx + dw cannot overflow.
// For example, dx = -5, dw = 20 on a width of 10 gives columns 0 to 10.
Span visible(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b) {
    return {std::max<int64_t>(b.dx, 0), std::min<int64_t>(int64_t(b.dx) + b.dw, target.width),
            std::max<int64_t>(b.dy, 0), std::min<int64_t>(int64_t(b.dy) + b.dh, target.height)};
}

// Row `ty` of the source rectangle: the pitch is in bytes, so the step is taken on a byte pointer
// before moving `sx` texels right.
inline const uint32_t* texel_row(const DeviceRectBlit& b, int64_t ty) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(b.texels) +
                                             size_t(b.sy + ty) * size_t(b.texel_pitch)) +
           b.sx;
}

inline uint32_t* pixel_row(const platform::Renderer::MemoryPixels& target, int64_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + size_t(y) * size_t(target.pitch));
}

// Runs `op` over every visible pixel with its texel.
template <bool Stretched, bool Mirror, class Op>
void blit_rows(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b, const Span& v, Op op) {
    // Fixed point with 16 fraction bits. For example, sw = 2 and dw = 4 give inc = 32768, and
    // columns 0 to 3 pick texels 0, 0, 1, 1 (16384, 49152, 81920 and 114688 shifted right by 16).
    const uint32_t inc_x = (uint32_t(b.sw) << 16) / uint32_t(b.dw);
    const uint32_t inc_y = (uint32_t(b.sh) << 16) / uint32_t(b.dh);
    for (int64_t y = v.y0; y < v.y1; ++y) {
        const int64_t iy = y - b.dy;
        const uint32_t* __restrict src = texel_row(b, Stretched ? int64_t((inc_y / 2 + inc_y * uint64_t(iy)) >> 16) : iy);
        uint32_t* __restrict dst = pixel_row(target, y);
        for (int64_t x = v.x0; x < v.x1; ++x) {
            // Mirroring reverses only the destination column index before stepping, so column dx
            // takes the source's last texel; rows are not flipped.
            const int64_t ix = Mirror ? int64_t(b.dw) - 1 - (x - b.dx) : x - b.dx;
            const int64_t tx = Stretched ? int64_t((inc_x / 2 + inc_x * uint64_t(ix)) >> 16) : ix;
            dst[x] = op(src[tx], dst[x]);
        }
    }
}

template <class Op>
void blit_any(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b, const Span& v, Op op) {
    // Each combination gets its own instantiation, so the inner loop has no runtime branches on
    // stretching or mirroring.
    const bool stretched = b.sw != b.dw || b.sh != b.dh;
    if (stretched)
        b.mirror ? blit_rows<true, true>(target, b, v, op) : blit_rows<true, false>(target, b, v, op);
    else
        b.mirror ? blit_rows<false, true>(target, b, v, op) : blit_rows<false, false>(target, b, v, op);
}

#if defined(__SSE2__)
// blend_plain on four pixels: 16-bit lanes as the device's own blender
// (products of bytes, shifted by 8, summed and saturated), then the texels
// that are opaque or transparent taken whole or not at all.
inline __m128i blend_plain4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = _mm_srli_epi32(s, 24);
    // Alpha fills both 16-bit halves of each pixel; the unpacks then give every 16-bit channel
    // lane of pixels 0 and 1 (low) or 2 and 3 (high) its own pixel's alpha.
    const __m128i a_pair = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    const __m128i a_lo = _mm_unpacklo_epi32(a_pair, a_pair), a_hi = _mm_unpackhi_epi32(a_pair, a_pair);
    // The alpha lane of the texel weighs 255; the pixel's lanes 255 - a.
    const __m128i alpha_lane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    const __m128i byte = _mm_set1_epi16(0xFF);
    auto half = [&](__m128i sv, __m128i dv, __m128i a) {
        // ORing 0xFF into the alpha lane makes its weight 255, since a <= 255. XOR with 0xFF gives
        // 255 - a for the pixel. Each shifted product is at most 254.
        const __m128i sm = _mm_srli_epi16(_mm_mullo_epi16(sv, _mm_or_si128(a, alpha_lane)), 8);
        const __m128i dm = _mm_srli_epi16(_mm_mullo_epi16(dv, _mm_xor_si128(a, byte)), 8);
        return _mm_add_epi16(sm, dm);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), a_lo);
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), a_hi);
    // The unsigned-saturating pack clamps sums up to 508 to 255, matching the scalar `min`.
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(a32, zero);
    const __m128i keep = _mm_or_si128(opaque, clear);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(s, opaque), _mm_and_si128(d, clear)),
                        _mm_andnot_si128(keep, mixed));
}

// x / 255 for each 16-bit lane x <= 255 * 255.
inline __m128i div255(__m128i x) {
    // For example, x = 255 * 128 = 32640 gives (32640 + 1 + 127) >> 8 = 128. At most 255 * 255 the
    // sum reaches 65280, which still fits in 16 bits.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Modulated on four pixels.
inline __m128i modulated4(__m128i s, __m128i d, __m128i mods, platform::RenderBlend blend) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);  // the alpha lanes cleared
    auto half = [&](__m128i sv, __m128i dv) {
        sv = div255(_mm_mullo_epi16(sv, mods));
        if (blend == platform::RenderBlend::modulate)
            return _mm_and_si128(div255(_mm_mullo_epi16(sv, dv)), rgb);
        // Broadcasts lane 3 of each four-lane group, the modulated alpha, to all four lanes of its
        // pixel.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
        sv = div255(_mm_mullo_epi16(sv, a));  // a = 255 leaves the channel as it is
        if (blend == platform::RenderBlend::add)
            return _mm_and_si128(_mm_add_epi16(sv, dv), rgb);
        // The alpha lanes are cleared in every mode, so stored alpha is 0, as in `Modulated`.
        return _mm_and_si128(_mm_add_epi16(sv, div255(_mm_mullo_epi16(dv, _mm_xor_si128(a, _mm_set1_epi16(0xFF))))),
                             rgb);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    return _mm_packus_epi16(lo, hi);
}
#endif

// An unstretched, unmirrored rectangle: `quad` on four pixels at a time
// (writing them itself), `op` on the rest of each row.
template <class Quad, class Op>
void blit_straight(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b, const Span& v,
                   [[maybe_unused]] Quad quad, Op op) {
    // Groups of four go to `quad` and the 0 to 3 pixels left over go to `op`. Without SSE2 the
    // quad loop is compiled out and `op` takes every pixel.
    const int64_t n = v.x1 - v.x0;
    for (int64_t y = v.y0; y < v.y1; ++y) {
        const uint32_t* __restrict src = texel_row(b, y - b.dy) + (v.x0 - b.dx);
        uint32_t* __restrict dst = pixel_row(target, y) + v.x0;
        int64_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
            quad(src + i, dst + i);
#endif
        for (; i < n; ++i)
            dst[i] = op(src[i], dst[i]);
    }
}

// White opaque blending of an unstretched, unmirrored rectangle.
void blit_plain_straight(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b, const Span& v) {
    auto quad = [](const uint32_t* src, uint32_t* dst) {
#if defined(__SSE2__)
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Four opaque texels are copied, four transparent ones leave the
        // pixels alone.
        const __m128i alpha = _mm_srli_epi32(sv, 24);
        // Each movemask covers 16 bytes, so 0xFFFF means all four texels matched.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), sv);
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF)
            return;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), blend_plain4(sv, dv));
#else
        (void)src, (void)dst;
#endif
    };
    blit_straight(target, b, v, quad, blend_plain);
}

// Modulated drawing of an unstretched, unmirrored rectangle.
void blit_modulated_straight(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b, const Span& v,
                             const Modulated& op) {
#if defined(__SSE2__)
    // `_mm_set_epi16` lists lanes from high to low, so each pixel's four lanes line up as B, G, R,
    // A, like the unpacked bytes of an ARGB pixel.
    const __m128i mods = _mm_set_epi16(short(op.ma), short(op.mr), short(op.mg), short(op.mb), short(op.ma),
                                       short(op.mr), short(op.mg), short(op.mb));
    auto quad = [&](const uint32_t* src, uint32_t* dst) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), modulated4(sv, dv, mods, op.blend));
    };
#else
    auto quad = [](const uint32_t*, uint32_t*) {};
#endif
    blit_straight(target, b, v, quad, op);
}

}  // namespace

bool device_rect_blit(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& b) {
    // False tells the caller to draw this rectangle another way. Missing pixels and blend mode
    // none are refused before anything else.
    if (!target.pixels || !b.texels || b.blend == platform::RenderBlend::none)
        return false;
    // An empty source or destination counts as done; this also keeps the zero divisions in
    // `blit_rows` from happening.
    if (b.sw <= 0 || b.sh <= 0 || b.dw <= 0 || b.dh <= 0)
        return true;
    const bool stretched = b.sw != b.dw || b.sh != b.dh;
    if (stretched && b.linear)
        return false;
    const bool plain = b.colour == 0xFFFFFFFFu && b.blend == platform::RenderBlend::blend;
    // This refusal comes before clipping, so the caller learns it must draw the rectangle itself
    // even when none of it is visible.
    if (plain && stretched && !b.mirror)
        return false;
    const Span v = visible(target, b);
    if (v.empty())
        return true;
    // Only unstretched, unmirrored rectangles take the four-pixel paths; every other case goes
    // through `blit_any` one pixel at a time.
    if (plain && !stretched && !b.mirror)
        blit_plain_straight(target, b, v);
    else if (plain)
        blit_any(target, b, v, blend_plain);
    else {
        // Splits the ARGB colour into the channel multipliers. For example, 0x80FF0000 gives mr =
        // 255, mg = 0, mb = 0 and ma = 128.
        const Modulated op{(b.colour >> 16) & 0xFF, (b.colour >> 8) & 0xFF, b.colour & 0xFF, b.colour >> 24, b.blend};
        if (!stretched && !b.mirror)
            blit_modulated_straight(target, b, v, op);
        else
            blit_any(target, b, v, op);
    }
    return true;
}

}  // namespace Lark
