/*
 * Default Font behaviour: every string measures zero, a character is measured as a one-character
 * string, kerning is ignored, drawing does nothing.
 */
#include "framework/font/font.h"

namespace Lark {

int32_t Font::string_width(const std::string&) { return 0; }

int32_t Font::char_width(char c) { return string_width(std::string(1, c)); }

int32_t Font::char_width_kerned(char c, char) { return char_width(c); }

void Font::draw_string(Graphics&, int32_t, int32_t, const std::string&, const Color&, const IntRect&) {}

}  // namespace Lark
