// Row kernels of the memory image's blits, built once per instruction set.
// The program uses the set that matches the rasteriser's choice of filler
// set (framework/raster/raster_fillers.h), so one decision about the
// processor serves both. Internal to framework/graphics.
#pragma once

#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BLEND_HAS_X86_KERNELS 1
#else
#define BLEND_HAS_X86_KERNELS 0
#endif

namespace Lark::blend_detail {

// Draws a row of n source pixels over an opaque destination row with the
// sprite rule of the white normal draw, pixel by pixel:
//   alpha 0    the destination pixel stays as it is;
//   alpha 255  the source pixel is copied;
//   otherwise  red and green (S a + D (256 - a)) >> 8, blue the sum of the
//              two truncated terms (S a >> 8) + (D (256 - a) >> 8), alpha 255.
using OverOpaqueRow = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n);

// Adds a row of n source pixels to a destination row of a 32-bit surface
// whose channels are whole bytes (the additive rule of the surface blits with
// its saturation tables, which clamp each channel at 255), pixel by pixel:
//   colour bits of the source 0   the destination pixel stays as it is;
//   otherwise                     each channel min(D + S, 255), the top byte 0.
using AddRow = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n);
// The same with a tint: each channel min(D + (t S >> 8), 255), where t holds
// the tint of each channel at that channel's byte (top byte 0).
using AddTintedRow = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t t);

// Draws a row of n premultiplied source pixels (a surface's native 32-bit
// values: the colour bytes premultiplied, alpha on top) over a destination
// row, the white blend of the surface blits, pixel by pixel:
//   alpha 0    the destination pixel stays as it is;
//   otherwise  S + (D (256 - a) >> 8) for each colour byte (the sum never
//              passes 255), the source's alpha byte on top.
using OverPremultipliedRow = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n);

// The unturned, whole-pixel rotation draw of the surface blits on an
// x8r8g8b8 surface (one bilinear tap of weight w, 0..65535), pixel by pixel
// over ARGB source pixels: with c = (w A) >> 16 for the source alpha A,
// each colour byte (S c >> 8) + (D (256 - c) >> 8), the top byte 0.
using LevelOverRow = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t w);

// The unturned, fractional rotation draw of the surface blits on an x8r8g8b8
// surface: four bilinear taps of the weights w (each 0..65535, their sum at
// most 65536), pixel i reading s[i], s[i + 1] of its source row and b[i],
// b[i + 1] of the row below. For tap k of alpha A its coverage is
// c = ((w A) >> 16) scale >> 8 (scale 256 for the white draw, the colour's
// alpha otherwise); with the sums S = sum of S_k c over the taps for each
// colour byte and k = 256 - the sum of the coverages, each colour byte is
// src + (D k >> 8), the top byte 0, where src is (S t) >> 16 for red and
// green and ((S >> 8) t) >> 8 for blue, t the channel's tint (the colour's
// channel + 1; 256 for the white draw).
struct SmoothTaps {
    uint32_t w[4];
    uint32_t scale;
    uint32_t tint[3];  // red, green, blue
};
using LevelSmoothRow = void (*)(uint32_t* __restrict d, const uint32_t* s, const uint32_t* b, int32_t n,
                                const SmoothTaps& taps);

// The masked fill of the surface blits on a 32-bit surface with byte
// channels: with c = ((m + 1) alpha) >> 8 for the mask byte m, each colour
// byte (C c + D (256 - c)) >> 8 for the colour's byte C, the top byte 0.
using MaskFillRow = void (*)(uint32_t* __restrict d, const uint8_t* __restrict mask, int32_t n, uint32_t colour,
                             uint32_t alpha);

struct BlendKernels {
    const char* name;
    OverOpaqueRow over_opaque;
    AddRow add;
    AddTintedRow add_tinted;
    OverPremultipliedRow over_premultiplied;
    LevelOverRow level_over;
    MaskFillRow mask_fill;
    LevelSmoothRow level_smooth;
};

namespace base {
extern const BlendKernels kernels;
}
#if BLEND_HAS_X86_KERNELS
namespace avx2 {
extern const BlendKernels kernels;
}
namespace avx512 {
extern const BlendKernels kernels;
}
#endif

// Every kernel set this processor runs, the base set first and the best
// last. All of them draw the same pixels.
std::vector<const BlendKernels*> runnable_blend_kernels();

// The best of them.
const BlendKernels& blend_kernels();

}  // namespace Lark::blend_detail
