/*
 * Finds where two lines in parametric form cross, and parses integer texts the way atoi does, plus
 * ';'-separated point and colour values.
 */
#include "logic/geometry.h"

#include <limits>

namespace tovre::math {

bool intersect_lines(const Point2f& p1, const Point2f& d1, const Point2f& p2, const Point2f& d2,
                     Point2f& out) {
    // det is cross(d1, d2). The 1e-6 bound is absolute, so it does not scale with the lengths of
    // the directions.
    const float det = d2.y * d1.x - d1.y * d2.x;
    if (std::fabs(det) < 1e-6f || !std::isfinite(det)) return false;
    // t is the parameter along the second line. For p1 (0,0), d1 (1,0), p2 (2,-1) and d2 (0,1):
    // det is 1, t is 1, and out is (2,0).
    const float t = (d1.x * (p1.y - p2.y) - d1.y * (p1.x - p2.x)) / det;
    out = Point2f(p2.x + t * d2.x, p2.y + t * d2.y);
    return true;
}

}  // namespace tovre::math

namespace tovre::varnok {

int32_t atoi_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // The magnitude is capped at 2^31, so int64 never overflows and "-2147483648" still gives
        // the int32 minimum.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
        ++i;
    }
    if (negative) value = -value;
    // A positive 2^31 is clamped, so "99999999999" gives 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

std::pair<int32_t, int32_t> parse_point(std::string_view text) {
    const int32_t x = atoi_text(text);
    const auto semi = text.find(';');
    // Only the text after the first ';' is read, so "3;4;5" gives (3,4).
    const int32_t y = semi == std::string_view::npos ? 0 : atoi_text(text.substr(semi + 1));
    return {x, y};
}

std::array<int32_t, 3> parse_rgb(std::string_view text) {
    std::array<int32_t, 3> out{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto semi = text.find(';');
        // With no ';' left, substr takes the rest of the text, so "10;20" gives {10,20,0}.
        out[i] = atoi_text(text.substr(0, semi));
        if (semi == std::string_view::npos) break;
        text = text.substr(semi + 1);
    }
    return out;
}

}  // namespace tovre::varnok
