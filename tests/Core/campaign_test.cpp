// The campaign model read from campaign.xml: the fixture with every action
// type, gaps and case rules, payload keys, and the fatal errors.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/campaign.h"
#include "Core/core_config.h"
#include "core_test_support.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

// Loads the fixture's campaign.xml and walks it chapter, then group, then level, then action. It
// checks that each action type carries its own payload, which is read through data_as.
TEST(Campaign, FixtureHoldsEveryActionType) {
    Campaign c(fixture_levels());
    ASSERT_EQ(c.num_chapters(), 2u);
    EXPECT_EQ(c.chapter(0).background, "ch0_bg");
    ASSERT_EQ(c.chapter(0).num_groups(), 3u);
    const auto& g0 = c.chapter(0).group(0);
    EXPECT_EQ(g0.num_tips, 3u);
    EXPECT_EQ(g0.num_fouls, 3u);
    EXPECT_TRUE(g0.choices.empty());
    EXPECT_EQ(c.chapter(0).group(1).choices, (std::vector<std::string>{"helped_smith"}));
    ASSERT_EQ(g0.num_levels(), 2u);

    const auto& l0 = g0.level(0);
    EXPECT_EQ(l0.level_button_id, "lvl_0_0_0");
    ASSERT_EQ(l0.actions.size(), 2u);
    EXPECT_EQ(l0.actions[0].type, level_action_comics);
    // Each payload read is asserted non-null first, so a missing payload stops the test instead of
    // dereferencing null.
    const auto* comics = l0.actions[0].data_as<LevelActionData_Comics>();
    ASSERT_NE(comics, nullptr);
    EXPECT_EQ(comics->images_folder, "comics/intro");
    EXPECT_EQ(comics->fragments_skin_path, "menu/comics/intro");
    // The comics action at index 0 is skipped, so the first game action of this level is at index
    // 1.
    EXPECT_EQ(l0.first_game_action(), 1u);

    const auto& l1 = g0.level(1);
    ASSERT_EQ(l1.actions.size(), 3u);
    const auto* dialog = l1.actions[0].data_as<LevelActionData_Dialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id, "q_smith");
    EXPECT_EQ(dialog->background_level, "forge");
    // Open conditions are kept as unsigned numbers; the fixture gives a single condition, 0.
    EXPECT_EQ(dialog->need_for_open, (std::vector<std::uint32_t>{0}));
    const auto* mini = l1.actions[1].data_as<LevelActionData_MiniGame>();
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->mini_game_type, "pipe");
    EXPECT_EQ(mini->id, "pipe_1");
    const auto* game = l1.actions[2].data_as<LevelActionData_Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->fname, "sub/level_02.xml");
    // The dialog (0) and the mini game (1) come before the game, so the result is 2.
    EXPECT_EQ(l1.first_game_action(), 2u);

    const auto* scenario = c.chapter(0).group(1).level(0).actions[0].data_as<LevelActionData_ScenarioAction>();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->id, "q_scn");
    EXPECT_EQ(scenario->image, "scn_1");

    // contains answers false for a missing group or a negative index instead of throwing. level()
    // and chapter() throw std::out_of_range for index 2, one past the two chapters.
    EXPECT_TRUE(c.contains(LevelID(1, 0, 0)));
    EXPECT_FALSE(c.contains(LevelID(1, 1, 0)));
    EXPECT_FALSE(c.contains(LevelID(0, 0, -1)));
    EXPECT_THROW(c.level(LevelID(2, 0, 0)), std::out_of_range);
    EXPECT_THROW(c.chapter(2), std::out_of_range);
}

