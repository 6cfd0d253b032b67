/*
 * Tests the task lists that pick which tasks the HUD shows, accept taken objects and find tip
 * objects: plain titles, key groups, pairs, images and differences. Each test builds a game
 * through the `Tasks` fixture, places objects whose presentations carry a title and keys, hands a
 * list to the game, and then checks draws, takes and tips. Refills draw from the seeded global
 * generator, so the tests reproduce those draws with their own `RandomGenerator` of the same seed.
 * The order the tests follow is `set_output_group`, then `shown_tasks` to draw, then takes; after
 * a finished task nothing is shown again until `mark_dirty`.
 */
#include <gtest/gtest.h>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/placed_objs.h"
#include "logic/tasks_list.h"
#include "logic_test_support.h"
#include "tovre/random.h"

using namespace logic_test;

namespace {

class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new lg::ObjsDataManager);
        creator.reset(new RecordingCreator(manager));
        game.reset(new lg::Game);
        start_game(*game, *creator);
        // Seeding comes after `start_game`, so the first draw a test makes is the first draw after
        // seed 12345, which `expected_refill(12345, ...)` repeats.
        tovre::srand(12345);
    }

    // Object data is registered only the first time a name is used, so placing "cup" twice in one
    // test shares one entry; each object sits at (x, 10) in the given window.
    boost::shared_ptr<lg::MaterialObj> object(const std::string& name, const std::string& title,
                                              std::vector<std::string> keys = {}, float x = 0, int32_t window = 0) {
        if (!manager->has_obj_data(name)) {
            add_presentation(*manager, name + ".png", title, keys);
            add_static(*manager, name, name + ".png");
        }
        lg::ObjPresentation p = at(x, 10);
        p.window_index = window;
        return game->create_placed_obj(lg::ObjPlacement(name, "", {0, 0}, p, "", {}, false));
    }

    boost::shared_ptr<lg::ObjsDataManager> manager;
    std::unique_ptr<RecordingCreator> creator;
    std::unique_ptr<lg::Game> game;
};

// The refill draws of a fresh list under the generator's current state.
std::set<int32_t> expected_refill(uint32_t seed, int32_t count, uint32_t want) {
    tovre::RandomGenerator gen(seed);
    std::vector<int32_t> candidates;
    for (int32_t i = 0; i < count; ++i) candidates.push_back(i);
    std::set<int32_t> out;
    for (uint32_t k = 0; k < want; ++k) {
        // The modulo uses the current count of candidates, so each draw picks among those not yet
        // taken. Example: count 6 and next() % 6 == 2 takes 2 and leaves 0, 1, 5, 3, 4.
        const std::size_t r = static_cast<std::size_t>(gen.next()) % candidates.size();
        out.insert(candidates[r]);
        // The last candidate is moved into the drawn slot, so no value can be drawn twice.
        candidates[r] = candidates.back();
        candidates.pop_back();
    }
    return out;
}

}  // namespace

TEST_F(Tasks, OutputGroupAndRefill) {
    lg::TasksListTitles list;
    for (int i = 0; i < 6; ++i) list.add_title("t" + std::to_string(i));
    list.set_output_group(3);
    // The list is the first user of the generator after SetUp, so its three draws match a fresh
    // generator seeded 12345.
    const std::set<int32_t> expected = expected_refill(12345, 6, 3);
    EXPECT_EQ(list.shown_tasks(), expected);
    EXPECT_EQ(list.shown_tasks(), expected);  // clean: no new draws

    lg::TasksListTitles none;
    none.add_title("t");
    // An output group of 0 shows nothing, even after the list is marked dirty.
    none.set_output_group(0);
    EXPECT_TRUE(none.shown_tasks().empty());
    none.mark_dirty();
    EXPECT_TRUE(none.shown_tasks().empty());

    lg::TasksListTitles few;
    few.add_title("a");
    few.add_title("b");
    // A group larger than the number of titles shows every title, here 2.
    few.set_output_group(5);
    EXPECT_EQ(few.shown_tasks().size(), 2u);
    // The test expects the first hide to return 1 and a repeated hide of the same task to return
    // 0.
    EXPECT_EQ(few.hide(0), 1);
    EXPECT_EQ(few.hide(0), 0);
    few.mark_dirty();
    EXPECT_EQ(few.shown_tasks().size(), 2u);  // a hidden task can come back
}

