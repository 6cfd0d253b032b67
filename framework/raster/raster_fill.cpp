// The fillers for any x86-64 (or other) processor: eight-pixel groups run on
// the vector registers the base instruction set has.
#define RASTER_ISA base
#include "framework/raster/raster_fill_impl.h"
