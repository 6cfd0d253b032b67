// Scan conversion shared by every triangle filler, and the fillers: one
// generic colour filler and one generic textured filler, instantiated per
// destination format and feature set into the 128-entry table.
//
// This body is compiled once per instruction set: the including file defines
// RASTER_ISA (the namespace of its table) and is built with that set's
// compiler options, so every filler is one function from the triangle to the
// last pixel, with no choice made per pixel group.
//
// All arithmetic that the design lets wrap at 32 or 64 bits is done in
// unsigned types and cast back, so nothing depends on signed overflow.
#include "framework/raster/raster_fillers.h"

#ifndef RASTER_ISA
#error "define RASTER_ISA before including the filler body"
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstddef>
#include <utility>

#include <immintrin.h>

// Vectors of eight lanes are passed only between inlined helpers.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Lark::raster_detail::RASTER_ISA {
namespace {

#if defined(__GNUC__)
#define RASTER_INLINE inline __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#endif

// ---------------------------------------------------------------------------
// Fixed-point helpers

RASTER_INLINE int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
RASTER_INLINE int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// Low 64 bits of the signed product.
RASTER_INLINE uint64_t mul64(int64_t a, int64_t b) { return uint64_t(a) * uint64_t(b); }
// Bits 32..63 as a signed number.
RASTER_INLINE int32_t hi(uint64_t p) { return int32_t(uint32_t(p >> 32)); }
// Bits 16..47 as a signed number.
RASTER_INLINE int32_t sar16(uint64_t p) { return int32_t(uint32_t(p >> 16)); }
// 1/d in 32.32 for d in 16.16; d is never 0 where it is called.
RASTER_INLINE int64_t recip(int32_t d) { return int64_t(0x1000000000000LL) / int64_t(d); }
RASTER_INLINE int32_t ceil16(int32_t p) { return int32_t((uint32_t(p) + 0xFFFFu) & 0xFFFF0000u); }
RASTER_INLINE int32_t row_of(int32_t p) { return int32_t(uint32_t(p) + 0xFFFFu) >> 16; }

// A position step hi(d * r) whose 64-bit product would wrap moves an edge by
// an arbitrary amount: such triangles (slivers far thinner than a pixel) are
// not drawn.
RASTER_INLINE bool position_step(int32_t d, int64_t r, int32_t& step) {
    int64_t p;
    if (__builtin_mul_overflow(int64_t(d), r, &p)) return false;
    step = hi(uint64_t(p));
    return true;
}

constexpr int32_t FixedVertex::*fixed_fields[8] = {&FixedVertex::x, &FixedVertex::y,
                                                  &FixedVertex::a, &FixedVertex::r,
                                                  &FixedVertex::g, &FixedVertex::b,
                                                  &FixedVertex::u, &FixedVertex::v};
enum Field { fa = 2, fr = 3, fg = 4, fb = 5, fu = 6, fv = 7 };

// ---------------------------------------------------------------------------
// Scan conversion. A kernel K supplies:
//   K::count, K::fields[]     the interpolants (FixedVertex field numbers)
//   K::scales_colours         whether the vertex colours are scaled by the
//                             draw colour first (on copies)
//   K::Pixel                  uint32_t or uint16_t
//   k.span(pixel, n, v, dv)   the per-pixel work of one span of n > 0 pixels
//                             with the interpolants v at its first pixel and
//                             dv per column.

template <class K>
void scan(const FixedVertex* in, void* destination, int32_t pitch, K& kernel,
          const RasterColor& colour, const RasterBounds* bounds) {
    constexpr int N = K::count;
    using Pixel = typename K::Pixel;

    // Stable three-compare sort on y.
    const FixedVertex *P, *Q, *M, *Bo, *T, *Mi;
    if (in[0].y > in[1].y) { P = &in[1]; Q = &in[0]; } else { P = &in[0]; Q = &in[1]; }
    if (Q->y > in[2].y) { M = &in[2]; Bo = Q; } else { M = Q; Bo = &in[2]; }
    if (P->y > M->y) { T = M; Mi = P; } else { T = P; Mi = M; }

    FixedVertex top = *T, mid = *Mi, bot = *Bo;
    if constexpr (K::scales_colours) {
        const uint32_t k[4] = {uint32_t(colour.a), uint32_t(colour.r), uint32_t(colour.g),
                               uint32_t(colour.b)};
        for (FixedVertex* f : {&top, &mid, &bot}) {
            f->a = int32_t((uint32_t(f->a) * k[0]) >> 8);
            f->r = int32_t((uint32_t(f->r) * k[1]) >> 8);
            f->g = int32_t((uint32_t(f->g) * k[2]) >> 8);
            f->b = int32_t((uint32_t(f->b) * k[3]) >> 8);
        }
    }

    const int32_t top_row = row_of(top.y), mid_row = row_of(mid.y), bot_row = row_of(bot.y);
    if (top_row == bot_row) return;

    // Long edge.
    const int64_t L = recip(sub32(bot.y, top.y));
    int32_t step_x;
    if (!position_step(sub32(bot.x, top.x), L, step_x)) return;
    int32_t step[N > 0 ? N : 1];
    for (int i = 0; i < N; ++i) {
        const auto f = fixed_fields[K::fields[i]];
        step[i] = hi(mul64(sub32(bot.*f, top.*f), L));
    }

    const int32_t dym = sub32(mid.y, top.y);
    const int32_t xm = add32(top.x, sar16(mul64(step_x, dym)));
    if (mid.x == xm) return;

    // Short edges (checked before anything is drawn).
    int32_t upper_step = 0, lower_step = 0;
    if (mid_row != top_row && !position_step(sub32(mid.x, top.x), recip(sub32(mid.y, top.y)), upper_step))
        return;
    if (bot_row != mid_row && !position_step(sub32(bot.x, mid.x), recip(sub32(bot.y, mid.y)), lower_step))
        return;

    // Vertical prestep to the first row.
    const int32_t p = sub32(int32_t(uint32_t(top_row) << 16), top.y);
    uint32_t long_x = uint32_t(add32(top.x, sar16(mul64(step_x, p))));
    uint32_t long_v[N > 0 ? N : 1];
    for (int i = 0; i < N; ++i) {
        const auto f = fixed_fields[K::fields[i]];
        long_v[i] = uint32_t(add32(top.*f, sar16(mul64(step[i], p))));
    }

    // Steps per column, measured along the middle row.
    const int64_t W = recip(sub32(mid.x, xm));
    uint32_t col_step[N > 0 ? N : 1];
    for (int i = 0; i < N; ++i) {
        const auto f = fixed_fields[K::fields[i]];
        const int64_t D = int64_t(mid.*f) - ((int64_t(step[i]) * int64_t(dym)) >> 16) - int64_t(top.*f);
        col_step[i] = uint32_t(hi(mul64(D, W)));
    }

    const bool long_left = xm < mid.x;
    const uint32_t stride = uint32_t(pitch) / uint32_t(sizeof(Pixel));
    Pixel* const base = static_cast<Pixel*>(destination);

    const int64_t b_left = bounds ? bounds->left : INT32_MIN;
    const int64_t b_right = bounds ? bounds->right : INT32_MAX;
    const int64_t b_top = bounds ? bounds->top : INT32_MIN;
    const int64_t b_bottom = bounds ? bounds->bottom : INT32_MAX;

    // The rows are drawn in at most two runs (above and below the middle
    // vertex), in one loop so that the span work is inlined once. A run of
    // rows [r0, r1) leaves the long edge on row r1; a run whose r1 is not past
    // its r0 draws nothing and leaves the edge where it is.
    struct Run {
        int32_t r0, r1;
        uint32_t short_x;
        int32_t short_step;
    };
    Run runs[2];
    int run_count = 0;
    if (mid_row != top_row && mid_row > top_row)
        runs[run_count++] = {top_row, mid_row, uint32_t(add32(top.x, sar16(mul64(upper_step, p)))), upper_step};
    if (bot_row != mid_row && bot_row > mid_row) {
        const int32_t q = sub32(int32_t(uint32_t(mid_row) << 16), mid.y);
        runs[run_count++] = {mid_row, bot_row, uint32_t(add32(mid.x, sar16(mul64(lower_step, q)))), lower_step};
    }

    const uint32_t ustep_x = uint32_t(step_x);
    uint32_t ustep[N > 0 ? N : 1];
    for (int i = 0; i < N; ++i) ustep[i] = uint32_t(step[i]);
    uint32_t v[N > 0 ? N : 1];

    for (int h = 0; h < run_count; ++h) {
        const Run run = runs[h];
        const int64_t rs = std::max<int64_t>(run.r0, b_top);
        const int64_t re = std::min<int64_t>(run.r1, b_bottom);
        // The long edge on the run's first row, and on the row after it.
        const uint32_t rows = uint32_t(int64_t(run.r1) - int64_t(run.r0));
        const uint32_t next_long_x = long_x + rows * ustep_x;
        uint32_t next_long_v[N > 0 ? N : 1];
        for (int i = 0; i < N; ++i) next_long_v[i] = long_v[i] + rows * ustep[i];
        if (rs < re) {
            const uint32_t skip = uint32_t(rs - int64_t(run.r0));
            uint32_t lx = long_x + skip * ustep_x;
            uint32_t lv[N > 0 ? N : 1];
            for (int i = 0; i < N; ++i) lv[i] = long_v[i] + skip * ustep[i];
            uint32_t sx = run.short_x + skip * uint32_t(run.short_step);
            const uint32_t sstep = uint32_t(run.short_step);
            for (int64_t r = rs; r < re; ++r) {
                const int32_t xl = int32_t(long_left ? lx : sx);
                const int32_t xr = int32_t(long_left ? sx : lx);
                const int32_t first = ceil16(xl);
                const int32_t count = sub32(ceil16(xr), first) >> 16;
                if (count > 0) {
                    int64_t c0 = first >> 16;
                    int64_t c1 = c0 + count;
                    const int64_t cl = std::max(c0, b_left);
                    c1 = std::min(c1, b_right);
                    if (cl < c1) {
                        const int32_t offset = sub32(first, int32_t(lx));
                        const uint32_t skipped = uint32_t(cl - c0);
                        for (int i = 0; i < N; ++i)
                            v[i] = lv[i] + uint32_t(sar16(mul64(int32_t(col_step[i]), offset))) + skipped * col_step[i];
                        kernel.span(base + ptrdiff_t(r) * ptrdiff_t(stride) + ptrdiff_t(cl), int32_t(c1 - cl), v,
                                    col_step);
                    }
                }
                lx += ustep_x;
                for (int i = 0; i < N; ++i) lv[i] += ustep[i];
                sx += sstep;
            }
        }
        long_x = next_long_x;
        for (int i = 0; i < N; ++i) long_v[i] = next_long_v[i];
    }
}


// ---------------------------------------------------------------------------
// Per-pixel building blocks

enum class Fmt { argb8888 = 0, rgb888 = 1, rgb565 = 2, rgb555 = 3 };

template <Fmt F>
using PixelOf = std::conditional_t<(F == Fmt::rgb565 || F == Fmt::rgb555), uint16_t, uint32_t>;

// Each colour byte c becomes (c * f) >> 8, keeping its low 8 bits; the alpha
// byte becomes 0.
RASTER_INLINE uint32_t modulate(uint32_t w, uint32_t fr_, uint32_t fg_, uint32_t fb_) {
    return ((((w & 0xFF0000u) * fr_) & 0xFF000000u) | (((w & 0xFF00u) * fg_) & 0xFF0000u) |
            (((w & 0xFFu) * fb_) & 0xFF00u)) >>
           8;
}

// m = ceil(2^25 / L): (n * m) >> 25 == n / L for every n < 2^17, L 1..256.
struct Reciprocals {
    uint32_t m[257];
    constexpr Reciprocals() : m() {
        for (uint32_t L = 1; L <= 256; ++L) m[L] = uint32_t(((uint64_t(1) << 25) + L - 1) / L);
    }
};
constexpr Reciprocals reciprocals{};

RASTER_INLINE uint32_t quotient(uint32_t n, uint32_t L) {
    if (L == 256) return n >> 8;
    return uint32_t((uint64_t(n) * reciprocals.m[L]) >> 25);
}

// Blend of source bytes s (already weighted by k / 256, or premultiplied)
// over an ARGB 8888 pixel with its own alpha. A pixel with no weight on
// either side (L = 0) is left as it is; a quotient of 256 is written as 255.
RASTER_INLINE void blend_argb(uint32_t* d, uint32_t s, uint32_t k) {
    const uint32_t D = *d;
    const uint32_t da = D >> 24;
    const uint32_t wd = 256 - k;
    const uint32_t L = 256 - (((256 - da) * wd) >> 8);
    if (L == 0) return;
    const uint32_t nr = ((((D >> 16) & 0xFF) * da) >> 8) * wd + ((s >> 16) & 0xFF) * 256;
    const uint32_t ng = ((((D >> 8) & 0xFF) * da) >> 8) * wd + ((s >> 8) & 0xFF) * 256;
    const uint32_t nb = (((D & 0xFF) * da) >> 8) * wd + (s & 0xFF) * 256;
    const uint32_t r = std::min(quotient(nr, L), 255u);
    const uint32_t g = std::min(quotient(ng, L), 255u);
    const uint32_t b = std::min(quotient(nb, L), 255u);
    *d = ((L - 1) << 24) | (r << 16) | (g << 8) | b;
}

// Colour bytes times k / 256, per channel, packed again.
RASTER_INLINE uint32_t weigh(uint32_t c, uint32_t k) {
    return ((((c & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((c & 0xFF00u) * k) >> 8) & 0xFF00u);
}

// RGB 565 and RGB 555, which differ only in where red and green go.
template <Fmt F>
struct Writer {
    static constexpr bool six = F == Fmt::rgb565;
    static RASTER_INLINE uint32_t pack(uint32_t c) { return six ? pack_rgb565(c) : pack_rgb555(c); }
    static RASTER_INLINE void opaque(uint16_t* d, uint32_t c) { *d = uint16_t(pack(c)); }
    template <bool Premultiplied>
    static RASTER_INLINE void blend(uint16_t* d, uint32_t c, uint32_t k) {
        uint32_t src;
        if constexpr (Premultiplied) {
            src = pack(c);
        } else {
            const uint32_t s = (((c & 0xFF00FFu) * k) >> 8) & 0xFF00FFu;
            src = six ? ((s >> 8) & 0xF800u) | ((s >> 3) & 0x001Fu) | ((((c & 0xFF00u) * k) >> 13) & 0x07E0u)
                      : ((s >> 9) & 0x7C00u) | ((s >> 3) & 0x001Fu) | ((((c & 0xFF00u) * k) >> 14) & 0x03E0u);
        }
        const uint32_t weight = (255 - k) >> 3;
        *d = uint16_t((six ? scale_rgb565(*d, weight) : scale_rgb555(*d, weight)) + src);
    }
};

template <>
struct Writer<Fmt::argb8888> {
    static RASTER_INLINE void opaque(uint32_t* d, uint32_t c) { *d = c | 0xFF000000u; }
    template <bool Premultiplied>
    static RASTER_INLINE void blend(uint32_t* d, uint32_t c, uint32_t k) {
        blend_argb(d, Premultiplied ? (c & 0xFFFFFFu) : weigh(c, k), k);
    }
};

template <>
struct Writer<Fmt::rgb888> {
    static RASTER_INLINE void opaque(uint32_t* d, uint32_t c) { *d = c | 0xFF000000u; }
    template <bool Premultiplied>
    static RASTER_INLINE void blend(uint32_t* d, uint32_t c, uint32_t k) {
        const uint32_t src = Premultiplied ? (c & 0xFFFFFFu) : weigh(c, k);
        *d = (src + weigh(*d, 255 - k)) | 0xFF000000u;
    }
};

// ---------------------------------------------------------------------------
// Eight pixels at a time. The same formulas on vectors of eight 32-bit lanes
// (GCC vector extensions); used for whole groups of eight pixels of a span
// when the texture does not overlap the span's pixels.

typedef uint32_t v8u __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));
typedef float v8f __attribute__((vector_size(32)));
typedef uint16_t v8h __attribute__((vector_size(16)));

RASTER_INLINE v8u splat(uint32_t x) { return v8u{x, x, x, x, x, x, x, x}; }
// Lanes of the mask m (all ones or zero) from a, the others from b.
RASTER_INLINE v8u select(const v8u& m, const v8u& a, const v8u& b) { return (a & m) | (b & ~m); }
RASTER_INLINE v8u as_mask(const v8i& m) { return v8u(m); }
#if defined(__AVX2__)
RASTER_INLINE __m256i to_m256(const v8u& v) {
    __m256i x;
    std::memcpy(&x, &v, sizeof x);
    return x;
}
RASTER_INLINE v8u from_m256(const __m256i& x) {
    v8u v;
    std::memcpy(&v, &x, sizeof v);
    return v;
}
// Whether every lane of a mask (lanes all ones or zero) is set.
RASTER_INLINE bool all_set(const v8u& m) { return _mm256_movemask_epi8(to_m256(m)) == -1; }
// Whether no lane of a mask is set.
RASTER_INLINE bool none_set(const v8u& m) { return _mm256_testz_si256(to_m256(m), to_m256(m)) != 0; }
#else
RASTER_INLINE bool all_set(const v8u& m) {
    const v8u a = m & __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    const v8u b = a & __builtin_shufflevector(a, a, 2, 3, 0, 1, 6, 7, 4, 5);
    return (b[0] & b[1]) == ~0u;
}
RASTER_INLINE bool none_set(const v8u& m) {
    const v8u a = m | __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    const v8u b = a | __builtin_shufflevector(a, a, 2, 3, 0, 1, 6, 7, 4, 5);
    return (b[0] | b[1]) == 0u;
}
#endif

RASTER_INLINE v8u modulate_v(const v8u& w, const v8u& fr_, const v8u& fg_, const v8u& fb_) {
    return ((((w & 0xFF0000u) * fr_) & 0xFF000000u) | (((w & 0xFF00u) * fg_) & 0xFF0000u) |
            (((w & 0xFFu) * fb_) & 0xFF00u)) >>
           8;
}
// modulate_v(c, k, k, k) with two products: red and blue share a word
// (each product stays below 2^16); the alpha byte becomes 0 as well.
RASTER_INLINE v8u weigh_v(const v8u& c, const v8u& k) {
    return ((((c & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((c & 0xFF00u) * k) >> 8) & 0xFF00u);
}

// n / L, truncated, for n < 2^17 and L 1..256, given 0.5f / L: the single
// precision product (2n + 1) * (0.5 / L) lies within 1/2L of n/L + 1/2L, so
// it truncates to the quotient (checked for every such n and L).
RASTER_INLINE v8u divide_v(const v8u& n, const v8f& half_reciprocal) {
    return v8u(__builtin_convertvector(__builtin_convertvector(v8i(n + n + 1u), v8f) * half_reciprocal, v8i));
}

// Each lane, at most 255.
RASTER_INLINE v8u min255(const v8u& x) {
#if defined(__AVX2__)
    return from_m256(_mm256_min_epu32(to_m256(x), to_m256(splat(255))));
#else
    return select(as_mask(x > 255u), splat(255), x);
#endif
}
// Each 16-bit half of each lane, at most 255.
RASTER_INLINE v8u min255_halves(const v8u& x) {
#if defined(__AVX2__)
    return from_m256(_mm256_min_epu16(to_m256(x), _mm256_set1_epi16(255)));
#else
    const v8u lo = x & 0xFFFFu, hi = x >> 16;
    return min255(lo) | (min255(hi) << 16);
#endif
}

// Each byte x of each lane to (x * 255) >> 8, which is x - 1 or 0.
RASTER_INLINE v8u bytes_times_255(const v8u& x) {
#if defined(__AVX2__)
    return from_m256(_mm256_subs_epu8(to_m256(x), _mm256_set1_epi8(1)));
#else
    return ((((x & 0xFF00FFu) * 255u) >> 8) & 0xFF00FFu) | ((((x >> 8) & 0xFF00FFu) * 255u) & 0xFF00FF00u);
#endif
}
// The bytes of a and b added, each sum at most 255.
RASTER_INLINE v8u add_bytes_clamped(const v8u& a, const v8u& b) {
#if defined(__AVX2__)
    return from_m256(_mm256_adds_epu8(to_m256(a), to_m256(b)));
#else
    return min255_halves((a & 0xFF00FFu) + (b & 0xFF00FFu)) |
           (min255_halves(((a >> 8) & 0xFF00FFu) + ((b >> 8) & 0xFF00FFu)) << 8);
#endif
}
// Whether the top byte of every lane is 255.
RASTER_INLINE bool all_opaque(const v8u& x) {
#if defined(__AVX2__)
    return _mm256_testc_si256(to_m256(x), _mm256_set1_epi32(int32_t(0xFF000000u))) != 0;
#else
    return all_set(as_mask(x >= 0xFF000000u));
#endif
}

// n / L, truncated, for any 32-bit n and L 8..256: the double quotient is
// never close enough to a whole number to round across it.
typedef double v4d __attribute__((vector_size(32)));
typedef int32_t v4i __attribute__((vector_size(16)));
RASTER_INLINE v4d to_double(v4i hi16, v4i lo16) {
    return __builtin_convertvector(hi16, v4d) * 65536.0 + __builtin_convertvector(lo16, v4d);
}
RASTER_INLINE v8u divide32_v(const v8u& n, const v8u& L) {
    // Halves of 16 bits convert exactly with signed conversions.
    const v8i hi = v8i(n >> 16), lo = v8i(n & 0xFFFFu), l = v8i(L);
    const v4d n0 = to_double(__builtin_shufflevector(hi, hi, 0, 1, 2, 3), __builtin_shufflevector(lo, lo, 0, 1, 2, 3));
    const v4d n1 = to_double(__builtin_shufflevector(hi, hi, 4, 5, 6, 7), __builtin_shufflevector(lo, lo, 4, 5, 6, 7));
    const v4d q0 = n0 / __builtin_convertvector(__builtin_shufflevector(l, l, 0, 1, 2, 3), v4d);
    const v4d q1 = n1 / __builtin_convertvector(__builtin_shufflevector(l, l, 4, 5, 6, 7), v4d);
    // Quotients stay below 2^29.
    const v4i r0 = __builtin_convertvector(q0, v4i), r1 = __builtin_convertvector(q1, v4i);
    return v8u(__builtin_shufflevector(r0, r1, 0, 1, 2, 3, 4, 5, 6, 7));
}

RASTER_INLINE v8u pack565_v(const v8u& c) { return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu); }
RASTER_INLINE v8u pack555_v(const v8u& c) { return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu); }

// Eight destination pixels in 32-bit lanes, and back.
template <class Pixel>
RASTER_INLINE v8u load8(const Pixel* d) {
    if constexpr (sizeof(Pixel) == 2) {
        v8h h;
        std::memcpy(&h, d, sizeof h);
        return __builtin_convertvector(h, v8u);
    } else {
        v8u v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
}
template <class Pixel>
RASTER_INLINE void store8(Pixel* d, const v8u& v) {
    if constexpr (sizeof(Pixel) == 2) {
        const v8h h = __builtin_convertvector(v, v8h);
        std::memcpy(d, &h, sizeof h);
    } else {
        std::memcpy(d, &v, sizeof v);
    }
}

// Whether pixel groups run on vectors: not without SSE4.1, whose 32-bit
// products and unsigned comparisons they lean on.
#if defined(__SSE4_1__)
constexpr bool vector_groups = true;
#else
constexpr bool vector_groups = false;
#endif

// The lane numbers of a whole group.
RASTER_INLINE v8u whole_group() { return v8u{0, 1, 2, 3, 4, 5, 6, 7}; }

// A whole group: the eight pixels at d.
template <class Pixel>
struct WholeGroup {
    Pixel* d;
    RASTER_INLINE v8u load() const { return load8(d); }
    RASTER_INLINE void store(const v8u& v) const { store8(d, v); }
};

// The lane each lane of a span's last group stands for: lanes past the span
// (rest = 1..7 pixels) repeat its last pixel.
RASTER_INLINE v8u end_lanes(uint32_t rest) {
    const v8u lane = whole_group();
    return select(as_mask(v8i(lane) < int32_t(rest)), lane, splat(rest - 1));
}

// Lane j of x moved to lane lanes[j].
RASTER_INLINE v8u repeat_lanes(const v8u& x, const v8u& lanes) {
#if defined(__AVX2__)
    return from_m256(_mm256_permutevar8x32_epi32(to_m256(x), to_m256(lanes)));
#else
    return v8u{x[lanes[0] & 7], x[lanes[1] & 7], x[lanes[2] & 7], x[lanes[3] & 7],
               x[lanes[4] & 7], x[lanes[5] & 7], x[lanes[6] & 7], x[lanes[7] & 7]};
#endif
}

// The first `rest` (1..7) words at p in the lanes of end_lanes(rest); the
// words past them are not read.
template <class Pixel>
RASTER_INLINE v8u load_end(const Pixel* p, uint32_t rest, const v8u& lanes) {
#if defined(__AVX512VL__) && defined(__AVX512BW__)
    const __mmask8 k = __mmask8((1u << rest) - 1u);
    if constexpr (sizeof(Pixel) == 4)
        return repeat_lanes(from_m256(_mm256_maskz_loadu_epi32(k, p)), lanes);
    else
        return repeat_lanes(from_m256(_mm256_cvtepu16_epi32(_mm_maskz_loadu_epi16(k, p))), lanes);
#else
#if defined(__AVX2__)
    if constexpr (sizeof(Pixel) == 4)
        return repeat_lanes(from_m256(_mm256_maskload_epi32(reinterpret_cast<const int*>(p),
                                                            to_m256(as_mask(v8i(lanes == whole_group()))))),
                            lanes);
#endif
    (void)lanes;
    alignas(32) Pixel copy[8];
    for (uint32_t j = 0; j < 8; ++j) copy[j] = p[j < rest ? j : rest - 1];
    return load8(copy);
#endif
}

// The last `rest` (1..7) pixels of a span at d. The lanes past the span
// repeat its last pixel, destination included, so that they take the same
// paths as that pixel; stores touch only the span's pixels.
template <class Pixel>
struct EndGroup {
    Pixel* d;
    uint32_t rest;
    v8u lanes;  // end_lanes(rest)
    RASTER_INLINE v8u load() const { return load_end(d, rest, lanes); }
    RASTER_INLINE void store(const v8u& v) const {
#if defined(__AVX512VL__) && defined(__AVX512BW__)
        const __mmask8 k = __mmask8((1u << rest) - 1u);
        if constexpr (sizeof(Pixel) == 4)
            _mm256_mask_storeu_epi32(d, k, to_m256(v));
        else
            _mm_mask_storeu_epi16(d, k, _mm256_cvtepi32_epi16(to_m256(v)));
#else
#if defined(__AVX2__)
        if constexpr (sizeof(Pixel) == 4) {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d), to_m256(as_mask(v8i(lanes == whole_group()))), to_m256(v));
            return;
        }
#endif
        alignas(32) Pixel copy[8];
        store8(copy, v);
        for (uint32_t j = 0; j < rest; ++j) d[j] = copy[j];
#endif
    }
};

