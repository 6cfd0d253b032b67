// The display's pixel format as the surface blitters read it: bits per
// pixel, the three channel masks with their shifts and bit counts, the
// per-channel saturation tables of the additive blitters and the component
// tables that turn an 8-bit component into the channel's native bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/graphics/image_host.h"

namespace Lark {

// Channel indices of the tables below.
enum : int { CH_RED = 0, CH_GREEN = 1, CH_BLUE = 2 };

struct DisplayFormat {
    int32_t bits = 0;  // 16 or 32 once made from a surface
    std::array<uint32_t, 3> mask{};
    std::array<int32_t, 3> shift{};
    std::array<int32_t, 3> count{};
    // Entry k = min(k, N) for k = 0 .. 2N, N = 2^count - 1.
    std::array<std::vector<int32_t>, 3> saturation;
    // Entry a = mask AND (mask x a / 255), a = 0 .. 255 (unsigned 32-bit).
    std::array<std::array<uint32_t, 256>, 3> component{};
    // blue mask < green mask < red mask.
    bool red_high = false;

    // Shift = index of the lowest set bit, count = highest - lowest + 1.
    static DisplayFormat from_masks(int32_t bits, uint32_t red, uint32_t green, uint32_t blue);
    // The layout that images convert their native data into.
    NativeFormat native() const;
    bool is_565() const { return bits == 16 && mask[0] == 0xF800 && mask[1] == 0x7E0 && mask[2] == 0x1F; }
    bool is_555() const { return bits == 16 && mask[0] == 0x7C00 && mask[1] == 0x3E0 && mask[2] == 0x1F; }
    // 32 bits whose three channels are the three low bytes, in any order.
    bool has_byte_channels() const;
    // The spread mask of the 16-bit blends (0 for layouts without one).
    uint32_t spread_mask() const {
        return bits != 16 ? 0 : mask[1] == 0x7E0 ? 0x07E0F81Fu : mask[1] == 0x3E0 ? 0x03E07C1Fu : 0;
    }
    // Native bits of an 8-bit ARGB colour (alpha dropped), by the top bits.
    uint32_t from_argb(uint32_t argb) const;
    // 0xFFRRGGBB of a native pixel: ((p >> shift) << (8 - count)) AND 0xFF.
    uint32_t to_argb(uint32_t pixel) const;
};

}  // namespace Lark