TEST_F(Tasks, TitlesCompleteAndWaitForTheHud) {
    auto cup = object("cup", "t/cup");
    auto hat = object("hat", "t/hat");
    auto pen = object("pen", "t/pen");
    boost::shared_ptr<lg::TasksListTitles> list(new lg::TasksListTitles);
    for (const char* t : {"t/cup", "t/hat", "t/pen"}) list->add_title(t);
    list->set_output_group(1);
    game->set_tasks_list(list);
    // Which title is shown depends on the seeded draw; its index also picks the matching object
    // out of `objs`.
    const int32_t shown = *list->shown_tasks().begin();
    std::vector<boost::shared_ptr<lg::MaterialObj>> objs{cup, hat, pen};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->accepts(*objs[i]), i == shown) << i;

    // After the take, no task is shown until `mark_dirty`, so no object is accepted either.
    list->take_object(*objs[static_cast<std::size_t>(shown)]);
    EXPECT_TRUE(list->is_done(shown));
    EXPECT_EQ(list->remaining_count(), 2);
    EXPECT_TRUE(list->shown_tasks().empty());  // until the HUD asks for more
    for (auto& o : objs) EXPECT_FALSE(list->accepts(*o));
    list->mark_dirty();
    EXPECT_EQ(list->shown_tasks().size(), 1u);
    EXPECT_FALSE(list->shown_tasks().count(shown));
}

TEST_F(Tasks, GroupsCountDown) {
    lg::KeysHolder red;
    red.add("red");
    std::vector<boost::shared_ptr<lg::MaterialObj>> reds;
    for (int i = 0; i < 3; ++i) reds.push_back(object("apple" + std::to_string(i), "", {"red", "round"}));
    auto leaf = object("leaf", "", {"green"});
    boost::shared_ptr<lg::TasksListGroups> list(new lg::TasksListGroups);
    // The three adds under one title are expected to form group 0, which counts down from 3 as red
    // objects are taken.
    for (int i = 0; i < 3; ++i) list->add("t/red", red);
    list->set_output_group(1);
    game->set_tasks_list(list);
    EXPECT_FALSE(list->accepts(*reds[0]));  // nothing shown before the first refill
    list->shown_tasks();
    EXPECT_FALSE(list->accepts(*leaf));
    EXPECT_TRUE(list->accepts(*reds[0]));
    list->take_object(*reds[0]);
    list->take_object(*reds[1]);
    EXPECT_FALSE(list->is_done(0));
    EXPECT_EQ(list->group(0)->count, 1);
    list->take_object(*reds[2]);
    EXPECT_TRUE(list->is_done(0));
    EXPECT_TRUE(list->shown_tasks().empty());
    EXPECT_EQ(list->remaining_count(), 0);
}

TEST_F(Tasks, PairsInNumMode) {
    auto a1 = object("a1", "t/a");
    auto a2 = object("a2", "t/a");
    // With 1 passed, two pair titles count as a single task, and take returns -1 until the last
    // pair is found.
    boost::shared_ptr<lg::TasksListPairs> list(new lg::TasksListPairs(1));
    list->add_pair_title("t/a");
    list->add_pair_title("t/b");
    list->set_output_group(1);
    game->set_tasks_list(list);
    EXPECT_EQ(list->task_count(), 1);
    EXPECT_TRUE(list->accepts(*a1));
    EXPECT_EQ(list->take(*a1), -1);
    EXPECT_EQ(list->pairs_left(), 1);
    EXPECT_TRUE(list->accepts(*a2));
    EXPECT_EQ(list->take(*a2), 0);  // once, when the last pair is found
    EXPECT_EQ(list->pairs_left(), 0);
    EXPECT_FALSE(list->accepts(*a1));
}

TEST_F(Tasks, PairsInTitlesMode) {
    auto a1 = object("a1", "t/a");
    auto b1 = object("b1", "t/b");
    // With 0 passed, each pair title is its own task, and take returns the index of the task the
    // object belongs to.
    boost::shared_ptr<lg::TasksListPairs> list(new lg::TasksListPairs(0));
    list->add_pair_title("t/a");
    list->add_pair_title("t/b");
    list->set_output_group(2);
    game->set_tasks_list(list);
    EXPECT_EQ(list->task_count(), 2);
    list->shown_tasks();
    EXPECT_TRUE(list->accepts(*b1));
    EXPECT_EQ(list->take(*b1), 1);
    EXPECT_EQ(list->pairs_left(), 1);
    std::vector<lg::MaterialObj*> out;
    // A pairs tip needs two placed objects with the same title; once a2 exists, both `t/a` objects
    // are given in placement order.
    EXPECT_TRUE(list->find_tip_objects(out, game->objects()).empty());  // no title has two objects
    auto a2 = object("a2", "t/a");
    list->find_tip_objects(out, game->objects());
    EXPECT_EQ(out, (std::vector<lg::MaterialObj*>{a1.get(), a2.get()}));
}