// Runs group(at, lane) over the n pixels at d: at is a WholeGroup for the
// whole groups of eight, then an EndGroup for the last pixels; lane holds
// the pixel offsets of the group's lanes from its first pixel, whose
// interpolants step(k) has advanced to. Pixels of one span never depend on
// each other, so a group's lanes are free.
template <class Pixel, class Group, class Step>
RASTER_INLINE void in_groups(Pixel* d, int32_t n, Group&& group, Step&& step) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        group(WholeGroup<Pixel>{d + i}, whole_group());
        step(8u);
    }
    if (i < n) {
        const uint32_t rest = uint32_t(n - i);
        const v8u lanes = end_lanes(rest);
        group(EndGroup<Pixel>{d + i, rest, lanes}, lanes);
        step(rest);
    }
}

RASTER_INLINE v8u scale565_v(const v8u& d, const v8u& k) {
    return ((((d & 0xF81Fu) * k) >> 5) & 0xF81Fu) | ((((d & 0x07E0u) * k) >> 5) & 0x07E0u);
}
RASTER_INLINE v8u scale555_v(const v8u& d, const v8u& k) {
    return ((((d & 0x7C1Fu) * k) >> 5) & 0x7C1Fu) | ((((d & 0x03E0u) * k) >> 5) & 0x03E0u);
}

