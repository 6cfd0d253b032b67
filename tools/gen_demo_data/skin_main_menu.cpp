// The skin of the main menu, its scenery and the credits.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_main_menu_skin(SkinParts& skin) {
    XmlNode& main = skin.primary.child("main");
    main.child("background-image").attr("path", "gui/backgrounds/main_menu");
    main.child("title").attr("position", "200; 40").attr("dimensions", "400; 120").attr("path", "gui/menu/title");
    XmlNode& welcome = main.child("welcome").attr("position", "400; 190").attr("color", "255; 240; 200");
    welcome.child("font").attr("id", "TextFont");
    main.children.push_back(skin_button("play", "300; 240", "play"));
    main.children.push_back(skin_button("options", "300; 290", "options"));
    main.children.push_back(skin_button("results", "300; 340", "results"));
    main.children.push_back(skin_button("logoff", "300; 390", "logoff"));
    main.children.push_back(skin_button("exit", "300; 450", "exit"));
    main.child("publisher").attr("position", "16; 536").attr("scale", "0.5");
    main.child("developer").attr("position", "688; 536").attr("scale", "0.5");

    XmlNode& common_main = skin.common.child("main").attr("playlist", "menu");
    common_main.child("version").attr("position", "8; 580").attr("color", "200; 200; 200").child("font").attr(
        "id", "SmallFont");

    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/play", "Play"},
        {"menu/buttons/options", "Options"},
        {"menu/buttons/results", "Best results"},
        {"menu/buttons/logoff", "Change player"},
        {"menu/buttons/exit", "Exit"},
        {"menu/main/welcome", "Welcome, %name%!"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;

    skin.init.child("Image").attr("id", "menu/main/developer").attr("path", "logo/developer");
}

}  // namespace demo
