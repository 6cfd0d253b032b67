// The file of a failure's location as the log and the boxes show it.
#pragma once

#include <string>

namespace tovre {

// One separator, "/", and a file of this program's source tree from the
// tree's root ("larkui/skin.cpp"), however the build named it (from the file
// system's root, or from the build folder through a compiler cache); any
// other text only with its separators made "/".
std::string source_file_text(const char* file);

}  // namespace tovre
