#include "tovre/math/parse_point.h"

#include <cstdlib>

namespace tovre {

namespace {

// The number at the start of the text (leading blanks skipped), else 0.
float leading_number(const char* text) { return std::strtof(text, nullptr); }

}  // namespace

math::Point2f parse_point2f(const std::string& text) {
    math::Point2f result(leading_number(text.c_str()), 0.0f);
    const std::size_t semicolon = text.find(';');
    if (semicolon != std::string::npos) result.y = leading_number(text.c_str() + semicolon + 1);
    return result;
}

}  // namespace tovre
