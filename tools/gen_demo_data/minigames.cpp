// The mini-game settings file: one node per mini-game that the campaign or a
// level can open, written as "mini_games.xml" in the levels folder.
#include "tools/gen_demo_data/demo_data.h"

namespace demo {

void write_minigames(Output& out) {
    XmlNode root("mini_games");
    add_gears_minigame_node(root);
    out.text("logic/levels/mini_games.xml", xml_text(root));
}

}  // namespace demo
