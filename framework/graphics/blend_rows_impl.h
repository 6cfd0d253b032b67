// The body of the blit row kernels (see blend_rows.h). The including file
// defines BLEND_ISA (the namespace of its kernel set) and is built with that
// instruction set's compiler options: 512-bit registers with AVX-512 (BW),
// 256-bit ones with AVX2, 128-bit ones otherwise (SSE2 on x86-64, plain
// code elsewhere).
#include "framework/graphics/blend_rows.h"

#ifndef BLEND_ISA
#error "define BLEND_ISA before including the blend kernel body"
#endif

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Lark::blend_detail::BLEND_ISA {
namespace {

#if defined(__GNUC__)
#define BLEND_INLINE inline __attribute__((always_inline))
#else
#define BLEND_INLINE inline
#endif

// One pixel of the plain blend onto an opaque target: an alpha a of 0 keeps
// the target and 255 takes the source; otherwise each channel is
// (source x a + target x (256 - a)) >> 8 (blue's two products shifted down
// one by one), and the result is opaque.
BLEND_INLINE void over_opaque_pixel(uint32_t& d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return;
    if (a == 255) {
        d = s;
        return;
    }
    const uint32_t dv = d, ia = 256 - a;
    const uint32_t r = (((s >> 16) & 255) * a + ((dv >> 16) & 255) * ia) >> 8;
    const uint32_t g = (((s >> 8) & 255) * a + ((dv >> 8) & 255) * ia) >> 8;
    const uint32_t b = (((s & 255) * a) >> 8) + (((dv & 255) * ia) >> 8);
    d = 0xFF000000u | (r << 16) | (g << 8) | b;
}

// One pixel by the additive rule (see AddRow and AddTintedRow).
BLEND_INLINE void add_pixel(uint32_t& d, uint32_t s) {
    if ((s & 0xFFFFFFu) == 0)
        return;
    const uint32_t dv = d;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = ((dv >> shift) & 255) + ((s >> shift) & 255);
        out |= (c > 255 ? 255 : c) << shift;
    }
    d = out;
}

BLEND_INLINE void add_tinted_pixel(uint32_t& d, uint32_t s, uint32_t t) {
    if ((s & 0xFFFFFFu) == 0)
        return;
    const uint32_t dv = d;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = ((dv >> shift) & 255) + ((((t >> shift) & 255) * ((s >> shift) & 255)) >> 8);
        out |= (c > 255 ? 255 : c) << shift;
    }
    d = out;
}

BLEND_INLINE void over_premultiplied_pixel(uint32_t& d, uint32_t s) {
    const uint32_t k = 256 - (s >> 24);
    if (k == 256)
        return;
    const uint32_t dv = d;
    d = s + ((((dv & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) + ((((dv & 0xFF00u) * k) >> 8) & 0xFF00u);
}

BLEND_INLINE void level_over_pixel(uint32_t& d, uint32_t s, uint32_t w) {
    const uint32_t c = (w * (s >> 24)) >> 16, k = 256 - c, dv = d;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((s >> shift) & 255) * c >> 8) + (((dv >> shift) & 255) * k >> 8)) << shift;
    d = out;
}

BLEND_INLINE void mask_fill_pixel(uint32_t& d, uint8_t m, uint32_t colour, uint32_t alpha) {
    const uint32_t c = ((uint32_t(m) + 1) * alpha) >> 8, k = 256 - c, dv = d;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((colour >> shift) & 255) * c + ((dv >> shift) & 255) * k) >> 8) << shift;
    d = out;
}

BLEND_INLINE void level_smooth_pixel(uint32_t& d, const uint32_t* s, const uint32_t* b, const SmoothTaps& t) {
    const uint32_t p[4] = {s[0], s[1], b[0], b[1]};
    uint32_t c[4], sum = 0;
    for (int k = 0; k < 4; ++k) {
        c[k] = (((t.w[k] * (p[k] >> 24)) >> 16) * t.scale) >> 8;
        sum += c[k];
    }
    const uint32_t keep = 256 - sum, dv = d;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int shift = 16 - 8 * ch;
        uint32_t S = 0;
        for (int k = 0; k < 4; ++k)
            S += ((p[k] >> shift) & 255) * c[k];
        const uint32_t src = ch == 2 ? ((S >> 8) * t.tint[2]) >> 8 : (S * t.tint[ch]) >> 16;
        out |= (src + ((((dv >> shift) & 255) * keep) >> 8)) << shift;
    }
    d = out;
}

