/*
 * Exercises the bare Game without level files. It covers updates that wait for start and for
 * balanced resumes, and taken objects that stay until the next removal pass. It also covers lives
 * and starting inventory, window lookup, parallax plane scrolling, plane rectangles and place
 * presentations. Each test drives Game through a RecordingCreator, which records raised actions
 * and removed objects so counts and payloads can be checked after the calls.
 */
#include <gtest/gtest.h>

#include "logic/game.h"
#include "logic/placed_objs.h"
#include "logic_test_support.h"

using namespace logic_test;

TEST(GameSkeleton, UpdateWaitsForStartAndResume) {
    RecordingCreator creator;
    lg::Game game;
    // Before start_game the update does nothing.
    game.update(1.0f);
    EXPECT_EQ(game.elapsed_time(), 0.0f);
    start_game(game, creator);
    game.set_cursor_kind(7);
    game.pause();
    // Two pauses need two resumes: after the first resume the clock still does not move.
    game.pause();
    game.update(1.0f);
    EXPECT_EQ(game.elapsed_time(), 0.0f);
    EXPECT_EQ(game.cursor_kind(), 7);
    game.resume();
    game.update(1.0f);
    EXPECT_EQ(game.elapsed_time(), 0.0f);
    game.resume();
    game.update(1.0f);
    EXPECT_EQ(game.elapsed_time(), 1.0f);
    // The cursor kind set before pausing survives the pause and is reset to 0 by the first
    // effective update.
    EXPECT_EQ(game.cursor_kind(), 0);
    // No tasks and no necessary action: won at the first effective update.
    EXPECT_EQ(game.mission()->state(), lg::Mission::won);
}

TEST(GameSkeleton, TakenObjectsLiveUntilTheRemovalPass) {
    boost::shared_ptr<lg::ObjsDataManager> manager(new lg::ObjsDataManager);
    add_presentation(*manager, "key.png");
    add_static(*manager, "key", "key.png", true);
    RecordingCreator creator(manager);
    lg::Game game;
    start_game(game, creator);
    auto obj = game.create_placed_obj(lg::ObjPlacement("key", "", {0, 0}, at(5, 5), "", {}, false));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->game(), &game);
    bool alive_in_listener = false;
    creator.listen(lg::GameActionType::taken, [&](const lg::GameAction& a) {
        const auto& p = static_cast<const lg::GameActionTakeObj&>(*a.data);
        // During the taken listener the object must still be found in the game.
        alive_in_listener = p.item && game.find_object(p.object) == obj;
    });
    game.take(obj.get());
    // A second take raises taken again, yet the removal list later holds the object only once.
    game.take(obj.get());
    EXPECT_TRUE(alive_in_listener);
    EXPECT_EQ(creator.count(lg::GameActionType::taken), 2);
    EXPECT_EQ(game.objects().size(), 1u);
    // The update runs the removal pass: the object leaves the game, is reported to the creator,
    // and loses its game pointer.
    game.update(0.1f);
    EXPECT_TRUE(game.objects().empty());
    ASSERT_EQ(creator.removed.size(), 1u);
    EXPECT_EQ(creator.removed[0].lock(), obj);
    EXPECT_EQ(obj->game(), nullptr);
}

TEST(GameSkeleton, LivesAndStartState) {
    RecordingCreator creator;
    creator.start = {5, 2, {{"match", 2}, {"key", 1}}};
    lg::Game game;
    start_game(game, creator);
    // The start record gives 2 lives and two inventory entries.
    EXPECT_EQ(game.lives(), 2u);
    EXPECT_EQ(game.inventory().items().size(), 2u);
    game.lose_life();
    game.lose_life();
    // A third loss stays at 0 and raises no third life_lost, which carries no payload.
    game.lose_life();
    EXPECT_EQ(game.lives(), 0u);
    EXPECT_EQ(creator.count(lg::GameActionType::life_lost), 2);
    EXPECT_FALSE(creator.last(lg::GameActionType::life_lost)->data);
}

