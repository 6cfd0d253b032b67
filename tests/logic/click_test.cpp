#include <gtest/gtest.h>

#include <functional>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/placed_objs.h"
#include "tovre/config/config_document.h"
#include "logic_test_support.h"
#include "tests/common/temp_dir.h"

using namespace logic_test;
using lg::GameActionType;

namespace {

class Clicks : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new lg::ObjsDataManager);
        creator.reset(new RecordingCreator(manager));
        game.reset(new lg::Game);
        start_game(*game, *creator);
    }
    lg::MaterialObjPtr place(const std::string& name, float x, float y, int32_t level = 0, int32_t window = 0,
                             const std::string& title = {}, bool item = false) {
        if (!manager->has_obj_data(name)) {
            add_presentation(*manager, name + ".png", title.empty() ? "t_" + name : title);
            add_static(*manager, name, name + ".png", item);
        }
        return game->create_placed_obj(
            lg::ObjPlacement(name, "", {0, 0}, lg::ObjPresentation(window, 0, {x, y}, level, true), "", {}, false));
    }
    boost::shared_ptr<lg::TasksListTitles> titles(std::initializer_list<const char*> list) {
        boost::shared_ptr<lg::TasksListTitles> t(new lg::TasksListTitles);
        for (const char* s : list) t->add_title(s);
        t->set_output_group(static_cast<uint32_t>(list.size()));
        game->set_tasks_list(t);
        t->shown_tasks();
        return t;
    }
    void click(float x, float y) {
        creator->cursor = {x, y};
        game->process_click();
    }
    boost::shared_ptr<lg::DynamicObj> close_up_box(float x, float y) {
        lg::DynObjRecord r;
        r.id = "box";
        r.name = "box";
        for (int i = 0; i < 2; ++i) {
            lg::DynamicObj::State st;
            st.file_name = "box" + std::to_string(i) + ".png";
            st.presentation = lg::ObjPresentation(0, 0, {x, y}, 50, true);
            st.separate_window = i == 1;
            r.states.push_back(st);
        }
        return game->create_dyn_obj(r);
    }

    // A differences level: two pictures side by side, 400 wide each.
    boost::shared_ptr<lg::TasksListDifferences> differences_level(int32_t differences) {
        game->set_geometry({lg::LevelWindow(0, 0, 400, 600), lg::LevelWindow(400, 0, 400, 600)}, {{800, 600}});
        varnok_test::TempDir dir;
        dir.write("d.xml", R"(<root><level><play_params play_mode="search_differences"><necessary_objects num="0"/></play_params>
                           <window0 position="0;0" dimensions="400;600"/><window1 position="400;0" dimensions="400;600"/>
                           </level></root>)");
        {
            varnok_test::ScopedCurrentFolder here(dir.path());
            game->level_marking().load(*game, "d", true);
        }
        auto list = boost::shared_ptr<lg::TasksListDifferences>(new lg::TasksListDifferences(differences));
        list->set_output_group(1);
        game->set_tasks_list(list);
        return list;
    }

    // A pairs level of two pairs of apples (four apples in a row, 100
    // apart from x 100) and a pear at 600; answers the pairs left.
    std::function<int()> pairs_level() {
        auto list = boost::shared_ptr<lg::TasksListPairs>(new lg::TasksListPairs(0));
        list->add_pair_title("t_apple");
        list->add_pair_title("t_apple");
        list->set_output_group(2);
        game->set_tasks_list(list);
        varnok_test::TempDir dir;
        dir.write("p.xml", R"(<root><level><play_params play_mode="search_pairs" task_mode="titles">
                               <necessary_objects num="0"/></play_params></level></root>)");
        {
            varnok_test::ScopedCurrentFolder here(dir.path());
            game->level_marking().load(*game, "p", true);
        }
        for (int i = 0; i < 4; ++i) place("apple_" + std::to_string(i), 100.0f + 100.0f * float(i), 100, 0, 0, "t_apple");
        place("pear", 600, 100, 0, 0, "t_pear");
        list->shown_tasks();
        return [list] { return int(list->pairs_left()); };
    }

    boost::shared_ptr<lg::ObjsDataManager> manager;
    std::unique_ptr<RecordingCreator> creator;
    std::unique_ptr<lg::Game> game;
};