// Payloads compute their paths on each call from the "levels/@dir" setting, falling back to
// "data/logic/levels". So the same objects give new paths once ScopedFolders changes the setting.
// Dialog backgrounds always sit under a "dialogs" subfolder.
TEST(Campaign, PathsFollowTheLevelsFolderSetting) {
    LevelActionData_Game game;
    game.fname = "a.xml";
    LevelActionData_Dialog dialog;
    dialog.background_level = "room";
    EXPECT_EQ(game.level_path(), "data/logic/levels/a.xml");
    EXPECT_EQ(dialog.background_level_path(), "data/logic/levels/dialogs/room");
    ScopedFolders folders("", "elsewhere/levels");
    EXPECT_EQ(game.level_path(), "elsewhere/levels/a.xml");
    EXPECT_EQ(dialog.background_level_path(), "elsewhere/levels/dialogs/room");
}

// Counts of what a campaign file gives: chapters, groups of chapter 0,
// levels of group 0, actions of level 0, choices of group 0, and the first
// action's type.
struct Shape {
    // Each count stays 0 when shape_of stops early because a list above it is empty.
    unsigned chapters, groups, levels, actions, choices;
    // Stays -2 when group 0's first level has no actions, so it cannot match a real type code (0
    // to 4 here).
    int first_type;
};

// Returns as soon as a list is empty, so it never indexes chapter 0, group 0 or level 0 when they
// do not exist.
Shape shape_of(const Campaign& c) {
    Shape s{c.num_chapters(), 0, 0, 0, 0, -2};
    if (!s.chapters) return s;
    s.groups = c.chapter(0).num_groups();
    if (!s.groups) return s;
    const auto& g = c.chapter(0).group(0);
    s.levels = g.num_levels();
    // Choices are counted before the level check, so a group without levels still reports them
    // (the "choice gap" case gives 1).
    s.choices = static_cast<unsigned>(g.choices.size());
    if (!s.levels) return s;
    s.actions = static_cast<unsigned>(g.level(0).actions.size());
    if (s.actions) s.first_type = g.level(0).actions[0].type;
    return s;
}

// Reading a numbered list stops at its first missing index or its first element without a required
// attribute, and later siblings are dropped. For example, chapter0 without background gives 0
// chapters although chapter1 is complete. In "malformed tail", level0 and its game action (type 3)
// survive the broken XML after them.
TEST(Campaign, GapsEndEveryList) {
    const std::string lvl = R"(<level0 level_button_id="b"><action0 type="game" fname="x.xml"/></level0>)";
    const struct {
        const char* what;
        std::string xml;
        Shape shape;
    } cases[] = {
        {"empty root", "<c/>", {0, 0, 0, 0, 0, -2}},
        {"chapter0 without background", R"(<c><chapter0 x="1"/><chapter1 background="b"/></c>)", {0, 0, 0, 0, 0, -2}},
        {"chapter gap", R"(<c><chapter0 background="a"/><chapter2 background="b"/></c>)", {1, 0, 0, 0, 0, -2}},
        {"group without num_fouls", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1"/>)"
                                    R"(<group1 num_tips="1"/><group2 num_tips="1" num_fouls="1"/></chapter0></c>)",
         {1, 1, 0, 0, 0, -2}},
        {"group gap", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1"/>)"
                      R"(<group2 num_tips="1" num_fouls="1"/></chapter0></c>)",
         {1, 1, 0, 0, 0, -2}},
        {"choice gap", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1" choice0="x" choice2="z"/>)"
                       R"(</chapter0></c>)",
         {1, 1, 0, 0, 1, -2}},
        {"level gap", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1">)" + lvl +
                          R"(<level2 level_button_id="c"/></group0></chapter0></c>)",
         {1, 1, 1, 1, 0, 3}},
        {"action0 without type", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1">)"
                                 R"(<level0 level_button_id="b"><action0 fname="x.xml"/><action1 type="game" fname="y"/>)"
                                 R"(</level0></group0></chapter0></c>)",
         {1, 1, 1, 0, 0, -2}},
        {"element names are case-sensitive", R"(<c><Chapter0 background="a"/></c>)", {0, 0, 0, 0, 0, -2}},
        {"malformed tail keeps what came before", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="2">)" +
                                                      lvl + "<level1 <<</c>",
         {1, 1, 1, 1, 0, 3}},
    };
    // Each case gets a fresh temporary folder, so no campaign.xml is left over from an earlier
    // case.
    for (const auto& c : cases) {
        varnok_test::TempDir dir;
        dir.write("campaign.xml", c.xml);
        // The constructor takes the folder and reads campaign.xml inside it.
        Campaign campaign(dir.path());
        const Shape s = shape_of(campaign);
        // Each check carries the case name, so a failure shows which XML broke.
        EXPECT_EQ(s.chapters, c.shape.chapters) << c.what;
        EXPECT_EQ(s.groups, c.shape.groups) << c.what;
        EXPECT_EQ(s.levels, c.shape.levels) << c.what;
        EXPECT_EQ(s.actions, c.shape.actions) << c.what;
        EXPECT_EQ(s.choices, c.shape.choices) << c.what;
        EXPECT_EQ(s.first_type, c.shape.first_type) << c.what;
    }
}

