// Every saved body of the game logic written and read back through the
// object streams.
#include <gtest/gtest.h>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/placed_objs.h"
#include "logic/tasks_list.h"
#include "logic_test_support.h"
#include "tovre/exception.h"

using namespace logic_test;

namespace {

// Sets non-default angle, colour, shadow alpha and image name, so a round trip that loses any of
// them fails the comparison. x lets callers tell copies apart.
lg::ObjPresentation fancy(float x) {
    lg::ObjPresentation p(1, 2, {x, -4.5f}, 7, true);
    p.drawing_params.angle = 0.5f;
    p.drawing_params.colour = {1, 2, 3};
    p.shadow_drawing_params.alpha = 0.25f;
    p.set_image_name("light.png");
    return p;
}

// Reads a single shared-pointer record from bytes made by stream_bytes, giving the pointer as
// read_shared_ptr left it.
template <class T>
boost::shared_ptr<T> read_back_as(const std::string& bytes) {
    boost::shared_ptr<T> back;
    read_stream(bytes, [&](tovre::io::IStream& in) { tovre::io::read_shared_ptr(in, back); });
    return back;
}

}  // namespace

TEST(Bodies, PresentationPlaceAndWindowRecords) {
    lg::Place place;
    place.bound_obj_id = "door";
    place.fixed_obj_name = "vase";
    place.light_on = true;
    place.shadow_name = "round";
    place.shadow_offset = {3, 4};
    place.keys.add("k1");
    place.keys.add("k0");
    place.presentations = {fancy(1), fancy(2)};
    // The place is written with its own write, not through a shared pointer.
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { place.write(out); });
    lg::Place back;
    read_stream(bytes, [&](tovre::io::IStream& in) { back.read(in); });
    EXPECT_EQ(back.bound_obj_id, "door");
    EXPECT_EQ(back.fixed_obj_name, "vase");
    EXPECT_TRUE(back.light_on);
    EXPECT_EQ(back.shadow_offset, tovre::math::Point2f(3, 4));
    // The keys were added out of order ("k1" before "k0"), and the whole holder is compared.
    EXPECT_EQ(back.keys, place.keys);
    EXPECT_EQ(back.presentations, place.presentations);

    // Version 0 records: a presentation without its lighting image name, a
    // place without its light byte.
    lg::Place old;
    old.presentations = {fancy(1)};
    old.light_on = true;
    // Starts from current bytes and rewrites them in place into the version 0 layout, so the old
    // reading path is tested without a stored old file.
    std::string v0 = stream_bytes([&](tovre::io::OStream& out) { old.write(out); });
    v0[21] = 0;                                                 // place version
    const std::size_t pres = 21 + 1 + 4 + 4;                   // version, id, count
    v0[pres] = 0;                                               // presentation version
    // The lighting image name lies at a fixed distance past the presentation's version. The erase
    // removes 4 + 9 = 13 bytes: four bytes plus the nine characters of "light.png".
    const std::size_t name_at = pres + 22 + 2 * 92;
    v0.erase(name_at, 4 + std::string("light.png").size());    // its lighting image name
    // The light byte is the record's last byte, so popping it leaves the version 0 body.
    v0.pop_back();                                              // the light byte
    lg::Place back0;
    // light_on starts true, so reading false shows the old reader sets it rather than leaving it
    // untouched.
    back0.light_on = true;
    read_stream(v0, [&](tovre::io::IStream& in) { back0.read(in); });
    ASSERT_EQ(back0.presentations.size(), 1u);
    EXPECT_EQ(back0.presentations[0].image_name(), "");
    // Only the image name is lost; the drawing parameters still match those written.
    EXPECT_EQ(back0.presentations[0].drawing_params, fancy(1).drawing_params);
    EXPECT_FALSE(back0.light_on);

    std::vector<lg::LevelWindow> windows{{0, 0, 400, 600}, {400, 0, 400, 600}};
    const std::string wb = stream_bytes([&](tovre::io::OStream& out) { lg::write_windows(out, windows); });
    // 21 + 1 + 4 + 2 * 17 = 60 bytes: the record grows by 17 bytes for each window.
    EXPECT_EQ(wb.size(), 21u + 1 + 4 + 2 * 17);
    std::vector<lg::LevelWindow> wback;
    read_stream(wb, [&](tovre::io::IStream& in) { lg::read_windows(in, wback); });
    EXPECT_EQ(wback, windows);
}

