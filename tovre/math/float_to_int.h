// Converting a floating-point number that may come from outside data (a file,
// a script, a recorded demo) to an integer type. A plain static_cast is
// undefined when the truncated value does not fit the integer type, and a
// damaged file can hold any number, so such values go through one of these:
//
//   saturating_int<T>(v)  truncates toward zero like a cast; a value beyond
//                         the range of T gives T's nearest limit, infinities
//                         included, and NaN gives 0. Never fails.
//   checked_int<T>(v)     the same truncation, but refuses (empty result)
//                         NaN, infinities and values beyond the range of T,
//                         for readers that report a bad file instead.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace tovre::math {

namespace detail {

// 2^digits of Int as an exact Float: the first value above Int's maximum
// once truncated (a power of two, so no rounding happens).
template <class Int, class Float>
constexpr Float int_limit_above() noexcept {
    Float v = 1;
    for (int i = 0; i < std::numeric_limits<Int>::digits; ++i) v *= 2;
    return v;
}

// Int's minimum as an exact Float: 0 or -2^digits.
template <class Int, class Float>
constexpr Float int_limit_below() noexcept {
    return std::is_signed_v<Int> ? -int_limit_above<Int, Float>() : Float(0);
}

template <class Int, class Float>
inline void check_types() noexcept {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>,
                  "the target must be an integer type");
    static_assert(std::is_floating_point_v<Float>, "the source must be a floating-point type");
}

}  // namespace detail

template <class Int, class Float>
inline std::optional<Int> checked_int(Float v) noexcept {
    detail::check_types<Int, Float>();
    constexpr Float below = detail::int_limit_below<Int, Float>();
    constexpr Float above = detail::int_limit_above<Int, Float>();
    if (std::isnan(v)) return std::nullopt;
    const Float t = std::trunc(v);
    if (t < below || t >= above) return std::nullopt;
    return static_cast<Int>(t);
}

// Used in drawing loops too: no call to trunc. A value just below the lower
// limit (which truncates onto it) gives the minimum either way.
template <class Int, class Float>
inline Int saturating_int(Float v) noexcept {
    detail::check_types<Int, Float>();
    constexpr Float below = detail::int_limit_below<Int, Float>();
    constexpr Float above = detail::int_limit_above<Int, Float>();
    if (!(v >= below)) return std::isnan(v) ? Int(0) : std::numeric_limits<Int>::min();
    if (v >= above) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

}  // namespace tovre::math