template <Fmt F>
RASTER_INLINE v8u opaque_v(const v8u& c) {
    if constexpr (F == Fmt::rgb565) return pack565_v(c);
    else if constexpr (F == Fmt::rgb555) return pack555_v(c);
    else return c | 0xFF000000u;
}

// The blend of Writer<F>::blend on eight pixels; `ok` clears lanes that are
// left as they are (ARGB 8888 with no weight on either side). Weighted:
// no lane has the weight 0.
template <Fmt F, bool Premultiplied, bool Weighted = false>
RASTER_INLINE v8u blend_v(const v8u& dest, const v8u& c, const v8u& k, v8u& ok) {
    if constexpr (F == Fmt::argb8888) {
        const v8u wd = 256 - k;
        const v8u s = Premultiplied ? (c & 0xFFFFFFu) : weigh_v(c, k);
        if (all_opaque(dest) && (Weighted || none_set(as_mask(k == 0u)))) {
            // Opaque pixels under weights above 0: the divisor is 256 (as
            // below) and the destination alpha a constant. Each weighed
            // channel and each channel of s is at most 255, and their sum is
            // clamped to 255: bytes added with saturation.
            ok = splat(~0u);
            const v8u d = bytes_times_255(dest);
            const v8u rb = (d & 0xFF00FFu) * wd;
            const v8u gw = (d & 0xFF00u) * wd;
            return 0xFF000000u | add_bytes_clamped(((rb >> 8) & 0xFF00FFu) | ((gw >> 8) & 0xFF00u), s);
        }
        const v8u da = dest >> 24;
        const v8u L = 256 - (((256 - da) * wd) >> 8);
        ok = as_mask(L != 0);
        // The destination's red and blue weighed together: every product
        // stays below 2^16 in its half of the word.
        const v8u rb = ((((dest & 0xFF00FFu) * da) >> 8) & 0xFF00FFu) * wd;
        const v8u gw = ((((dest >> 8) & 0xFFu) * da) >> 8) * wd;
        if (all_set(as_mask(L == 256u))) {
            // Over opaque pixels the divisor is 256, and (x + s * 256) / 256
            // is x / 256 + s: both halves at once, each at most 509.
            const v8u rbq = min255_halves(((rb >> 8) & 0xFF00FFu) + (s & 0xFF00FFu));
            const v8u gq = min255((gw >> 8) + ((s >> 8) & 0xFFu));
            return ((L - 1) << 24) | rbq | (gq << 8);
        }
        const v8u Ls = L | (as_mask(L == 0) & 1u);
        const v8f half_reciprocal = 0.5f / __builtin_convertvector(v8i(Ls), v8f);
        const v8u r = min255(divide_v((rb >> 16) + (((s >> 16) & 0xFFu) << 8), half_reciprocal));
        const v8u g = min255(divide_v(gw + (((s >> 8) & 0xFFu) << 8), half_reciprocal));
        const v8u b = min255(divide_v((rb & 0xFFFFu) + ((s & 0xFFu) << 8), half_reciprocal));
        return ((L - 1) << 24) | (r << 16) | (g << 8) | b;
    } else if constexpr (F == Fmt::rgb888) {
        ok = splat(~0u);
        const v8u src = Premultiplied ? (c & 0xFFFFFFu) : weigh_v(c, k);
        return (src + weigh_v(dest, 255 - k)) | 0xFF000000u;
    } else {
        ok = splat(~0u);
        v8u src;
        if constexpr (Premultiplied) {
            src = F == Fmt::rgb565 ? pack565_v(c) : pack555_v(c);
        } else {
            const v8u sp = (((c & 0xFF00FFu) * k) >> 8) & 0xFF00FFu;
            if constexpr (F == Fmt::rgb565)
                src = ((sp >> 8) & 0xF800u) | ((sp >> 3) & 0x001Fu) | ((((c & 0xFF00u) * k) >> 13) & 0x07E0u);
            else
                src = ((sp >> 9) & 0x7C00u) | ((sp >> 3) & 0x001Fu) | ((((c & 0xFF00u) * k) >> 14) & 0x03E0u);
        }
        const v8u weight = (255 - k) >> 3;
        const v8u scaled = F == Fmt::rgb565 ? scale565_v(dest, weight) : scale555_v(dest, weight);
        return (scaled + src) & 0xFFFFu;
    }
}