TEST(Bodies, PlaneListKeepsSharing) {
    lg::PlanePtr a(new lg::Plane({-400, 0}, {1600, 600}));
    // The same plane appears twice. Equal pointers after reading show it was restored as one
    // shared object, not as two copies.
    std::vector<lg::PlanePtr> planes{a, a, lg::PlanePtr(new lg::Plane({0, 0}, {800, 600}))};
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { lg::write_planes(out, planes); });
    EXPECT_NE(bytes.find("class tovre::varnok::logic::Plane"), std::string::npos);
    std::vector<lg::PlanePtr> back;
    read_stream(bytes, [&](tovre::io::IStream& in) { lg::read_planes(in, back); });
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], back[1]);
    EXPECT_EQ(back[0]->x, -400);
    EXPECT_EQ(back[2]->w, 800);
}

TEST(Bodies, MissionAndTaskLists) {
    boost::shared_ptr<lg::Mission> m(new lg::Mission);
    // fail() leaves the mission lost, and round_trip also hands back the bytes for the class-name
    // check.
    m->fail();
    std::string bytes;
    EXPECT_EQ(round_trip(m, &bytes)->state(), lg::Mission::lost);
    EXPECT_NE(bytes.find("class tovre::varnok::logic::Mission"), std::string::npos);

    boost::shared_ptr<lg::TasksListTitles> titles(new lg::TasksListTitles);
    for (const char* t : {"t/cup", "t/key", "t/hat"}) titles->add_title(t);
    titles->set_output_group(2);
    titles->set_necessary_action({"t/final", "door"});
    // shown_tasks is called before writing. The copy read back must report the same shown tasks
    // and dirty() false.
    titles->shown_tasks();
    auto tb = round_trip(titles);
    EXPECT_EQ(tb->titles(), titles->titles());
    EXPECT_EQ(tb->output_group(), 2u);
    EXPECT_EQ(tb->necessary_action(), titles->necessary_action());
    EXPECT_FALSE(tb->dirty());
    EXPECT_EQ(tb->shown_tasks(), titles->shown_tasks());

    boost::shared_ptr<lg::TasksListImages> images(new lg::TasksListImages);
    images->add_image({"cup.png", 0.5f, true, false});
    EXPECT_EQ(round_trip(images)->images(), images->images());

    boost::shared_ptr<lg::TasksListGroups> groups(new lg::TasksListGroups);
    lg::KeysHolder red;
    red.add("red");
    // Adding the same title twice raises that group's count to 2. The title added with no keys
    // gives no group 2 after the round trip.
    groups->add("t/red", red);
    groups->add("t/red", red);
    groups->add("t/blue", lg::KeysHolder());
    auto gb = round_trip(groups);
    ASSERT_TRUE(gb->group(1));
    EXPECT_EQ(gb->group(1)->title, "t/red");
    EXPECT_EQ(gb->group(1)->count, 2);
    EXPECT_EQ(gb->group(1)->keys, red);
    EXPECT_FALSE(gb->group(2));

    // Built in task mode 1; each added title counts as one pair left, giving 2.
    boost::shared_ptr<lg::TasksListPairs> pairs(new lg::TasksListPairs(1));
    pairs->add_pair_title("t/a");
    pairs->add_pair_title("t/b");
    auto pb = round_trip(pairs);
    EXPECT_EQ(pb->task_mode(), 1);
    EXPECT_EQ(pb->pairs_left(), 2);
    EXPECT_EQ(pb->titles(), pairs->titles());

    boost::shared_ptr<lg::TasksListDifferences> diffs(new lg::TasksListDifferences(5));
    EXPECT_EQ(round_trip(diffs)->differences_left(), 5);
}

