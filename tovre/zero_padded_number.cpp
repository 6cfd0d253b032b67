/*
 * Builds the padded text with a string stream set to width five and fill '0'.
 */
#include "tovre/zero_padded_number.h"

#include <iomanip>
#include <sstream>

namespace tovre::larkui {

std::string zero_padded_number(std::int32_t value) {
  std::ostringstream out;
  out << std::setw(5) << std::setfill('0') << value;
  return out.str();
}

}  // namespace tovre::larkui
