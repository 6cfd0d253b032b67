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

// One pixel by the rule.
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

} // namespace

extern const BlendKernels kernels;
const BlendKernels kernels{BLEND_NAME, &over_opaque};

} // namespace Lark::blend_detail::BLEND_ISA
