/*
 * Checks saturating_int and checked_int, which turn a floating value into an integer type by
 * truncating toward zero. saturating_int clamps out-of-range values and infinities to the target's
 * limits and gives 0 for NaN. checked_int gives std::nullopt whenever the truncated value does not
 * fit, NaN and infinities included. The cases cover int32 limits from double and from float, int64
 * limits, and narrow and unsigned targets.
 */
#include "tovre/math/float_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using tovre::math::checked_int;
using tovre::math::saturating_int;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// One source value, its clamped int32 result, and the checked result, which is std::nullopt where
// the value does not fit.
struct Case {
    double value;
    int32_t saturated;
    std::optional<int32_t> checked;
};

TEST(FloatToInt, DoubleToInt32) {
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {2147483647.0, kMax32, kMax32},          // the exact upper limit
        {2147483647.9, kMax32, kMax32},          // truncates onto it
        {2147483648.0, kMax32, std::nullopt},    // one past it
        {-2147483648.0, kMin32, kMin32},         // the exact lower limit
        {-2147483648.9, kMin32, kMin32},         // truncates onto it
        {-2147483649.0, kMin32, std::nullopt},   // one past it
        {1e27, kMax32, std::nullopt},            // huge
        {-1e27, kMin32, std::nullopt},           // negative huge
        {kInf, kMax32, std::nullopt},
        {-kInf, kMin32, std::nullopt},
        {kNaN, 0, std::nullopt},
        {-kNaN, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturating_int<int32_t>(c.value), c.saturated);
        EXPECT_EQ(checked_int<int32_t>(c.value), c.checked);
    }
}

TEST(FloatToInt, FloatSourceAtTheLimits) {
    // 2147483647 is not a float: the nearest floats below and at 2^31.
    const float below = 2147483520.0f;
    EXPECT_EQ(saturating_int<int32_t>(below), 2147483520);
    EXPECT_EQ(checked_int<int32_t>(below), 2147483520);
    EXPECT_EQ(saturating_int<int32_t>(2147483648.0f), kMax32);
    EXPECT_EQ(checked_int<int32_t>(2147483648.0f), std::nullopt);
    EXPECT_EQ(saturating_int<int32_t>(-2147483648.0f), kMin32);
    EXPECT_EQ(checked_int<int32_t>(-2147483648.0f), kMin32);
    // The float subtraction gives a value still far above the int32 maximum, so the result clamps.
    EXPECT_EQ(saturating_int<int32_t>(8888888888.0f - 8.0f), kMax32);
    EXPECT_EQ(saturating_int<int32_t>(std::numeric_limits<float>::quiet_NaN()), 0);
    // 9.3e18 exceeds the int64 maximum of about 9.22e18, so both signs clamp to the int64 limits.
    EXPECT_EQ(saturating_int<int64_t>(9.3e18f), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturating_int<int64_t>(-9.3e18f), std::numeric_limits<int64_t>::min());
}

TEST(FloatToInt, NarrowAndUnsignedTargets) {
    struct Narrow {
        double value;
        uint8_t byte;
        std::optional<uint8_t> checked_byte;
        int16_t short_value;
        uint32_t unsigned_value;
    };
    // -0.5 truncates to 0 and fits a byte, but -1.0 does not. Unsigned targets clamp every
    // negative value to 0, and 4294967296.0, one past the uint32 maximum, clamps to that maximum.
    const Narrow cases[] = {
        {255.0, 255, uint8_t(255), 255, 255u},
        {256.0, 255, std::nullopt, 256, 256u},
        {-0.5, 0, uint8_t(0), 0, 0u},            // truncates to zero: in range
        {-1.0, 0, std::nullopt, -1, 0u},
        {40000.0, 255, std::nullopt, 32767, 40000u},
        {-40000.0, 0, std::nullopt, -32768, 0u},
        {4294967295.0, 255, std::nullopt, 32767, 4294967295u},
        {4294967296.0, 255, std::nullopt, 32767, 4294967295u},
        {kNaN, 0, std::nullopt, 0, 0u},
        {-kInf, 0, std::nullopt, -32768, 0u},
    };
    for (const Narrow& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturating_int<uint8_t>(c.value), c.byte);
        EXPECT_EQ(checked_int<uint8_t>(c.value), c.checked_byte);
        EXPECT_EQ(saturating_int<int16_t>(c.value), c.short_value);
        EXPECT_EQ(saturating_int<uint32_t>(c.value), c.unsigned_value);
    }
}

}  // namespace