TEST(GameSkeleton, WindowsPlanesAndScrolling) {
    RecordingCreator creator;
    lg::Game game;
    game.set_geometry({lg::LevelWindow(0, 0, 400, 600), lg::LevelWindow(400, 0, 400, 600)},
                      {{1600, 600}, {1200, 500}, {800, 600}, {600, 600}});
    // The windows cover x 0 to 800. The bottom edge y = 600 still counts, and x = 801 is outside
    // both.
    EXPECT_EQ(game.window_at({400, 300}), 0);  // a shared border belongs to the first
    EXPECT_EQ(game.window_at({400.5f, 600}), 1);
    EXPECT_EQ(game.window_at({801, 0}), -1);
    EXPECT_FALSE(game.plane(4));
    EXPECT_FALSE(game.plane(-1));
    ASSERT_TRUE(game.plane(1));
    // Planes start centred on the 800-wide screen. Plane 0 is at -(1600 - 800) / 2 = -400, and
    // plane 1 is at -200 across and (600 - 500) / 2 = 50 down.
    EXPECT_EQ(game.plane(0)->x, -400.0f);
    EXPECT_EQ(game.plane(1)->x, -200.0f);
    EXPECT_EQ(game.plane(1)->y, 50.0f);

    game.scroll_planes(100);
    EXPECT_EQ(game.plane(0)->x, -500.0f);
    // The first plane sets the scroll range, so plane 1 moves by (1200 - 800) / (1600 - 800) = 0.5
    // of the scroll.
    EXPECT_EQ(game.plane(1)->x, -250.0f);  // half as far
    EXPECT_EQ(game.plane(2)->x, 0.0f);      // as wide as the screen: still
    EXPECT_EQ(game.plane(3)->x, 100.0f);    // narrower: still, no negative factor
    game.scroll_planes(1000);
    // Scrolling is clamped so plane 0 stops at -(1600 - 800) = -800, and again at 0 below.
    EXPECT_EQ(game.plane(0)->x, -800.0f);
    game.scroll_planes(-5000);
    EXPECT_EQ(game.plane(0)->x, 0.0f);
    EXPECT_EQ(game.plane(1)->x, 0.0f);

    // When the first plane is no wider than the screen, its range is zero or negative, so
    // scrolling moves nothing and the other planes stay finite.
    for (float w : {800.0f, 640.0f}) {
        lg::Game narrow;
        narrow.set_geometry({lg::LevelWindow(0, 0, 800, 600)}, {{w, 600}, {1200, 600}});
        const float x0 = narrow.plane(0)->x, x1 = narrow.plane(1)->x;
        narrow.scroll_planes(50);
        EXPECT_EQ(narrow.plane(0)->x, x0);
        EXPECT_EQ(narrow.plane(1)->x, x1);
        EXPECT_TRUE(std::isfinite(narrow.plane(1)->x));
    }
    lg::Game empty;
    empty.scroll_planes(10);  // no planes: nothing
}

TEST(GameSkeleton, PlaneRectAndPlaceLookup) {
    RecordingCreator creator;
    lg::Game game;
    creator.game = &game;
    // One 600 by 500 window at (100, 50) and one 1000 by 600 plane.
    game.set_geometry({lg::LevelWindow(100, 50, 600, 500)}, {{1000, 600}});
    game.take_creator(creator, true);
    boost::shared_ptr<lg::ObjsDataManager> m = creator.objs_data_manager();
    add_presentation(*m, "p.png");
    add_static(*m, "p", "p.png");
    auto obj = game.create_placed_obj(lg::ObjPlacement("p", "", {0, 0}, at(40, 30), "", {}, false));
    // The square of 20 around (40, 30) in plane coordinates comes back.
    const tovre::math::RectF r = obj->plane_rect();
    EXPECT_FLOAT_EQ(r.left, 30);
    EXPECT_FLOAT_EQ(r.top, 20);
    EXPECT_FLOAT_EQ(r.right, 50);
    EXPECT_FLOAT_EQ(r.bottom, 40);
    lg::StaticObj loose;
    // An object outside any game has an empty plane rectangle.
    EXPECT_EQ(loose.plane_rect(), tovre::math::RectF());

    lg::DynObjRecord rec;
    rec.name = "door";
    rec.id = "door";
    rec.states = {{"a", at(1, 1), false}, {"b", at(2, 2), false}};
    auto door = game.create_dyn_obj(rec);
    lg::Place place(*door, at(9, 9));
    ASSERT_EQ(place.presentations.size(), 2u);
    place.presentations[1].position = {7, 7};
    // The place has one presentation per door state, and the current one follows the bound door's
    // state.
    EXPECT_EQ(place.current_presentation(game)->position, tovre::math::Point2f(9, 9));
    door->switch_to_next_state();
    EXPECT_EQ(place.current_presentation(game)->position, tovre::math::Point2f(7, 7));
    place.presentations.pop_back();  // fewer presentations than states
    // A state index beyond the presentations, or an unknown bound id, falls back to the first
    // presentation.
    EXPECT_EQ(place.current_presentation(game)->position, tovre::math::Point2f(9, 9));
    place.bound_obj_id = "unknown";
    EXPECT_EQ(place.current_presentation(game)->position, tovre::math::Point2f(9, 9));

    // Building a placement from the place with window 1 sets that window on the main and every
    // listed presentation and keeps the bound id.
    lg::ObjPlacement from_place("p", place, 1);
    EXPECT_EQ(from_place.presentation.window_index, 1);
    EXPECT_EQ(from_place.presentations[0].window_index, 1);
    EXPECT_EQ(from_place.bound_obj_id, "unknown");
}
