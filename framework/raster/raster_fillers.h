// The rasteriser's filler instances, as the entry and the table see them.
#pragma once

#include "framework/raster/raster.h"

#include <array>

namespace Lark::raster_detail {

// Filler of every table index (index = format block + feature bits), built
// from the generic filler templates at compile time.
extern const std::array<RasterVariant, 128> filler_table;

}  // namespace Lark::raster_detail