// Each action type reads its own keys, and payloads missing a key keep empty fields instead of
// failing.
TEST(Campaign, PayloadKeys) {
    varnok_test::TempDir dir;
    dir.write("campaign.xml", R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1"><level0 level_button_id="b">)"
                              R"(<action0 type="dialog" need_for_open_0="4" need_for_open_2="6"/>)"
                              R"(<action1 type="dialog" id="d" need_for_open_0="4" need_for_open_2="6"/>)"
                              R"(<action2 type="scenario_action" id="s"/>)"
                              R"(<action3 type="mini_game" mini_game_type="glide" id="g"/>)"
                              R"(<action4 type="comics" images_folder="f"/>)"
                              R"(<action5 type="game"/>)"
                              R"(</level0></group0></chapter0></c>)");
    Campaign c(dir.path());
    const auto& actions = c.chapter(0).group(0).level(0).actions;
    ASSERT_EQ(actions.size(), 6u);
    // Type codes: dialog 0, scenario_action 1, mini_game 2, game 3, comics 4.
    const std::int32_t types[] = {0, 0, 1, 2, 4, 3};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(actions[i].type, types[i]) << i;
    // A dialog without an id keeps empty fields and no conditions.
    const auto* no_id = actions[0].data_as<LevelActionData_Dialog>();
    ASSERT_NE(no_id, nullptr);
    EXPECT_TRUE(no_id->id.empty() && no_id->background_level.empty() && no_id->need_for_open.empty());
    // Conditions are read from need_for_open_0 upward and stop at the first gap, so _0="4" with
    // _2="6" gives {4}.
    EXPECT_EQ(actions[1].data_as<LevelActionData_Dialog>()->need_for_open, (std::vector<std::uint32_t>{4}));
    // An id without an image leaves the scenario payload empty.
    EXPECT_TRUE(actions[2].data_as<LevelActionData_ScenarioAction>()->id.empty());
    EXPECT_EQ(actions[3].data_as<LevelActionData_MiniGame>()->mini_game_type, "glide");
    // images_folder alone is not kept: without the other comics key the payload stays empty.
    EXPECT_TRUE(actions[4].data_as<LevelActionData_Comics>()->images_folder.empty());
    // A game with no fname still gets a game payload and still counts as the first game action, at
    // index 5.
    EXPECT_TRUE(actions[5].data_as<LevelActionData_Game>()->fname.empty());
    EXPECT_EQ(c.chapter(0).group(0).level(0).first_game_action(), 5u);
    // Copies of a descriptor share the payload.
    LevelActionDescriptor copy = actions[3];
    // Compares pointer identity, not content.
    EXPECT_EQ(copy.data.get(), actions[3].data.get());
}

