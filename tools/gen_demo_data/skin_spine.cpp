// The skin of the opening screens: the loading screen and the cursors.
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

void add_spine_skin(SkinParts& skin) {
    XmlNode& loading = skin.primary.child("loading");
    loading.child("background-image").attr("path", "gui/backgrounds/loading");
    loading.child("progress").attr("position", "200; 500").attr("dimensions", "400; 24");
    loading.child("continue").attr("position", "310; 540").attr("dimensions", "180; 48");
    XmlNode& loading_text = loading.child("text").attr("position", "300; 468").attr("dimensions", "200; 24");
    loading_text.attr("color", "230; 220; 200");
    loading_text.child("font").attr("id", "TextFont");

    skin.primary.child("cursors").child("pointer").attr("offset", "0; 0");

    skin.texts.at("menu/loading/text").text = "Loading...";

    for (const char* state : {"normal", "active", "selected", "disabled"})
        skin.init.child("Image")
            .attr("id", std::string("menu/loading/continue/") + state)
            .attr("path", std::string("loading/continue_") + state);
}

}  // namespace demo
