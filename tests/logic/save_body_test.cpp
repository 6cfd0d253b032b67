// The stored bytes of a running level's game body, built by hand from the
// record layout: a writer and a reader that agreed on a wrong order or a
// wrong width would still round-trip, but not match these bytes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "logic/placed_objs.h"
#include "logic/tasks_list.h"
#include "logic_test_support.h"
#include "tests/common/stream_test_support.h"

using namespace logic_test;
using varnok_test::f32;
using varnok_test::hex;
using varnok_test::le32;
using varnok_test::str;
using varnok_test::u8;

namespace {

// A shared reference written for the first time: identity, the class (its
// name the first time, its number after), the body's length and the body,
// then the record of the reference count (a "long" block).
struct Refs {
    int identity = 2;
    int next_name = 1;
    std::map<std::string, int> names;
    std::string name_of(const std::string& cls) {
        auto it = names.find(cls);
        if (it != names.end()) return le32(it->second);
        names[cls] = next_name++;
        return le32(0) + str(cls);
    }
    // An empty reference: no object record and no count record.
    static std::string null() { return le32(0) + le32(0); }
    std::string shared(const std::string& cls, const std::string& body) {
        return shared(cls, [&](Refs&) { return body; });
    }
    // The same, for a body that writes references of its own: those take
    // their identities and class numbers after the object's own and before
    // its count record. `at` receives the object's identity.
    std::string shared(const std::string& cls, const std::function<std::string(Refs&)>& body, int* at = nullptr) {
        const int id = identity++;
        if (at) *at = id;
        std::string s = le32(id) + name_of(cls);
        const std::string b = body(*this);
        s += le32(static_cast<std::int32_t>(b.size())) + b;
        s += le32(identity++) + name_of("long") + le32(4) + le32(0);
        return s;
    }
    // A reference to an object written before: its identity and that of its
    // count record, nothing else.
    static std::string again(int at) { return le32(at) + le32(at + 1); }
};

// The drawing-parameters record of an object nobody changed: version 5,
// no colour adjustments, no rotation, scale 1, no tint, the 128 x 128 quad
// around the middle, size 128 x 128, pivot in the middle, not mirrored.
std::string default_drawing_params() {
    std::string s = u8(5);
    for (int i = 0; i < 6; ++i) s += f32(0);  // brightness .. alpha, angle
    s += f32(1) + u8(0) + le32(0) + le32(0) + le32(0);
    for (float c : {-64.f, -64.f, 64.f, -64.f, 64.f, 64.f, -64.f, 64.f}) s += f32(c);
    return s + f32(128) + f32(128) + f32(0.5f) + f32(0.5f) + u8(0) + u8(0);
}

// A visible presentation in window 0, plane 0 with untouched drawing
// parameters and no lighting image.
std::string presentation_at(float x, float y, int32_t level) {
    return u8(1) + le32(0) + le32(0) + f32(x) + f32(y) + le32(level) + u8(1) + default_drawing_params() +
           default_drawing_params() + str("");
}

// The record parts every material object starts with: the object part, its
// version, name, no shadow, the presentation, the light, the bound dynamic
// object (a reference) and no bound presentations.
std::string material_part(const std::string& name, const std::string& presentation, bool light = false,
                          const std::string& bound = Refs::null()) {
    return u8(0) + u8(0) + str(name) + str("") + f32(0) + f32(0) + presentation + u8(light ? 1 : 0) + bound +
           le32(0);
}

// A running level: three lives, one bad click (error 2), two keys and a map
// in the inventory, cursor kind 3, and the given objects.
struct SmallLevel {
    SmallLevel() : manager(new lg::ObjsDataManager), creator(manager) {
        start_game(game, creator);
        game.inventory().add_item("key");
        game.inventory().add_item("key");
        game.inventory().add_item("map");
        creator.cursor = {790, 590};
        game.process_click();
        game.set_cursor_kind(3);
    }
    std::string saved() {
        std::stringbuf buf;
        tovre::io::OStream out(&buf);
        game.save(out);
        EXPECT_TRUE(out.good());
        return buf.str();
    }
    // The expected body around the object records.
    static std::string body(Refs& refs, int32_t objects, const std::function<std::string(Refs&)>& records,
                            const std::function<std::string(Refs&)>& close_up = [](Refs&) { return Refs::null(); },
                            int32_t mission = lg::Mission::running) {
        std::string e;
        e += u8(0);                                              // version
        e += u8(1);                                              // running
        e += f32(0.0f);                                          // elapsed time
        e += f32(std::numeric_limits<float>::infinity());       // time limit
        e += u8(0);                                              // load notice
        e += le32(3);                                            // configured lives
        e += le32(0);                                            // counter
        e += refs.shared("class tovre::varnok::logic::Mission", u8(0) + le32(mission));
        e += le32(objects) + records(refs);
        e += u8(0);                                              // picking index
        e += u8(0) + le32(1) + u8(0) + f32(0) + f32(0) + f32(800) + f32(600);  // windows
        e += u8(0) + le32(1) +
             refs.shared("class tovre::varnok::logic::Plane", u8(0) + f32(0) + f32(0) + f32(800) + f32(600));
        e += le32(0);                                            // editor mode
        e += u8(0) + le32(2) + u8(0) + str("key") + le32(2) + u8(0) + str("map") + le32(1);  // inventory
        e += le32(3);                                            // lives
        e += Refs::null();                                       // no task list
        e += u8(0) + Refs::null();                               // pairs: nothing selected
        e += u8(0) + f32(2.0f);                                  // click error
        e += le32(3);                                            // cursor kind
        e += close_up(refs);                                     // the object in the close-up window
        e += f32(1.0f);                                          // tip charge, full
        return e;
    }