// ---------------------------------------------------------------------------
// The empty filler

void empty_filler(const FixedVertex*, void*, int32_t, const RasterTexture*, const RasterColor*,
                  const RasterBounds*) {}

// ---------------------------------------------------------------------------
// Colour fillers: vertex colours, optionally scaled by the draw colour.

template <Fmt F, bool GlobalColour>
struct ColourKernel {
    using Pixel = PixelOf<F>;
    static constexpr int count = 4;
    static constexpr int fields[4] = {fa, fr, fg, fb};
    static constexpr bool scales_colours = GlobalColour;

    static RASTER_INLINE void pixel(Pixel* d, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
        const uint32_t R = (r >> 16) & 0xFF, G = (g >> 16) & 0xFF, B = (b >> 16) & 0xFF;
        if (a > 0xF00000u) {
            const uint32_t C = (R << 16) | (G << 8) | B;
            if constexpr (F == Fmt::rgb565) *d = uint16_t(pack_rgb565(C));
            else if constexpr (F == Fmt::rgb555) *d = uint16_t(pack_rgb555(C));
            else *d = 0xFF000000u | C;
            return;
        }
        if (a <= 0x80000u) return;
        const uint32_t A = a >> 16;
        if constexpr (F == Fmt::argb8888) {
            const uint32_t D = *d;
            const uint32_t Ad = D >> 24, Rd = (D >> 16) & 0xFF, Gd = (D >> 8) & 0xFF, Bd = D & 0xFF;
            const uint32_t k = 256 - A;
            const uint32_t L = 256 - (((256 - Ad) * k) >> 8);
            const uint32_t nb = ((Bd * Ad) >> 8) * k + (((b >> 16) * A) & 0xFF00u);
            const uint32_t ng = ((((Gd * Ad) >> 8) * k) << 8) + (((g >> 8) * A) & 0xFF0000u);
            const uint32_t nr = ((((Rd * Ad) >> 8) * k) << 16) + ((r * A) & 0xFF000000u);
            uint32_t qb, qg, qr;
            if (L == 256) { qb = nb >> 8; qg = ng >> 8; qr = nr >> 8; }
            else { qb = nb / L; qg = ng / L; qr = nr / L; }
            *d = ((L - 1) << 24) | (((qr >> 16) & 0xFF) << 16) | (((qg >> 8) & 0xFF) << 8) | (qb & 0xFF);
        } else if constexpr (F == Fmt::rgb888) {
            const uint32_t D = *d;
            const uint32_t k = 255 - A;
            const uint32_t red = ((((D >> 16) & 0xFF) * k) >> 8) + ((R * A) >> 8);
            const uint32_t green = ((((D >> 8) & 0xFF) * k) >> 8) + ((G * A) >> 8);
            const uint32_t blue = (((D & 0xFF) * k) >> 8) + (((b >> 16) * A) >> 8);
            *d = 0xFF000000u | (red << 16) | (green << 8) | blue;
        } else {
            const uint32_t S = ((((R << 16) | (b >> 16)) * A) >> 8) & 0xFF00FFu;
            uint32_t src;
            if constexpr (F == Fmt::rgb565)
                src = ((S >> 8) & 0xF800u) | ((S >> 3) & 0x001Fu) | ((((G << 16) * A) >> 21) & 0x07E0u);
            else
                src = ((S >> 9) & 0x7C00u) | ((S >> 3) & 0x001Fu) | ((((G << 16) * A) >> 22) & 0x03E0u);
            const uint32_t scaled = F == Fmt::rgb565 ? scale_rgb565(*d, (255 - A) >> 3)
                                                     : scale_rgb555(*d, (255 - A) >> 3);
            *d = uint16_t(scaled + src);
        }
    }

