// The skin of the mini-game screens: one screen node per game (its size and
// background), the close button every mini-game screen (and a level's
// separate window) shows in its top-right corner, and the texts of the
// completion notices.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_minigame_skin(SkinParts& skin) {
    // Each screen's notice stands beside its board (skin_dialogs.cpp).
    for (const char* game : {"pipe", "puzzle", "gears"})
        skin.primary.child(std::string("minigame_") + game)
            .attr("dimensions", "800; 600")
            .attr("background", std::string("data/gui/minigames/") + game + "_background")
            .attr("notice", "MiniGameComplete");

    XmlNode& close = skin.primary.child("game").child("interface").child("close_dyn_obj");
    close.attr("dimensions", "36; 36").attr("offset", "20; 20").attr("sound_path", "data/sounds/button_%state%");
    close.child("font").attr("id", "MenuFont");
    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    for (std::string_view state : kButtonStates)
        skin.common_group.child("Image")
            .attr("id", "menu/game/interface/close_dyn_obj/" + std::string(state))
            .attr("path", "buttons/close_dyn_obj_" + std::string(state));

    // The pipe and the gears share the lock's notice, the glide has its
    // own; the lines are short for the narrow frame beside the board.
    skin.texts.at("menu/LockOpen").attrs = {{"title", "Solved!"},
                                            {"text", "The board is\\nsolved, and\\nthe lock\\ngives way."}};
    skin.texts.at("menu/GlideComplete").attrs = {{"title", "Lined up!"},
                                                 {"text", "The rows\\nare cleared:\\nthe lock\\ngives way."}};
    skin.texts.at("menu/ObjectComplete").attrs = {{"title", "Mended!"},
                                                  {"text", "Every piece\\nis back in\\nits place."}};
}

}  // namespace demo