    boost::shared_ptr<lg::ObjsDataManager> manager;
    RecordingCreator creator;
    lg::Game game;
};

TEST(SaveBody, BytesOfASmallRunningLevel) {
    SmallLevel level;
    Refs refs;
    EXPECT_EQ(hex(level.saved()), hex(SmallLevel::body(refs, 0, [](Refs&) { return std::string(); })));
}

// A static object's record: the object part, the material part (name,
// shadow, presentation, light, bound close-up, bound presentations), then
// its own version.
TEST(SaveBody, StaticObjectRecord) {
    SmallLevel level;
    add_presentation(*level.manager, "cup.png", "t_cup");
    add_static(*level.manager, "cup", "cup.png");
    ASSERT_TRUE(level.game.create_placed_obj(lg::ObjPlacement(
        "cup", "cup_shadow", {3, -4}, lg::ObjPresentation(0, 0, {100, 200}, 7, true), "", {}, true)));
    const std::string presentation = u8(1) + le32(0) + le32(0) + f32(100) + f32(200) + le32(7) + u8(1) +
                                     default_drawing_params() + default_drawing_params() + str("");
    const std::string record = u8(0) + u8(0) + str("cup") + str("cup_shadow") + f32(3) + f32(-4) + presentation +
                               u8(1) + Refs::null() + le32(0) + u8(0);
    Refs refs;
    EXPECT_EQ(hex(level.saved()), hex(SmallLevel::body(refs, 1, [&](Refs& r) {
                  return r.shared("class tovre::varnok::logic::StaticObj", record);
              })));
}

}  // namespace