    // pixel() on the eight pixels of a group.
    template <class At>
    RASTER_INLINE static void pixel8(const At& at, const v8u& lane, uint32_t a0, uint32_t da, uint32_t r0, uint32_t dr,
                                     uint32_t g0, uint32_t dg, uint32_t b0, uint32_t db) {
        const v8u a = splat(a0) + lane * da, r = splat(r0) + lane * dr, g = splat(g0) + lane * dg,
                  b = splat(b0) + lane * db;
        const v8u D = at.load();
        const v8u R = (r >> 16) & 0xFFu, G = (g >> 16) & 0xFFu, B = (b >> 16) & 0xFFu;
        const v8u C = (R << 16) | (G << 8) | B;
        const v8u opaque = as_mask(a > 0xF00000u);
        const v8u blend = ~opaque & as_mask(a > 0x80000u);
        // Lanes that do not blend compute with A = 8, harmlessly.
        const v8u A = select(blend, a >> 16, splat(8));
        v8u opaque_value, blended;
        if constexpr (F == Fmt::argb8888) {
            opaque_value = C | 0xFF000000u;
            const v8u Ad = D >> 24, Rd = (D >> 16) & 0xFFu, Gd = (D >> 8) & 0xFFu, Bd = D & 0xFFu;
            const v8u k = 256 - A;
            const v8u L = 256 - (((256 - Ad) * k) >> 8);
            const v8u nb = ((Bd * Ad) >> 8) * k + (((b >> 16) * A) & 0xFF00u);
            const v8u ng = ((((Gd * Ad) >> 8) * k) << 8) + (((g >> 8) * A) & 0xFF0000u);
            const v8u nr = ((((Rd * Ad) >> 8) * k) << 16) + ((r * A) & 0xFF000000u);
            v8u qb, qg, qr;
            if (all_set(as_mask(L == 256u))) {
                qb = nb >> 8;
                qg = ng >> 8;
                qr = nr >> 8;
            } else {
                qb = divide32_v(nb, L);
                qg = divide32_v(ng, L);
                qr = divide32_v(nr, L);
            }
            blended = ((L - 1) << 24) | (((qr >> 16) & 0xFFu) << 16) | (((qg >> 8) & 0xFFu) << 8) | (qb & 0xFFu);
        } else if constexpr (F == Fmt::rgb888) {
            opaque_value = C | 0xFF000000u;
            const v8u k = 255 - A;
            const v8u red = ((((D >> 16) & 0xFFu) * k) >> 8) + ((R * A) >> 8);
            const v8u green = ((((D >> 8) & 0xFFu) * k) >> 8) + ((G * A) >> 8);
            const v8u blue = (((D & 0xFFu) * k) >> 8) + (((b >> 16) * A) >> 8);
            blended = 0xFF000000u | (red << 16) | (green << 8) | blue;
        } else {
            const v8u S = ((((R << 16) | (b >> 16)) * A) >> 8) & 0xFF00FFu;
            v8u src, scaled;
            if constexpr (F == Fmt::rgb565) {
                opaque_value = pack565_v(C);
                src = ((S >> 8) & 0xF800u) | ((S >> 3) & 0x001Fu) | ((((G << 16) * A) >> 21) & 0x07E0u);
                scaled = scale565_v(D, (255 - A) >> 3);
            } else {
                opaque_value = pack555_v(C);
                src = ((S >> 9) & 0x7C00u) | ((S >> 3) & 0x001Fu) | ((((G << 16) * A) >> 22) & 0x03E0u);
                scaled = scale555_v(D, (255 - A) >> 3);
            }
            blended = (scaled + src) & 0xFFFFu;
        }
        at.store(select(opaque, opaque_value, select(blend, blended, D)));
    }

    RASTER_INLINE void span(Pixel* d, int32_t n, const uint32_t* v, const uint32_t* dv) {
        uint32_t a = v[0], r = v[1], g = v[2], b = v[3];
        const uint32_t da = dv[0], dr = dv[1], dg = dv[2], db = dv[3];
        if constexpr (!vector_groups) {
            for (int32_t i = 0; i < n; ++i, a += da, r += dr, g += dg, b += db) pixel(d + i, a, r, g, b);
        } else {
            in_groups(
                d, n, [&](const auto& at, const v8u& lane) { pixel8(at, lane, a, da, r, dr, g, dg, b, db); },
                [&](uint32_t k) { a += k * da; r += k * dr; g += k * dg; b += k * db; });
        }
    }
};

template <Fmt F, bool GlobalColour>
void colour_filler(const FixedVertex* verts, void* dst, int32_t pitch, const RasterTexture*,
                   const RasterColor* colour, const RasterBounds* bounds) {
    ColourKernel<F, GlobalColour> k;
    scan(verts, dst, pitch, k, *colour, bounds);
}

// ---------------------------------------------------------------------------
// Textured fillers. Feat: 8 texture alpha, 4 vertex colours, 2 global colour,
// 1 smoothing.

constexpr uint32_t zero_texel = 0;

template <Fmt F, unsigned Feat>
struct TexturedKernel {
    static constexpr bool TA = (Feat & 8) != 0;
    static constexpr bool VC = (Feat & 4) != 0;
    static constexpr bool GC = (Feat & 2) != 0;
    static constexpr bool SM = (Feat & 1) != 0;
    // Modulated by vertex colours, by the draw colour, or not at all.
    static constexpr bool Factors = VC || GC;

    using Pixel = PixelOf<F>;
    using Out = Writer<F>;
    static constexpr int count = VC ? 6 : 2;
    static constexpr int fields[6] = {VC ? fa : fu, VC ? fr : fv, fg, fb, fu, fv};
    static constexpr int ui = VC ? 4 : 0;
    static constexpr int vi = VC ? 5 : 1;
    static constexpr bool scales_colours = VC && GC;

    const uint32_t* tex;
    uint32_t width;
    uint32_t texels;
    uint32_t ka, kr, kg, kb;
    // Whether the draw colour's red, green and blue are equal (a grey or
    // white draw colour, as a fade has).
    bool grey;

    TexturedKernel(const RasterTexture& t, const RasterColor& c)
        : tex(t.texels), width(uint32_t(t.width)), texels(uint32_t(t.texel_count)), ka(uint32_t(c.a)),
          kr(uint32_t(c.r)), kg(uint32_t(c.g)), kb(uint32_t(c.b)), grey(c.r == c.g && c.g == c.b) {
        // An empty texture reads 0 everywhere: a one-word zero texture does the same.
        if (texels == 0 || !tex) {
            tex = &zero_texel;
            texels = 1;
        }
    }

    RASTER_INLINE uint32_t fetch(uint32_t i) const {
        const bool in = i < texels;
        return tex[in ? i : 0] & (in ? 0xFFFFFFFFu : 0u);
    }

    // The smoothing filter: colour premultiplied by the filtered alpha in the
    // low 24 bits, the filtered alpha (sum of the weights) in the top byte.
    RASTER_INLINE uint32_t filtered(uint32_t u, uint32_t v) const {
        const uint32_t u1 = u - 0x8000u, v1 = v - 0x8000u;
        const uint32_t iu = u1 & 0xFFFF0000u, iv = v1 & 0xFFFF0000u;
        const uint32_t i = uint32_t(int32_t(iv) >> 16) * width + uint32_t(int32_t(iu) >> 16);
        const uint32_t t00 = fetch(i), t10 = fetch(i + 1), t01 = fetch(i + width), t11 = fetch(i + width + 1);
        const uint32_t fu_ = ((u1 - iu) & 0xFFFEu) + 1, fv_ = ((v1 - iv) & 0xFFFEu) + 1;
        const uint32_t gu = 0x10000u - fu_, gv = 0x10000u - fv_;
        const uint32_t w00 = (((gu * gv) >> 16) * (t00 >> 24)) >> 16;
        const uint32_t w10 = (((fu_ * gv) >> 16) * (t10 >> 24)) >> 16;
        const uint32_t w01 = (((gu * fv_) >> 16) * (t01 >> 24)) >> 16;
        const uint32_t w11 = (((fu_ * fv_) >> 16) * (t11 >> 24)) >> 16;
        const uint32_t red = ((t00 & 0xFF0000u) * w00 + (t10 & 0xFF0000u) * w10 + (t01 & 0xFF0000u) * w01 +
                              (t11 & 0xFF0000u) * w11) & 0xFF000000u;
        const uint32_t green = ((t00 & 0xFF00u) * w00 + (t10 & 0xFF00u) * w10 + (t01 & 0xFF00u) * w01 +
                                (t11 & 0xFF00u) * w11) & 0xFF0000u;
        const uint32_t blue = ((t00 & 0xFFu) * w00 + (t10 & 0xFFu) * w10 + (t01 & 0xFFu) * w01 +
                               (t11 & 0xFFu) * w11) & 0xFF00u;
        return ((red | green | blue) >> 8) | ((w00 + w10 + w01 + w11) << 24);
    }

    // One pixel from its texel word (nearest texel, or filtered word) and the
    // integer parts of the colour interpolants.
    RASTER_INLINE void shade(Pixel* d, uint32_t t, uint32_t a, uint32_t r, uint32_t g, uint32_t b) const {
        uint32_t ma = 0, mr = 0, mg = 0, mb = 0;
        if constexpr (VC) { ma = a >> 16; mr = r >> 16; mg = g >> 16; mb = b >> 16; }
        else if constexpr (GC) { ma = ka; mr = kr; mg = kg; mb = kb; }
        (void)a; (void)r; (void)g; (void)b;

        if constexpr (!TA) {
            if constexpr (!Factors) {
                Out::opaque(d, t);
            } else {
                uint32_t c = modulate(t, mr, mg, mb);
                if constexpr (SM) c = modulate(c, ma, ma, ma);
                const uint32_t sa = (ma * 255) >> 8;
                if (sa >= 240) Out::opaque(d, c);
                else Out::template blend<SM>(d, c, sa);
            }
        } else {
            const uint32_t ta = t >> 24;
            if (ta <= 8) return;
            uint32_t c, k;
            if constexpr (!Factors) {
                c = t;
                k = ta;
            } else {
                c = modulate(t, mr, mg, mb);
                if constexpr (SM) c = modulate(c, ma, ma, ma);
                k = (ma * ta) >> 8;
            }
            if (k >= 240) Out::opaque(d, c);
            else Out::template blend<SM>(d, c, k);
        }
    }

    // ---- eight pixels at a time

    // The colour factors of eight pixels (vertex colours or the draw colour).
    RASTER_INLINE void factors8(const v8u& lane, uint32_t a, uint32_t da, uint32_t r, uint32_t dr, uint32_t g,
                                uint32_t dg, uint32_t b, uint32_t db, v8u& m, v8u& mr, v8u& mg, v8u& mb) const {
        if constexpr (VC) {
            m = (splat(a) + lane * da) >> 16;
            mr = (splat(r) + lane * dr) >> 16;
            mg = (splat(g) + lane * dg) >> 16;
            mb = (splat(b) + lane * db) >> 16;
        } else {
            (void)lane; (void)a; (void)da; (void)r; (void)dr; (void)g; (void)dg; (void)b; (void)db;
            m = splat(ka); mr = splat(kr); mg = splat(kg); mb = splat(kb);
        }
    }

