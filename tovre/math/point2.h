// Two-component value types shared by every layer: a point (x, y) and the
// dimensions of a rectangle (width, height).
#pragma once

namespace tovre::math {

// Arithmetic builds a new value component by component: (1, 2) + (3, 4) is (4, 6), (1, 2) * 3 is
// (3, 6), and the compound forms change the point in place and return it.
template <class T>
struct Point2 {
    // Both components are value-initialised, so a default-constructed Point2f is (0, 0).
    T x{};
    T y{};

    constexpr Point2() = default;
    constexpr Point2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Point2 operator+(const Point2& o) const { return {x + o.x, y + o.y}; }
    constexpr Point2 operator-(const Point2& o) const { return {x - o.x, y - o.y}; }
    constexpr Point2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Point2& operator+=(const Point2& o) { x += o.x; y += o.y; return *this; }
    constexpr Point2& operator-=(const Point2& o) { x -= o.x; y -= o.y; return *this; }
    // Compares components exactly, so for float a point with a NaN component is unequal even to
    // itself.
    constexpr bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point2& o) const { return !(*this == o); }
};

// Holds width and height with equality only and no arithmetic; nothing here keeps either one
// non-negative.
template <class T>
struct Dimensions2 {
    T width{};
    T height{};

    constexpr Dimensions2() = default;
    constexpr Dimensions2(T w, T h) : width(w), height(h) {}

    constexpr bool operator==(const Dimensions2& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Dimensions2& o) const { return !(*this == o); }
};

using Point2f = Point2<float>;

}  // namespace tovre::math
