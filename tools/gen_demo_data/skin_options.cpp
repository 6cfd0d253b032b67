// The skin of the options and best-results screens.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_options_skin(SkinParts& /*skin*/) {}

}  // namespace demo
