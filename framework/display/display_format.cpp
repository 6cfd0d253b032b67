/*
 * Builds the pixel format's tables from three channel masks and converts single pixels between
 * that format and 8-bit ARGB. from_masks derives each channel's shift and bit count, then fills
 * its saturation and component tables from them. from_argb keeps the top bits of each byte, and
 * to_argb shifts them back up with zero low bits.
 */
#include "framework/display/display_format.h"

#include <algorithm>
#include <bit>

namespace Lark {

DisplayFormat DisplayFormat::from_masks(int32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
    DisplayFormat f;
    f.bits = bits;
    f.mask = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = f.mask[c];
        f.shift[c] = m ? std::countr_zero(m) : 0;
        // Example: mask 0x7E0 has its lowest set bit at 5 and its highest at 10, so shift 5 and
        // count 6.
        f.count[c] = m ? (31 - std::countl_zero(m)) - f.shift[c] + 1 : 0;
        // N is the channel's largest value, 63 for count 6; the guard keeps the shift below the
        // sign bit.
        const int32_t n = f.count[c] >= 31 ? 0x7FFFFFFF : (1 << f.count[c]) - 1;
        // An additive sum of two channel values reaches at most 2N, hence 2N+1 entries (127 for N
        // = 63), capped at 2^17 entries.
        const int32_t size = std::min<int64_t>(int64_t(n) * 2 + 1, 1 << 17);
        f.saturation[c].resize(size_t(size));
        for (int32_t k = 0; k < size; ++k)
            f.saturation[c][size_t(k)] = std::min(k, n);
        for (uint32_t a = 0; a < 256; ++a)
            f.component[c][a] = m & (m * a / 255);
    }
    f.red_high = blue < green && green < red;
    return f;
}

bool DisplayFormat::has_byte_channels() const {
    if (bits != 32)
        return false;
    uint32_t all = 0;
    for (int c = 0; c < 3; ++c) {
        // Each channel must be exactly one whole byte.
        if (count[c] != 8 || shift[c] % 8 != 0)
            return false;
        all |= mask[c];
    }
    return all == 0xFFFFFFu;
}

NativeFormat DisplayFormat::native() const {
    NativeFormat n;
    n.red_mask = mask[0];
    n.green_mask = mask[1];
    n.blue_mask = mask[2];
    n.red_bits = count[0];
    n.green_bits = count[1];
    n.blue_bits = count[2];
    n.red_shift = shift[0];
    n.green_shift = shift[1];
    n.blue_shift = shift[2];
    return n;
}

uint32_t DisplayFormat::from_argb(uint32_t p) const {
    // ((P >> (8 - n)) << shift) AND mask per channel, from the channel's byte.
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        // Red comes from bits 16..23, green from 8..15 and blue from 0..7.
        const uint32_t byte = (p >> (16 - 8 * c)) & 0xFF;
        const int32_t n = std::min(count[c], 8);
        // Example 565 red: count 5, shift 11, so byte 0xFF gives 0x1F << 11 = 0xF800.
        out |= ((byte >> (8 - n)) << shift[c]) & mask[c];
    }
    return out;
}

uint32_t DisplayFormat::to_argb(uint32_t p) const {
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const int32_t n = std::min(count[c], 8);
        // Example: 565 red 0xF800 gives 0x1F << 3 = 0xF8, so a round trip of 0xFF loses its low
        // three bits.
        out |= ((((p & mask[c]) >> shift[c]) << (8 - n)) & 0xFF) << (16 - 8 * c);
    }
    return out;
}

}  // namespace Lark
