// Whole levels per play mode from the fixture tree: catalogue, level file,
// places and seed in; the task list and the placed objects out, compared
// with stored results. Set VARNOK_UPDATE_GOLDEN=1 to rewrite the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "logic/data/headless_creator.h"
#include "logic/data/level_report.h"
#include "logic/data/places_text.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "level_tree.h"
#include "logic_test_support.h"
#include "tests/common/golden.h"
#include "tests/common/temp_dir.h"
#include "tovre/random.h"

using namespace level_test;

namespace {

// The parameter is the play mode, which names both the level's file stem under data/levels and its
// stored result file.
class LevelGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelGolden, MatchesStoredLevel) {
    const std::string mode = GetParam();
    const std::string level = "data/levels/" + mode;
    LevelTree tree;
    // The places for the level are written into the tree before any Played is built on it.
    tree.write_places(level);
    std::string got;
    {
        // Seed 7, and the inner scope ends this game before the second one is built from the same
        // tree.
        Played p(tree, level, 7);
        got = core::describe_tasks(p.game.tasks_list().get()) + "objects:\n" + core::describe_objects(p.game);
    }
    {
        // Both runs must give the same text before it is compared with the stored file, so a
        // golden mismatch cannot come from the random generator.
        Played again(tree, level, 7);  // a fixed seed gives a fixed level
        EXPECT_EQ(core::describe_tasks(again.game.tasks_list().get()) + "objects:\n" +
                      core::describe_objects(again.game),
                  got);
    }
    // The stored result lives in the fixture tree under expected/<mode>.txt.
    varnok_test::expect_golden(kTree + "/expected/" + mode + ".txt", got);
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelGolden,
                         ::testing::Values("by_title", "by_image_icon", "by_keys", "search_pairs", "search_differences",
                                           "none"));

TEST(LevelPlay, ClickingTheTasksWinsAndFastMissesLoseALife) {
    LevelTree tree;
    tree.write_places("data/levels/by_title");
    Played p(tree, "data/levels/by_title", 3);
    p.step();
    // guard stops the loop after 19 clicks in case a task object never goes away.
    int guard = 0;
    while (auto obj = p.task_object()) {
        ASSERT_LT(++guard, 20);
        p.click_on(obj);
        p.step();
    }
    EXPECT_EQ(p.game.tasks_list()->remaining_count(), 0);
    // Clearing every task is not enough to win; one object was activated and still waits for its
    // key.
    EXPECT_EQ(p.game.mission()->state(), lg::Mission::running);  // the box is still to open
    EXPECT_EQ(p.count(lg::GameActionType::dyn_obj_activated), 1);
    // Taking the key puts one item into the inventory, and clicking the box with it unlocks it and
    // wins the mission.
    p.click_on(p.named("brass_key"));
    p.step();
    EXPECT_EQ(p.game.inventory().items().size(), 1u);
    p.click_on(p.named("box"));
    p.step();
    EXPECT_EQ(p.count(lg::GameActionType::unlock), 1);
    EXPECT_EQ(p.game.mission()->state(), lg::Mission::won);

    Played q(tree, "data/levels/by_title", 3);
    for (int i = 0; i < 3; ++i) {
        // Three clicks on empty space at 790,590 give three bad_click actions but only one
        // life_lost, leaving 2 lives.
        q.creator.cursor = {790, 590};  // no object there
        q.game.process_click();
        q.step();
    }
    EXPECT_EQ(q.count(lg::GameActionType::bad_click), 3);
    EXPECT_EQ(q.count(lg::GameActionType::life_lost), 1);
    EXPECT_EQ(q.game.lives(), 2u);
}

TEST(LevelPlay, PlayModeNoneIsWonByItsNecessaryAction) {
    LevelTree tree;
    tree.write_places("data/levels/none");
    // No generator: nothing is placed, so the key comes with the player.
    Played p(tree, "data/levels/none", 1, {{"brass_key", 1}});
    EXPECT_EQ(p.game.tasks_list()->task_count(), 0);
    EXPECT_FALSE(p.named("brass_key"));
    p.step();
    EXPECT_EQ(p.game.mission()->state(), lg::Mission::running);
    EXPECT_EQ(p.count(lg::GameActionType::dyn_obj_activated), 1);
    p.click_on(p.named("box"));
    p.step();
    EXPECT_EQ(p.game.mission()->state(), lg::Mission::won);

    // Without a necessary action: won at the first step.
    std::string xml = read_file("data/levels/none.xml");
    // Cuts from "<necessary_action" through the end of its closing "/>", whose length is the "/>"
    // position plus 2 minus the start.
    xml.erase(xml.find("<necessary_action"), xml.find("/>", xml.find("<necessary_action")) + 2 - xml.find("<necessary_action"));
    tree.dir.write("data/levels/none.xml", xml);
    Played q(tree, "data/levels/none", 1);
    q.step();
    EXPECT_EQ(q.game.mission()->state(), lg::Mission::won);
}

TEST(LevelPlay, TwoObjectsAtOnePositionRefuseTheLevel) {
    LevelTree tree;
    // The first two places share x=60, y=150 and level 10, which makes building the game throw.
    tree.dir.write("data/levels/by_title.places", "place x=60 y=150 level=10\nplace x=60 y=150 level=10\n"
                                                  "place x=200 y=150 level=11\nplace x=300 y=150 level=12\n"
                                                  "place x=60 y=480 level=30 fixed=brass_key\n");
    tree.write_places("data/levels/by_title");
    try {
        Played p(tree, "data/levels/by_title", 3);
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
        // The exact message bytes are compared; ADD_FAILURE above catches the case where no
        // exception is thrown.
        EXPECT_STREQ(e.what(), "\xC2 \xEE\xE4\xED\xEE\xE9 \xEF\xEE\xE7\xE8\xF6\xE8\xE8 \xED\xE5\xF1\xEA\xEE\xEB\xFC\xEA\xEE "
                               "\xEE\xE1\xFA\xE5\xEA\xF2\xEE\xE2");
    }
}

}  // namespace