TEST_F(Clicks, BadClicksRiseDecayAndFoul) {
    click(700, 500);
    click(700, 500);
    EXPECT_EQ(game->lives(), 3u);
    click(700, 500);  // 2, 4, 6: the third fouls
    EXPECT_EQ(game->lives(), 2u);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 3);
    EXPECT_EQ(creator->count(GameActionType::life_lost), 1);
    EXPECT_FLOAT_EQ(game->bad_clicks().error(), 6.0f);  // a foul does not lower the error
    game->update(1.0f);
    EXPECT_FLOAT_EQ(game->bad_clicks().error(), 5.0f);
    click(700, 500);  // 7.0: a foul again
    EXPECT_EQ(game->lives(), 1u);
    game->update(100.0f);
    EXPECT_EQ(game->bad_clicks().error(), 0.0f);  // never below 0
    click(700, 500);
    EXPECT_EQ(game->lives(), 1u);
    // A tutorial lesson that clears proceed makes the click not count.
    creator->listen(GameActionType::bad_click, [](const lg::GameAction& a) {
        static_cast<lg::GameActionData_BadClick&>(*a.data).proceed = false;
    });
    click(700, 500);
    click(700, 500);
    EXPECT_FLOAT_EQ(game->bad_clicks().error(), 2.0f);
    // The last life lost makes the mission lost at its next check.
    game->reset_state();
    EXPECT_EQ(game->bad_clicks().error(), 0.0f);
}

// A bad click fouls when the error reaches the foul level ("at or above"),
// not only when it passes it.
TEST(BadClicks, FoulAtOrAboveTheLevel) {
    auto& config = tovre::larkui::app_config();
    const struct {
        float click_error;
        float foul_level;
        std::vector<bool> fouls;  // per click
    } cases[] = {
        {2.5f, 5.0f, {false, true, true}},   // exactly at the level on the second click
        {2.0f, 5.0f, {false, false, true}},  // 4 stays below, 6 passes it
        {5.0f, 5.0f, {true, true}},          // the first click alone reaches it
        {2.0f, 4.5f, {false, false, true}},  // 4 just below
    };
    for (const auto& c : cases) {
        config.set_float("bad_clicks/@click_error", c.click_error);
        config.set_float("bad_clicks/@error_for_foul", c.foul_level);
        config.load_values();
        lg::BadClicks clicks;
        std::vector<bool> fouls;
        for (std::size_t i = 0; i < c.fouls.size(); ++i) fouls.push_back(clicks.add_click_error());
        EXPECT_EQ(fouls, c.fouls) << c.click_error << " towards " << c.foul_level;
    }
    // Back to the defaults for the tests after this one.
    config.set_float("bad_clicks/@click_error", 2.0f);
    config.set_float("bad_clicks/@error_for_foul", 5.0f);
    config.load_values();
}

TEST_F(Clicks, FoulOnTheLastLifeLosesTheMission) {
    creator->start.lives = 1;
    start_game(*game, *creator);
    for (int i = 0; i < 3; ++i) click(700, 500);
    EXPECT_EQ(game->lives(), 0u);
    EXPECT_EQ(game->mission()->state(), lg::Mission::running);
    game->update(0.01f);
    EXPECT_EQ(game->mission()->state(), lg::Mission::lost);
}

TEST_F(Clicks, TaskItemsAndReactions) {
    auto list = titles({"t_key", "t_vase"});
    auto key = place("key", 100, 100, 1, 0, "t_key", true);
    auto cup = place("cup", 200, 100);
    auto vase = place("vase", 300, 100);
    click(100, 100);  // an item that is also a task: added once, taken once
    EXPECT_EQ(game->inventory().items(), (std::vector<lg::Inventory::Item>{{"key", 1}}));
    EXPECT_EQ(creator->count(GameActionType::taken), 1);
    EXPECT_TRUE(list->is_done(0));
    // Taken but alive until the next removal pass.
    EXPECT_TRUE(game->is_pending_removal(key.get()));
    game->update(0.01f);
    EXPECT_FALSE(game->find_object(key.get()));
    click(200, 100);  // no task, no item, no reaction: a bad click
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
    click(300, 100);
    EXPECT_TRUE(list->is_done(1));
    EXPECT_EQ(creator->count(GameActionType::taken), 2);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
    game->update(0.01f);
    EXPECT_EQ(game->mission()->state(), lg::Mission::won);
}

