// What the game application reads of the skins itself.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_app_skin(SkinParts& /*skin*/) {}

}  // namespace demo
