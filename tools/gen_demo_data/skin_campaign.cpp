// The skin of the campaign: the campaign screen with its captions, back
// button and the level buttons of each chapter map, the comics screen and
// its stories (panels in the common skin, captions in the text table), the
// quest dialog with its talk table, the scenario action, the talkers'
// portraits, and the quest texts that replace those of the quest file.
#include <string>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/campaign_layout.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

using namespace campaign_layout;

// Joins two integers with "; ", the separator the skin uses for positions and sizes; for example
// (34, 548) gives "34; 548".
std::string pair_text(int x, int y) { return std::to_string(x) + "; " + std::to_string(y); }

// Each call appends a new Image record to the common group, so calling it twice with one id gives
// two records with that id.
void image(SkinParts& skin, const std::string& id, const std::string& path) {
    skin.common_group.child("Image").attr("id", id).attr("path", path);
}

void campaign_screen(SkinParts& skin) {
    XmlNode& node = skin.primary.child("campaign").attr("dimensions", "800; 600");
    node.children.push_back(skin_button("back", "34; 548", "campaign-back"));
    XmlNode& choose = node.child("text_choose_level").attr("color", "244; 232; 208");
    choose.child("font").attr("id", "TextFont");
    choose.child("position_center_by_x").attr("position", "400; 82");
    XmlNode& chosen = node.child("choosed_level").attr("color", "255; 222; 140");
    chosen.child("font").attr("id", "TitleFont");
    chosen.child("position_center_by_x").attr("position", "400; 452");
    // Buttons are nested as chapter<c>/button<k>, with names taken from their place in kChapters,
    // while the "id" attribute and the caption key come from the placement's own id.
    XmlNode& buttons = node.child("level-button");
    for (std::size_t c = 0; c < kChapters.size(); ++c) {
        XmlNode& chapter = buttons.child("chapter" + std::to_string(c));
        // Only the first kChapters[c].count entries of the chapter's buttons are read, so count
        // must not exceed the size of that array.
        for (int k = 0; k < kChapters[c].count; ++k) {
            const ButtonPlace& p = kChapters[c].buttons[static_cast<std::size_t>(k)];
            chapter.child("button" + std::to_string(k))
                .attr("id", std::string(p.id))
                .attr("position", pair_text(p.x, p.y))
                .attr("dimensions", pair_text(kButtonSize, kButtonSize));
            // The caption is keyed by the button's id, for example "menu/campaign/levels/"
            // followed by p.id, so every id in kChapters needs its own text node.
            skin.texts.at("menu/campaign/levels/" + std::string(p.id)).text = std::string(p.title);
        }
    }
    skin.texts.at("menu/campaign/text_choose_level").text = "Choose a level";
    skin.texts.at("menu/buttons/campaign-back").text = "Menu";
}

void comics_screen(SkinParts& skin) {
    XmlNode& node = skin.primary.child("comics").attr("dimensions", "800; 600");
    // The button is built on its own and then copied into the node's children, while the other
    // parts are added through child().
    XmlNode next("next");
    next.attr("position", "620; 548").attr("type", "dialog").attr("text_path", "next");
    node.children.push_back(next);
    XmlNode& text = node.child("text").attr("position", "100; 390").attr("dimensions", "600; 120");
    text.attr("color", "244; 232; 208");
    text.child("font").attr("id", "TextFont");
    skin.texts.at("menu/buttons/next").text = "Next";
    // The picture's top and the typing speed (characters per second).
    XmlNode& common = skin.common.child("comics").attr("position_y", std::to_string(kComicsTop));
    common.child("text").attr("char_appear_speed", "40");
    // Fragment i and caption attribute "text<i>" share the index, which pairs panel and caption: a
    // story with count 3 gets fragment0 to fragment2 in the common skin and text0 to text2 on its
    // text node.
    for (const Story& story : kStories) {
        XmlNode& panels = common.child(std::string(story.name));
        TextNode& captions = skin.texts.at("menu/comics/" + std::string(story.name));
        for (int i = 0; i < story.count; ++i) {
            const Fragment& f = story.fragments[static_cast<std::size_t>(i)];
            panels.child("fragment" + std::to_string(i))
                .attr("position", pair_text(f.panel.x, f.panel.y))
                .attr("dimensions", pair_text(f.panel.w, f.panel.h));
            captions.attrs.emplace_back("text" + std::to_string(i), std::string(f.caption));
        }
    }
}

// Returns a 48 x 48 button node and also registers one image per state at
// "<node_path>/<name>/<state>" with the path "quests/<kind>_<state>". For example,
// ("menu/quest_dialog", "prev", "prev") registers "menu/quest_dialog/prev/normal" pointing to
// "quests/prev_normal" when the state is "normal".
XmlNode arrow_button(SkinParts& skin, const std::string& node_path, const std::string& name, const std::string& kind,
                     int x, int y) {
    XmlNode b(name);
    b.attr("position", pair_text(x, y)).attr("dimensions", "48; 48");
    for (std::string_view state : kButtonStates)
        image(skin, node_path + "/" + name + "/" + std::string(state), "quests/" + kind + "_" + std::string(state));
    return b;
}