#if defined(__AVX512BW__)
// 512-bit registers: masks are mask registers.
using V = __m512i;
using M = __mmask16;
constexpr int32_t lanes = 16;
BLEND_INLINE V load(const uint32_t* p) { return _mm512_loadu_si512(p); }
BLEND_INLINE void store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
BLEND_INLINE V zero() { return _mm512_setzero_si512(); }
BLEND_INLINE V splat16(int16_t v) { return _mm512_set1_epi16(v); }
BLEND_INLINE V splat32(int32_t v) { return _mm512_set1_epi32(v); }
BLEND_INLINE V splat64(int64_t v) { return _mm512_set1_epi64(v); }
BLEND_INLINE V unpack_lo(V a) { return _mm512_unpacklo_epi8(a, zero()); }
BLEND_INLINE V unpack_hi(V a) { return _mm512_unpackhi_epi8(a, zero()); }
BLEND_INLINE V pack(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
BLEND_INLINE V alpha_words(V a) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(a, 0xFF), 0xFF); }
BLEND_INLINE V mul16(V a, V b) { return _mm512_mullo_epi16(a, b); }
BLEND_INLINE V add16(V a, V b) { return _mm512_add_epi16(a, b); }
BLEND_INLINE V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
BLEND_INLINE V shr8(V a) { return _mm512_srli_epi16(a, 8); }
BLEND_INLINE V band(V a, V b) { return _mm512_and_si512(a, b); }
BLEND_INLINE V bor(V a, V b) { return _mm512_or_si512(a, b); }
BLEND_INLINE M eq32(V a, V b) { return _mm512_cmpeq_epi32_mask(a, b); }
BLEND_INLINE bool all(M m) { return m == 0xFFFF; }
// Lanes of m from a, the others from b.
BLEND_INLINE V select(M m, V a, V b) { return _mm512_mask_blend_epi32(m, b, a); }
BLEND_INLINE V adds8(V a, V b) { return _mm512_adds_epu8(a, b); }
BLEND_INLINE V add32(V a, V b) { return _mm512_add_epi32(a, b); }
BLEND_INLINE V mulhi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
// `lanes` bytes, one to each 32-bit lane.
// (The zero-masked forms: GCC 12 warns about the plain ones' undefined
// start value.)
BLEND_INLINE V load_bytes(const uint8_t* p) {
    return _mm512_maskz_cvtepu8_epi32(__mmask16(0xFFFF), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
BLEND_INLINE V slli32(V a, int n) { return _mm512_maskz_slli_epi32(__mmask16(0xFFFF), a, unsigned(n)); }
BLEND_INLINE V srli32(V a, int n) { return _mm512_maskz_srli_epi32(__mmask16(0xFFFF), a, unsigned(n)); }
#elif defined(__AVX2__)
using V = __m256i;
using M = __m256i;
constexpr int32_t lanes = 8;
BLEND_INLINE V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
BLEND_INLINE void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
BLEND_INLINE V zero() { return _mm256_setzero_si256(); }
BLEND_INLINE V splat16(int16_t v) { return _mm256_set1_epi16(v); }
BLEND_INLINE V splat32(int32_t v) { return _mm256_set1_epi32(v); }
BLEND_INLINE V splat64(int64_t v) { return _mm256_set1_epi64x(v); }
BLEND_INLINE V unpack_lo(V a) { return _mm256_unpacklo_epi8(a, zero()); }
BLEND_INLINE V unpack_hi(V a) { return _mm256_unpackhi_epi8(a, zero()); }
BLEND_INLINE V pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
BLEND_INLINE V alpha_words(V a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
BLEND_INLINE V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
BLEND_INLINE V add16(V a, V b) { return _mm256_add_epi16(a, b); }
BLEND_INLINE V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
BLEND_INLINE V shr8(V a) { return _mm256_srli_epi16(a, 8); }
BLEND_INLINE V band(V a, V b) { return _mm256_and_si256(a, b); }
BLEND_INLINE V bor(V a, V b) { return _mm256_or_si256(a, b); }
BLEND_INLINE M eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
BLEND_INLINE bool all(M m) { return uint32_t(_mm256_movemask_epi8(m)) == 0xFFFFFFFFu; }
BLEND_INLINE V select(M m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
BLEND_INLINE V adds8(V a, V b) { return _mm256_adds_epu8(a, b); }
BLEND_INLINE V add32(V a, V b) { return _mm256_add_epi32(a, b); }
BLEND_INLINE V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
BLEND_INLINE V load_bytes(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
BLEND_INLINE V slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
BLEND_INLINE V srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
#elif defined(__SSE2__)
using V = __m128i;
using M = __m128i;
constexpr int32_t lanes = 4;
BLEND_INLINE V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
BLEND_INLINE void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
BLEND_INLINE V zero() { return _mm_setzero_si128(); }
BLEND_INLINE V splat16(int16_t v) { return _mm_set1_epi16(v); }
BLEND_INLINE V splat32(int32_t v) { return _mm_set1_epi32(v); }
BLEND_INLINE V splat64(int64_t v) { return _mm_set1_epi64x(v); }
BLEND_INLINE V unpack_lo(V a) { return _mm_unpacklo_epi8(a, zero()); }
BLEND_INLINE V unpack_hi(V a) { return _mm_unpackhi_epi8(a, zero()); }
BLEND_INLINE V pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
BLEND_INLINE V alpha_words(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
BLEND_INLINE V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
BLEND_INLINE V add16(V a, V b) { return _mm_add_epi16(a, b); }
BLEND_INLINE V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
BLEND_INLINE V shr8(V a) { return _mm_srli_epi16(a, 8); }
BLEND_INLINE V band(V a, V b) { return _mm_and_si128(a, b); }
BLEND_INLINE V bor(V a, V b) { return _mm_or_si128(a, b); }
BLEND_INLINE M eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
BLEND_INLINE bool all(M m) { return _mm_movemask_epi8(m) == 0xFFFF; }
BLEND_INLINE V select(M m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
BLEND_INLINE V adds8(V a, V b) { return _mm_adds_epu8(a, b); }
BLEND_INLINE V add32(V a, V b) { return _mm_add_epi32(a, b); }
BLEND_INLINE V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
BLEND_INLINE V load_bytes(const uint8_t* p) {
    int32_t four;
    __builtin_memcpy(&four, p, 4);
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128()), _mm_setzero_si128());
}
BLEND_INLINE V slli32(V a, int n) { return _mm_slli_epi32(a, n); }
BLEND_INLINE V srli32(V a, int n) { return _mm_srli_epi32(a, n); }
#endif

#if defined(__SSE2__)
// Pixels in 16-bit lanes (b, g, r, a per pixel). Alpha 255 weighs 256, so
// an opaque pixel comes out as itself; S a + D (256 - a) <= 255 * 256 fits
// in 16 unsigned bits. Red and green are the sum shifted; blue sums the
// terms without their low bytes, which is the sum of the shifted terms.
// The alpha lane is replaced afterwards.
BLEND_INLINE V blend_words(V s, V d) {
    V a = alpha_words(s);
    a = add16(a, shr8(add16(a, splat16(1))));
    const V keep = splat64(int64_t(0xFFFFFFFFFFFFFF00ull));
    const V sa = band(mul16(s, a), keep);
    const V da = band(mul16(d, sub16(splat16(256), a)), keep);
    return shr8(add16(sa, da));
}
#endif

void over_opaque(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V alpha_bits = splat32(int32_t(0xFF000000u));
    for (; k + lanes <= n; k += lanes) {
        const V sv = load(s + k);
        const V sa = band(sv, alpha_bits);
        const M clear = eq32(sa, zero());
        if (all(clear))
            continue;
        if (all(eq32(sa, alpha_bits))) {
            store(d + k, sv);
            continue;
        }
        const V dv = load(d + k);
        const V blended =
            bor(pack(blend_words(unpack_lo(sv), unpack_lo(dv)), blend_words(unpack_hi(sv), unpack_hi(dv))),
                alpha_bits);
        // Transparent pixels leave the destination as it is, alpha too.
        store(d + k, select(clear, dv, blended));
    }
#endif
    for (; k < n; ++k)
        over_opaque_pixel(d[k], s[k]);
}

// The additive rows: a saturating byte add of the colour bytes; the top byte
// is cleared, and sources without colour leave the destination as it is.
void add(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V colour_bits = splat32(0x00FFFFFF);
    for (; k + lanes <= n; k += lanes) {
        const V sv = band(load(s + k), colour_bits);
        const M dark = eq32(sv, zero());
        if (all(dark))
            continue;
        const V dv = load(d + k);
        store(d + k, select(dark, dv, band(adds8(dv, sv), colour_bits)));
    }
#endif
    for (; k < n; ++k)
        add_pixel(d[k], s[k]);
}

void add_tinted(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t t) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V colour_bits = splat32(0x00FFFFFF);
    // The tint in 16-bit lanes: b, g, r, 0 for each pixel.
    const V tint = splat64(int64_t(uint64_t(t & 255) | (uint64_t((t >> 8) & 255) << 16) |
                                   (uint64_t((t >> 16) & 255) << 32)));
    for (; k + lanes <= n; k += lanes) {
        const V sv = band(load(s + k), colour_bits);
        const M dark = eq32(sv, zero());
        if (all(dark))
            continue;
        const V dv = load(d + k);
        // t S <= 255 * 255 fits in 16 unsigned bits; >> 8 leaves a byte.
        const V scaled = pack(shr8(mul16(unpack_lo(sv), tint)), shr8(mul16(unpack_hi(sv), tint)));
        store(d + k, select(dark, dv, band(adds8(dv, scaled), colour_bits)));
    }
#endif
    for (; k < n; ++k)
        add_tinted_pixel(d[k], s[k], t);
}

// The premultiplied blend: the destination's colour bytes scaled by
// 256 - a (16-bit lanes; D (256 - a) <= 255 * 256 fits), shifted, and the
// source added (no byte carries: the sums stay within 255).
void over_premultiplied(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V alpha_bits = splat32(int32_t(0xFF000000u));
    const V colour_bits = splat32(0x00FFFFFF);
    const V w256 = splat16(256);
    for (; k + lanes <= n; k += lanes) {
        const V sv = load(s + k);
        const M clear = eq32(band(sv, alpha_bits), zero());
        if (all(clear))
            continue;
        const V dv = load(d + k);
        const V dc = band(dv, colour_bits);
        const V lo = shr8(mul16(unpack_lo(dc), sub16(w256, alpha_words(unpack_lo(sv)))));
        const V hi = shr8(mul16(unpack_hi(dc), sub16(w256, alpha_words(unpack_hi(sv)))));
        store(d + k, select(clear, dv, add32(pack(lo, hi), sv)));
    }
#endif
    for (; k < n; ++k)
        over_premultiplied_pixel(d[k], s[k]);
}

// The unturned rotation draw: c from the alpha words by a high multiply
// (w A < 2^24), the two products in 16-bit lanes (each below 2^16), their
// shifted sum a byte; the alpha lane is cleared at the end.
void level_over(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t w) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V colour_bits = splat32(0x00FFFFFF);
    const V weight = splat16(int16_t(uint16_t(w)));
    const V w256 = splat16(256);
    for (; k + lanes <= n; k += lanes) {
        const V sv = load(s + k);
        const V dv = band(load(d + k), colour_bits);
        const V slo = unpack_lo(sv), shi = unpack_hi(sv);
        const V clo = mulhi16(alpha_words(slo), weight), chi = mulhi16(alpha_words(shi), weight);
        const V lo = add16(shr8(mul16(slo, clo)), shr8(mul16(unpack_lo(dv), sub16(w256, clo))));
        const V hi = add16(shr8(mul16(shi, chi)), shr8(mul16(unpack_hi(dv), sub16(w256, chi))));
        store(d + k, band(pack(lo, hi), colour_bits));
    }
#endif
    for (; k < n; ++k)
        level_over_pixel(d[k], s[k], w);
}

// The masked fill: c per pixel in a 32-bit lane, spread over its four
// bytes, then the blend in 16-bit lanes (C c + D (256 - c) <= 255 * 256).
void mask_fill(uint32_t* __restrict d, const uint8_t* __restrict mask, int32_t n, uint32_t colour, uint32_t alpha) {
    int32_t k = 0;
#if defined(__SSE2__)
    const V colour_bits = splat32(0x00FFFFFF);
    const V colour_v = splat32(int32_t(colour & 0x00FFFFFFu));
    const V alpha_v = splat32(int32_t(alpha));
    const V one = splat32(1);
    const V w256 = splat16(256);
    const V clo = unpack_lo(colour_v), chi = unpack_hi(colour_v);
    for (; k + lanes <= n; k += lanes) {
        // (m + 1) alpha <= 65280 in the low half of each lane (a 16-bit
        // multiply leaves the zero high halves zero); c = that >> 8 <= 255,
        // then copied to every byte of its lane.
        const V c32 = srli32(mul16(add32(load_bytes(mask + k), one), alpha_v), 8);
        const V cb = bor(bor(c32, slli32(c32, 8)), bor(slli32(c32, 16), slli32(c32, 24)));
        const V dv = band(load(d + k), colour_bits);
        const V wlo = unpack_lo(cb), whi = unpack_hi(cb);
        const V lo = shr8(add16(mul16(clo, wlo), mul16(unpack_lo(dv), sub16(w256, wlo))));
        const V hi = shr8(add16(mul16(chi, whi), mul16(unpack_hi(dv), sub16(w256, whi))));
        store(d + k, band(pack(lo, hi), colour_bits));
    }
#endif
    for (; k < n; ++k)
        mask_fill_pixel(d[k], mask[k], colour, alpha);
}

// The four-tap rotation draw in 16-bit lanes: a coverage is a high multiply
// of the alpha word by the weight (w A < 2^24), scaled by a low one (at most
// 254 * 256); the coverages sum to at most 255, so each colour sum
// S <= 255 * 255 and each D k (k <= 256) fit in 16 unsigned bits, and the
// result bytes never pass 255. White draws (scale and tints 256) take S >> 8
// directly, which is what the tinted forms give then.
#if defined(__SSE2__)
template <bool Tinted>
BLEND_INLINE V level_smooth_words(const V (&p)[4], V d, const V (&w)[4], V scale, V tint, V blue_lane) {
    V c[4];
    V sum = zero();
    for (int k = 0; k < 4; ++k) {
        c[k] = mulhi16(alpha_words(p[k]), w[k]);
        if constexpr (Tinted)
            c[k] = shr8(mul16(c[k], scale));
        sum = add16(sum, c[k]);
    }
    V S = mul16(p[0], c[0]);
    for (int k = 1; k < 4; ++k)
        S = add16(S, mul16(p[k], c[k]));
    V src;
    if constexpr (Tinted) {
        const V red_green = mulhi16(S, tint);
        const V blue = shr8(mul16(shr8(S), tint));
        src = bor(band(blue_lane, blue), band(sub16(splat16(-1), blue_lane), red_green));
    } else {
        src = shr8(S);
    }
    return add16(src, shr8(mul16(d, sub16(splat16(256), sum))));
}

template <bool Tinted>
int32_t level_smooth_vectors(uint32_t* __restrict d, const uint32_t* s, const uint32_t* b, int32_t n,
                             const SmoothTaps& t) {
    const V colour_bits = splat32(0x00FFFFFF);
    const V w[4] = {splat16(int16_t(uint16_t(t.w[0]))), splat16(int16_t(uint16_t(t.w[1]))),
                    splat16(int16_t(uint16_t(t.w[2]))), splat16(int16_t(uint16_t(t.w[3])))};
    const V scale = splat16(int16_t(t.scale));
    // The tints in 16-bit lanes: b, g, r, 0 for each pixel; the blue lane's mask.
    const V tint = splat64(int64_t(uint64_t(t.tint[2]) | (uint64_t(t.tint[1]) << 16) | (uint64_t(t.tint[0]) << 32)));
    const V blue_lane = splat64(0xFFFF);
    int32_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        const V s0 = load(s + k), s1 = load(s + k + 1), b0 = load(b + k), b1 = load(b + k + 1);
        const V dv = load(d + k);
        const V plo[4] = {unpack_lo(s0), unpack_lo(s1), unpack_lo(b0), unpack_lo(b1)};
        const V phi[4] = {unpack_hi(s0), unpack_hi(s1), unpack_hi(b0), unpack_hi(b1)};
        const V lo = level_smooth_words<Tinted>(plo, unpack_lo(dv), w, scale, tint, blue_lane);
        const V hi = level_smooth_words<Tinted>(phi, unpack_hi(dv), w, scale, tint, blue_lane);
        store(d + k, band(pack(lo, hi), colour_bits));
    }
    return k;
}
#endif

void level_smooth(uint32_t* __restrict d, const uint32_t* s, const uint32_t* b, int32_t n, const SmoothTaps& t) {
    int32_t k = 0;
#if defined(__SSE2__)
    if (t.scale == 256 && t.tint[0] == 256 && t.tint[1] == 256 && t.tint[2] == 256)
        k = level_smooth_vectors<false>(d, s, b, n, t);
    else
        k = level_smooth_vectors<true>(d, s, b, n, t);
#endif
    for (; k < n; ++k)
        level_smooth_pixel(d[k], s + k, b + k, t);
}

} // namespace

extern const BlendKernels kernels;
const BlendKernels kernels{BLEND_NAME, &over_opaque, &add, &add_tinted, &over_premultiplied, &level_over, &mask_fill,
                          &level_smooth};

} // namespace Lark::blend_detail::BLEND_ISA