namespace {

// A dynamic object's record: the material part, its version 1, the id, the
// states (each with its own version, file name, presentation and
// close-up flag), the current state, the lock and its key and mini-game,
// then the four flags. The door is in its second state, which is shown in
// the close-up window, so the game's close-up reference is the door again.
TEST(SaveBody, DynamicObjectRecord) {
    SmallLevel level;
    lg::DynObjRecord r;
    r.name = "door";
    r.id = "d1";
    r.locked = true;
    r.key_name = "key";
    r.mini_game_type = "pipe";
    r.mini_game_id = "p2";
    r.states = {{"door_0", at(10, 20, 3), false}, {"door_1", at(30, 40, 4), true}};
    auto door = level.game.create_dyn_obj(r);
    ASSERT_TRUE(door);
    door->switch_to_next_state();
    door->complete_unlock();           // switch pending, active
    door->set_necessary_active(false); // then inactive again
    ASSERT_EQ(level.game.dyn_obj_in_separate_window().lock(), door);

    std::string states = le32(2);
    states += u8(0) + str("door_0") + presentation_at(10, 20, 3) + u8(0);
    states += u8(0) + str("door_1") + presentation_at(30, 40, 4) + u8(1);
    const std::string record = material_part("door", presentation_at(30, 40, 4)) + u8(1) + str("d1") + states +
                               le32(1) +                                       // current state
                               u8(1) + str("key") + str("pipe") + str("p2") +  // the lock
                               u8(1) + u8(0) + u8(1) + u8(0);  // switch pending, active, reserved, unlock pending
    Refs refs;
    int door_at = 0;
    EXPECT_EQ(hex(level.saved()), hex(SmallLevel::body(
                                      refs, 1,
                                      [&](Refs& r) {
                                          return r.shared("class tovre::varnok::logic::DynamicObj",
                                                          [&](Refs&) { return record; }, &door_at);
                                      },
                                      [&](Refs&) { return Refs::again(door_at); })));
}

// An animated object while its animation plays: empty presentation name,
// the state list (version, count, states, current index), one spawn entry
// per state (an empty reference and a count), the animating flag, the end
// time and the limitation.
std::string tap_states(int32_t current) {
    std::string s = u8(0) + le32(2);
    s += u8(0) + str("t0.png") + str("t_anim.png") + f32(0.5f) + str("drop") + f32(1) + f32(2) + le32(1);
    s += u8(0) + str("t1.png") + str("") + f32(0) + str("") + f32(0) + f32(0) + le32(0);
    return s + le32(current);
}

struct TapLevel : SmallLevel {
    TapLevel() {
        add_presentation(*manager, "drop.png");
        add_static(*manager, "drop", "drop.png");
        boost::shared_ptr<lg::AnimatedObjData> data(new lg::AnimatedObjData);
        data->set_name("tap");
        data->states.current = 0;
        data->states.states = {{"t0.png", "t_anim.png", 0.5f, "drop", {1, 2}, 1}, {"t1.png", "", 0.0f, "", {0, 0}, 0}};
        manager->data()->objects["tap"] = data;
        tap = boost::dynamic_pointer_cast<lg::AnimatedObj>(
            game.create_placed_obj(lg::ObjPlacement("tap", "", {0, 0}, at(10, 10, 2), "", {}, false)));
    }
    boost::shared_ptr<lg::AnimatedObj> tap;
};

TEST(SaveBody, AnimatedObjectRecordWhileItPlays) {
    TapLevel level;
    ASSERT_TRUE(level.tap);
    ASSERT_TRUE(level.tap->on_click());
    const std::string record = material_part("tap", presentation_at(10, 10, 2)) + u8(0) + str("") +
                               tap_states(0) + le32(2) + Refs::null() + le32(0) + Refs::null() + le32(0) + u8(1) +
                               f32(0.5f) + le32(0);
    Refs refs;
    EXPECT_EQ(hex(level.saved()), hex(SmallLevel::body(refs, 1, [&](Refs& r) {
                  return r.shared("class tovre::varnok::logic::AnimatedObj", record);
              })));
}

// After the animation the tap has spawned a drop: the spawn entry holds the
// whole drop record (it is written first there), and the game's object list
// then refers to the drop by its identities alone.
TEST(SaveBody, AnimatedObjectRecordAfterItSpawned) {
    TapLevel level;
    ASSERT_TRUE(level.tap);
    ASSERT_TRUE(level.tap->on_click());
    level.game.update(1.0f);
    ASSERT_EQ(level.game.objects().size(), 2u);
    level.game.set_cursor_kind(3);
    const std::string drop = material_part("drop", presentation_at(11, 12, 2)) + u8(0);
    int drop_at = 0;
    auto tap_record = [&](Refs& r) {
        return material_part("tap", presentation_at(10, 10, 2)) + u8(0) + str("t1.png") + tap_states(1) + le32(2) +
               r.shared("class tovre::varnok::logic::StaticObj", [&](Refs&) { return drop; }, &drop_at) + le32(1) +
               Refs::null() + le32(0) + u8(0) + f32(0.5f) + le32(1);
    };
    // Without a task list the update also ended the level.
    ASSERT_EQ(level.game.mission()->state(), lg::Mission::won);
    Refs refs;
    std::string expected = SmallLevel::body(
        refs, 2,
        [&](Refs& r) {
            std::string s = r.shared("class tovre::varnok::logic::AnimatedObj", tap_record);
            return s + Refs::again(drop_at);
        },
        [](Refs&) { return Refs::null(); }, lg::Mission::won);
    expected.replace(2, 4, f32(1.0f));  // the update moved the clock
    // and let the click error fall by one a second.
    ASSERT_EQ(level.game.bad_clicks().error(), 1.0f);
    const std::size_t error_at = expected.rfind(f32(2.0f) + le32(3));
    ASSERT_NE(error_at, std::string::npos);
    expected.replace(error_at, 4, f32(1.0f));
    EXPECT_EQ(hex(level.saved()), hex(expected));
}

// A compound object with one of its two parts attached: the material part,
// version, the parts still missing (item and picture each), then the
// current picture.
TEST(SaveBody, CompoundObjectRecord) {
    SmallLevel level;
    boost::shared_ptr<lg::CompoundObjData> data(new lg::CompoundObjData);
    data->set_name("candle");
    data->presentation = "c0.png";
    data->parts = {{"holder", "c1.png"}, {"wick", "c2.png"}, {"flame", "c3.png"}};
    level.manager->data()->objects["candle"] = data;
    auto candle = level.game.create_placed_obj(lg::ObjPlacement("candle", "", {0, 0}, at(5, 6, 1), "", {}, true));
    ASSERT_TRUE(candle);
    level.game.inventory().add_item("holder");
    ASSERT_TRUE(candle->on_click());
    const std::string record = material_part("candle", presentation_at(5, 6, 1), true) + u8(0) + le32(2) +
                               str("wick") + str("c2.png") + str("flame") + str("c3.png") + str("c1.png");
    Refs refs;
    EXPECT_EQ(hex(level.saved()), hex(SmallLevel::body(refs, 1, [&](Refs& r) {
                  return r.shared("class tovre::varnok::logic::CompoundObj", record);
              })));
}

// The base part of every task list: version, output group, the shown and
// done sets (count, then indices in ascending order), the dirty flag, the
// necessary action (version, title key, object id) and an empty text.
std::string list_base(int32_t group, const std::vector<int32_t>& shown, const std::vector<int32_t>& done, bool dirty,
                      const std::string& title = "", const std::string& id = "") {
    std::string s = u8(0) + le32(group) + le32(static_cast<int32_t>(shown.size()));
    for (int32_t i : shown) s += le32(i);
    s += le32(static_cast<int32_t>(done.size()));
    for (int32_t i : done) s += le32(i);
    return s + u8(dirty ? 1 : 0) + u8(0) + str(title) + str(id) + str("");
}

TEST(SaveBody, TaskListRecords) {
    auto titles = boost::make_shared<lg::TasksListTitles>();
    for (const char* t : {"t/cup", "t/key", "t/hat"}) titles->add_title(t);
    titles->set_output_group(5);
    titles->set_necessary_action({"t/final", "door"});
    titles->shown_tasks();  // all three shown
    titles->hide(1);

    auto images = boost::make_shared<lg::TasksListImages>();
    images->add_image({"cup.png", 0.5f, true, false});
    images->add_image({"hat.png", -1.25f, false, true});
    images->set_output_group(1);

    auto groups = boost::make_shared<lg::TasksListGroups>();
    lg::KeysHolder red;
    red.add("red");
    red.add("dark");
    groups->add("t/red", red);
    groups->add("t/red", red);
    groups->add("t/blue", lg::KeysHolder());

    auto pairs = boost::make_shared<lg::TasksListPairs>(1);
    pairs->add_pair_title("t/a");
    pairs->add_pair_title("t/b");

    auto differences = boost::make_shared<lg::TasksListDifferences>(1);
    differences->set_output_group(1);
    differences->shown_tasks();
    lg::StaticObj any;
    differences->take_object(any);  // the last difference: task 0 done

    const struct {
        const char* name;
        boost::shared_ptr<lg::TasksList> list;
        std::string body;
    } cases[] = {
        {"titles", titles,
         u8(0) + list_base(5, {0, 2}, {}, false, "t/final", "door") + le32(3) + str("t/cup") + str("t/key") +
             str("t/hat")},
        {"images", images,
         u8(0) + list_base(1, {}, {}, true) + le32(2) + u8(0) + str("cup.png") + f32(0.5f) + u8(1) + u8(0) + u8(0) +
             str("hat.png") + f32(-1.25f) + u8(0) + u8(1)},
        // Groups in title order; keys in set order.
        {"groups", groups,
         u8(0) + list_base(0, {}, {}, true) + le32(2) + str("t/blue") + u8(0) + str("t/blue") + u8(0) + le32(0) +
             le32(1) + str("t/red") + u8(0) + str("t/red") + u8(0) + le32(2) + str("dark") + str("red") + le32(2)},
        {"pairs", pairs, u8(0) + list_base(0, {}, {}, true) + le32(1) + le32(2) + str("t/a") + str("t/b") + le32(2)},
        {"differences", differences, u8(0) + list_base(1, {}, {0}, false) + le32(0)},
    };
    for (const auto& c : cases) {
        const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { c.list->write(out); });
        ASSERT_GT(bytes.size(), 21u) << c.name;
        EXPECT_EQ(hex(bytes.substr(21)), hex(c.body)) << c.name;
    }
}

}  // namespace

