// The skin of the new-player, select-player and game-mode screens.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

// Colour sub-nodes of an edit field or a list ("text" -> <text color=.../>).
void colours(XmlNode& node, std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [name, colour] : list) node.child(name).attr("color", colour);
}

void new_player(SkinParts& skin) {
    // The medium dialog frame, 480 x 330, centred by the modal screen.
    XmlNode& node = skin.primary.child("new-player").attr("dimensions", "480; 330");
    node.child("background-image").attr("path", "gui/dialogs/medium");
    XmlNode& text = node.child("text").attr("color", "255; 230; 160").attr("position_y", "60");
    text.child("font").attr("id", "TitleFont");
    XmlNode& edit = node.child("edit").attr("position", "80; 140").attr("dimensions", "320; 36");
    colours(edit, {{"background", "34; 24; 52"},
                   {"border", "200; 165; 90"},
                   {"text", "250; 240; 220"},
                   {"hilite", "110; 80; 150"},
                   {"hilite_text", "255; 255; 255"}});
    node.children.push_back(skin_button("ok", "30; 250", "ok"));
    node.children.push_back(skin_button("cancel", "250; 250", "cancel"));
    skin.texts.at("menu/new-player/text").text = "Enter your name";
    skin.common_group.child("Font")
        .attr("id", "menu/new-player/edit/font")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "20");
}

void select_player(SkinParts& skin) {
    // The large dialog frame, 560 x 460.
    XmlNode& node = skin.primary.child("select-player").attr("dimensions", "560; 460");
    node.child("background-image").attr("path", "gui/dialogs/large");
    XmlNode& list = node.child("list-box").attr("position", "50; 50").attr("dimensions", "460; 300");
    colours(list, {{"background", "34; 24; 52"},
                   {"border", "200; 165; 90"},
                   {"text", "240; 230; 210"},
                   {"hilite", "80; 60; 110"},
                   {"select", "170; 125; 55"},
                   {"select_text", "255; 255; 255"}});
    XmlNode& bar = list.child("scrollbar").attr("dimensions", "20; 300");
    bar.child("thumb").attr("dimensions", "20; 40");
    XmlNode& arrows = bar.child("buttons");
    arrows.child("up").attr("dimensions", "20; 20");
    arrows.child("down").attr("dimensions", "20; 20");
    node.children.push_back(skin_button("new-player", "30; 380", "new-player"));
    node.children.push_back(skin_button("remove-player", "250; 380", "remove-player"));
    node.children.push_back(skin_button("ok", "180; 320", "ok"));

    const std::string bar_id = "menu/select-player/list-box/scrollbar";
    for (const char* arrow : {"up", "down"})
        for (const char* state : {"normal", "active", "selected"})
            skin.common_group.child("Image")
                .attr("id", bar_id + "/buttons/" + arrow + "/" + state)
                .attr("path", std::string("scrollbar/") + arrow + "_" + state);
    for (const char* state : {"normal", "active", "selected"})
        skin.common_group.child("Image")
            .attr("id", bar_id + "/thumb_" + state)
            .attr("path", std::string("scrollbar/thumb_") + state);
    skin.common_group.child("Image").attr("id", bar_id + "/background").attr("path", "scrollbar/background");
    skin.common_group.child("Font")
        .attr("id", "menu/select-player/list-box/font")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "20");
}

void select_game_mode(SkinParts& skin) {
    XmlNode& node = skin.primary.child("select-gamemode").attr("type", "default");
    node.child("text").attr("position", "230; 240").attr("dimensions", "340; 60");
    node.children.push_back(skin_button("campaign", "200; 320", "campaign"));
    node.children.push_back(skin_button("single", "400; 320", "single"));
    node.children.push_back(skin_button("back", "300; 370", "back"));
    skin.texts.at("menu/select-gamemode").attrs = {{"title", "Game mode"},
                                                   {"text", "Play the story, or single levels?"}};
}

}  // namespace

void add_player_skin(SkinParts& skin) {
    new_player(skin);
    select_player(skin);
    select_game_mode(skin);
    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/new-player", "New player"},
        {"menu/buttons/remove-player", "Remove"},
        {"menu/buttons/campaign", "Story"},
        {"menu/buttons/single", "Single levels"},
        {"menu/buttons/back", "Back"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;
}

}  // namespace demo
