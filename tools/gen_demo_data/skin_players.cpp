// The skin of the new-player, select-player and game-mode screens.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_player_skin(SkinParts& /*skin*/) {}

}  // namespace demo
