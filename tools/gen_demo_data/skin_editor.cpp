// The level editor's panel ("menu/editor-interface"): 240 pixels wide, on
// the right of the screen; every control the editor reads, its slider
// pairs, the two colour lines and the three text positions (absolute
// screen positions). Small plain pictures of its own for the buttons, check
// buttons and sliders, under gui/editor/; each slider's track carries its
// name. The lists are wide enough for the longest group, object, shadow and
// level names of the demo data in their small font.
#include <string>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/paint.h"
#include "tools/gen_demo_data/paint_text.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

const std::string kId = "menu/editor-interface";

std::string pos(int x, int y) { return std::to_string(x) + "; " + std::to_string(y); }

void colours(XmlNode& node, std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [name, colour] : list) node.child(name).attr("color", colour);
}

constexpr int kPanelWidth = 240;
constexpr int kPanelX = 800 - kPanelWidth;
// A slider pair: the slider (its track as wide as its picture) and the
// number field right of it.
constexpr int kSliderWidth = 150, kSliderHeight = 14;

// The sliders in their order on the panel, with the names their tracks show.
const std::pair<const char*, const char*> kSliders[] = {
    {"brightness", "brightness"},     {"contrast", "contrast"},         {"saturation", "saturation"},
    {"colors_shift", "colour shift"}, {"alpha", "alpha"},               {"angle", "angle"},
    {"scale", "scale"},               {"shadow_alpha", "shadow alpha"}, {"shadow_angle", "shadow angle"},
    {"shadow_scale", "shadow scale"}, {"brush_size", "brush size"},
};

void editor_image(SkinParts& skin, const std::string& id, const std::string& path) {
    skin.common_group.child("Image").attr("id", id).attr("path", path);
}

void font_ref(SkinParts& skin, const std::string& id) {
    skin.common_group.child("Font").attr("id", id).attr("path", "!ref:EditorFont");
}

// `owner` is the skin path of `parent` ("menu/editor-interface" or a slider pair's node).
void edit_box(SkinParts& skin, XmlNode& parent, const std::string& owner, const std::string& name, int x, int y,
              int w) {
    XmlNode& e = parent.child(name).attr("position", pos(x, y)).attr("dimensions", pos(w, 16));
    colours(e, {{"background", "250; 250; 246"},
                {"border", "60; 60; 70"},
                {"text", "10; 10; 20"},
                {"hilite", "150; 170; 230"},
                {"hilite_text", "0; 0; 0"}});
    font_ref(skin, owner + "/" + name + "/font");
}

void list_font(SkinParts& skin, const std::string& id) {
    skin.common_group.child("Font").attr("id", id).attr("path", "!ref:EditorListFont");
}

void list_box(SkinParts& skin, XmlNode& panel, const std::string& name, int x, int y, int w, int h) {
    XmlNode& l = panel.child(name).attr("position", pos(x, y)).attr("dimensions", pos(w, h));
    colours(l, {{"background", "250; 250; 246"},
                {"border", "60; 60; 70"},
                {"text", "10; 10; 20"},
                {"hilite", "70; 90; 170"},
                {"select", "70; 90; 170"},
                {"select_text", "255; 255; 255"}});
    XmlNode& bar = l.child("scrollbar").attr("dimensions", pos(12, h));
    bar.child("thumb").attr("dimensions", "12; 16");
    XmlNode& arrows = bar.child("buttons");
    arrows.child("up").attr("dimensions", "12; 12");
    arrows.child("down").attr("dimensions", "12; 12");
    list_font(skin, kId + "/" + name + "/font");
    const std::string bar_id = kId + "/" + name + "/scrollbar";
    for (const char* arrow : {"up", "down"})
        for (const char* state : {"normal", "active", "selected"})
            editor_image(skin, bar_id + "/buttons/" + arrow + "/" + state, std::string("scrollbar/") + arrow + "_" + state);
    for (const char* state : {"normal", "active", "selected"})
        editor_image(skin, bar_id + "/thumb_" + state, std::string("scrollbar/thumb_") + state);
    editor_image(skin, bar_id + "/background", "scrollbar/background");
}

