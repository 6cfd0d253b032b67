// The blit row kernels for any processor, and the choice among the kernel
// sets: the one of the instruction set whose filler set the rasteriser runs.
#include "framework/graphics/blend_rows.h"

#include <cstring>

#include "framework/raster/raster_fillers.h"

#define BLEND_ISA base
#define BLEND_NAME "base"
#include "framework/graphics/blend_rows_impl.h"
#undef BLEND_ISA
#undef BLEND_NAME

namespace Lark::blend_detail {

namespace {

// The kernel set built for a filler set's instruction set.
const BlendKernels* kernels_for(const char* filler_set) {
#if BLEND_HAS_X86_KERNELS
    if (std::strcmp(filler_set, "avx2") == 0)
        return &avx2::kernels;
    if (std::strcmp(filler_set, "avx512") == 0)
        return &avx512::kernels;
#endif
    (void)filler_set;
    return &base::kernels;
}

} // namespace

std::vector<const BlendKernels*> runnable_blend_kernels() {
    std::vector<const BlendKernels*> sets;
    for (const auto& fillers : raster_detail::runnable_filler_sets()) {
        const BlendKernels* k = kernels_for(fillers.name);
        if (sets.empty() || sets.back() != k)
            sets.push_back(k);
    }
    return sets;
}

const BlendKernels& blend_kernels() {
    static const BlendKernels* const best = runnable_blend_kernels().back();
    return *best;
}

} // namespace Lark::blend_detail