TEST(Bodies, TaskSetsNamingMissingTasksAreRefused) {
    boost::shared_ptr<lg::TasksListTitles> titles(new lg::TasksListTitles);
    titles->add_title("t/only");
    titles->set_output_group(1);
    titles->shown_tasks();
    std::string bytes = stream_bytes([&](tovre::io::OStream& out) { tovre::io::write_shared_ptr(out, titles); });
    // The shown index 0 sits right after the output group; make it 7.
    const std::string needle("\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);
    const auto at = bytes.find(needle);
    ASSERT_NE(at, std::string::npos);
    // Index 7 points past the only title, which is index 0.
    bytes[at + 8] = 7;
    std::stringbuf buf(bytes);
    tovre::io::IStream in(&buf);
    // The stream is opened by hand so the throw from read_shared_ptr can be checked directly.
    in.read_header();
    boost::shared_ptr<lg::TasksListTitles> back;
    EXPECT_THROW(tovre::io::read_shared_ptr(in, back), tovre::io::Failure);
    // A refused record hands back no object, not a half-filled one.
    EXPECT_FALSE(back);
}

TEST(Bodies, RuntimeObjectsKeepBindingsAndSpawns) {
    boost::shared_ptr<lg::DynamicObj> door(new lg::DynamicObj);
    door->set_name("door");
    door->set_id("d1");
    door->lock_with_key("key");
    door->lock_with_mini_game("pipe", "p2");
    door->add_state({"door_0", fancy(1), false});
    door->add_state({"door_1", fancy(2), true});
    // Moves the door to its second state, so current_state is 1 and its presentation is fancy(2).
    door->switch_to_next_state();

    boost::shared_ptr<lg::StaticObj> coin(new lg::StaticObj);
    coin->set_name("coin");
    coin->set_shadow("round", {1, 2});
    coin->set_presentation(fancy(3));
    coin->set_light_on(true);
    // Binds the coin to the door with two bound presentations. The binding can come back only
    // because both objects are written into the same stream.
    coin->bind(door, {fancy(4), fancy(5)});

    boost::shared_ptr<lg::AnimatedObj> tap(new lg::AnimatedObj);
    lg::AnimatedObjData::StateList states;
    states.current = 1;
    states.states = {{"a.png", "a_anim.png", 1.5f, "drop", {2, 3}, 1}, {"b.png", "", 0.0f, "", {0, 0}, 0}};
    tap->set_states(states);
    tap->set_name("tap");

    boost::shared_ptr<lg::CompoundObj> candle(new lg::CompoundObj);
    lg::CompoundObjData cdata;
    cdata.presentation = "c0.png";
    cdata.parts = {{"holder", "c1.png"}, {"wick", "c2.png"}};
    candle->set_data(cdata);

    // Written together, as the game writes its object list.
    std::vector<boost::shared_ptr<lg::Obj>> objects{door, coin, tap, candle};
    // Each object is written through its shared pointer, so the class name of each kind lands in
    // the bytes.
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) {
        for (const auto& o : objects) tovre::io::write_shared_ptr(out, o);
    });
    for (const char* name : {"DynamicObj", "StaticObj", "AnimatedObj", "CompoundObj"})
        EXPECT_NE(bytes.find(std::string("class tovre::varnok::logic::") + name), std::string::npos) << name;
    std::vector<boost::shared_ptr<lg::Obj>> back(4);
    read_stream(bytes, [&](tovre::io::IStream& in) {
        for (auto& o : back) tovre::io::read_shared_ptr(in, o);
    });
    auto d = boost::dynamic_pointer_cast<lg::DynamicObj>(back[0]);
    auto c = boost::dynamic_pointer_cast<lg::StaticObj>(back[1]);
    auto t = boost::dynamic_pointer_cast<lg::AnimatedObj>(back[2]);
    auto k = boost::dynamic_pointer_cast<lg::CompoundObj>(back[3]);
    ASSERT_TRUE(d && c && t && k);
    EXPECT_EQ(d->id(), "d1");
    EXPECT_EQ(d->states(), door->states());
    EXPECT_EQ(d->current_state(), 1);
    EXPECT_TRUE(d->locked());
    EXPECT_EQ(d->key_name(), "key");
    EXPECT_EQ(d->mini_game_id(), "p2");
    EXPECT_EQ(d->presentation(), fancy(2));
    EXPECT_EQ(c->bound_dyn_obj().lock(), d);  // the binding comes back to the restored door
    EXPECT_EQ(c->bound_presentations(), coin->bound_presentations());
    EXPECT_EQ(c->shadow_name(), "round");
    EXPECT_EQ(c->shadow_offset(), tovre::math::Point2f(1, 2));
    EXPECT_TRUE(c->light_on());
    // While bound, the coin's presentations are the bound list, not its own fancy(3).
    EXPECT_EQ(c->presentations(), coin->bound_presentations());
    EXPECT_EQ(t->states(), tap->states());
    EXPECT_EQ(t->spawned().size(), 2u);
    EXPECT_EQ(k->parts(), candle->parts());
    EXPECT_EQ(k->presentation_name(), "c0.png");
}

