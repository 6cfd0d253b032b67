// A random number in a range from the process-wide 15-bit generator
// (tovre/random.h): min + r x (max - min) / 32767 with r its next draw, so
// both ends can come out.
#pragma once

#include "tovre/random.h"

namespace tovre::math {

inline float random_float(float min, float max) {
    return min + float(tovre::rand()) * (max - min) / float(tovre::random_max);
}

}  // namespace tovre::math
