// The game step: the tip charge, removal passes, pausing and editor mode.
#include <gtest/gtest.h>

#include "level_tree.h"
#include "logic/placed_objs.h"
#include "logic_test_support.h"

namespace {

using logic_test::RecordingCreator;
using logic_test::start_game;
namespace lg = tovre::varnok::logic;

// The fixture starts a game with one vase at (100, 100). Its title is the only entry in the task
// list, and the list is shown once the vase exists.
class GamePlay : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new lg::ObjsDataManager);
        creator.reset(new RecordingCreator(manager));
        game.reset(new lg::Game);
        start_game(*game, *creator);
        logic_test::add_presentation(*manager, "vase.png", "t_vase");
        logic_test::add_static(*manager, "vase", "vase.png");
        list.reset(new lg::TasksListTitles);
        list->add_title("t_vase");
        list->set_output_group(1);
        game->set_tasks_list(list);
        vase = game->create_placed_obj(lg::ObjPlacement("vase", "", {0, 0}, logic_test::at(100, 100), "", {}, false));
        list->shown_tasks();
    }
    boost::shared_ptr<lg::ObjsDataManager> manager;
    std::unique_ptr<RecordingCreator> creator;
    std::unique_ptr<lg::Game> game;
    boost::shared_ptr<lg::TasksListTitles> list;
    lg::MaterialObjPtr vase;
};

TEST_F(GamePlay, TipNeedsAFullCharge) {
    // The first tip succeeds at once. It shows the one unfound task object and empties the charge.
    auto shown = game->use_tip();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], vase.get());
    EXPECT_EQ(game->tip_charge(), 0.0f);
    EXPECT_EQ(creator->count(lg::GameActionType::tip_used), 1);
    game->add_tip_charge(0.999f);
    // Below a full charge the tip shows nothing and keeps the charge.
    EXPECT_TRUE(game->use_tip().empty());
    EXPECT_EQ(game->tip_charge(), 0.999f);
    game->add_tip_charge(0.5f);
    EXPECT_EQ(game->tip_charge(), 1.0f);
    game->use_tip();
    // Four quarters refill exactly to 1, and further charge is clamped.
    for (int i = 0; i < 4; ++i) game->add_tip_charge(0.25f);
    EXPECT_EQ(game->tip_charge(), 1.0f);
    game->add_tip_charge(0.25f);
    EXPECT_EQ(game->tip_charge(), 1.0f);
    // The tip's removal pass drops the taken object; with nothing to show
    // the charge stays full.
    list->take_object(*vase);
    game->take(vase.get());
    EXPECT_TRUE(game->find_object(vase.get()));
    EXPECT_TRUE(game->use_tip().empty());
    EXPECT_FALSE(game->find_object(vase.get()));
    EXPECT_EQ(game->tip_charge(), 1.0f);
    // Of the four use_tip calls, only the two that showed the vase raised tip_used.
    EXPECT_EQ(creator->count(lg::GameActionType::tip_used), 2);
}

TEST_F(GamePlay, NothingChangesWhilePausedOrBeforeStart) {
    // The click is far from the vase at (100, 100), so it counts as a bad click and raises the
    // error.
    creator->cursor = {700, 500};
    game->process_click();
    const float error = game->bad_clicks().error();
    ASSERT_GT(error, 0.0f);
    game->take(vase.get());
    game->pause();
    // While paused, the step leaves the error, the clock, the taken vase and the mission state
    // untouched.
    game->update(1.0f);
    EXPECT_EQ(game->bad_clicks().error(), error);
    EXPECT_EQ(game->elapsed_time(), 0.0f);
    EXPECT_TRUE(game->find_object(vase.get()));  // no removal pass while paused
    EXPECT_EQ(game->mission()->state(), lg::Mission::running);
    game->resume();
    game->update(1.0f);
    EXPECT_FALSE(game->find_object(vase.get()));
    // The one-second step after resuming runs the removal pass and lowers the bad-click error by
    // 1.
    EXPECT_EQ(game->bad_clicks().error(), error - 1.0f);

    lg::Game fresh;  // never started: update is inert
    fresh.update(1.0f);
    EXPECT_EQ(fresh.elapsed_time(), 0.0f);
    EXPECT_FALSE(fresh.mission());
}

TEST(GameLevel, EditorModeKeepsOnlyTheLevelsOwnObjects) {
    level_test::LevelTree tree;
    tree.write_places("data/levels/by_title");
    level_test::Played p(tree, "data/levels/by_title", 3);
    const std::size_t all = p.game.objects().size();
    ASSERT_GT(all, 2u);
    // Editor mode 1 keeps only dynamic objects.
    p.game.set_editor_mode(1);
    EXPECT_EQ(p.game.objects().size(), 2u);  // the box and the table
    for (const auto& o : p.game.objects()) EXPECT_TRUE(boost::dynamic_pointer_cast<lg::DynamicObj>(o));
    p.game.set_editor_mode(1);  // unchanged: nothing rebuilt
    // There are two level_ready actions, from loading and from the first switch, and none from the
    // repeated one.
    EXPECT_EQ(p.count(lg::GameActionType::level_ready), 2);
    tovre::srand(3);
    p.game.set_editor_mode(0);
    // Leaving editor mode restores the full object set.
    EXPECT_EQ(p.game.objects().size(), all);
    // The level's windows and planes come from its file.
    ASSERT_EQ(p.game.windows().size(), 1u);
    EXPECT_EQ(p.game.windows()[0], lg::LevelWindow(0, 0, 800, 600));
    ASSERT_EQ(p.game.planes().size(), 1u);
    EXPECT_EQ(p.game.planes()[0]->x, 0.0f);
}

}  // namespace