// Game file names and dialog backgrounds that leave the levels folder are cleared to "". This
// covers ".." components, a leading slash or backslash, and drive letters. The action itself is
// kept. Backslash counts as a separator, while ".." inside a name like "a..b.xml" is allowed.
TEST(Campaign, LevelNamesStayBelowTheLevelsFolder) {
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"a.xml", true}, {"sub/b.xml", true}, {"sub\\b.xml", true}, {"a..b.xml", true},
        {"../a.xml", false}, {"sub/../../a.xml", false}, {"/etc/passwd", false}, {"\\x.xml", false},
        {"c:\\x.xml", false}, {"..", false},
    };
    for (const auto& c : cases) {
        varnok_test::TempDir dir;
        // The same name goes into both the game fname and the dialog background_level, so one rule
        // is checked on both.
        dir.write("campaign.xml", std::string(R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1">)") +
                                      R"(<level0 level_button_id="b"><action0 type="game" fname=")" + c.name +
                                      R"("/><action1 type="dialog" id="d" background_level=")" + c.name +
                                      R"("/></level0></group0></chapter0></c>)");
        Campaign campaign(dir.path());
        const auto& actions = campaign.chapter(0).group(0).level(0).actions;
        ASSERT_EQ(actions.size(), 2u) << c.name;
        EXPECT_EQ(actions[0].type, level_action_game) << c.name;
        EXPECT_EQ(actions[0].data_as<LevelActionData_Game>()->fname, c.kept ? c.name : "") << c.name;
        EXPECT_EQ(actions[1].data_as<LevelActionData_Dialog>()->background_level, c.kept ? c.name : "") << c.name;
        // Rejecting the background leaves the dialog's other fields, such as its id, intact.
        EXPECT_EQ(actions[1].data_as<LevelActionData_Dialog>()->id, "d") << c.name;
    }
}

// Unknown or wrongly cased action types, and values that do not convert to unsigned, abort the
// load with an exception. This differs from gaps, which only end a list. A type error names the
// action's path, even when earlier actions were valid.
TEST(Campaign, FatalErrors) {
    const std::string head = R"(<c><chapter0 background="a"><group0 num_tips="1" num_fouls="1"><level0 level_button_id="b">)";
    const std::string tail = "</level0></group0></chapter0></c>";
    const struct {
        const char* what;
        std::string xml;
        std::string message;
    } cases[] = {
        {"capital type", head + R"(<action0 type="Game" fname="x"/>)" + tail,
         "Did not find type: Game LevelAction::path = chapter0/group0/level0/action0"},
        {"unknown type", head + R"(<action0 type="game"/><action1 type="movie"/>)" + tail,
         "Did not find type: movie LevelAction::path = chapter0/group0/level0/action1"},
        {"bad tip count", R"(<c><chapter0 background="a"><group0 num_tips="-1" num_fouls="1"/></chapter0></c>)",
         "Cannot convert value to UInt"},
        {"bad condition", head + R"(<action0 type="dialog" id="d" need_for_open_0="x"/>)" + tail,
         "Cannot convert value to UInt"},
    };
    for (const auto& c : cases) {
        varnok_test::TempDir dir;
        dir.write("campaign.xml", c.xml);
        // A try/catch is used instead of EXPECT_THROW so the exact message text can be compared.
        try {
            Campaign campaign(dir.path());
            // Reached only when the constructor returned without throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    // A folder with no campaign.xml throws std::runtime_error, whereas malformed content keeps
    // what was read.
    varnok_test::TempDir empty;
    try {
        Campaign campaign(empty.path());
        ADD_FAILURE() << "a missing file gave a campaign";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot open campaign file");
    }
    // The default constructor reads the configured folder.
    ScopedFolders folders("", fixture_levels());
    // Reads "levels/@dir", which ScopedFolders has just pointed at the fixture folder.
    Campaign configured;
    EXPECT_EQ(configured.num_chapters(), 2u);
}

}  // namespace