namespace {

// Objects the game owns in its list and refers to again elsewhere: the door
// shown in the close-up window and followed by a bound coin, and the drop a
// tap spawned. Saved and loaded through the game, each comes back as one
// object that all its references share.
TEST(SaveBody, ObjectsReferencedTwiceComeBackAsOne) {
    TapLevel level;
    add_presentation(*level.manager, "coin.png");
    add_static(*level.manager, "coin", "coin.png");
    lg::DynObjRecord r;
    r.name = "door";
    r.id = "d1";
    r.states = {{"door_0", at(10, 20), false}, {"door_1", at(30, 40), true}};
    auto door = level.game.create_dyn_obj(r);
    ASSERT_TRUE(door);
    auto coin = level.game.create_placed_obj(
        lg::ObjPlacement("coin", "", {0, 0}, at(50, 50), "d1", {at(51, 51), at(52, 52)}, false));
    ASSERT_TRUE(coin);
    ASSERT_EQ(coin->bound_dyn_obj().lock(), door);
    door->switch_to_next_state();
    ASSERT_TRUE(level.tap->on_click());
    level.game.update(1.0f);
    ASSERT_EQ(level.game.objects().size(), 4u);  // tap, door, coin, drop
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { level.game.save(out); });

    SmallLevel other;
    read_stream(bytes, [&](tovre::io::IStream& in) { other.game.load(in); });
    lg::Game& g = other.game;
    std::vector<lg::ObjPtr> objects(g.objects().begin(), g.objects().end());
    ASSERT_EQ(objects.size(), 4u);
    auto tap = boost::dynamic_pointer_cast<lg::AnimatedObj>(objects[0]);
    auto door_back = boost::dynamic_pointer_cast<lg::DynamicObj>(objects[1]);
    auto coin_back = boost::dynamic_pointer_cast<lg::StaticObj>(objects[2]);
    auto drop = boost::dynamic_pointer_cast<lg::StaticObj>(objects[3]);
    ASSERT_TRUE(tap && door_back && coin_back && drop);
    EXPECT_EQ(drop->name(), "drop");
    EXPECT_EQ(tap->spawned()[0].object.lock(), drop);
    EXPECT_EQ(coin_back->bound_dyn_obj().lock(), door_back);
    EXPECT_EQ(g.dyn_obj_in_separate_window().lock(), door_back);
    EXPECT_EQ(door_back->game(), &g);

    // One object in deed: the door that the list holds drives the coin and
    // leaves the close-up window, and the drop the tap spawned lives exactly
    // as long as the list's drop.
    EXPECT_EQ(coin_back->presentation(), at(52, 52));
    door_back->switch_to_next_state();
    g.update(0.0f);
    EXPECT_EQ(coin_back->presentation(), at(51, 51));
    EXPECT_FALSE(g.dyn_obj_in_separate_window().lock());
    lg::MaterialObj* const taken = drop.get();
    drop.reset();
    objects.clear();
    g.take(taken);
    g.process_removals();
    EXPECT_EQ(g.objects().size(), 3u);
    EXPECT_TRUE(tap->spawned()[0].object.expired());
}

}  // namespace
