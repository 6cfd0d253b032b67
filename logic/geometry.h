// Small geometry helpers of the game logic: points, rectangles, line crossing
// and the "x;y" / "r;g;b" number texts used by the object and level files.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tovre/math/point2.h"

namespace tovre::math {

inline float dot(const Point2f& a, const Point2f& b) { return a.x * b.x + a.y * b.y; }
inline float cross(const Point2f& a, const Point2f& b) { return a.x * b.y - a.y * b.x; }
inline float length_sq(const Point2f& a) { return a.x * a.x + a.y * a.y; }
inline float length(const Point2f& a) { return std::sqrt(length_sq(a)); }

// Unit vector of `a`; a zero vector stays zero.
inline Point2f normalized(const Point2f& a) {
    const float l = length(a);
    if (!(l > 0.0f)) return {0.0f, 0.0f};
    return {a.x / l, a.y / l};
}

// Rectangle of four floats: left, top, right, bottom.
struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool operator==(const RectF&) const = default;
};

// Crossing of the lines p1 + t d1 and p2 + s d2 in single precision. False
// (and `out` untouched) when the lines are parallel within 1e-6.
bool intersect_lines(const Point2f& p1, const Point2f& d1, const Point2f& p2, const Point2f& d2,
                     Point2f& out);

// A line given by a point and a (unit) direction.
struct Line {
    Point2f point;
    Point2f dir;
};

inline bool intersect_lines(const Line& a, const Line& b, Point2f& out) {
    return intersect_lines(a.point, a.dir, b.point, b.dir, out);
}

// The line through p with the unit direction of q - p (zero when p == q).
inline Line line_through(const Point2f& p, const Point2f& q) { return {p, normalized(q - p)}; }

}  // namespace tovre::math

namespace tovre::varnok {

// Reads an integer the way atoi does: leading white space, an optional sign,
// then digits up to the first non-digit; no digits give 0. Saturates at the
// int32 limits instead of overflowing.
int32_t atoi_text(std::string_view text);

// "x;y": the first number from the start, the second from after the first ';'.
// A text without ';' gives 0 as the second number.
std::pair<int32_t, int32_t> parse_point(std::string_view text);

// "r;g;b": three numbers, each read from one ';'-separated part (missing parts
// give 0).
std::array<int32_t, 3> parse_rgb(std::string_view text);

}  // namespace tovre::varnok
