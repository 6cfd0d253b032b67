// The skins, the text table and the language's resource groups are built
// by area: each area of the user interface adds its own nodes, texts and
// resources in its own file (skin_<area>.cpp), called in a fixed order by
// write_skins.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/xml_out.h"

namespace demo {

// The text table under construction: element texts and attributes by key
// path ("menu/window_name"; attributes: at("menu/x").attrs).
struct TextNode {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<TextNode> children;
    TextNode& at(const std::string& path) {
        TextNode* n = this;
        std::string rest = path;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string piece = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            TextNode* next = nullptr;
            for (TextNode& c : n->children)
                if (c.name == piece) next = &c;
            if (!next) {
                n->children.push_back(TextNode{piece, {}, {}, {}});
                next = &n->children.back();
            }
            n = next;
        }
        return *n;
    }
};

struct SkinParts {
    XmlNode& primary;       // top element "menu" of skin_en.xml
    XmlNode& common;        // top element "menu" of common_skin.xml (secondary skin)
    TextNode& texts;        // en.xml
    XmlNode& init;          // resources_en.xml, group "Init" (logos, loading screen)
    XmlNode& common_group;  // resources_en.xml, group "Common" (everything else)
    Output& out;            // for pictures and other files
};

// A push button of the default style: position, 200 x 40, text key
// "menu/buttons/<text_path>".
XmlNode skin_button(const std::string& name, const std::string& position, const std::string& text_path);

// Logo, loading and level-loading screens, cursors.
void add_spine_skin(SkinParts& skin);
// What the application itself reads.
void add_app_skin(SkinParts& skin);
// Main menu, its scenery and the credits.
void add_main_menu_skin(SkinParts& skin);
// Dialog frames and the modal dialogs.
void add_dialog_skin(SkinParts& skin);
// New-player, select-player and game-mode screens.
void add_player_skin(SkinParts& skin);
// Options and best-results screens.
void add_options_skin(SkinParts& skin);
// Campaign, comics, quest dialog and scenario-action screens.
void add_campaign_skin(SkinParts& skin);
// The game screen and the hint tooltip.
void add_play_skin(SkinParts& skin);
// The in-game panel over a running level.
void add_interface_skin(SkinParts& skin);
// The mini-game screens, their close button and completion notices.
void add_minigame_skin(SkinParts& skin);
// The ghosts, the fairy and the star strips of the playfield.
void add_play_effects_skin(SkinParts& skin);
// The glide screen: background and the progress bar's place and motion.
void add_glide_skin(SkinParts& skin);
// The tutorial's tooltips, overlay, texts, clear regions and sound.
void add_tutor_skin(SkinParts& skin);
// The level editor's panel and its pictures.
void add_editor_skin(SkinParts& skin);

}  // namespace demo
