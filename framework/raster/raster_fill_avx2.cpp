// The fillers for processors with AVX2: the same body built with AVX2
// enabled (the build gives this file -mavx2), so pixel groups use 256-bit
// registers and texels are fetched by gathers. Chosen at start-up when the
// processor has AVX2; other architectures build no table here.
#if defined(__x86_64__) && defined(__AVX2__)
#define RASTER_ISA avx2
#include "framework/raster/raster_fill_impl.h"
#endif
