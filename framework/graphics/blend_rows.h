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

struct BlendKernels {
    const char* name;
    OverOpaqueRow over_opaque;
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
