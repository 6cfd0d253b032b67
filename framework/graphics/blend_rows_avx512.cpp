// The blit row kernels for processors with AVX-512 (F, VL, BW, DQ; the build
// gives this file the same options as the rasteriser's AVX-512 fillers):
// sixteen pixels a step. Chosen at start-up with those fillers; other
// architectures build nothing here.
#if defined(__x86_64__) && defined(__AVX512BW__)
#define BLEND_ISA avx512
#define BLEND_NAME "avx512"
#include "framework/graphics/blend_rows_impl.h"
#endif
