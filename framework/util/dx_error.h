// Symbolic names of the display, 3D and sound result codes, for error texts
// and logs. The platform layer keeps these codes for its own results.
#pragma once

#include <cstdint>
#include <string>

namespace Lark {

// The symbolic name of a result code ("DDERR_SURFACELOST"), or the code in
// lower-case hexadecimal without prefix when it has no name.
std::string directx_error_text(uint32_t result);

// How many codes have a name (for tests).
int directx_error_name_count();

}  // namespace Lark
