// The demo campaign (data/logic/levels/campaign.xml) read through the
// campaign model: it holds every kind of level action, names each demo level
// once as a game level, and a player led by the progression rules walks it
// from its first level to its end, resuming in the middle of a level where
// it was left.
#include <gtest/gtest.h>

#include "tests/common/campaign_walk.h"

#include <boost/make_shared.hpp>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/level_action.h"
#include "Core/level_id.h"
#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"

namespace {

using namespace tovre::varnok::core;

const std::string kLevels = std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels";

// A player of the demo campaign, its session (no profile list: nothing is
// saved) and the progression rules; the user folder is a folder of its own.
struct DemoWalk {
    varnok_test::TempDir user;
    std::string levels_before = tovre::larkui::app_config().get_string("levels/@dir", "data/logic/levels");
    std::unique_ptr<SingleSession> session;
    std::unique_ptr<CampaignProgression> rules;

    DemoWalk() {
        set_user_folder(user.path());
        tovre::larkui::app_config().set_string("levels/@dir", kLevels);
        session = std::make_unique<SingleSession>(nullptr);
        session->set_profile(boost::make_shared<Profile>("Ann"));
        rules = std::make_unique<CampaignProgression>(*session);
    }
    ~DemoWalk() {
        rules.reset();
        session.reset();
        set_user_folder("");
        tovre::larkui::app_config().set_string("levels/@dir", levels_before);
        tovre::larkui::user_config().clear();
    }
    CampaignPlayer& player() { return *session->profile()->campaign_player(); }
};

// Plays the campaign as the campaign screen does, through the progression
// rules, recording every action run, until `budget` actions have been
// started (the last one is then left running). True when the campaign was
// finished.
bool walk(DemoWalk& w, std::vector<std::string>& run, int budget) {
    CampaignProgression& rules = *w.rules;
    return varnok_test::walk_campaign(rules, budget, [&](const LevelActionDescriptor& a) {
        run.push_back(varnok_test::action_line(a));
        // The demo's dialogs close only through their fourth answer, which
        // the next group requires.
        if (a.type == level_action_dialog) rules.choice_made(a.data_as<LevelActionData_Dialog>()->id + "-3");
        if (a.type == level_action_game) w.player().level_time(*rules.current_level()) += 30.0f;
    });
}

TEST(DemoCampaign, HoldsEveryActionTypeAndEveryDemoLevel) {
    Campaign c(kLevels);
    std::set<std::int32_t> types;
    std::multiset<std::string> games;
    std::uint32_t levels = 0;
    for (std::uint32_t ch = 0; ch < c.num_chapters(); ++ch)
        for (std::uint32_t g = 0; g < c.chapter(ch).num_groups(); ++g) {
            const auto& group = c.chapter(ch).group(g);
            EXPECT_GT(group.num_tips, 0u);
            EXPECT_GT(group.num_fouls, 0u);
            for (std::uint32_t l = 0; l < group.num_levels(); ++l) {
                ++levels;
                const auto& level = group.level(l);
                EXPECT_FALSE(level.level_button_id.empty());
                // Every level is played as a hidden-object game.
                EXPECT_NE(level.first_game_action(), 0xFFFFFFFFu) << level.level_button_id;
                for (const auto& a : level.actions) {
                    types.insert(a.type);
                    ASSERT_TRUE(a.data) << level.level_button_id;
                    if (a.type == level_action_game) games.insert(a.data_as<LevelActionData_Game>()->fname);
                    if (a.type == level_action_dialog) {
                        EXPECT_FALSE(a.data_as<LevelActionData_Dialog>()->id.empty());
                    }
                    if (a.type == level_action_mini_game) {
                        EXPECT_FALSE(a.data_as<LevelActionData_MiniGame>()->mini_game_type.empty());
                    }
                }
            }
        }
    for (std::int32_t t = 0; t < level_action_type_count; ++t)
        EXPECT_TRUE(types.count(t)) << "no action of type " << level_action_type_text(t);
    EXPECT_EQ(static_cast<std::int32_t>(types.size()), level_action_type_count);

    // Each demo level of the levels folder is one game level of the campaign,
    // and each game level names a demo level that loads with its places.
    std::multiset<std::string> demo_levels;
    for (const auto& e : std::filesystem::directory_iterator(kLevels)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("demo_", 0) == 0 && e.path().extension() == ".xml") demo_levels.insert(name);
    }
    EXPECT_EQ(demo_levels.size(), 8u);
    EXPECT_EQ(games, demo_levels);
    EXPECT_EQ(levels, 8u);
    for (const std::string& fname : games) {
        SCOPED_TRACE(fname);
        tovre::larkui::XmlAttributeDocument doc;
        EXPECT_TRUE(doc.load(kLevels + "/" + fname));
        EXPECT_TRUE(std::filesystem::exists(kLevels + "/" + std::filesystem::path(fname).stem().string() + ".dat"));
    }
}

TEST(DemoCampaign, PlayerWalksFromTheFirstLevelToTheEnd) {
    DemoWalk w;
    const Campaign& c = w.session->campaign();
    CampaignPlayer& p = w.player();
    std::vector<std::string> run;
    // Closed as the second level's game starts, after its dialog.
    EXPECT_FALSE(walk(w, run, 3));
    EXPECT_EQ(run.size(), 3u);
    EXPECT_TRUE(p.is_level_completed(LevelID(0, 0, 0)));
    EXPECT_FALSE(p.is_level_completed(LevelID(0, 0, 1)));
    EXPECT_EQ(p.action_index(LevelID(0, 0, 1)), 1);
    ASSERT_TRUE(walk(w, run, 1000));

    EXPECT_EQ(run, (std::vector<std::string>{
                       "comics data/gui/comics/demo_intro",
                       "game demo_by_title.xml",
                       "dialog q_demo_keeper",
                       "game demo_by_image_contour.xml",
                       "scenario data/gui/scenario/demo_scene_1",
                       "game demo_by_image_icon.xml",
                       "mini pipe",
                       "game demo_by_image_part.xml",
                       "game demo_dark.xml",
                       "mini puzzle",
                       "game demo_by_keys.xml",
                       "mini gears",
                       "game demo_pairs.xml",
                       "mini glide",
                       "game demo_differences.xml",
                       "comics data/gui/comics/demo_end",
                   }));
    // Every level of the campaign is completed, the last group's record is
    // the one carried at the end.
    for (std::uint32_t ch = 0; ch < c.num_chapters(); ++ch)
        for (std::uint32_t g = 0; g < c.chapter(ch).num_groups(); ++g)
            for (std::uint32_t l = 0; l < c.chapter(ch).group(g).num_levels(); ++l) {
                const LevelID id(static_cast<int>(ch), static_cast<int>(g), static_cast<int>(l));
                EXPECT_TRUE(p.is_level_completed(id));
                EXPECT_FLOAT_EQ(p.level_time(id), 30.0f);
            }
    EXPECT_EQ(p.progress[0].current_level, LevelID(1, 0, -1));
    EXPECT_EQ(p.progress[0].lives, c.chapter(1).group(0).num_fouls);
}

}  // namespace
