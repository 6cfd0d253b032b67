// An index brought into [0, count) by adding or subtracting count as often
// as needed: wrap_into_range(-1, 2) is 1, wrap_into_range(5, 2) is 1. count
// must be above 0.
#pragma once

namespace tovre::math {

inline int wrap_into_range(int n, int count) {
    if (count <= 0) return 0;
    n %= count;
    return n < 0 ? n + count : n;
}

}  // namespace tovre::math