TEST_F(Clicks, CloseUpSwitchesOnAClickBesideIt) {
    titles({"t_vase"});
    auto box = close_up_box(400, 300);
    auto vase = place("vase", 100, 100);
    box->switch_to_next_state();  // opens the close-up
    ASSERT_EQ(game->dyn_obj_in_separate_window().lock(), box);
    // A click on a task object alone beside it closes the close-up and
    // nothing else: the object was passed while it could not be clicked.
    click(100, 100);
    EXPECT_TRUE(game->dyn_obj_in_separate_window().expired());
    EXPECT_EQ(box->current_state(), 0);
    EXPECT_EQ(creator->count(GameActionType::taken), 0);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 0);
    EXPECT_FALSE(game->tasks_list()->is_done(0));
    // With nothing near the point, a click beside the close-up is bad.
    box->switch_to_next_state();
    click(700, 550);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
    EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), box);
    // Now the task object can be clicked again.
    box->switch_to_next_state();
    click(100, 100);
    EXPECT_TRUE(game->tasks_list()->is_done(0));
}

// A click beside the open close-up: each object that cannot be clicked
// switches the close-up (it closes), the search goes on with the objects
// after it, and when nothing was taken the front object, clickable from the
// start, reacts and decides. The clicks fall in the gap between two 20-wide
// squares, whose shapes each hold a corner of the search square: both are
// near, the higher level first.
TEST_F(Clicks, ACloseUpSwitchedByAClickBesideItLetsTheSearchGoOn) {
    const struct {
        const char* what;
        lg::Point2f vase, cup, click;
        int32_t cup_level;
        bool vase_taken;
        int switches;     // of the close-up
        int state_after;  // 1: open
    } cases[] = {
        // The cup in front cannot be clicked: it closes the close-up, and
        // the vase after it is taken.
        {"an unclickable object in front of a task object", {121, 100}, {100, 100}, {110.5f, 100}, 1, true, 1, 0},
        // The close-up's edge in front, the cup after it: the cup closes
        // it, then the close-up, in front and clickable from the start,
        // reacts to the click (it opens again).
        {"the close-up in front of an unclickable object", {100, 100}, {421, 300}, {410.5f, 300}, 0, false, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        titles({"t_vase"});
        auto box = close_up_box(400, 300);
        auto vase = place("vase", c.vase.x, c.vase.y, 0);
        auto cup = place("cup", c.cup.x, c.cup.y, c.cup_level);
        box->switch_to_next_state();
        ASSERT_EQ(game->dyn_obj_in_separate_window().lock(), box);
        const int switched = creator->count(GameActionType::dyn_obj_switched);
        click(c.click.x, c.click.y);
        EXPECT_EQ(creator->count(GameActionType::dyn_obj_switched) - switched, c.switches);
        EXPECT_EQ(box->current_state(), c.state_after);
        EXPECT_EQ(game->is_pending_removal(vase.get()), c.vase_taken);
        EXPECT_EQ(game->tasks_list()->is_done(0), c.vase_taken);
        EXPECT_EQ(creator->count(GameActionType::taken), c.vase_taken ? 1 : 0);
        EXPECT_FALSE(game->is_pending_removal(cup.get()));
        EXPECT_EQ(creator->count(GameActionType::bad_click), 0) << "the close-up took the click";
    }
}

TEST_F(Clicks, Pairs) {
    auto list = boost::shared_ptr<lg::TasksListPairs>(new lg::TasksListPairs(0));
    list->add_pair_title("t_apple");
    list->set_output_group(1);
    game->set_tasks_list(list);
    // The play mode comes from the level description; build a pairs level.
    varnok_test::TempDir dir;
    dir.write("p.xml", R"(<root><level><play_params play_mode="search_pairs" task_mode="titles">
                           <necessary_objects num="0"/></play_params></level></root>)");
    {
        varnok_test::ScopedCurrentFolder here(dir.path());
        game->level_marking().load(*game, "p", true);
    }
    auto a = place("apple_red", 100, 100, 0, 0, "t_apple");
    auto b = place("apple_green", 200, 100, 0, 0, "t_apple");
    auto c = place("pear", 300, 100, 0, 0, "t_pear");
    list->shown_tasks();
    click(100, 100);  // selects A: never a bad click
    EXPECT_EQ(game->pairs_processor().selected().lock(), a);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 0);
    click(100, 100);  // A again: only A's own reaction, which has none
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
    click(300, 100);  // C does not pair with A: the selection moves, a bad click
    EXPECT_EQ(game->pairs_processor().selected().lock(), c);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 2);
    click(100, 100);
    click(200, 100);  // B completes the pair with A
    EXPECT_EQ(creator->count(GameActionType::taken), 2);
    EXPECT_EQ(list->pairs_left(), 0);
    EXPECT_TRUE(game->is_pending_removal(a.get()));
    EXPECT_TRUE(game->is_pending_removal(b.get()));
    a.reset();
    b.reset();
    game->update(0.01f);
    EXPECT_TRUE(game->pairs_processor().selected().expired());  // expires with its object
}

