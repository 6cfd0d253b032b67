// The skin of the new-player, select-player and game-mode screens. The
// player dialogs draw the painted frames themselves (they have no dialog
// type); places inside a dialog are relative to its frame. Buttons use the
// "dialog" style (150 x 42).
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

XmlNode dialog_style_button(const std::string& name, int x, int y) {
    XmlNode b(name);
    b.attr("position", std::to_string(x) + "; " + std::to_string(y)).attr("type", "dialog").attr("text_path", name);
    return b;
}

// Colour sub-nodes of an edit field or a list ("text" -> <text color=.../>).
void colours(XmlNode& node, std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [name, colour] : list) node.child(name).attr("color", colour);
}

// A DejaVu Sans font of the Common group.
void system_font(SkinParts& skin, const std::string& id, int size) {
    skin.common_group.child("Font").attr("id", id).attr("path", "!sys:DejaVu Sans").attr("size", std::to_string(size));
}

void new_player(SkinParts& skin) {
    // The medium frame, 480 x 330.
    XmlNode& node = skin.primary.child("new-player").attr("dimensions", "480; 330");
    node.child("background-image").attr("path", "gui/dialogs/medium");
    XmlNode& text = node.child("text").attr("color", "255; 222; 140").attr("position_y", "64");
    text.child("font").attr("id", "TitleFont");
    XmlNode& edit = node.child("edit").attr("position", "90; 134").attr("dimensions", "300; 40");
    colours(edit, {{"background", "30; 22; 48"},
                   {"border", "214; 176; 96"},
                   {"text", "250; 242; 224"},
                   {"hilite", "110; 80; 150"},
                   {"hilite_text", "255; 255; 255"}});
    // A key refused at the name's length limit.
    edit.child("refused-sound").attr("path", "sounds/blip");
    // Side by side; without cancel, ok moves to the middle.
    node.children.push_back(dialog_style_button("ok", 70, 240));
    node.children.push_back(dialog_style_button("cancel", 260, 240));
    skin.texts.at("menu/new-player/text").text = "Enter your name";
    system_font(skin, "menu/new-player/edit/font", 22);
}

void select_player(SkinParts& skin) {
    // The large frame, 560 x 460.
    XmlNode& node = skin.primary.child("select-player").attr("dimensions", "560; 460");
    node.child("background-image").attr("path", "gui/dialogs/large");
    XmlNode& list = node.child("list-box").attr("position", "60; 50").attr("dimensions", "440; 300");
    colours(list, {{"background", "30; 22; 48"},
                   {"border", "214; 176; 96"},
                   {"text", "240; 232; 214"},
                   {"hilite", "255; 222; 140"},
                   {"select", "150; 106; 44"},
                   {"select_text", "255; 255; 255"}});
    XmlNode& bar = list.child("scrollbar").attr("dimensions", "20; 300");
    bar.child("thumb").attr("dimensions", "20; 40");
    XmlNode& arrows = bar.child("buttons");
    arrows.child("up").attr("dimensions", "20; 20");
    arrows.child("down").attr("dimensions", "20; 20");
    node.children.push_back(dialog_style_button("new-player", 40, 380));
    node.children.push_back(dialog_style_button("remove-player", 205, 380));
    node.children.push_back(dialog_style_button("ok", 370, 380));

    const std::string bar_id = "menu/select-player/list-box/scrollbar";
    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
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
    // The list's font is the image font of the general resources file; a
    // second definition of its id would end the reading of this manifest.
}

void select_game_mode(SkinParts& skin) {
    // A text dialog in the medium frame; the buttons stacked in its middle.
    XmlNode& node = skin.primary.child("select-gamemode").attr("type", "medium");
    node.child("text").attr("position", "0; 70");
    const int x = (480 - 150) / 2;
    node.children.push_back(dialog_style_button("campaign", x, 130));
    node.children.push_back(dialog_style_button("single", x, 186));
    node.children.push_back(dialog_style_button("back", x, 256));
    skin.texts.at("menu/select-gamemode").attrs = {{"title", "Game mode"},
                                                   {"text", "Which game do you want to play?"}};
}

}  // namespace

void add_player_skin(SkinParts& skin) {
    new_player(skin);
    select_player(skin);
    select_game_mode(skin);
    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/new-player", "New"},
        {"menu/buttons/remove-player", "Remove"},
        {"menu/buttons/campaign", "Story"},
        {"menu/buttons/single", "Single"},
        {"menu/buttons/back", "Back"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;
}

}  // namespace demo
