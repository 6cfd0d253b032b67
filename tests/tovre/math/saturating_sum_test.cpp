#include "tovre/math/saturating_sum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using tovre::math::saturating_difference;
using tovre::math::saturating_sum;

constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();

TEST(SaturatingSum, SumsAndDifferencesStopAtTheLimits) {
    const struct {
        int32_t a, b, sum, difference;
    } cases[] = {
        {3, 4, 7, -1},
        {-3, -4, -7, 1},
        {kHigh, 0, kHigh, kHigh},
        {kHigh, 100, kHigh, kHigh - 100},             // a skin position plus a width
        {kHigh - 1, 1, kHigh, kHigh - 2},             // exactly the limit
        {kLow, 100, kLow + 100, kLow},                // a lamp centre less half its width
        {kLow, -1, kLow, kLow + 1},
        {kLow + 1, -1, kLow, kLow + 2},               // exactly the limit
        {kHigh, kHigh, kHigh, 0},
        {kLow, kLow, kLow, 0},
        {0, kLow, kLow, kHigh},                       // -kLow does not fit
        {-1, kLow, kLow, kHigh},                      // -1 - kLow is kHigh exactly
        {kHigh, kLow, -1, kHigh},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sum, saturating_sum(c.a, c.b)) << c.a << " + " << c.b;
        EXPECT_EQ(c.difference, saturating_difference(c.a, c.b)) << c.a << " - " << c.b;
    }
    static_assert(saturating_sum<int64_t>(std::numeric_limits<int64_t>::max(), 1) ==
                  std::numeric_limits<int64_t>::max());
}

}  // namespace