TEST_F(Clicks, Differences) {
    auto list = differences_level(2);
    auto left_only = place("cup", 100, 100, 0, 0);
    place("vase", 200, 200, 0, 0);
    place("vase", 200, 200, 0, 1);
    auto changed_left = place("lamp", 300, 300, 0, 0);
    auto changed_right = place("clock", 300, 300, 0, 1);
    game->update(0.01f);

    click(100, 100);  // only in the left picture: taken, nothing on the right
    EXPECT_EQ(creator->count(GameActionType::taken), 1);
    EXPECT_TRUE(game->is_pending_removal(left_only.get()));
    EXPECT_EQ(list->differences_left(), 1);
    click(600, 200);  // the same object in both pictures: a bad click
    EXPECT_EQ(creator->count(GameActionType::taken), 1);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
    click(700, 300);  // a changed object, clicked on the right: both go
    EXPECT_EQ(creator->count(GameActionType::taken), 3);
    EXPECT_TRUE(game->is_pending_removal(changed_left.get()));
    EXPECT_TRUE(game->is_pending_removal(changed_right.get()));
    EXPECT_EQ(list->differences_left(), 0);
    click(900, 700);  // outside both pictures: never a bad click
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
}

// Clicks in one step after a take (a fast double click, or two clicks in a
// slow frame) in every mode: the taken object waits for the removal pass,
// and it is never taken again meanwhile; the click after it is as it would
// be once the object is gone.
TEST_F(Clicks, AnObjectAwaitingRemovalIsNeverTakenAgain) {
    struct Case {
        const char* what;
        std::function<std::function<int()>()> level;  // builds it; answers what is left to find
        std::vector<lg::Point2f> clicks;                // all in one step
        int left;                                        // after them
        int taken;
        int bad_clicks;
        std::vector<lg::Inventory::Item> items;
    };
    const Case cases[] = {
        {"search: an item that is also a task",
         [&] {
             auto list = titles({"t_key", "t_vase"});
             place("key", 100, 100, 0, 0, "t_key", true);
             place("vase", 300, 100);
             return std::function<int()>([list] { return int(list->shown_tasks().size()); });
         },
         {{100, 100}, {100, 100}}, 1, 1, 1, {{"key", 1}}},
        {"search: two tasks of one title",
         [&] {
             auto list = titles({"t_vase", "t_vase"});
             place("vase", 100, 100);
             return std::function<int()>([list] { return int(list->shown_tasks().size()); });
         },
         {{100, 100}, {100, 100}}, 1, 1, 1, {}},
        {"differences: a double click on one difference",
         [&] {
             auto list = differences_level(2);
             place("cup", 100, 100, 0, 0);
             place("lamp", 300, 300, 0, 1);
             return std::function<int()>([list] { return list->differences_left(); });
         },
         {{100, 100}, {100, 100}}, 1, 1, 1, {}},
        {"differences: a double click on an item",
         [&] {
             auto list = differences_level(1);
             place("key", 100, 100, 0, 0, "t_key", true);
             place("lamp", 300, 300, 0, 1);
             return std::function<int()>([list] { return list->differences_left(); });
         },
         {{100, 100}, {100, 100}}, 1, 1, 1, {{"key", 1}}},
        {"pairs: the second half clicked twice",
         [&] { return pairs_level(); }, {{100, 100}, {200, 100}, {200, 100}}, 1, 2, 1, {}},
        // The first half, taken with the pair, is no longer selected: the
        // third apple is selected anew (not a bad click) and pairs with
        // nothing yet.
        {"pairs: a third apple after a pair",
         [&] { return pairs_level(); }, {{100, 100}, {200, 100}, {300, 100}}, 1, 2, 0, {}},
        {"pairs: an item clicked twice",
         [&] {
             auto left = pairs_level();
             place("key", 500, 100, 0, 0, "t_key", true);
             return left;
         },
         {{500, 100}, {500, 100}}, 2, 1, 1, {{"key", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::function<int()> left = c.level();
        game->update(0.01f);
        for (const lg::Point2f& p : c.clicks) click(p.x, p.y);
        EXPECT_EQ(left(), c.left);
        EXPECT_EQ(creator->count(GameActionType::taken), c.taken);
        EXPECT_EQ(creator->count(GameActionType::bad_click), c.bad_clicks);
        EXPECT_EQ(game->inventory().items(), c.items);
        // The removal pass changes nothing of it.
        game->update(0.01f);
        EXPECT_EQ(left(), c.left);
    }
}

// Differences clicks where the two probes find objects at different places
// (objects are 20 wide: the left and right ones overlap the same click), or
// the object is only in the other picture. Positions are in the picture.
TEST_F(Clicks, DifferencesFoundAtDifferentPlacesOrOnlyInTheTwin) {
    auto list = differences_level(4);
    // Only in the right picture, clicked on the left: the right one is taken.
    auto bell = place("bell", 100, 100, 0, 1);
    // Left comb at 200, right brush at 206; the comb has no twin at its
    // place: the comb is the difference, the brush stays.
    auto comb = place("comb", 200, 250, 0, 0);
    auto brush = place("brush", 206, 250, 0, 1);
    // The pens are twins; the ink above the right pen, 6 further, has no
    // twin: the ink is the difference, both pens stay.
    auto pen_left = place("pen", 300, 400, 0, 0);
    auto pen_right = place("pen", 300, 400, 0, 1);
    auto ink = place("ink", 306, 400, 5, 1);
    // Twins on both sides, found at different places: nothing to take.
    auto cup_left = place("cup", 100, 520, 0, 0);
    place("cup", 100, 520, 0, 1);
    place("jug", 106, 520, 0, 0);
    auto jug_right = place("jug", 106, 520, 5, 1);
    game->update(0.01f);

    click(100, 100);
    EXPECT_TRUE(game->is_pending_removal(bell.get()));
    EXPECT_EQ(list->differences_left(), 3);
    EXPECT_EQ(creator->count(GameActionType::taken), 1);

    click(200, 250);
    EXPECT_TRUE(game->is_pending_removal(comb.get()));
    EXPECT_FALSE(game->is_pending_removal(brush.get()));
    EXPECT_EQ(list->differences_left(), 2);
    EXPECT_EQ(creator->count(GameActionType::taken), 2);

    click(300, 400);
    EXPECT_TRUE(game->is_pending_removal(ink.get()));
    EXPECT_FALSE(game->is_pending_removal(pen_left.get()));
    EXPECT_FALSE(game->is_pending_removal(pen_right.get()));
    EXPECT_EQ(list->differences_left(), 1);
    EXPECT_EQ(creator->count(GameActionType::taken), 3);

    click(100, 520);
    EXPECT_FALSE(game->is_pending_removal(cup_left.get()));
    EXPECT_FALSE(game->is_pending_removal(jug_right.get()));
    EXPECT_EQ(list->differences_left(), 1);
    EXPECT_EQ(creator->count(GameActionType::taken), 3);
    EXPECT_EQ(creator->count(GameActionType::bad_click), 1);
}

// Two differences in one step that share the twin picture's object: the
// twin goes once, and the second difference is taken all the same. The
// squares differ in size so that each click reaches the one it names.
TEST_F(Clicks, ATwinAlreadyTakenInTheStepIsNotTakenAgain) {
    auto list = differences_level(2);
    creator->shape_size = 30.0f;
    auto pen = place("pen", 200, 300, 0, 0);  // wide, under the comb
    creator->shape_size = 10.0f;
    auto comb = place("comb", 200, 300, 5, 0);
    creator->shape_size = 20.0f;
    auto cup = place("cup", 200, 300, 0, 1);  // at both left objects' place
    auto brush = place("brush", 206, 300, 5, 1);
    game->update(0.01f);

    click(200, 300);  // the comb, whose place holds the cup on the right
    EXPECT_TRUE(game->is_pending_removal(comb.get()));
    EXPECT_TRUE(game->is_pending_removal(cup.get()));
    EXPECT_FALSE(game->is_pending_removal(brush.get()));
    EXPECT_EQ(creator->count(GameActionType::taken), 2);
    click(188, 300);  // beside the comb: only the pen, whose twin is the cup again
    EXPECT_TRUE(game->is_pending_removal(pen.get()));
    EXPECT_EQ(creator->count(GameActionType::taken), 3);
    EXPECT_EQ(list->differences_left(), 0);
    game->update(0.01f);
    EXPECT_FALSE(game->find_object(cup.get()));
}

}  // namespace
