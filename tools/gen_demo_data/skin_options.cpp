// The skin of the options and best-results screens: both sit in the large
// dialog frame (560 x 460, centred by the modal push); positions inside are
// relative to the frame.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/paint_text.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

XmlNode dialog_button(const std::string& name, const std::string& position, const std::string& text_path) {
    XmlNode b(name);
    b.attr("position", position).attr("type", "dialog").attr("text_path", text_path);
    return b;
}

void font(SkinParts& skin, const std::string& id, const char* size, bool bold) {
    XmlNode& f = skin.common_group.child("Font").attr("id", id).attr("path", "!sys:DejaVu Sans").attr("size", size);
    if (bold) f.attr("bold", "1");
}

void options(SkinParts& skin) {
    const std::string id = "menu/options-screen";
    XmlNode& node = skin.primary.child("options-screen").attr("dimensions", "560; 460");
    node.child("background-image").attr("path", "gui/dialogs/large");

    // The volumes: a title above each slider.
    const struct {
        const char* name;
        const char* title;
        const char* slider;
        const char* text;
    } volumes[] = {{"music", "70; 92", "70; 104", "Music"}, {"sound", "70; 182", "70; 194", "Sound"}};
    for (const auto& v : volumes) {
        XmlNode& slider = node.child(v.name).attr("position", v.slider).attr("dimensions", "420; 34");
        slider.child("title").attr("position", v.title).attr("color", "255; 222; 140");
        skin.texts.at(id + "/" + v.name).text = v.text;
        for (const char* part : {"thumb", "track"})
            skin.common_group.child("Image")
                .attr("id", id + "/" + v.name + "/" + part)
                .attr("path", std::string("buttons/slider_") + part);
    }
    node.child("measuring-sound").attr("path", "sounds/tick");

    // The check boxes, their titles to the right.
    const struct {
        const char* name;
        const char* position;
        const char* text_key;
        const char* text;
    } boxes[] = {{"full-screen", "90; 252", "full-screen", "Full screen"},
                 {"acceleration", "90; 298", "acceleration_3d", "3D acceleration"},
                 {"custom-cursors", "90; 344", "custom_cursors", "Game cursors"}};
    for (const auto& b : boxes) {
        node.child(b.name).attr("position", b.position).attr("dimensions", "32; 32");
        skin.texts.at(id + "/" + b.text_key).text = b.text;
        for (std::string_view state : kButtonStates) {
            skin.common_group.child("Image")
                .attr("id", id + "/" + b.name + "/" + std::string(state))
                .attr("path", "buttons/checkbox_" + std::string(state));
            skin.common_group.child("Image")
                .attr("id", id + "/" + b.name + "/checked-" + std::string(state))
                .attr("path", "buttons/checkbox_checked-" + std::string(state));
        }
    }
    node.child("check_boxes_titles").attr("x", "138").attr("color", "236; 230; 246");

    node.children.push_back(dialog_button("credits", "70; 392", "credits"));
    node.children.push_back(dialog_button("cancel", "205; 392", "cancel"));
    node.children.push_back(dialog_button("ok", "340; 392", "ok"));
    skin.texts.at("menu/buttons/credits").text = "Credits";
    // The two title fonts are in the general resources file.
}

// The best results' frame: the large dialog frame with the table's heading
// and a word for the players in it (the screen shows it after a campaign
// and from the main menu), above the rows.
Canvas best_results_frame() {
    const ArtPicture& a = art("gui/dialogs/best_results.png");
    Canvas c(a.width, a.height);
    const float w = static_cast<float>(a.width);
    style::panel(c, 0, 0, w, static_cast<float>(a.height), 18);
    TextPainter(TextPainter::Face::serif_bold, 34)
        .draw_shadowed(c, w / 2, 64, "Best Results", style::gold(36, 66), rgb(0, 0, 0, 255));
    TextPainter(TextPainter::Face::serif_italic, 17)
        .draw_centred(c, w / 2, 92, "Congratulations to the swiftest lamplighters!", solid(style::kInk));
    c.rect(90, 104, w - 90, 105.5f, solid(rgb(232, 192, 112, 160)));
    return c;
}

void best_results(SkinParts& skin) {
    const std::string id = "menu/best-results";
    skin.out.png(best_results_frame(), "gui/dialogs/best_results.png");
    XmlNode& node = skin.primary.child("best-results").attr("dimensions", "560; 460");
    node.child("background-image").attr("path", "gui/dialogs/best_results");
    // Ten rows fit between the heading and the buttons.
    node.child("name").attr("position", "90; 118").attr("offset", "0; 26").attr("color", "236; 230; 246");
    node.child("time").attr("position", "350; 118").attr("offset", "0; 26").attr("color", "255; 222; 140");
    node.children.push_back(dialog_button("clear", "70; 392", "clear"));
    node.children.push_back(dialog_button("cancel", "340; 392", "close"));
    skin.texts.at("menu/buttons/clear").text = "Clear";
    skin.texts.at("menu/buttons/close").text = "Close";
    font(skin, id + "/name/font", "18", false);
    font(skin, id + "/time/font", "18", true);

    // The table shown while no campaign was completed (and after a clear):
    // the time in seconds, the name in the text table.
    const struct {
        const char* name;
        const char* time;
    } defaults[] = {{"Marla", "2730"}, {"Old Tobias", "3315"}, {"Wren", "3902"}, {"Hollis", "4488"},
                    {"Agathe", "5120"}};
    XmlNode& list = node.child("default");
    for (std::size_t n = 0; n < std::size(defaults); ++n) {
        const std::string player = "player" + std::to_string(n + 1);
        list.child(player).attr("time", defaults[n].time);
        skin.texts.at(id + "/default/" + player).text = defaults[n].name;
    }
}

}  // namespace

void add_options_skin(SkinParts& skin) {
    options(skin);
    best_results(skin);
}

}  // namespace demo
