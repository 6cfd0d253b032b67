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
inline Float int_limit_above() noexcept {
    return std::ldexp(Float(1), std::numeric_limits<Int>::digits);
}

// Int's minimum as an exact Float: 0 or -2^digits.
template <class Int, class Float>
inline Float int_limit_below() noexcept {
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
    if (std::isnan(v)) return std::nullopt;
    const Float t = std::trunc(v);
    if (t < detail::int_limit_below<Int, Float>() || t >= detail::int_limit_above<Int, Float>())
        return std::nullopt;
    return static_cast<Int>(t);
}

template <class Int, class Float>
inline Int saturating_int(Float v) noexcept {
    detail::check_types<Int, Float>();
    if (std::isnan(v)) return Int(0);
    const Float t = std::trunc(v);
    if (t < detail::int_limit_below<Int, Float>()) return std::numeric_limits<Int>::min();
    if (t >= detail::int_limit_above<Int, Float>()) return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
}

}  // namespace tovre::math
