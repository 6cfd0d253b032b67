// Two numbers written as "a;b" (blanks allowed): the decimal number at the
// start of the text and the one after the first ';'. A part that is not a
// number, and a missing second part, give 0.
#pragma once

#include <string>

#include "tovre/math/point2.h"

namespace tovre {

math::Point2f parse_point2f(const std::string& text);

}  // namespace tovre