// A button of the style "editor" (60 x 16) or, wide, "editor_wide" (92 x 16):
// the style gives the size.
void push_button(XmlNode& panel, const std::string& name, int x, int y, bool wide, const std::string& text_path) {
    panel.child(name)
        .attr("position", pos(x, y))
        .attr("type", wide ? "editor_wide" : "editor")
        .attr("text_path", text_path);
}

void check_button(SkinParts& skin, XmlNode& panel, const std::string& name, int x, int y) {
    panel.child(name).attr("position", pos(x, y)).attr("dimensions", "14; 14");
    for (std::string_view state : kButtonStates) {
        const std::string s(state);
        editor_image(skin, kId + "/" + name + "/" + s, "editor/check_" + s);
        editor_image(skin, kId + "/" + name + "/checked-" + s, "editor/check_checked-" + s);
    }
}

void slider_pair(SkinParts& skin, XmlNode& panel, const std::string& name, int y) {
    XmlNode& node = panel.child(name);
    node.child("slidebar").attr("position", pos(4, y + 1)).attr("dimensions", pos(kSliderWidth, kSliderHeight));
    edit_box(skin, node, kId + "/" + name, "edit", 8 + kSliderWidth, y, kPanelWidth - 12 - kSliderWidth);
    editor_image(skin, kId + "/" + name + "/slidebar/track", "editor/slider_track_" + name);
    editor_image(skin, kId + "/" + name + "/slidebar/thumb", "editor/slider_thumb");
}

void pictures(Output& out) {
    const char* const states[4] = {"normal", "active", "selected", "disabled"};
    for (int s = 0; s < 4; ++s) {
        const Rgba face = s == 3 ? rgb(176, 176, 180) : s == 1 ? rgb(226, 232, 250) : s == 2 ? rgb(150, 164, 214)
                                                                                            : rgb(214, 216, 226);
        {
            Canvas c(60, 16);
            c.rect(0, 0, 60, 16, solid(rgb(60, 60, 70)));
            c.rect(1, 1, 59, 15, solid(face));
            out.png(c, std::string("gui/editor/button_") + states[s] + ".png");
        }
        for (int checked = 0; checked < 2; ++checked) {
            Canvas c(14, 14);
            c.rect(0, 0, 14, 14, solid(rgb(60, 60, 70)));
            c.rect(1, 1, 13, 13, solid(face));
            if (checked) c.rect(4, 4, 10, 10, solid(s == 3 ? rgb(120, 120, 124) : rgb(30, 50, 140)));
            out.png(c, std::string("gui/editor/check_") + (checked ? "checked-" : "") + states[s] + ".png");
        }
    }
    // A track per slider: its name in small letters over a thin groove.
    const TextPainter label(TextPainter::Face::sans, 9);
    for (const auto& [name, shown] : kSliders) {
        Canvas c(kSliderWidth, kSliderHeight);
        c.rect(0, 0, kSliderWidth, kSliderHeight, solid(rgb(232, 232, 238)));
        c.rect(0, 11, kSliderWidth, 13, solid(rgb(90, 90, 100)));
        label.draw(c, 4, 9, shown, solid(rgb(20, 20, 40)));
        out.png(c, std::string("gui/editor/slider_track_") + name + ".png");
    }
    {
        Canvas c(6, 14);
        c.rect(0, 0, 6, 14, solid(rgb(40, 40, 50)));
        c.rect(1, 1, 5, 13, solid(rgb(240, 240, 246)));
        out.png(c, "gui/editor/slider_thumb.png");
    }
}

}  // namespace