TEST_F(Tasks, TipSearches) {
    auto cup1 = object("cup1", "t/cup");
    auto hat = object("hat", "t/hat");
    auto cup2 = object("cup2", "t/cup");
    boost::shared_ptr<lg::TasksListTitles> titles(new lg::TasksListTitles);
    titles->add_title("t/cup");
    titles->set_output_group(1);
    game->set_tasks_list(titles);
    titles->shown_tasks();  // the HUD shows the task first (one draw)

    tovre::srand(7);
    tovre::RandomGenerator gen(7);
    // One draw modulo 2 after reseeding with 7 predicts which of the two cups the tip chooses.
    const std::size_t pick = static_cast<std::size_t>(gen.next()) % 2;
    std::vector<lg::MaterialObj*> out;
    titles->find_tip_objects(out, game->objects());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], pick == 0 ? cup1.get() : cup2.get());

    // The game's tip: needs a full charge, empties it, reports tip_used.
    EXPECT_EQ(game->use_tip().size(), 1u);
    EXPECT_EQ(game->tip_charge(), 0.0f);
    EXPECT_EQ(creator->count(lg::GameActionType::tip_used), 1);
    EXPECT_TRUE(game->use_tip().empty());
    // Four quarters refill the charge to exactly 1.0; the fifth add shows it stays capped there.
    for (int i = 0; i < 4; ++i) game->add_tip_charge(0.25f);
    EXPECT_EQ(game->tip_charge(), 1.0f);
    game->add_tip_charge(0.25f);
    EXPECT_EQ(game->tip_charge(), 1.0f);

    boost::shared_ptr<lg::TasksListTitles> nothing(new lg::TasksListTitles);
    nothing->add_title("t/absent");
    nothing->set_output_group(1);
    nothing->shown_tasks();
    game->set_tasks_list(nothing);
    EXPECT_TRUE(game->use_tip().empty());
    EXPECT_EQ(game->tip_charge(), 1.0f);  // an unused tip keeps its charge

    lg::TasksListPairs pairs(1);
    pairs.add_pair_title("t/cup");
    pairs.find_tip_objects(out, game->objects());
    // A pairs list gives both objects of a matching title as its tip, here the two cups.
    EXPECT_EQ(out, (std::vector<lg::MaterialObj*>{cup1.get(), cup2.get()}));

    lg::TasksListImages images;
    // An image task matches objects by picture file, so only the hat is found.
    images.add_image({"hat.png", 0, false, false});
    images.set_output_group(1);
    images.shown_tasks();
    images.find_tip_objects(out, game->objects());
    EXPECT_EQ(out, (std::vector<lg::MaterialObj*>{hat.get()}));
}

TEST_F(Tasks, DifferencesTipFindsTwins) {
    // The same spot in both windows: a differing pair, an equal pair and a
    // lone object.
    auto left = object("vase", "", {}, 100, 0);
    auto right = object("jug", "", {}, 100, 1);
    object("cup", "", {}, 300, 0);
    object("cup", "", {}, 300, 1);
    auto lone = object("hat", "", {}, 500, 0);
    // The tests expect this list to accept no object and to count its single task done only after
    // three takes.
    lg::TasksListDifferences list(3);
    EXPECT_FALSE(list.accepts(*left));
    std::set<std::vector<lg::MaterialObj*>> seen;
    // Forty seeds collect every tip the list can give: the differing vase and jug pair in either
    // order, or the lone hat; the equal cup pair never appears.
    for (uint32_t seed = 0; seed < 40; ++seed) {
        tovre::srand(seed);
        std::vector<lg::MaterialObj*> out;
        list.find_tip_objects(out, game->objects());
        seen.insert(out);
    }
    const std::set<std::vector<lg::MaterialObj*>> expected{
        {left.get(), right.get()}, {right.get(), left.get()}, {lone.get()}};
    EXPECT_EQ(seen, expected);
    list.take_object(*lone);
    list.take_object(*lone);
    EXPECT_FALSE(list.is_done(0));
    list.take_object(*lone);
    EXPECT_TRUE(list.is_done(0));
}

TEST_F(Tasks, NecessaryActionAndMission) {
    boost::shared_ptr<lg::TasksListTitles> list(new lg::TasksListTitles);
    list->set_output_group(2);
    // The necessary action pairs the title "t/open" with the object id "door".
    list->set_necessary_action({"t/open", "door"});
    game->set_tasks_list(list);
    lg::DynObjRecord r;
    r.name = "door";
    r.id = "door";
    r.states = {{"a", at(1, 1), false}, {"b", at(2, 2), false}};
    auto door = game->create_dyn_obj(r);
    // With no task shown, the update is expected to make the inactive door active again as the
    // last step.
    door->set_necessary_active(false);
    game->update(0.1f);
    EXPECT_TRUE(door->active());  // no task shown: the door is the last step
    EXPECT_EQ(game->mission()->state(), lg::Mission::running);
    lg::DynObjRecord other = r;
    other.id = "other";
    // Switching an object with the same name but a different id leaves the action set; only the
    // door's own click clears it.
    game->create_dyn_obj(other)->switch_to_next_state();
    EXPECT_TRUE(list->necessary_action().is_set());
    door->on_click();
    EXPECT_FALSE(list->necessary_action().is_set());
    game->update(0.1f);
    EXPECT_EQ(game->mission()->state(), lg::Mission::won);
    // Losing every life after a win still turns the mission to lost.
    game->set_lives(0);
    game->update(0.1f);
    EXPECT_EQ(game->mission()->state(), lg::Mission::lost);
}
