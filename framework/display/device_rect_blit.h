// Rectangles of texels drawn onto 32-bit x8r8g8b8 pixels exactly as the
// accelerated renderer's memory device (SDL's software renderer) draws them,
// in one pass instead of its scale, flip and blend passes with their
// temporary surfaces. The accelerated renderer draws its upright image
// rectangles through here when its device draws in memory.
//
// The device's arithmetic, per channel (s the texel, d the pixel, m the
// colour's channel, a the texel's alpha):
// - colour white and opaque, blend mode blend: a = 0 keeps the pixel, a = 255
//   copies the texel (alpha included), otherwise (s * a >> 8) + (d * (255 - a)
//   >> 8) for red, green and blue and (sA * 255 >> 8) + (dA * (255 - a) >> 8)
//   for alpha, each at most 255;
// - otherwise s := s * m / 255 and a := a * mA / 255; for blend and add,
//   s := s * a / 255 when a < 255; then blend d := s + (255 - a) * d / 255,
//   add d := min(255, s + d), modulate d := s * d / 255; alpha becomes 0.
// Stretching picks texel floor((inc / 2 + inc * i) / 65536) for destination
// column (row) i, inc = (source size << 16) / destination size.
#pragma once

#include <cstdint>

#include "platform/renderer.h"

namespace Lark {

struct DeviceRectBlit {
    const uint32_t* texels = nullptr;  // ARGB
    int32_t texel_pitch = 0;           // bytes
    int32_t sx = 0, sy = 0, sw = 0, sh = 0;
    int32_t dx = 0, dy = 0, dw = 0, dh = 0;
    uint32_t colour = 0xFFFFFFFFu;     // ARGB modulation
    platform::RenderBlend blend = platform::RenderBlend::blend;
    bool linear = false;
    bool mirror = false;                // flipped left to right
};

// Draws the rectangle onto the pixels (clipped to them). False, drawing
// nothing, for what this does not reproduce: blend mode none, filtered
// stretching, and stretching in blend mode with white opaque colour and no
// mirroring (where the device's choice of blender varies).
bool device_rect_blit(const platform::Renderer::MemoryPixels& target, const DeviceRectBlit& blit);

}  // namespace Lark
