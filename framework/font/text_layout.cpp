// Text operations of the drawing context: single lines with inline colour
// codes and justification, and paragraphs wrapped to a rectangle.
//
// Colour codes (while the context's colour-codes switch is on):
//   ^RRGGBB^  the colour's red, green and blue (alpha stays); a character
//             that is no hexadecimal digit counts as 0
//   ^oldclr^  back to the red, green and blue of the start colour
//   ^o......  any other code beginning with 'o': black
//   ^^        one literal caret
#include <algorithm>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "tovre/math/float_to_int.h"

namespace Lark {
namespace {

uint32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
    return 0;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void Graphics::draw_string(const std::string& text, int32_t x, int32_t y) {
    if (font) font->draw_string(*this, x, y, text, color, clip_rect);
}

int32_t Graphics::write_string(const std::string& text, int32_t x, int32_t y, int32_t width,
                               int32_t justification, bool draw, int32_t start, int32_t length,
                               int32_t start_color) {
    if (!font) return 0;
    const uint32_t start_argb = start_color == -1 ? color.to_argb() : uint32_t(start_color);
    if (draw && (justification == 0 || justification == 1)) {
        const int32_t measured = write_string(text, x, y, width, -1, false, start, length, start_color);
        const int64_t room = int64_t(width) - measured;
        x = clamp32(x + (justification == 0 ? room / 2 : room));
    }
    const size_t n = text.size();
    const size_t begin = std::min(n, size_t(std::max(start, 0)));
    const size_t end = length < 0 ? n : std::min(n, begin + size_t(length));

    std::string run;
    int64_t advance = 0;
    size_t i = begin;
    while (i < end) {
        const char c = text[i];
        if (c != '^' || !color_codes) {
            run.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < end && text[i + 1] == '^') {
            run.push_back('^');
            i += 2;
            continue;
        }
        if (end - i < 8) break;  // a code cut off by the end ends the line
        Color next = color;
        if (text[i + 1] == 'o') {
            const bool old = text.compare(i + 1, 6, "oldclr") == 0;
            next.red = old ? int32_t((start_argb >> 16) & 0xFF) : 0;
            next.green = old ? int32_t((start_argb >> 8) & 0xFF) : 0;
            next.blue = old ? int32_t(start_argb & 0xFF) : 0;
        } else {
            uint32_t rgb = 0;
            for (size_t k = 1; k <= 6; ++k) rgb = (rgb << 4) | hex_digit(text[i + k]);
            next.red = int32_t(rgb >> 16);
            next.green = int32_t((rgb >> 8) & 0xFF);
            next.blue = int32_t(rgb & 0xFF);
        }
        if (draw) {
            if (!run.empty()) font->draw_string(*this, clamp32(x + advance), y, run, color, clip_rect);
            color = next;
        }
        advance += font->string_width(run);
        run.clear();
        i += 8;
    }
    if (draw && !run.empty()) font->draw_string(*this, clamp32(x + advance), y, run, color, clip_rect);
    return clamp32(advance + font->string_width(run));
}

int32_t Graphics::draw_wrapped_text(const IntRect& rect, const std::string& text, int32_t line_spacing,
                                    int32_t justification, int32_t* max_width, int32_t length,
                                    int32_t* x_offset) {
    if (!font) {
        if (max_width) *max_width = 0;
        return 0;
    }
    const Color saved = color;
    // Every line's start colour is the colour the call began with; opaque
    // alpha is cleared so that opaque white does not read as -1.
    uint32_t packed = saved.to_argb();
    if ((packed >> 24) == 0xFF) packed &= 0x00FFFFFF;
    const int32_t start_color = int32_t(packed);
    if (line_spacing == -1) line_spacing = font->get_line_spacing();

    int64_t y = int64_t(font->get_ascent()) - font->get_ascent_padding();
    int64_t xoff = x_offset ? *x_offset : 0;
    int64_t widest = 0;
    const size_t n = text.size();
    const size_t limit = length < 0 ? n : std::min(n, size_t(length));
    const auto write = [&](size_t from, size_t to) {
        return write_string(text, clamp32(rect.x + xoff), clamp32(rect.y + y), rect.width, justification, true,
                            int32_t(from), int32_t(to - from), start_color);
    };

    size_t line_start = 0;
    int64_t width = 0;
    char previous = 0;
    bool has_break = false;
    size_t break_at = 0;
    bool stopped = false;
    size_t i = 0;
    while (i < n && !stopped) {
        const char c = text[i];
        size_t unit = 1;
        if (c == '^' && color_codes && i + 1 < n) {
            if (text[i + 1] != '^') {
                i += 8;  // a colour code takes no room
                continue;
            }
            unit = 2;  // two carets measure as one
        }
        if (c == ' ' || c == '\n') {
            has_break = true;
            break_at = i;
        }
        if (c == '\n') width = int64_t(rect.width) + 1;  // a newline always ends the line
        width += font->char_width_kerned(c, previous);
        previous = c;
        if (width <= rect.width) {
            i += unit;
            continue;
        }
        size_t next;
        if (has_break) {
            // The line ends at the blank or newline; lines outside the clip
            // band are not drawn but still take their place.
            const size_t to = std::min(break_at, limit);
            const int32_t screen_y = tovre::math::saturating_int<int32_t>(float(rect.y + y) + trans_y);
            if (to > line_start && screen_y >= clip_rect.y &&
                int64_t(screen_y) < int64_t(clip_rect.y) + clip_rect.height + line_spacing)
                write(line_start, to);
            const int64_t line_width = xoff + width;
            if (line_width < 0) {
                stopped = true;
                break;
            }
            widest = std::max(widest, line_width);
            next = break_at + 1;
            if (c != '\n')
                while (next < n && text[next] == ' ') ++next;
        } else {
            // A word wider than the rectangle breaks before the character
            // that overflows, keeping at least one character on the line.
            next = i > line_start ? i : i + unit;
            const size_t to = std::min(next, limit);
            if (to <= line_start) {
                stopped = true;
                break;
            }
            const int32_t w = write(line_start, to);
            if (w < 0) {
                stopped = true;
                break;
            }
            widest = std::max<int64_t>(widest, w);
            if (x_offset) *x_offset = w;
        }
        y += line_spacing;
        xoff = 0;
        previous = 0;
        width = 0;
        has_break = false;
        line_start = next;
        i = next;
    }
    if (!stopped) {
        if (line_start < n) {
            const size_t to = std::min(n, limit);
            const int32_t w = to > line_start ? write(line_start, to) : 0;
            if (w >= 0) {
                widest = std::max<int64_t>(widest, w);
                if (x_offset) *x_offset = w;
            }
            y += line_spacing;
        } else if (n > 0 && text[n - 1] == '\n') {
            y += line_spacing;
            if (x_offset) *x_offset = 0;
        }
    }
    color = saved;
    if (max_width) *max_width = clamp32(widest);
    return clamp32(y + font->get_descent() - line_spacing);
}

int32_t Graphics::wrapped_text_height(int32_t width, const std::string& text, int32_t line_spacing,
                                      int32_t* max_width) {
    Graphics measure(nullptr);
    measure.set_font(font);
    return measure.draw_wrapped_text(IntRect(0, 0, width, 0), text, line_spacing, -1, max_width, -1, nullptr);
}

}  // namespace Lark
