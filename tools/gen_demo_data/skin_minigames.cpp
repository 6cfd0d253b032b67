// The skin of the mini-game screens: one screen node per game (its size and
// background), the close button every mini-game screen (and a level's
// separate window) shows in its top-right corner, and the texts of the two
// completion notices.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_minigame_skin(SkinParts& skin) {
    for (const char* game : {"pipe", "puzzle", "gears"})
        skin.primary.child(std::string("minigame_") + game)
            .attr("dimensions", "800; 600")
            .attr("background", std::string("data/gui/minigames/") + game + "_background");

    XmlNode& close = skin.primary.child("game").child("interface").child("close_dyn_obj");
    close.attr("dimensions", "36; 36").attr("offset", "20; 20").attr("sound_path", "data/sounds/button_%state%");
    close.child("font").attr("id", "MenuFont");
    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    for (std::string_view state : kButtonStates)
        skin.common_group.child("Image")
            .attr("id", "menu/game/interface/close_dyn_obj/" + std::string(state))
            .attr("path", "buttons/close_dyn_obj_" + std::string(state));

    // The pipe, the gears and the glide share the lock's notice: its words
    // fit each of them.
    skin.texts.at("menu/LockOpen").attrs = {{"title", "Solved!"}, {"text", "The board is solved: the lock gives way."}};
    skin.texts.at("menu/ObjectComplete").attrs = {{"title", "The picture is whole!"},
                                                  {"text", "Every piece is back in its place."}};
}

}  // namespace demo