    // modulate_v() by the colour factors; with one factor for all three
    // channels (a grey draw colour) that is weigh_v(), one product fewer.
    RASTER_INLINE v8u factors_v(const v8u& t, const v8u& mr, const v8u& mg, const v8u& mb) const {
        if constexpr (!VC) {
            if (grey) return weigh_v(t, mr);
        }
        return modulate_v(t, mr, mg, mb);
    }

    // The smoothed colour scaled by the alpha factors, as modulate(c, m, m,
    // m) does it. weigh_v() takes one product fewer and is exact while every
    // factor is at most 256; a vertex alpha interpolated past the corners'
    // range (a sliver's column steps overshoot) can reach 0xFFFF, and then
    // red and blue go in products of their own.
    static RASTER_INLINE v8u by_alpha_v(const v8u& c, const v8u& m) {
        if constexpr (VC) {
            if (!none_set(as_mask(m > 256u))) return modulate_v(c, m, m, m);
        }
        return weigh_v(c, m);
    }

    // shade() on the eight pixels of a group whose texel words are t. The
    // destination is read only when some pixel blends or is left as it is.
    template <class At>
    RASTER_INLINE void shade8(const At& at, const v8u& t, const v8u& m, const v8u& mr, const v8u& mg,
                              const v8u& mb) const {
        if constexpr (!TA && !Factors) {
            at.store(opaque_v<F>(t));
        } else {
            v8u c, k, write;
            if constexpr (!TA) {
                c = factors_v(t, mr, mg, mb);
                if constexpr (SM) c = by_alpha_v(c, m);
                k = (m * 255u) >> 8;
                write = splat(~0u);
            } else {
                // (Signed comparisons: ta < 2^8 and k < 2^24.)
                const v8u ta = t >> 24;
                write = as_mask(v8i(ta) > 8);
                if (none_set(write)) return;
                if constexpr (Factors) {
                    c = factors_v(t, mr, mg, mb);
                    if constexpr (SM) c = by_alpha_v(c, m);
                    k = (m * ta) >> 8;
                } else {
                    c = t;
                    k = ta;
                }
            }
            // Opaque lanes are always written lanes.
            const v8u opaque = as_mask(v8i(k) > 239);
            if (all_set(opaque)) {
                at.store(opaque_v<F>(c));
                return;
            }
            const v8u dest = at.load();
            // Lanes that do not blend weigh 256, which keeps the divisor of
            // the ARGB 8888 blend at 256 and its quick path open.
            v8u ok;
            // (Without colour factors a blending lane weighs its texel
            // alpha, above 8.)
            const v8u blended = blend_v<F, SM, TA && !Factors>(dest, c, select(write & ~opaque, k, splat(256)), ok);
            write &= opaque | ok;
            at.store(select(write, select(opaque, opaque_v<F>(c), blended), dest));
        }
    }

    // The four taps of eight samples; bound-checked one by one unless all of
    // them lie inside the texture and the instruction set has vectors.
    RASTER_INLINE void taps8(const v8u& i, v8u& t00, v8u& t10, v8u& t01, v8u& t11) const {
#if defined(__AVX2__)
        // texel_count + width + 1 stays below 2^32, so nothing wraps here.
        const v8u outside = as_mask(i >= texels) | as_mask(i + width + 1 >= texels);
        if (none_set(outside)) {
            taps8_inside(i, t00, t10, t01, t11);
            return;
        }
#endif
        const v8u i10 = i + 1u, i01 = i + width, i11 = i01 + 1u;
        t00 = v8u{fetch(i[0]), fetch(i[1]), fetch(i[2]), fetch(i[3]), fetch(i[4]), fetch(i[5]), fetch(i[6]), fetch(i[7])};
        t10 = v8u{fetch(i10[0]), fetch(i10[1]), fetch(i10[2]), fetch(i10[3]),
                  fetch(i10[4]), fetch(i10[5]), fetch(i10[6]), fetch(i10[7])};
        t01 = v8u{fetch(i01[0]), fetch(i01[1]), fetch(i01[2]), fetch(i01[3]),
                  fetch(i01[4]), fetch(i01[5]), fetch(i01[6]), fetch(i01[7])};
        t11 = v8u{fetch(i11[0]), fetch(i11[1]), fetch(i11[2]), fetch(i11[3]),
                  fetch(i11[4]), fetch(i11[5]), fetch(i11[6]), fetch(i11[7])};
    }

#if defined(__AVX2__)
    // taps8() for samples whose taps all lie inside the texture. The two taps
    // of a row are adjacent words, fetched together as one 64-bit word.
    RASTER_INLINE void taps8_inside(const v8u& i, v8u& t00, v8u& t10, v8u& t01, v8u& t11) const {
        // Plain 64-bit loads: cheaper than gathers here.
        auto pair = [](const uint32_t* p) {
            long long x;
            std::memcpy(&x, p, sizeof x);
            return x;
        };
        const uint32_t* const top = tex;
        const uint32_t* const bottom = tex + width;
        // Samples 0, 1, 4, 5 in the first vector, 2, 3, 6, 7 in the second:
        // the even and odd words of the two then line up in sample order.
        const __m256 a0 = _mm256_castsi256_ps(
            _mm256_set_epi64x(pair(top + i[5]), pair(top + i[4]), pair(top + i[1]), pair(top + i[0])));
        const __m256 a1 = _mm256_castsi256_ps(
            _mm256_set_epi64x(pair(top + i[7]), pair(top + i[6]), pair(top + i[3]), pair(top + i[2])));
        const __m256 b0 = _mm256_castsi256_ps(
            _mm256_set_epi64x(pair(bottom + i[5]), pair(bottom + i[4]), pair(bottom + i[1]), pair(bottom + i[0])));
        const __m256 b1 = _mm256_castsi256_ps(
            _mm256_set_epi64x(pair(bottom + i[7]), pair(bottom + i[6]), pair(bottom + i[3]), pair(bottom + i[2])));
        t00 = from_m256(_mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0x88)));
        t10 = from_m256(_mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0xDD)));
        t01 = from_m256(_mm256_castps_si256(_mm256_shuffle_ps(b0, b1, 0x88)));
        t11 = from_m256(_mm256_castps_si256(_mm256_shuffle_ps(b0, b1, 0xDD)));
    }
#endif

    // The filtered words of eight samples from their taps (as filtered()).
    static RASTER_INLINE v8u filter8(const v8u& u1, const v8u& v1, const v8u& t00, const v8u& t10, const v8u& t01,
                                     const v8u& t11) {
#if defined(__AVX2__)
        // The fractions f = (x & 0xFFFE) + 1 and 0x10000 - f lie in 1..0xFFFF,
        // and the high halves of their products stay below 2^16: every
        // product of the weights is a 16-bit multiply, two to a word. A
        // weight is at most 254 and the four weights sum to at most 255, so
        // each channel sum fits 16 bits too.
        const __m256i low = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,
                                             0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        const __m256i high = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15,
                                              2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
        // fu, fv in both halves of a word; gu = 0x10000 - fu is -fu in 16 bits.
        const v8u fu2 = (from_m256(_mm256_shuffle_epi8(to_m256(u1), low)) & 0xFFFEFFFEu) | 0x10001u;
        const v8u fv2 = (from_m256(_mm256_shuffle_epi8(to_m256(v1), low)) & 0xFFFEFFFEu) | 0x10001u;
        const __m256i gu_fu = _mm256_sign_epi16(to_m256(fu2), _mm256_set1_epi32(0x0001FFFF));
        const __m256i gv2 = _mm256_sub_epi16(_mm256_setzero_si256(), to_m256(fv2));
        // (gu gv, fu gv) and (gu fv, fu fv), high halves.
        const __m256i p0 = _mm256_mulhi_epu16(gu_fu, gv2), p1 = _mm256_mulhi_epu16(gu_fu, to_m256(fv2));
        // The weights: (w00, w10) and (w01, w11).
        const __m256i w0 = _mm256_mulhi_epu16(p0, to_m256((t00 >> 24) | ((t10 >> 8) & 0xFF0000u)));
        const __m256i w1 = _mm256_mulhi_epu16(p1, to_m256((t01 >> 24) | ((t11 >> 8) & 0xFF0000u)));
        // Red and blue, each weight in both halves of a word.
        const __m256i rb = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(to_m256(t00 & 0xFF00FFu), _mm256_shuffle_epi8(w0, low)),
                             _mm256_mullo_epi16(to_m256(t10 & 0xFF00FFu), _mm256_shuffle_epi8(w0, high))),
            _mm256_add_epi16(_mm256_mullo_epi16(to_m256(t01 & 0xFF00FFu), _mm256_shuffle_epi8(w1, low)),
                             _mm256_mullo_epi16(to_m256(t11 & 0xFF00FFu), _mm256_shuffle_epi8(w1, high))));
        // Green: the two greens of a row in the halves of a word, against the
        // row's two weights.
        const v8u g0 = ((t00 >> 8) & 0xFFu) | ((t10 << 8) & 0xFF0000u);
        const v8u g1 = ((t01 >> 8) & 0xFFu) | ((t11 << 8) & 0xFF0000u);
        const v8u gs =
            from_m256(_mm256_add_epi32(_mm256_madd_epi16(to_m256(g0), w0), _mm256_madd_epi16(to_m256(g1), w1)));
        const v8u ws = from_m256(_mm256_madd_epi16(_mm256_add_epi16(w0, w1), _mm256_set1_epi32(0x10001)));
        return from_m256(_mm256_srli_epi16(rb, 8)) | (gs & 0xFF00u) | (ws << 24);
