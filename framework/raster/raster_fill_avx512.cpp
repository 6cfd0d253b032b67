// The fillers for processors with AVX-512 (F, VL, BW, DQ): the same body
// built with those extensions (the build gives this file the options), so
// lane masks and selections use mask registers. Chosen at start-up when the
// processor has them; other architectures build no table here.
#if defined(__x86_64__) && defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512BW__)
#define RASTER_ISA avx512
#include "framework/raster/raster_fill_impl.h"
#endif