void add_editor_skin(SkinParts& skin) {
    pictures(skin.out);
    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    skin.common_group.child("Font").attr("id", "EditorFont").attr("path", "!sys:DejaVu Sans").attr("size", "10");
    skin.common_group.child("Font").attr("id", "EditorListFont").attr("path", "!sys:DejaVu Sans").attr("size", "9");

    XmlNode& panel =
        skin.primary.child("editor-interface").attr("position", pos(kPanelX, 0)).attr("dimensions", pos(kPanelWidth, 600));
    edit_box(skin, panel, kId, "coord_x", 4, 4, 60);
    edit_box(skin, panel, kId, "coord_y", 68, 4, 60);
    edit_box(skin, panel, kId, "level", 132, 4, 64);
    push_button(panel, "obj_up", 4, 24, false, "editor-up");
    push_button(panel, "obj_down", 68, 24, false, "editor-down");
    check_button(skin, panel, "visible", 132, 25);
    check_button(skin, panel, "obj_light_on", 148, 25);
    check_button(skin, panel, "reflection_hor", 164, 25);
    check_button(skin, panel, "reflection_ver", 180, 25);
    edit_box(skin, panel, kId, "parent-id", 4, 44, 92);
    edit_box(skin, panel, kId, "key-curr", 100, 44, 96);
    push_button(panel, "add-key", 4, 64, false, "editor-add-key");
    push_button(panel, "del-key", 68, 64, false, "editor-del-key");
    push_button(panel, "delete", 132, 64, false, "editor-delete");
    // Two columns of 114 (the list leaves 30 pixels of each line to its
    // scroll bar), the short keys beside the wider shadow names, the levels
    // across the panel.
    const int column = (kPanelWidth - 12) / 2, right = 8 + column;
    list_box(skin, panel, "keys-list", 4, 84, 94, 40);
    list_box(skin, panel, "shadows", 102, 84, kPanelWidth - 106, 40);
    list_box(skin, panel, "groups-list", 4, 128, column, 72);
    list_box(skin, panel, "group-list", right, 128, column, 72);
    list_box(skin, panel, "levels", 4, 204, kPanelWidth - 8, 58);
    int y = 266;
    for (const auto& [name, shown] : kSliders) {
        slider_pair(skin, panel, name, y);
        y += 18;
    }
    // y is 464: the two colour lines, the colouring switch beside them.
    XmlNode& lines = panel.child("colors_lines").attr("dimensions", "150; 5");
    lines.child("line0").attr("position", "4; 468");
    lines.child("line1").attr("position", "4; 476");
    check_button(skin, panel, "colouring", 160, 467);
    // The place count is drawn at (600, 500): the band 484 .. 518 stays
    // free of controls.
    push_button(panel, "save", 4, 520, false, "editor-save");
    push_button(panel, "plane_inc", 68, 520, false, "editor-plane-inc");
    push_button(panel, "plane_dec", 132, 520, false, "editor-plane-dec");
    push_button(panel, "reread-objs", 4, 540, true, "editor-reread");
    panel.child("planes_info").attr("position", pos(kPanelX + 100, 556));
    panel.child("mode_info").attr("position", pos(kPanelX + 4, 574));
    panel.child("mask_source").attr("position", pos(kPanelX + 4, 590));

    for (const auto& [style_name, width] : {std::pair<const char*, int>{"editor", 60}, {"editor_wide", 92}}) {
        XmlNode& style = skin.primary.child("buttons").child(style_name);
        style.attr("dimensions", pos(width, 16));
        style.child("font").attr("id", "EditorFont");
        style.child("normal").attr("color", "10; 10; 20");
        style.child("active").attr("color", "0; 0; 0");
        style.child("selected").attr("color", "255; 255; 255");
        style.child("disabled").attr("color", "90; 90; 96");
        for (std::string_view state : kButtonStates)
            editor_image(skin, std::string("menu/buttons/") + style_name + "/" + std::string(state),
                  "editor/button_" + std::string(state));
    }

    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/editor-up", "Up"},           {"menu/buttons/editor-down", "Down"},
        {"menu/buttons/editor-add-key", "Add key"}, {"menu/buttons/editor-del-key", "Del key"},
        {"menu/buttons/editor-delete", "Delete"},   {"menu/buttons/editor-save", "Save"},
        {"menu/buttons/editor-plane-inc", "Plane +"}, {"menu/buttons/editor-plane-dec", "Plane -"},
        {"menu/buttons/editor-reread", "Reread objs"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;
}

}  // namespace demo
