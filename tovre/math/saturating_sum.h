// Sums of positions and sizes that may come from outside data (a skin value
// the user edited, a damaged file). Like the float-to-int conversions of
// float_to_int.h these never fail and have no undefined case:
//
//   saturating_sum(a, b)         a + b; a sum beyond the range of the type
//                                gives its nearest limit.
//   saturating_difference(a, b)  a - b, the same way.
//
// The rectangle of a spot at x = 2147483647 with width 100 then ends at the
// largest int instead of wrapping round to a negative edge.
#pragma once

#include <limits>
#include <type_traits>

namespace tovre::math {

template <class Int>
constexpr Int saturating_sum(Int a, Int b) noexcept {
    static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>, "a signed integer type");
    Int r{};
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

template <class Int>
constexpr Int saturating_difference(Int a, Int b) noexcept {
    static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>, "a signed integer type");
    Int r{};
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

}  // namespace tovre::math
