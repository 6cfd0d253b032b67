// The skin of the opening screens: the loading screen and the cursors' hot
// spots.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_spine_skin(SkinParts& skin) {
    // The painted background has the bar's empty groove at (200, 500)-(600,
    // 524); the bar picture is cut to the loaded share. The continue
    // button's pictures are taken by id (<node>/continue/<state>).
    XmlNode& loading = skin.primary.child("loading");
    loading.child("background-image").attr("path", "gui/backgrounds/loading");
    loading.child("progress").attr("position", "200; 500").attr("dimensions", "400; 24").attr("path", "gui/loading/bar");
    loading.child("continue").attr("position", "310; 540").attr("dimensions", "180; 48");
    for (const char* state : {"normal", "active", "selected", "disabled"})
        skin.init.child("Image")
            .attr("id", std::string("menu/loading/continue/") + state)
            .attr("path", std::string("loading/continue_") + state);
    XmlNode& loading_text = loading.child("text").attr("position", "300; 468").attr("dimensions", "200; 24");
    loading_text.attr("color", "230; 220; 200");
    loading_text.child("font").attr("id", "TextFont");
    skin.texts.at("menu/loading/text").text = "Loading...";

    XmlNode& cursors = skin.primary.child("cursors");
    for (const CursorArt& cursor : kCursors)
        cursors.child(std::string(cursor.name))
            .attr("offset", std::to_string(cursor.hot_x) + "; " + std::to_string(cursor.hot_y));
}

}  // namespace demo
