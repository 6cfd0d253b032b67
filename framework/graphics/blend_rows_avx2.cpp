// The blit row kernels for processors with AVX2 (the build gives this file
// -mavx2): eight pixels a step. Chosen at start-up with the rasteriser's
// AVX2 fillers; other architectures build nothing here.
#if defined(__x86_64__) && defined(__AVX2__)
#define BLEND_ISA avx2
#define BLEND_NAME "avx2"
#include "framework/graphics/blend_rows_impl.h"
#endif
