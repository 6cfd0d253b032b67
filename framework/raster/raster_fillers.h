// The rasteriser's filler instances, as the entry and the table see them.
// The filler body is built once per instruction set; the table the program
// uses is the one for the best set the processor runs.
#pragma once

#include "framework/raster/raster.h"

#include <array>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RASTER_HAS_X86_FILLERS 1
#else
#define RASTER_HAS_X86_FILLERS 0
#endif

namespace Lark::raster_detail {

using FillerTable = std::array<RasterVariant, 128>;

// Filler of every table index (index = format block + feature bits), built
// from the generic filler templates at compile time, for the base
// instruction set...
namespace base {
extern const FillerTable filler_table;
}
#if RASTER_HAS_X86_FILLERS
// ...for AVX2, and for AVX-512 (F, VL, BW, DQ).
namespace avx2 {
extern const FillerTable filler_table;
}
namespace avx512 {
extern const FillerTable filler_table;
}
#endif

// A complete set of fillers and the instruction set it is built for.
struct FillerSet {
    const char* name;
    const FillerTable* table;
};

// Every filler set this processor can run, the base set first and the best
// last. All of them draw the same pixels.
std::vector<FillerSet> runnable_filler_sets();

// The best of them: what the variant table is filled from.
const FillerTable& filler_table();

}  // namespace Lark::raster_detail