#else
        const v8u iu = u1 & 0xFFFF0000u, iv = v1 & 0xFFFF0000u;
        const v8u fu_ = ((u1 - iu) & 0xFFFEu) + 1, fv_ = ((v1 - iv) & 0xFFFEu) + 1;
        const v8u gu = 0x10000u - fu_, gv = 0x10000u - fv_;
        const v8u w00 = (((gu * gv) >> 16) * (t00 >> 24)) >> 16;
        const v8u w10 = (((fu_ * gv) >> 16) * (t10 >> 24)) >> 16;
        const v8u w01 = (((gu * fv_) >> 16) * (t01 >> 24)) >> 16;
        const v8u w11 = (((fu_ * fv_) >> 16) * (t11 >> 24)) >> 16;
        // Red and blue sums share a word: each stays below 2^16.
        const v8u rb = (t00 & 0xFF00FFu) * w00 + (t10 & 0xFF00FFu) * w10 + (t01 & 0xFF00FFu) * w01 +
                       (t11 & 0xFF00FFu) * w11;
        const v8u gs = (t00 & 0xFF00u) * w00 + (t10 & 0xFF00u) * w10 + (t01 & 0xFF00u) * w01 + (t11 & 0xFF00u) * w11;
        const v8u t = ((rb >> 8) & 0xFF00FFu) | ((gs >> 8) & 0xFF00u) | ((w00 + w10 + w01 + w11) << 24);
        return t;
#endif
    }

    // Eight pixels of a smoothing member; u1, v1: the sample positions less
    // half a texel. Inside: every tap of the eight samples lies inside the
    // texture.
    template <bool Inside, class At>
    RASTER_INLINE void smooth8(const At& at, const v8u& lane, const v8u& u1, const v8u& v1, uint32_t a, uint32_t da,
                               uint32_t r, uint32_t dr, uint32_t g, uint32_t dg, uint32_t b, uint32_t db) const {
        v8u t00, t10, t01, t11;
#if defined(__AVX2__)
        if constexpr (Inside) {
            // Row and column below 2^15, as the width: row * width + column
            // by one multiply-add of 16-bit pairs.
            const v8u pairs = (v1 >> 16) | (u1 & 0xFFFF0000u);
            taps8_inside(from_m256(_mm256_madd_epi16(to_m256(pairs), _mm256_set1_epi32(int32_t(width | 0x10000u)))),
                         t00, t10, t01, t11);
        } else {
            const v8u i = v8u(v8i(v1 & 0xFFFF0000u) >> 16) * width + v8u(v8i(u1 & 0xFFFF0000u) >> 16);
            taps8(i, t00, t10, t01, t11);
        }
#else
        const v8u i = v8u(v8i(v1 & 0xFFFF0000u) >> 16) * width + v8u(v8i(u1 & 0xFFFF0000u) >> 16);
        taps8(i, t00, t10, t01, t11);
#endif
        const v8u t = filter8(u1, v1, t00, t10, t01, t11);
        v8u m, mr, mg, mb;
        factors8(lane, a, da, r, dr, g, dg, b, db, m, mr, mg, mb);
        shade8(at, t, m, mr, mg, mb);
    }

    // The groups of a smoothing span (not overlapping the texture).
    RASTER_INLINE void smooth_span(Pixel* d, int32_t n, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, uint32_t a,
                                   uint32_t da, uint32_t r, uint32_t dr, uint32_t g, uint32_t dg, uint32_t b,
                                   uint32_t db) const {
        const v8u lane = whole_group();
        const uint32_t us = u - 0x8000u, vs = v - 0x8000u;
        // Whole groups step the sample positions by eight pixels.
        v8u u1 = splat(us) + lane * du, v1 = splat(vs) + lane * dv;
        const uint32_t du8 = 8u * du, dv8 = 8u * dv;
        int32_t i = 0;
        auto run = [&](auto inside, int32_t groups) {
            for (const int32_t end = i + 8 * groups; i < end; i += 8) {
                smooth8<decltype(inside)::value>(WholeGroup<Pixel>{d + i}, lane, u1, v1, a, da, r, dr, g, dg, b, db);
                u1 += du8;
                v1 += dv8;
                if constexpr (VC) { a += 8u * da; r += 8u * dr; g += 8u * dg; b += 8u * db; }
            }
        };
        // Groups g0 .. g1 - 1 sample only in the box of columns 0 .. width - 2
        // and rows 0 .. height - 2 (less half a texel; both sizes below 2^15),
        // where every tap lies inside the texture. While the positions cannot
        // wrap around along the span (it moves them by less than 2^31), the
        // box and the samples' line are convex: the groups in the box follow
        // each other, and the samples between two in the box are there too.
        const int32_t whole = n >> 3;
        int32_t g0 = whole, g1 = whole;
        auto size = [](uint32_t step) { return uint64_t(int32_t(step) < 0 ? 0u - step : step); };
        const uint32_t rows = width >= 2 && width < 0x8000u ? texels / width : 0;
        if (whole > 0 && rows >= 2 && rows < 0x8000u && uint64_t(n) * std::max(size(du), size(dv)) < 0x80000000u) {
            const uint32_t lu = (width - 1) << 16, lv = (rows - 1) << 16;
            auto in_box = [&](int32_t group) {
                const uint32_t u0 = us + uint32_t(group) * du8, v0 = vs + uint32_t(group) * dv8;
                return u0 < lu && u0 + 7u * du < lu && v0 < lv && v0 + 7u * dv < lv;
            };
            g0 = 0;
            while (g0 < whole && !in_box(g0)) ++g0;
            while (g1 > g0 && !in_box(g1 - 1)) --g1;
        }
        run(std::false_type{}, g0);
        run(std::true_type{}, g1 - g0);
        run(std::false_type{}, whole - g1);
        if (i < n) {
            const uint32_t k = uint32_t(i);
            u += k * du;
            v += k * dv;
            auto last_group = [&](const auto& at, const v8u& l) {
                smooth8<false>(at, l, splat(u - 0x8000u) + l * du, splat(v - 0x8000u) + l * dv, a, da, r, dr, g, dg, b,
                               db);
            };
            in_groups(d + i, n - i, last_group, [](uint32_t) {});
        }
    }

    // The eight words at base[index], all known to lie inside the texture.
    // Eight plain reads: they beat the vector gather instruction on
    // processors that run it as microcode.
    static RASTER_INLINE v8u gather8(const uint32_t* base, const v8u& index) {
        // The indices go through memory: reading them back is cheaper than
        // taking them out of the vector one by one.
        alignas(32) uint32_t at[8];
#if defined(__AVX2__)
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), to_m256(index));
#else
        std::memcpy(at, &index, sizeof at);
