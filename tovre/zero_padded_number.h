// Decimal text of a number padded with zeros to five digits ("00042");
// longer numbers keep all their digits.
#pragma once

#include <cstdint>
#include <string>

namespace tovre::larkui {

std::string zero_padded_number(std::int32_t value);

}  // namespace tovre::larkui
