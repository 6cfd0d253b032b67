// Colour and rectangle value types shared by all drawing of the framework.
#pragma once

#include <cstdint>

namespace Lark {

// A colour of four signed channels, each meant to lie in 0..255 (nothing
// clamps them). Made from nothing it is opaque black.
struct Color {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 255;

    constexpr Color() = default;
    // From 0xAARRGGBB. A value without alpha bits (below 0x1000000) is opaque.
    constexpr explicit Color(uint32_t argb)
        : red(int32_t((argb >> 16) & 0xFF)), green(int32_t((argb >> 8) & 0xFF)),
          blue(int32_t(argb & 0xFF)), alpha(argb < 0x1000000u ? 255 : int32_t(argb >> 24)) {}
    // From 0xRRGGBB and a separate alpha.
    constexpr Color(uint32_t rgb, int32_t a)
        : red(int32_t((rgb >> 16) & 0xFF)), green(int32_t((rgb >> 8) & 0xFF)),
          blue(int32_t(rgb & 0xFF)), alpha(a) {}
    constexpr Color(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b), alpha(255) {}
    constexpr Color(int32_t r, int32_t g, int32_t b, int32_t a)
        : red(r), green(g), blue(b), alpha(a) {}

    // Packed 0xAARRGGBB of the four channels (each taken modulo 256).
    constexpr uint32_t to_argb() const {
        return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) |
               (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
    }

    constexpr bool operator==(const Color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

// The one opaque white of the program: image draws that must not be tinted
// pass it, and blitters compare against it to take their untinted paths.
extern const Color opaque_white;

struct IntRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr IntRect() = default;
    constexpr IntRect(int32_t x_, int32_t y_, int32_t w, int32_t h) : x(x_), y(y_), width(w), height(h) {}

    // Overlap of two rectangles; all zero when they are disjoint. Rectangles
    // that only touch give a width or height of 0, not the all-zero rect.
    IntRect intersection(const IntRect& other) const;

    constexpr bool operator==(const IntRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

struct FloatRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr FloatRect() = default;
    constexpr FloatRect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}

    FloatRect intersection(const FloatRect& other) const;
};

// Draw modes: normal (alpha blend), additive (saturating add), multiply.
enum DrawMode : int32_t {
    DRAWMODE_NORMAL = 0,
    DRAWMODE_ADDITIVE = 1,
    DRAWMODE_MULTIPLY = 2,
};

// One horizontal run of pixels: row y, first column x, width.
struct ImageSpan {
    int32_t y = 0;
    int32_t x = 0;
    int32_t width = 0;
};

// A textured vertex: destination position in pixels, source position as
// fractions of the source image's size, and a colour (0 means none).
struct TriVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
    uint32_t color = 0;
};

} // namespace Lark
