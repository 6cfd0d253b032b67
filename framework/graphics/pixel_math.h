// Small arithmetic shared by the drawing code of the graphics folder: colour
// channels clamped to 0..255, and double-to-int conversion that stays
// defined for any value. Internal to framework/graphics.
#pragma once

#include <cstdint>

#include "framework/graphics/color.h"
#include "tovre/math/float_to_int.h"

namespace Lark::pixel_math {

inline int32_t clamp_channel(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

inline Color clamp_color(const Color& c) {
    return Color(clamp_channel(c.red), clamp_channel(c.green), clamp_channel(c.blue),
                 clamp_channel(c.alpha));
}

// Conversion toward zero: NaN gives 0, values beyond the range the nearest end.
inline int32_t trunc_i32(double v) { return tovre::math::saturating_int<int32_t>(v); }

} // namespace Lark::pixel_math