TEST(Bodies, SpawnedObjectComesBackAsTheSameObject) {
    boost::shared_ptr<lg::ObjsDataManager> manager(new lg::ObjsDataManager);
    add_presentation(*manager, "drop.png");
    add_static(*manager, "drop", "drop.png");
    boost::shared_ptr<lg::AnimatedObjData> tap(new lg::AnimatedObjData);
    tap->set_name("tap");
    tap->states.current = 0;
    // The tap's only state names "drop" with a count of 1.
    tap->states.states = {{"t.png", "t_anim.png", 0.5f, "drop", {1, 1}, 1}};
    manager->data()->objects["tap"] = tap;
    RecordingCreator creator(manager);
    lg::Game game;
    start_game(game, creator);
    auto obj = boost::dynamic_pointer_cast<lg::AnimatedObj>(
        game.create_placed_obj(lg::ObjPlacement("tap", "", {0, 0}, at(10, 10), "", {}, false)));
    // A click and one update spawn one drop, giving two objects in the game.
    obj->on_click();
    game.update(1.0f);
    ASSERT_EQ(game.objects().size(), 2u);
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) {
        for (const auto& o : game.objects()) tovre::io::write_shared_ptr(out, o);
    });
    std::vector<boost::shared_ptr<lg::Obj>> back(2);
    read_stream(bytes, [&](tovre::io::IStream& in) {
        for (auto& o : back) tovre::io::read_shared_ptr(in, o);
    });
    auto t = boost::dynamic_pointer_cast<lg::AnimatedObj>(back[0]);
    ASSERT_TRUE(t);
    // The spawned entry's weak pointer comes back as the second object read from the same stream.
    EXPECT_EQ(t->spawned()[0].object.lock(), back[1]);
    EXPECT_EQ(t->spawned()[0].count, 1);
    EXPECT_EQ(t->limitation(), 1);
    // The one spawn allowed has been used, so the tap reports it cannot animate.
    EXPECT_FALSE(t->can_animate());
}