void quest_dialog(SkinParts& skin) {
    const std::string path = "menu/quest_dialog";
    XmlNode& node = skin.primary.child("quest_dialog").attr("dimensions", "800; 600");
    node.child("background-image").attr("path", "gui/quests/dialog_panel");
    // The arrows stand 58 px apart at the same height, so the 48 px buttons leave a 10 px gap
    // between them.
    node.children.push_back(arrow_button(skin, path, "prev", "prev", 664, 526));
    node.children.push_back(arrow_button(skin, path, "next", "next", 722, 526));
    XmlNode ok("ok");
    ok.attr("type", "dialog").attr("multi_instances", "true");
    node.children.push_back(ok);
    node.child("answer").attr("type", "answer").attr("multi_instances", "true");
    node.child("talker").attr("position", "40; 358");
    node.child("text").attr("position", "190; 364").attr("dimensions", "560; 90").attr("color", "244; 232; 208");
    node.child("buttons_down_line").attr("position", "400; 584");
    // Each answer plate is placed 37 px below the one before, and the plates are 34 px high, which
    // leaves 3 px between them.
    node.child("answers").attr("position", "190; 452").attr("offset", "0; 37");
    // The question's text goes to the cell "text" (two columns wide); the
    // other cells stay empty and show every alignment word.
    XmlNode& table = node.child("talk_table").attr("position", "186,356");
    XmlNode& top = table.child("row").attr("align", "top").attr("padding_top", "8").attr("padding_bottom", "4");
    top.child("cell").attr("cn", "text").attr("align", "left").attr("padding_left", "4");
    top.child("cell").attr("cn", "text");
    top.child("cell").attr("cn", "mark").attr("align", "right").attr("padding", "2");
    XmlNode& foot = table.child("row").attr("align", "bottom").attr("padding", "3");
    foot.child("cell").attr("cn", "foot").attr("align", "hcenter");
    foot.child("cell").attr("cn", "foot").attr("align", "vcenter");
    foot.child("cell").attr("cn", "corner").attr("align", "center").attr("padding_left", "9").attr("padding", "1");

    // The answers' plates: a style of their own.
    XmlNode& style = skin.primary.child("buttons").child("answer").attr("dimensions", "520; 34");
    style.attr("sound_path", "data/sounds/button_%state%");
    style.child("font").attr("id", "SmallFont");
    style.child("normal").attr("color", "236; 226; 200");
    style.child("active").attr("color", "255; 255; 255");
    style.child("selected").attr("color", "255; 220; 120");
    style.child("disabled").attr("color", "150; 146; 160");
    // One plate image per state, under the same "menu/buttons/answer" prefix as the style defined
    // above.
    for (std::string_view state : kButtonStates)
        image(skin, "menu/buttons/answer/" + std::string(state), "quests/answer_" + std::string(state));

    // One portrait per entry in kTalkers, under "root/quests/talkers/<talker>".
    for (std::string_view talker : kTalkers)
        image(skin, "root/quests/talkers/" + std::string(talker), "quests/talkers/" + std::string(talker));
}

// The next arrow here is registered under "menu/scenario-action/next/<state>", which makes
// separate image records from the quest dialog's, although both point at "quests/next_<state>".
void scenario_action(SkinParts& skin) {
    const std::string path = "menu/scenario-action";
    XmlNode& node = skin.primary.child("scenario-action").attr("dimensions", "800; 600");
    node.child("text").attr("position", "110; 516").attr("dimensions", "560; 64");
    node.children.push_back(arrow_button(skin, path, "next", "next", 722, 526));
}

// The quest texts of the language (they replace those of dialogs.xml).
void quest_texts(SkinParts& skin) {
    const std::string q = "menu/dialogs/quests/q";
    skin.texts.at(q).attrs.emplace_back("header", "The Keeper's Errand");
    const std::string keeper = q + "/sub_quests/q_demo_keeper";
    skin.texts.at(keeper).attrs.emplace_back("header", "Meet the keeper");
    const std::string d = keeper + "/dialog";
    skin.texts.at(d + "/phrase_1").attrs.emplace_back("text", "Welcome to the garden, traveller. Mind the dark paths.");
    skin.texts.at(d + "/question").attrs.emplace_back("text", "Will you help an old man find what the night has taken?");
    skin.texts.at(d + "/question/answer_4").attrs.emplace_back("text", "I will help you.");
    skin.texts.at(d + "/question/answer_1/phrase_1")
        .attrs.emplace_back("text", "The lamps went dark one by one, and with them the things that kept them lit.");
    const std::string scene = q + "/sub_quests/q_demo_scene";
    skin.texts.at(scene).attrs.emplace_back("header", "The lantern hall");
    skin.texts.at(scene + "/dialog/phrase_1")
        .attrs.emplace_back("text", "The hall is lit again. Somewhere among the old things, the next key waits.");
}

}  // namespace

// Each step appends its own top-level nodes to the primary skin, so the order of the calls decides
// the order of the campaign, comics, quest_dialog and scenario-action nodes in the output.
void add_campaign_skin(SkinParts& skin) {
    campaign_screen(skin);
    comics_screen(skin);
    quest_dialog(skin);
    scenario_action(skin);
    quest_texts(skin);
}

}  // namespace demo