#endif
        __asm__("" : "+m"(at));
        return v8u{base[at[0]], base[at[1]], base[at[2]], base[at[3]], base[at[4]], base[at[5]], base[at[6]], base[at[7]]};
    }

    // The texel index of the lanes at u, v: width * (v >> 16) + (u >> 16).
    RASTER_INLINE v8u index8(const v8u& u, const v8u& v) const { return width * (v >> 16) + (u >> 16); }

    // The interpolants of a group's eight pixels (colours with vertex
    // colours only).
    struct Lanes {
        v8u u, v, a, r, g, b;
        RASTER_INLINE void add(const Lanes& s) {
            u += s.u;
            v += s.v;
            if constexpr (VC) { a += s.a; r += s.r; g += s.g; b += s.b; }
        }
        RASTER_INLINE Lanes repeated(const v8u& lanes) const {
            Lanes l = *this;
            l.u = repeat_lanes(u, lanes);
            l.v = repeat_lanes(v, lanes);
            if constexpr (VC) {
                l.a = repeat_lanes(a, lanes);
                l.r = repeat_lanes(r, lanes);
                l.g = repeat_lanes(g, lanes);
                l.b = repeat_lanes(b, lanes);
            }
            return l;
        }
    };

    // shade8() with the colour factors of the lanes.
    template <class At>
    RASTER_INLINE void shade_lanes(const At& at, const v8u& t, const Lanes& l) const {
        if constexpr (VC) shade8(at, t, l.a >> 16, l.r >> 16, l.g >> 16, l.b >> 16);
        else shade8(at, t, splat(ka), splat(kr), splat(kg), splat(kb));
    }

    // The groups of a nearest-texel span of n pixels at d whose first group
    // has the interpolants l, stepped by `step` from group to group.
    // fetch(l, pos, end, lanes) gives the texels of the group pos pixels into
    // the span; end: it is the span's last group, whose lanes l repeats as
    // `lanes` says (end_lanes()).
    // Each whole group's texels are fetched before the group ahead of it is
    // shaded, so that the reads are under way while that group is decided
    // and written.
    template <class Fetch>
    RASTER_INLINE void nearest_groups(Pixel* d, int32_t n, Lanes l, const Lanes& step, Fetch&& fetch) const {
        int32_t i = 0;
        if (n >= 8) {
            v8u t = fetch(l, 0, std::false_type{}, v8u{});
            for (;;) {
                const bool more = i + 16 <= n;
                Lanes next_l = l;
                next_l.add(step);
                v8u next = t;
                if (more) next = fetch(next_l, i + 8, std::false_type{}, v8u{});
                shade_lanes(WholeGroup<Pixel>{d + i}, t, l);
                l = next_l;
                i += 8;
                if (!more) break;
                t = next;
            }
        }
        if (i < n) {
            const uint32_t rest = uint32_t(n - i);
            const v8u lanes = end_lanes(rest);
            const Lanes last = l.repeated(lanes);
            shade_lanes(EndGroup<Pixel>{d + i, rest, lanes}, fetch(last, i, std::true_type{}, lanes), last);
        }
    }

    // Whether the span's pixels share memory with the texels: a draw of an
    // image onto itself then goes pixel by pixel, reading each texel just
    // before the pixel before it is written, as the pixel order demands.
    bool overlaps(const Pixel* d, int32_t n) const {
        const auto a0 = reinterpret_cast<uintptr_t>(d), a1 = reinterpret_cast<uintptr_t>(d + n);
        const auto t0 = reinterpret_cast<uintptr_t>(tex), t1 = reinterpret_cast<uintptr_t>(tex + texels);
        return a0 < t1 && t0 < a1;
    }

    RASTER_INLINE void span(Pixel* d, int32_t n, const uint32_t* v, const uint32_t* dv) const {
        uint32_t u = v[ui], vv = v[vi];
        const uint32_t du = dv[ui], dvv = dv[vi];
        uint32_t a = 0, r = 0, g = 0, b = 0, da = 0, dr = 0, dg = 0, db = 0;
        if constexpr (VC) {
            a = v[0]; r = v[1]; g = v[2]; b = v[3];
            da = dv[0]; dr = dv[1]; dg = dv[2]; db = dv[3];
        }
        int32_t i = 0;
        const bool groups = vector_groups && n > 1 && !overlaps(d, n);
        auto advance = [&](uint32_t steps) {
            u += steps * du; vv += steps * dvv;
            if constexpr (VC) { a += steps * da; r += steps * dr; g += steps * dg; b += steps * db; }
        };
        if constexpr (SM) {
            if (groups) {
                smooth_span(d, n, u, du, vv, dvv, a, da, r, dr, g, dg, b, db);
                return;
            }
            for (; i < n; ++i) {
                shade(d + i, filtered(u, vv), a, r, g, b);
                advance(1);
            }
            return;
        } else {
            // Nearest texels. When every texel of the span lies inside the
            // texture (the usual case), the bound test is done once for the span.
            enum { checked, inside, one_row, consecutive } mode = checked;
            const uint32_t* row = tex;
            const int64_t last = int64_t(n) - 1;
            // u and v at the last pixel, without wrapping: both lie in
            // 0 .. 2^32 - 1 exactly when no bit above the low 32 is set (the
            // sums stay far inside the 64-bit range).
            const uint64_t ue = uint64_t(u) + uint64_t(last * int64_t(int32_t(du)));
            const uint64_t ve = uint64_t(vv) + uint64_t(last * int64_t(int32_t(dvv)));
            if (((ue | ve) >> 32) == 0) {
                const uint32_t iu0 = u >> 16, iu1 = uint32_t(ue) >> 16;
                const uint32_t iv0 = vv >> 16, iv1 = uint32_t(ve) >> 16;
                const uint64_t imax = uint64_t(width) * std::max(iv0, iv1) + std::max(iu0, iu1);
                if (imax < texels) {
                    mode = inside;
                    if (iv0 == iv1) {
                        if (int32_t(du) > 0 && du < 0x20000u && int64_t(iu1 - iu0) == last) {
                            mode = consecutive;
                            row = tex + width * iv0 + iu0;
                        } else {
                            mode = one_row;
                            row = tex + width * iv0;
                        }
                    }
                }
            }
            auto texel = [&](int32_t k) -> uint32_t {
                // k pixels after the current u, v
                const uint32_t uk = u + uint32_t(k) * du, vk = vv + uint32_t(k) * dvv;
                switch (mode) {
                case consecutive: return row[k];
                case one_row: return row[uk >> 16];
                case inside: return tex[width * (vk >> 16) + (uk >> 16)];
                default: return fetch(width * (vk >> 16) + (uk >> 16));
                }
            };
            if constexpr (!TA && !Factors) {
                // Opaque copies: no group work needed.
                switch (mode) {
                case consecutive:
                    for (; i < n; ++i) Out::opaque(d + i, row[i]);
                    return;
                case one_row:
                    if (groups) {
                        // A row of texels scaled: eight at a time.
                        v8u lu = splat(u) + whole_group() * du;
                        const v8u step = splat(8u * du);
                        for (; i + 8 <= n; i += 8, u += 8 * du, lu += step)
                            store8(d + i, opaque_v<F>(gather8(row, lu >> 16)));
                    }
                    for (; i + 4 <= n; i += 4, u += 4 * du) {
                        Out::opaque(d + i, row[u >> 16]);
                        Out::opaque(d + i + 1, row[(u + du) >> 16]);
                        Out::opaque(d + i + 2, row[(u + 2 * du) >> 16]);
                        Out::opaque(d + i + 3, row[(u + 3 * du) >> 16]);
                    }
                    for (; i < n; ++i, u += du) Out::opaque(d + i, row[u >> 16]);
                    return;
                case inside:
                    if (groups) {
                        // Texels are fetched a block ahead of the writes, so
                        // that many texel reads are under way at once.
                        v8u block[8];
                        while (i + 8 <= n) {
                            const int32_t m = std::min<int32_t>((n - i) >> 3, 8);
                            for (int32_t j = 0; j < m; ++j, u += 8 * du, vv += 8 * dvv)
                                block[j] = gather8(tex, index8(splat(u) + whole_group() * du,
                                                               splat(vv) + whole_group() * dvv));
                            for (int32_t j = 0; j < m; ++j, i += 8) store8(d + i, opaque_v<F>(block[j]));
                        }
                    }
                    for (; i < n; ++i, u += du, vv += dvv) Out::opaque(d + i, tex[width * (vv >> 16) + (u >> 16)]);
                    return;
                default:
                    for (; i < n; ++i, u += du, vv += dvv) Out::opaque(d + i, fetch(width * (vv >> 16) + (u >> 16)));
                    return;
                }
            } else {
                if (groups) {
                    const v8u lane = whole_group();
                    Lanes l, step;
                    l.u = splat(u) + lane * du;
                    l.v = splat(vv) + lane * dvv;
                    step.u = splat(8u * du);
                    step.v = splat(8u * dvv);
                    if constexpr (VC) {
                        l.a = splat(a) + lane * da;
                        l.r = splat(r) + lane * dr;
                        l.g = splat(g) + lane * dg;
                        l.b = splat(b) + lane * db;
                        step.a = splat(8u * da);
                        step.r = splat(8u * dr);
                        step.g = splat(8u * dg);
                        step.b = splat(8u * db);
                    }
                    switch (mode) {
                    case consecutive:
                        nearest_groups(d, n, l, step, [&](const Lanes&, int32_t pos, auto end, const v8u& lanes) {
                            if constexpr (decltype(end)::value) {
                                return load_end(row + pos, uint32_t(n - pos), lanes);
                            } else {
                                v8u t;
                                std::memcpy(&t, row + pos, sizeof t);
                                return t;
                            }
                        });
                        break;
                    case one_row:
                        nearest_groups(d, n, l, step, [&](const Lanes& g, int32_t, auto, const v8u&) {
                            return gather8(row, g.u >> 16);
                        });
                        break;
                    case inside:
                        nearest_groups(d, n, l, step, [&](const Lanes& g, int32_t, auto, const v8u&) {
                            return gather8(tex, index8(g.u, g.v));
                        });
                        break;
                    default:
                        nearest_groups(d, n, l, step, [&](const Lanes& g, int32_t, auto, const v8u&) {
                            const v8u index = index8(g.u, g.v);
                            return v8u{fetch(index[0]), fetch(index[1]), fetch(index[2]), fetch(index[3]),
                                       fetch(index[4]), fetch(index[5]), fetch(index[6]), fetch(index[7])};
                        });
                        break;
                    }
                    return;
                }
                for (; i < n; ++i) {
                    shade(d + i, mode == consecutive ? row[i] : texel(0), a, r, g, b);
                    advance(1);
                }
            }
        }
    }
};

template <Fmt F, unsigned Feat>
void textured_filler(const FixedVertex* verts, void* dst, int32_t pitch, const RasterTexture* texture,
                     const RasterColor* colour, const RasterBounds* bounds) {
    TexturedKernel<F, Feat> k(*texture, *colour);
    scan(verts, dst, pitch, k, *colour, bounds);
}

// ---------------------------------------------------------------------------
// The table

template <int I>
constexpr RasterVariant pick() {
    constexpr int block = I >> 5;
    constexpr int n = I & 31;
    constexpr Fmt F = Fmt(block);
    if constexpr (n < 16) {
        if constexpr ((n & 4) == 0) return &empty_filler;
        else return &colour_filler<F, (n & 2) != 0>;
    } else if constexpr (F == Fmt::rgb888 && (n == 16 || n == 17)) {
        // A plain textured draw writes the same pixels into RGB 888 as into
        // ARGB 8888: those two entries share the ARGB 8888 fillers.
        return &textured_filler<Fmt::argb8888, unsigned(n - 16)>;
    } else {
        return &textured_filler<F, unsigned(n - 16)>;
    }
}

template <size_t... I>
constexpr std::array<RasterVariant, 128> build_table(std::index_sequence<I...>) {
    return {{pick<int(I)>()...}};
}

}  // namespace

extern const std::array<RasterVariant, 128> filler_table;
constexpr std::array<RasterVariant, 128> filler_table = build_table(std::make_index_sequence<128>{});

}  // namespace Lark::raster_detail::RASTER_ISA