TEST(Bodies, PendingUnlockCompletesOnLoad) {
    boost::shared_ptr<lg::ObjsDataManager> manager(new lg::ObjsDataManager);
    RecordingCreator creator(manager);
    lg::Game game;
    start_game(game, creator);
    lg::DynObjRecord r;
    r.name = "door";
    r.id = "d";
    r.locked = true;
    r.key_name = "key";
    r.states = {{"a", at(1, 1), false}, {"b", at(2, 2), false}};
    auto obj = game.create_dyn_obj(r);
    game.inventory().add_item("key");
    // With the key in the inventory, the click starts an unlock that is still pending. After
    // reading it is complete: unlocked, active and waiting to switch.
    obj->on_click();
    ASSERT_TRUE(obj->unlock_pending());
    auto back = round_trip(obj);
    EXPECT_TRUE(back->active());
    EXPECT_TRUE(back->switch_pending());
    EXPECT_FALSE(back->unlock_pending());
    EXPECT_FALSE(back->locked());
}

TEST(Bodies, DamagedStateIndexIsRefused) {
    boost::shared_ptr<lg::DynamicObj> door(new lg::DynamicObj);
    door->set_id("d");
    door->add_state({"a", at(1, 1), false});
    door->add_state({"b", at(2, 2), false});
    door->switch_to_next_state();
    door->lock_with_key("k");
    std::string bytes = stream_bytes([&](tovre::io::OStream& out) { tovre::io::write_shared_ptr(out, door); });
    // current_state (1) follows the last state's separate-window byte.
    const std::string needle("\x00\x01\x00\x00\x00\x01\x01\x00\x00\x00k", 11);
    const auto at_pos = bytes.rfind(needle);
    ASSERT_NE(at_pos, std::string::npos);
    for (const char bad : {'\x02', '\xff'}) {
        std::string damaged = bytes;
        // Two damages: index 2, one past the last of the two states, and all four bytes set to
        // 0xFF.
        damaged[at_pos + 1] = bad;
        if (bad == '\xff') damaged.replace(at_pos + 1, 4, "\xff\xff\xff\xff");
        std::stringbuf buf(damaged);
        tovre::io::IStream in(&buf);
        in.read_header();
        boost::shared_ptr<lg::DynamicObj> back;
        EXPECT_THROW(tovre::io::read_shared_ptr(in, back), tovre::io::Failure);
        EXPECT_FALSE(back);
    }
}

TEST(Bodies, EveryTruncationFailsCleanly) {
    boost::shared_ptr<lg::DynamicObj> door(new lg::DynamicObj);
    door->set_id("d");
    door->add_state({"a", fancy(1), false});
    boost::shared_ptr<lg::StaticObj> coin(new lg::StaticObj);
    coin->bind(door, {fancy(2)});
    boost::shared_ptr<lg::AnimatedObj> tap(new lg::AnimatedObj);
    lg::AnimatedObjData::StateList states;
    states.current = 0;
    states.states = {{"a.png", "b.png", 1.0f, "c", {1, 1}, 1}};
    tap->set_states(states);
    boost::shared_ptr<lg::TasksListGroups> groups(new lg::TasksListGroups);
    groups->add("t", lg::KeysHolder());
    // Mixes a binding, a spawning tap and a task group, so truncation hits each kind of body.
    std::vector<boost::shared_ptr<tovre::io::Object>> objects{door, coin, tap, groups};
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) {
        for (const auto& o : objects) tovre::io::write_shared_ptr(out, o);
    });
    // Cuts the stream at every length from 21 bytes up to one byte short of the whole. Each cut
    // must end either in a Failure or in a stream that is no longer good.
    for (std::size_t n = 21; n < bytes.size(); ++n) {
        std::stringbuf buf(bytes.substr(0, n));
        tovre::io::IStream in(&buf);
        in.read_header();
        bool failed = false;
        try {
            for (std::size_t i = 0; i < objects.size(); ++i) {
                // Each read uses a fresh pointer; only whether the reads fail matters here.
                boost::shared_ptr<tovre::io::Object> o;
                tovre::io::read_shared_ptr(in, o);
            }
        } catch (const tovre::io::Failure&) {
            failed = true;
        }
        EXPECT_TRUE(failed || !in.good()) << n;
    }
}
