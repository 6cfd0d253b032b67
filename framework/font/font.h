// The abstract font of the framework: line metrics and the operations that
// measure and draw 8-bit (windows-1251) text. System fonts (SysFont) and
// bitmap fonts (ImageFont) derive from it; the drawing context and the
// widgets use only this interface.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/color.h"

namespace Lark {

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    virtual int32_t get_ascent() const { return ascent; }
    virtual int32_t get_ascent_padding() const { return ascent_padding; }
    virtual int32_t get_descent() const { return height - ascent; }
    virtual int32_t get_height() const { return height; }
    virtual int32_t get_line_spacing_offset() const { return line_spacing_offset; }
    virtual int32_t get_line_spacing() const { return height + line_spacing_offset; }

    virtual int32_t string_width(const std::string& text);
    virtual int32_t char_width(char c);
    // The advance of c when it follows previous (0: at the start of a line).
    virtual int32_t char_width_kerned(char c, char previous);
    // Draws text with its baseline at y, in the colour, inside the clip
    // (destination coordinates; the context's translation is added to x, y).
    virtual void draw_string(Graphics& g, int32_t x, int32_t y, const std::string& text,
                             const Color& color, const IntRect& clip);
    // A copy of the same kind, owned by the caller.
    virtual Font* duplicate() const = 0;

    int32_t ascent = 0;
    int32_t ascent_padding = 0;
    int32_t height = 0;
    int32_t line_spacing_offset = 0;
};

}  // namespace Lark
