// The skin of the dialog frames and the modal dialogs.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_dialog_skin(SkinParts& skin) {
    XmlNode& frames = skin.primary.child("dialogs").child("default");
    frames.attr("position", "200; 180").attr("dimensions", "400; 240");
    frames.child("title").attr("position", "0; 24").attr("color", "255; 230; 160").child("font").attr("id",
                                                                                                   "TitleFont");
    frames.child("text").attr("color", "240; 235; 220").child("font").attr("id", "TextFont");

    XmlNode& quit = skin.primary.child("confirm-close-game").attr("type", "default");
    quit.child("text").attr("position", "230; 260").attr("dimensions", "340; 80");
    quit.children.push_back(skin_button("ok", "210; 360", "ok"));
    quit.children.push_back(skin_button("cancel", "390; 360", "cancel"));

    skin.texts.at("menu/confirm-close-game").attrs = {{"title", "Leave Varnok?"},
                                                      {"text", "Do you really want to quit the game?"}};
}

}  // namespace demo
