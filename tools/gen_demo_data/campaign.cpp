// The demo campaign: the eight demo levels chained in two chapters, with
// every kind of level action (comics, dialog, scenario action, mini-game and
// game level) placed around them. Written as "campaign.xml" in the levels
// folder, where the campaign model reads it.
#include <string>
#include <vector>

#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

const char* const kCampaignFile = "logic/levels/campaign.xml";

// One action of a level: its type text and its payload keys.
struct ActionSpec {
    std::string type;
    std::vector<std::pair<std::string, std::string>> keys;
};

ActionSpec game(const std::string& level) { return {"game", {{"fname", level + ".xml"}}}; }

struct LevelSpec {
    std::string button;
    std::vector<ActionSpec> actions;
};

struct GroupSpec {
    int num_tips;
    int num_fouls;
    std::vector<LevelSpec> levels;
    std::vector<std::string> choices;  // made in dialogs before the group opens
};

struct ChapterSpec {
    std::string background;
    std::vector<GroupSpec> groups;
};

std::vector<ChapterSpec> campaign() {
    return {
        {"demo_ch0_bg",
         {
             {3, 3,
              {
                  {"lvl_demo_0_0_0",
                   {{"comics", {{"images_folder", "data/gui/comics/demo_intro"}, {"fragments_skin_path", "menu/comics/demo_intro"}}},
                    game("demo_by_title")}},
                  {"lvl_demo_0_0_1",
                   {{"dialog", {{"id", "q_demo_keeper"}, {"background_level", "demo_hall"}, {"need_for_open_0", "0"}}},
                    game("demo_by_image_contour")}},
              },
              {}},
             {2, 3,
              {
                  {"lvl_demo_0_1_0",
                   {{"scenario_action", {{"id", "q_demo_scene"}, {"image", "data/gui/scenario/demo_scene_1"}}},
                    game("demo_by_image_icon")}},
                  {"lvl_demo_0_1_1",
                   {{"mini_game", {{"mini_game_type", "pipe"}, {"id", "demo_pipe_1"}}},
                    game("demo_by_image_part")}},
                  // The dark level: light the candlestick, or carry the torch.
                  {"lvl_demo_0_1_2", {game("demo_dark")}},
              },
              // Every way through the keeper's dialog answers "I will help".
              {"q_demo_keeper-3"}},
         }},
        {"demo_ch1_bg",
         {
             {3, 2,
              {
                  {"lvl_demo_1_0_0",
                   {{"mini_game", {{"mini_game_type", "puzzle"}, {"id", "demo_puzzle_1"}}}, game("demo_by_keys")}},
                  {"lvl_demo_1_0_1",
                   {{"mini_game", {{"mini_game_type", "gears"}, {"id", "demo_gears_1"}}},
                    game("demo_pairs")}},
                  {"lvl_demo_1_0_2",
                   {{"mini_game", {{"mini_game_type", "glide"}, {"id", "demo_glide_1"}}},
                    game("demo_differences"),
                    {"comics", {{"images_folder", "data/gui/comics/demo_end"}, {"fragments_skin_path", "menu/comics/demo_end"}}}}},
              },
              {}},
         }},
    };
}

XmlNode campaign_xml() {
    XmlNode root("campaign");
    const std::vector<ChapterSpec> chapters = campaign();
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        XmlNode& chapter = root.child("chapter" + std::to_string(c));
        chapter.attr("background", chapters[c].background);
        for (std::size_t g = 0; g < chapters[c].groups.size(); ++g) {
            const GroupSpec& gs = chapters[c].groups[g];
            XmlNode& group = chapter.child("group" + std::to_string(g));
            group.attr("num_tips", std::to_string(gs.num_tips)).attr("num_fouls", std::to_string(gs.num_fouls));
            for (std::size_t k = 0; k < gs.choices.size(); ++k) group.attr("choice" + std::to_string(k), gs.choices[k]);
            for (std::size_t l = 0; l < gs.levels.size(); ++l) {
                XmlNode& level = group.child("level" + std::to_string(l));
                level.attr("level_button_id", gs.levels[l].button);
                for (std::size_t a = 0; a < gs.levels[l].actions.size(); ++a) {
                    const ActionSpec& as = gs.levels[l].actions[a];
                    XmlNode& action = level.child("action" + std::to_string(a));
                    action.attr("type", as.type);
                    for (const auto& [k, v] : as.keys) action.attr(k, v);
                }
            }
        }
    }
    return root;
}

}  // namespace

void write_campaign(Output& out) { out.text(kCampaignFile, xml_text(campaign_xml())); }

}  // namespace demo
