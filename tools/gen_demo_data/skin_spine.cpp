// The skin of the opening screens: the loading screen, the level-loading
// screen and the cursors' hot spots.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

// A loading screen's node: its painted background, the bar over the groove
// the background has at (200, 500)-(600, 524) and the continue button below
// it (its pictures by id: <node>/continue/<state> in the Init group).
XmlNode& loading_node(SkinParts& skin, const std::string& name, const std::string& background) {
    XmlNode& node = skin.primary.child(name);
    node.child("background-image").attr("path", background);
    node.child("progress").attr("position", "200; 500").attr("dimensions", "400; 24").attr("path", "gui/loading/bar");
    node.child("continue").attr("position", "310; 540").attr("dimensions", "180; 48");
    for (const char* state : {"normal", "active", "selected", "disabled"})
        skin.init.child("Image")
            .attr("id", "menu/" + name + "/continue/" + state)
            .attr("path", std::string("loading/continue_") + state);
    return node;
}

}  // namespace

void add_spine_skin(SkinParts& skin) {
    XmlNode& loading = loading_node(skin, "loading", "gui/backgrounds/loading");
    XmlNode& loading_text = loading.child("text").attr("position", "300; 468").attr("dimensions", "200; 24");
    loading_text.attr("color", "230; 220; 200");
    loading_text.child("font").attr("id", "TextFont");
    skin.texts.at("menu/loading/text").text = "Loading...";

    loading_node(skin, "LevelLoadingScreen", "gui/backgrounds/level_loading");

    XmlNode& cursors = skin.primary.child("cursors");
    for (const CursorArt& cursor : kCursors)
        cursors.child(std::string(cursor.name))
            .attr("offset", std::to_string(cursor.hot_x) + "; " + std::to_string(cursor.hot_y));
}

}  // namespace demo
