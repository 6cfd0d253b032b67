/*
 * Exercises the game-object logic: inventory counts and keys, light sources, dynamic objects with
 * key and mini-game locks and close-ups, animated objects that spawn others, compound objects
 * built from parts, and catalogue lookups. The Objects fixture gives each test a fresh catalogue
 * in manager, a RecordingCreator built on it, and a Game started with that creator, and routes log
 * output into g_log. Tests act through on_click, switch calls and game->update, then check the
 * game actions the creator recorded, the cursor kind the update picked, object state and logged
 * lines. Cursor kinds are only read after an update, so each cursor check follows one.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <functional>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/logic_log.h"
#include "logic/placed_objs.h"
#include "logic_test_support.h"
#include "tests/common/temp_dir.h"

using namespace logic_test;
using lg::GameActionType;

namespace {

// Collects log lines for the current test; record_log captures nothing, so the lines live in this
// global and SetUp clears what a previous test left.
std::vector<std::string> g_log;

// Stores each line as channel|category|text, so channel Logic.Game at category 1 gives a line
// starting with Logic.Game|1|, and an empty channel gives a line starting with |1|.
void record_log(const char* channel, int category, const std::string& text) {
    g_log.push_back(std::string(channel) + "|" + std::to_string(category) + "|" + text);
}

class Objects : public ::testing::Test {
protected:
    // The creator is built on the catalogue, and the game is started with the creator, so this
    // order is required; the observer is installed last and the old one kept for TearDown.
    void SetUp() override {
        manager.reset(new lg::ObjsDataManager);
        creator.reset(new RecordingCreator(manager));
        game.reset(new lg::Game);
        start_game(*game, *creator);
        g_log.clear();
        previous_observer = lg::set_log_observer(record_log);
    }
    // Puts back whatever observer was active before, so record_log is not called once this fixture
    // is gone.
    void TearDown() override { lg::set_log_observer(previous_observer); }

    // Builds a door record whose states are named door_0, door_1 and so on, placed at x = 100 +
    // 200 * i, y = 100; two states give x 100 and 300, and zero states give a record with no
    // states at all.
    lg::DynObjRecord door(const std::string& id, int states = 2) {
        lg::DynObjRecord r;
        r.name = "door";
        r.id = id;
        for (int i = 0; i < states; ++i)
            r.states.push_back({"door_" + std::to_string(i), at(100.0f + 200.0f * i, 100), false});
        return r;
    }

    // Places a catalogue object by name at (x, y) on the given level, with every other placement
    // field left empty, so it is bound to no dynamic object.
    boost::shared_ptr<lg::MaterialObj> place(const std::string& name, float x, float y, int level = 0) {
        lg::ObjPlacement p(name, "", {0, 0}, at(x, y, level), "", {}, false);
        return game->create_placed_obj(p);
    }

    boost::shared_ptr<lg::ObjsDataManager> manager;
    std::unique_ptr<RecordingCreator> creator;
    std::unique_ptr<lg::Game> game;
    // Filled by SetUp with the observer that was set before, and restored in TearDown.
    lg::LogObserver previous_observer = nullptr;
};

}  // namespace

// Builds its own catalogue and game without the fixture, since only the inventory and the keys of
// the item presentations matter here.
TEST(InventoryTest, OrderCountsAndKeys) {
    boost::shared_ptr<lg::ObjsDataManager> manager(new lg::ObjsDataManager);
    add_presentation(*manager, "match.png", "", {"fire"});
    add_presentation(*manager, "lighter.png", "", {"fire", "metal"});
    add_static(*manager, "match", "match.png", true);
    add_static(*manager, "lighter", "lighter.png", true);
    RecordingCreator creator(manager);
    lg::Game game;
    start_game(game, creator);
    lg::Inventory& inv = game.inventory();

    // Adding a name twice keeps one entry with count 2; each removal lowers the count, and removal
    // fails once the entry is gone.
    inv.add_item("a");
    inv.add_item("a");
    ASSERT_EQ(inv.items().size(), 1u);
    EXPECT_EQ(inv.items()[0].second, 2);
    EXPECT_TRUE(inv.remove_item("a"));
    EXPECT_TRUE(inv.remove_item("a"));
    EXPECT_FALSE(inv.remove_item("a"));
    EXPECT_TRUE(inv.items().empty());

    // Entries keep their order of adding; x has no catalogue entry, yet can still be added and
    // removed.
    for (const char* k : {"x", "lighter", "match"}) inv.add_item(k);
    EXPECT_TRUE(inv.remove_item("x"));
    ASSERT_EQ(inv.items().size(), 2u);
    EXPECT_EQ(inv.items()[0].first, "lighter");
    EXPECT_EQ(inv.items()[1].first, "match");

    EXPECT_TRUE(inv.has_item_with_key("fire"));
    EXPECT_FALSE(inv.has_item_with_key("water"));
    // Both lighter and match carry the fire key, and only lighter, the earlier entry, is removed.
    EXPECT_TRUE(inv.remove_item_with_key("fire"));  // the first carrier only
    ASSERT_EQ(inv.items().size(), 1u);
    EXPECT_EQ(inv.items()[0].first, "match");

    // Duplicate names are merged by summing counts, 2 + 1 = 3 for b, and the zero-count c is
    // dropped.
    inv.set_items({{"b", 2}, {"c", 0}, {"b", 1}});
    ASSERT_EQ(inv.items().size(), 1u);
    EXPECT_EQ(inv.items()[0], lg::Inventory::Item("b", 3));

    // The written bytes read back into an equal inventory.
    std::string bytes = stream_bytes([&](tovre::io::OStream& out) { inv.write(out); });
    lg::Inventory back;
    read_stream(bytes, [&](tovre::io::IStream& in) { back.read(in); });
    EXPECT_EQ(back.items(), inv.items());
    lg::Inventory empty;
    bytes = stream_bytes([&](tovre::io::OStream& out) { empty.write(out); });
    // For an empty inventory, everything after the first 21 bytes of the stream is five zero
    // bytes.
    EXPECT_EQ(bytes.substr(21), std::string("\0\0\0\0\0", 5));
}

// The lamp lights only when the inventory holds an item whose presentation carries the fire key.
TEST_F(Objects, LightSwitchConsumesOneItem) {
    auto lamp = add_presentation(*manager, "lamp.png");
    lamp->light_source.reset(new lg::PresentationData::LightSource);
    lamp->light_source->turn_on_obj_key = "fire";
    add_static(*manager, "lamp", "lamp.png");
    add_presentation(*manager, "match.png", "", {"fire"});
    add_static(*manager, "match", "match.png", true);
    auto obj = place("lamp", 100, 100);

    EXPECT_FALSE(obj->on_click());  // no match: nothing happens
    EXPECT_FALSE(obj->light_on());
    EXPECT_EQ(creator->count(GameActionType::light_source_changed), 0);

    // Two matches: the click lights the lamp and uses up exactly one of them.
    game->inventory().add_item("match");
    game->inventory().add_item("match");
    EXPECT_TRUE(obj->on_click());
    EXPECT_TRUE(obj->light_on());
    ASSERT_EQ(game->inventory().items().size(), 1u);
    EXPECT_EQ(game->inventory().items()[0].second, 1);
    // The light action holds the object through a weak reference, which locks to the clicked
    // object.
    auto action = creator->last(GameActionType::light_source_changed);
    ASSERT_TRUE(action);
    EXPECT_EQ(boost::dynamic_pointer_cast<lg::GameActionLightSourceChange>(action->data)->object.lock(), obj);

    // turn_off_available was never set, so a lit lamp refuses the click and nothing more is
    // consumed.
    EXPECT_FALSE(obj->on_click());  // cannot be turned off
    EXPECT_TRUE(obj->light_on());
    EXPECT_EQ(game->inventory().items()[0].second, 1);

    // With no key and switching off allowed, clicks toggle the light both ways and take no item.
    lamp->light_source->turn_on_obj_key.clear();
    lamp->light_source->turn_off_available = true;
    EXPECT_TRUE(obj->on_click());
    EXPECT_FALSE(obj->light_on());
    EXPECT_TRUE(obj->on_click());  // an empty key lights by any click
    EXPECT_TRUE(obj->light_on());
    EXPECT_EQ(game->inventory().items()[0].second, 1);
}

TEST_F(Objects, LightCursorKinds) {
    auto lamp = add_presentation(*manager, "lamp.png");
    lamp->light_source.reset(new lg::PresentationData::LightSource);
    add_static(*manager, "lamp", "lamp.png");
    add_presentation(*manager, "match.png", "", {"fire"});
    add_static(*manager, "match", "match.png", true);
    auto obj = place("lamp", 100, 100);
    // The cursor sits on the lamp for every case, so each kind comes from the light state alone.
    creator->cursor = {100, 100};
    struct Case {
        std::string key;
        bool has_match, on, off_available;
        int32_t kind;
    };
    // An empty key gives turn_on; a needed key that is held gives match, and one not held gives
    // pointer; a lit lamp gives turn_off only when switching off is allowed.
    const Case cases[] = {{"", false, false, false, lg::CursorKind::turn_on},
                          {"fire", true, false, false, lg::CursorKind::match},
                          {"fire", false, false, false, lg::CursorKind::pointer},
                          {"fire", false, true, true, lg::CursorKind::turn_off},
                          {"fire", false, true, false, lg::CursorKind::pointer}};
    for (const Case& c : cases) {
        lamp->light_source->turn_on_obj_key = c.key;
        lamp->light_source->turn_off_available = c.off_available;
        // The inventory is emptied before each case so a match from an earlier case cannot carry
        // over.
        game->inventory().clear();
        if (c.has_match) game->inventory().add_item("match");
        obj->set_light_on(c.on);
        game->update(0.01f);
        EXPECT_EQ(game->cursor_kind(), c.kind) << c.key << c.on << c.off_available;
    }
    // Away from the lamp the cursor is the pointer, even though an empty key over it would give
    // turn_on.
    creator->cursor = {300, 300};  // not over the lamp
    lamp->light_source->turn_on_obj_key.clear();
    obj->set_light_on(false);
    game->update(0.01f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::pointer);
}

// An object finds its catalogue entries again after each change that can
// give it other ones: its name, the catalogue, an entry replaced, an entry
// added after a miss.
TEST_F(Objects, CatalogueEntriesFollowTheirChanges) {
    add_presentation(*manager, "lamp.png");
    add_static(*manager, "lamp", "lamp.png");
    add_presentation(*manager, "match.png");
    add_static(*manager, "match", "match.png");
    auto obj = place("lamp", 100, 100);
    ASSERT_TRUE(obj->presentation_data());
    EXPECT_EQ(obj->presentation_data()->file_name, "lamp.png");

    // A second catalogue where match points at other.png instead of match.png.
    auto other = boost::make_shared<lg::ObjsDataManager>();
    add_presentation(*other, "other.png");
    add_static(*other, "match", "other.png");
    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* data_name;      // "" for none
        const char* presentation;   // "" for none
    };
    // The cases run in order and build on each other: the entry replaced and entry added cases
    // change the other catalogue, which only the second case made active.
    const Case cases[] = {
        {"renamed", [&] { obj->set_name("match"); }, "match", "match.png"},
        {"other catalogue", [&] { game->set_objs_data_manager(other); }, "match", "other.png"},
        {"entry replaced", [&] { add_static(*other, "match", "third.png"); add_presentation(*other, "third.png"); },
         "match", "third.png"},
        {"unknown name", [&] { obj->set_name("ghost"); }, "", ""},
        {"entry added", [&] { add_static(*other, "ghost", "other.png"); }, "ghost", "other.png"},
    };
    for (const Case& c : cases) {
        c.apply();
        // Each case is checked right after the change and again after an update, to show the new
        // entries are found and then kept.
        for (int pass = 0; pass < 2; ++pass) {  // found, then kept
            const lg::ObjData* d = obj->data();
            // A missing entry compares as the empty string given for none in the table.
            EXPECT_EQ(d ? d->name() : std::string(), c.data_name) << c.change;
            const auto p = obj->presentation_data();
            EXPECT_EQ(p ? p->file_name : std::string(), c.presentation) << c.change;
            game->update(0.01f);
        }
    }
}

// A locked door with a key name: without the key a click does nothing and no unlock action is
// sent.
TEST_F(Objects, KeyLockUnlocksOnceAfterEffect) {
    lg::DynObjRecord r = door("d1");
    r.locked = true;
    r.key_name = "key";
    auto obj = game->create_dyn_obj(r);
    ASSERT_TRUE(obj);
    EXPECT_FALSE(obj->on_click());
    EXPECT_TRUE(obj->locked());
    EXPECT_EQ(creator->count(GameActionType::unlock), 0);

    game->inventory().add_item("key");
    game->inventory().add_item("key");
    // With two keys the click unlocks, deactivates the door, leaves the unlock pending and uses up
    // one key.
    EXPECT_TRUE(obj->on_click());
    EXPECT_FALSE(obj->locked());
    EXPECT_FALSE(obj->active());
    EXPECT_TRUE(obj->unlock_pending());
    EXPECT_EQ(game->inventory().items()[0].second, 1);
    // The unlock action carries a completion callback and a plain pointer to the door.
    auto unlock = boost::dynamic_pointer_cast<lg::GameActionDynObjUnlock>(creator->last(GameActionType::unlock)->data);
    ASSERT_TRUE(unlock && unlock->on_done);
    EXPECT_EQ(unlock->object, obj.get());

    EXPECT_FALSE(obj->on_click());  // inactive while the effect plays
    // While the unlock effect is pending an update does not switch the door.
    game->update(0.01f);
    EXPECT_EQ(obj->current_state(), 0);

    // The completion callback reactivates the door; the switch itself waits for the next update,
    // which sends exactly one dyn_obj_switched.
    unlock->on_done();
    EXPECT_TRUE(obj->active());
    EXPECT_FALSE(obj->unlock_pending());
    EXPECT_EQ(creator->count(GameActionType::dyn_obj_switched), 0);
    game->update(0.01f);
    EXPECT_EQ(obj->current_state(), 1);
    EXPECT_EQ(obj->presentation(), r.states[1].presentation);
    EXPECT_EQ(creator->count(GameActionType::dyn_obj_switched), 1);
    // A further update keeps state 1, so the pending switch is used up once.
    game->update(0.01f);
    EXPECT_EQ(obj->current_state(), 1);

    // In the last state a click wraps back to state 0.
    EXPECT_TRUE(obj->on_click());  // open now: cycles back
    EXPECT_EQ(obj->current_state(), 0);
}

TEST_F(Objects, SynchronousUnlockLeavesNothingPending) {
    // This listener finishes the unlock inside the dispatch of the action, so the completion
    // callback has already run when on_click returns.
    creator->listen(GameActionType::unlock, [](const lg::GameAction& a) {
        auto& p = static_cast<lg::GameActionDynObjUnlock&>(*a.data);
        p.on_done();
        p.completed = true;
    });
    lg::DynObjRecord r = door("d1");
    r.locked = true;
    r.key_name = "key";
    auto obj = game->create_dyn_obj(r);
    game->inventory().add_item("key");
    EXPECT_TRUE(obj->on_click());
    EXPECT_FALSE(obj->unlock_pending());
    EXPECT_TRUE(obj->switch_pending());
    // The copy is taken while the switch is still pending, before the update performs it on the
    // live door.
    auto back = round_trip(obj);
    game->update(0.01f);
    EXPECT_EQ(obj->current_state(), 1);
    // The save taken before the update switches exactly once too.
    EXPECT_TRUE(back->switch_pending());
    EXPECT_FALSE(back->unlock_pending());
}

TEST_F(Objects, MiniGameLock) {
    lg::DynObjRecord r = door("d1");
    r.mini_game_type = "pipe";
    r.mini_game_id = "p1";
    r.locked = true;
    r.key_name = "key";
    auto obj = game->create_dyn_obj(r);
    game->inventory().add_item("key");
    // With a mini game set, the click starts the mini game instead of unlocking; the door stays
    // locked and active meanwhile.
    EXPECT_TRUE(obj->on_click());
    auto run = boost::dynamic_pointer_cast<lg::GameActionRunMiniGame>(creator->last(GameActionType::run_mini_game)->data);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->mini_game_type, "pipe");
    EXPECT_EQ(run->mini_game_id, "p1");
    EXPECT_TRUE(obj->locked());
    EXPECT_TRUE(obj->active());

    // A failed mini game changes nothing and sends no unlock.
    run->on_finish(false);
    EXPECT_TRUE(obj->locked());
    EXPECT_TRUE(obj->active());
    EXPECT_EQ(creator->count(GameActionType::unlock), 0);

    run->on_finish(true);
    EXPECT_FALSE(obj->locked());
    EXPECT_EQ(creator->count(GameActionType::unlock), 1);
    EXPECT_EQ(game->inventory().items().size(), 1u);  // the key is not consumed
    run->on_finish(true);  // a second answer changes nothing
    EXPECT_EQ(creator->count(GameActionType::unlock), 1);
}

TEST_F(Objects, CallbacksOutlivingTheirObjectDoNothing) {
    lg::DynObjRecord r = door("d1");
    r.locked = true;
    r.key_name = "key";
    lg::DynObjRecord m = door("d2");
    m.mini_game_type = "gears";
    m.mini_game_id = "g";
    auto keyed = game->create_dyn_obj(r);
    auto gamed = game->create_dyn_obj(m);
    game->inventory().add_item("key");
    keyed->on_click();
    gamed->on_click();
    // The callbacks are copied out so they survive the actions that carried them.
    const boost::function<void()> on_done =
        boost::dynamic_pointer_cast<lg::GameActionDynObjUnlock>(creator->last(GameActionType::unlock)->data)->on_done;
    const boost::function<void(bool)> on_finish =
        boost::dynamic_pointer_cast<lg::GameActionRunMiniGame>(creator->last(GameActionType::run_mini_game)->data)->on_finish;
    // Clearing the actions first means any action sent by the late callbacks would show.
    creator->actions.clear();
    keyed.reset();
    gamed.reset();
    game.reset();  // the level ends while the view still holds the callbacks
    on_done();
    on_finish(true);
    EXPECT_TRUE(creator->actions.empty());
}

TEST_F(Objects, DynamicObjectWithoutStatesIsSkipped) {
    // A record with no states is refused: no object is returned, none is added, and an error is
    // logged.
    auto none = game->create_dyn_obj(door("empty", 0));
    EXPECT_FALSE(none);
    EXPECT_TRUE(game->objects().empty());
    EXPECT_TRUE(game->find_dyn_obj("empty").expired());
    ASSERT_FALSE(g_log.empty());
    EXPECT_NE(g_log.back().find("has no states"), std::string::npos);
    // The line starts with the Logic.Game channel and category 1; the prefix is exactly 13
    // characters.
    EXPECT_EQ(g_log.back().substr(0, 13), "Logic.Game|1|");
}

TEST_F(Objects, LookupsByIdAndOrder) {
    auto a = game->create_dyn_obj(door("a"));
    add_presentation(*manager, "cup.png");
    add_static(*manager, "cup", "cup.png");
    // The placed cup is not a dynamic object, so it takes no place among the dynamic indexes and b
    // is index 1.
    place("cup", 10, 10);
    auto b = game->create_dyn_obj(door("b"));
    EXPECT_EQ(game->find_dyn_obj("b").lock(), b);
    // Ids are matched case-sensitively.
    EXPECT_TRUE(game->find_dyn_obj("B").expired());
    EXPECT_EQ(game->nth_dyn_obj(0).lock(), a);
    EXPECT_EQ(game->nth_dyn_obj(1).lock(), b);
    EXPECT_TRUE(game->nth_dyn_obj(2).expired());
    EXPECT_EQ(game->find_object(b.get()), b);
    // The creator is told of every created object, the cup included, so b is the third one added.
    ASSERT_EQ(creator->added.size(), 3u);
    EXPECT_EQ(creator->added[2].lock(), b);
}

TEST_F(Objects, DynamicCursorKinds) {
    // Three states, the second one a close-up, with the cursor over state 0 of the door.
    lg::DynObjRecord r = door("d1", 3);
    r.states[1].separate_window = true;
    auto obj = game->create_dyn_obj(r);
    creator->cursor = {100, 100};
    game->update(0.01f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::magnify);  // the next state is a close-up
    // Locking with a key turns the cursor into the lock, and an inactive door shows only the
    // pointer.
    obj->lock_with_key("key");
    game->update(0.01f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::lock);
    obj->set_necessary_active(false);
    game->update(0.01f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::pointer);
    EXPECT_EQ(creator->count(GameActionType::dyn_obj_activated), 0);
    // Setting active twice sends one dyn_obj_activated, so only a change of value is announced.
    obj->set_necessary_active(true);
    obj->set_necessary_active(true);
    EXPECT_EQ(creator->count(GameActionType::dyn_obj_activated), 1);

    // Both states of this second door sit at 400, 400, so the cursor there is over it alone; its
    // next state is no close-up and the cursor is lock_open.
    lg::DynObjRecord plain = door("d2");
    plain.states[0].presentation.position = {400, 400};
    plain.states[1].presentation.position = {400, 400};
    game->create_dyn_obj(plain);
    creator->cursor = {400, 400};
    game->update(0.01f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::lock_open);
}

TEST_F(Objects, SeparateWindowLimitsClicks) {
    lg::DynObjRecord r = door("box", 2);
    r.states[1].separate_window = true;
    auto box = game->create_dyn_obj(r);
    auto other = game->create_dyn_obj(door("other"));
    add_presentation(*manager, "coin.png");
    add_static(*manager, "coin", "coin.png");
    // The coin is bound to box and has one presentation for each of the box's two states.
    lg::ObjPlacement inside("coin", "", {0, 0}, at(50, 50), "box", {at(50, 50), at(60, 60)}, false);
    auto coin = game->create_placed_obj(inside);
    ASSERT_EQ(coin->bound_dyn_obj().lock(), box);

    // State 1 of the box is a close-up; while it is shown only the box and objects bound to it can
    // be clicked.
    EXPECT_TRUE(box->on_click());
    EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), box);
    EXPECT_TRUE(game->can_click(box.get()));
    EXPECT_TRUE(game->can_click(coin.get()));
    EXPECT_FALSE(game->can_click(other.get()));
    EXPECT_FALSE(box->on_click());  // a close-up is left through the game, not by a click
    game->update(0.01f);
    // The coin takes the presentation that matches the box's current state, here the second one.
    EXPECT_EQ(coin->presentation(), at(60, 60));  // follows the box's state

    // Switching the box on leaves state 1 and closes the close-up, so other objects can be clicked
    // again.
    box->switch_to_next_state();
    EXPECT_TRUE(game->dyn_obj_in_separate_window().expired());
    EXPECT_TRUE(game->can_click(other.get()));
    game->update(0.01f);
    EXPECT_EQ(coin->presentation(), at(50, 50));
}

TEST_F(Objects, BoundObjectWithTooFewPresentationsKeepsItsOwn) {
    auto box = game->create_dyn_obj(door("box", 3));
    add_presentation(*manager, "coin.png");
    add_static(*manager, "coin", "coin.png");
    // The coin has one bound presentation for a three-state box.
    lg::ObjPlacement p("coin", "", {0, 0}, at(5, 5), "box", {at(1, 1)}, false);
    auto coin = game->create_placed_obj(p);
    // In state 1 there is no matching presentation, so the coin keeps the one from its own
    // placement.
    box->switch_to_next_state();
    game->update(0.01f);
    EXPECT_EQ(coin->presentation(), at(5, 5));
    // Once the test drops the box and the level geometry is set anew, the coin's link to the box
    // has expired.
    box.reset();
    game->set_geometry({lg::LevelWindow(0, 0, 800, 600)}, {{800, 600}});
    EXPECT_TRUE(coin->bound_dyn_obj().expired());
}

TEST_F(Objects, AnimatedSpawnsOnceAndDisablesParent) {
    add_presentation(*manager, "tap_0.png");
    add_presentation(*manager, "tap_1.png");
    add_presentation(*manager, "drop.png");
    add_static(*manager, "drop", "drop.png");
    // State 0 plays for one second, then spawns a drop offset by (5, -3) and disables the tap
    // while that drop exists; state 1 only plays for half a second.
    boost::shared_ptr<lg::AnimatedObjData> tap(new lg::AnimatedObjData);
    tap->set_name("tap");
    tap->states.current = 0;
    lg::AnimatedObjData::State s0;
    s0.presentation = "tap_0.png";
    s0.animation = "tap_anim.png";
    s0.animation_time = 1.0f;
    s0.obj_new_name = "drop";
    s0.obj_new_position_delta = {5, -3};
    s0.obj_new_limitation = lg::AnimatedObjData::kDisableParent;
    lg::AnimatedObjData::State s1;
    s1.presentation = "tap_1.png";
    s1.animation = "tap_anim2.png";
    s1.animation_time = 0.5f;
    tap->states.states = {s0, s1};
    manager->data()->objects["tap"] = tap;

    auto obj = boost::dynamic_pointer_cast<lg::AnimatedObj>(place("tap", 100, 100, 4));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->presentation_name(), "tap_0.png");
    creator->cursor = {100, 100};
    game->update(0.1f);
    // The tap can be played, so the cursor over it is lock_open.
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::lock_open);

    // The click sends the state's animation with its time and hides the still presentation while
    // it plays.
    EXPECT_TRUE(obj->on_click());
    auto anim = boost::dynamic_pointer_cast<lg::GameActionAnimation>(creator->last(GameActionType::animation)->data);
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->name, "tap_anim.png");
    EXPECT_EQ(anim->time, 1.0f);
    EXPECT_EQ(obj->presentation_name(), "");
    // After 0.5 s of a 1 s animation nothing has spawned yet; the next 0.6 s passes the end.
    game->update(0.5f);
    EXPECT_EQ(game->objects().size(), 1u);
    game->update(0.6f);  // the animation ends: the drop appears once
    ASSERT_EQ(game->objects().size(), 2u);
    auto drop = boost::dynamic_pointer_cast<lg::MaterialObj>(game->objects().back());
    EXPECT_EQ(drop->name(), "drop");
    // The drop sits at (100 + 5, 100 - 3) = (105, 97) and inherits level 4 from the tap.
    EXPECT_EQ(drop->presentation().position, tovre::math::Point2f(105, 97));
    EXPECT_EQ(drop->presentation().level, 4);
    EXPECT_EQ(obj->presentation_name(), "tap_1.png");
    EXPECT_EQ(obj->states().current, 1);

    // The drop of the previous state still exists: the tap cannot play.
    EXPECT_FALSE(obj->can_animate());
    EXPECT_FALSE(obj->on_click());
    // The drop is taken and the test drops its handle, after which the tap may play again.
    game->take(drop.get());
    game->update(0.1f);
    drop.reset();
    EXPECT_TRUE(obj->can_animate());
    // State 1 plays 0.5 s, so the 0.6 s update ends it and the states wrap to 0.
    EXPECT_TRUE(obj->on_click());
    game->update(0.6f);
    EXPECT_EQ(obj->states().current, 0);
    // Playing state 0 again spawns nothing: its spawn count stays at 1.
    EXPECT_TRUE(obj->on_click());  // back in state 0: it spawned there already
    game->update(1.1f);
    EXPECT_EQ(game->objects().size(), 1u);
    EXPECT_EQ(obj->spawned()[0].count, 1);
}

TEST_F(Objects, AnimatedEndsItsAnimationsTimeAfterTheClickAndCyclesBackToTheFirstState) {
    // Three states of different times; the object waits a while before its
    // first click, and each state is clicked some time after it began.
    boost::shared_ptr<lg::AnimatedObjData> cog(new lg::AnimatedObjData);
    cog->set_name("cog");
    cog->states.current = 0;
    // Animation times of the three states, indexed by state.
    const float times[] = {1.0f, 0.5f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        add_presentation(*manager, "cog_" + n + ".png");
        // Each state: still picture, animation, time, no object to spawn, zero offset, no
        // limitation.
        cog->states.states.push_back({"cog_" + n + ".png", "cog_turn" + n + ".png", times[i], "", {0, 0}, 0});
    }
    manager->data()->objects["cog"] = cog;
    auto obj = boost::dynamic_pointer_cast<lg::AnimatedObj>(place("cog", 10, 10));
    ASSERT_TRUE(obj);
    struct Step {
        float wait;      // the game's time runs on this long, then:
        bool animating;  // still playing
        int32_t state;   // the current state
        bool click;      // then the object is clicked
    };
    // Times in eighths of a second: the sums are exact.
    const Step steps[] = {
        {3.0f, false, 0, true},     // t 3: plays until 4
        {0.75f, true, 0, false},    // t 3.75
        {0.5f, false, 1, false},    // t 4.25: the second state begins
        {1.0f, false, 1, true},     // t 5.25: plays until 5.75
        {0.25f, true, 1, true},     // t 5.5: clicked again, plays until 6
        {0.375f, true, 1, false},   // t 5.875
        {0.25f, false, 2, true},    // t 6.125: plays until 8.125
        {1.75f, true, 2, false},    // t 7.875
        {0.5f, false, 0, true},     // t 8.375: after the last state, the first again
        {1.25f, false, 1, false},   // t 9.625
    };
    int clicks = 0;
    // Each step first advances the game, then checks the state, then optionally clicks.
    for (const Step& s : steps) {
        game->update(s.wait);
        SCOPED_TRACE("at " + std::to_string(game->elapsed_time()));
        EXPECT_EQ(obj->animating(), s.animating);
        ASSERT_EQ(obj->states().current, s.state);
        // While an animation plays the object shows no still picture.
        EXPECT_EQ(obj->presentation_name(), s.animating ? "" : "cog_" + std::to_string(s.state) + ".png");
        if (!s.click) continue;
        EXPECT_TRUE(obj->on_click());
        ++clicks;
        auto anim = boost::dynamic_pointer_cast<lg::GameActionAnimation>(creator->last(GameActionType::animation)->data);
        ASSERT_TRUE(anim);
        // The animation sent by each click is named after, and timed by, the current state.
        EXPECT_EQ(anim->name, "cog_turn" + std::to_string(s.state) + ".png");
        EXPECT_EQ(anim->time, times[s.state]);
    }
    // Every click sent one animation, including the click at t 5.5 during play.
    EXPECT_EQ(creator->count(GameActionType::animation), clicks);
    // No state names an object to spawn, so the cog stays the only object.
    EXPECT_EQ(game->objects().size(), 1u);
}

TEST_F(Objects, AnimatedWithoutAnimationIgnoresClicks) {
    add_presentation(*manager, "still.png");
    boost::shared_ptr<lg::AnimatedObjData> still(new lg::AnimatedObjData);
    still->set_name("still");
    still->states.current = 0;
    // A state with an empty animation name.
    still->states.states.push_back({"still.png", "", 0.0f, "", {0, 0}, 0});
    manager->data()->objects["still"] = still;
    auto obj = boost::dynamic_pointer_cast<lg::AnimatedObj>(place("still", 10, 10));
    // With no animation the click is refused, nothing is sent, and the cursor over it stays the
    // pointer.
    EXPECT_FALSE(obj->on_click());
    EXPECT_EQ(creator->count(GameActionType::animation), 0);
    creator->cursor = {10, 10};
    game->update(0.1f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::pointer);
}

TEST_F(Objects, CompoundAttachesPartsInOrder) {
    add_presentation(*manager, "candle_0.png");
    add_presentation(*manager, "candle_1.png");
    auto lit = add_presentation(*manager, "candle_2.png");
    lit->light_source.reset(new lg::PresentationData::LightSource);
    lit->light_source->turn_on_obj_key = "fire";
    add_presentation(*manager, "wick.png");
    add_presentation(*manager, "match.png", "", {"fire"});
    add_static(*manager, "wick", "wick.png", true);
    add_static(*manager, "match", "match.png", true);
    // The candle takes holder first, then wick; the wick's presentation candle_2.png is a light
    // source keyed on fire.
    boost::shared_ptr<lg::CompoundObjData> candle(new lg::CompoundObjData);
    candle->set_name("candle");
    candle->presentation = "candle_0.png";
    candle->parts = {{"holder", "candle_1.png"}, {"wick", "candle_2.png"}};
    manager->data()->objects["candle"] = candle;
    // The single-part compound that names the light part.
    boost::shared_ptr<lg::CompoundObjData> lamp(new lg::CompoundObjData);
    lamp->set_name("lamp");
    lamp->presentation = "candle_0.png";
    lamp->parts = {{"wick", "candle_2.png"}};
    manager->data()->objects["lamp"] = lamp;
    // Resets the shared light-source names so values from other tests cannot leak in.
    lg::LightSourceNames::instance() = lg::LightSourceNames();

    auto obj = boost::dynamic_pointer_cast<lg::CompoundObj>(place("candle", 200, 200));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->presentation_name(), "candle_0.png");
    creator->cursor = {200, 200};
    game->inventory().add_item("wick");
    // A wick is held, but parts attach in order and the holder comes first, so the click and the
    // cursor both refuse.
    EXPECT_FALSE(obj->on_click());  // the holder comes first
    game->update(0.1f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::pointer);
    EXPECT_EQ(creator->count(GameActionType::compound_obj_changed), 0);

    // With the holder held the cursor offers attach; the click uses it up and shows the holder's
    // presentation.
    game->inventory().add_item("holder");
    game->update(0.1f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::attach);
    EXPECT_TRUE(obj->on_click());
    EXPECT_EQ(obj->presentation_name(), "candle_1.png");
    EXPECT_FALSE(game->inventory().has_item("holder"));
    EXPECT_EQ(creator->count(GameActionType::compound_obj_changed), 1);
    game->update(0.1f);
    EXPECT_EQ(game->cursor_kind(), lg::CursorKind::candle);  // the wick is the light part

    // Attaching the wick empties the parts list and shows the lit-able presentation.
    EXPECT_TRUE(obj->on_click());
    EXPECT_TRUE(obj->parts().empty());
    EXPECT_EQ(obj->presentation_name(), "candle_2.png");
    EXPECT_FALSE(obj->on_click());  // nothing left but the light, and no match
    game->inventory().add_item("match");
    // The match carries the fire key, so the finished candle now lights.
    EXPECT_TRUE(obj->on_click());
    EXPECT_TRUE(obj->light_on());

    // Names are taken from the catalogue: lamp, the compound with one part, gives the light part
    // wick, and match, whose presentation carries fire, is the key object.
    const lg::LightSourceNames& names = lg::LightSourceNames::get(*manager);
    EXPECT_EQ(names.light_part_name, "wick");
    EXPECT_EQ(names.compound_name, "lamp");
    EXPECT_EQ(names.key_obj_name, "match");
    EXPECT_EQ(names.compound_presentation, "candle_0.png");
    EXPECT_EQ(names.light_part_presentation, "candle_2.png");
}

TEST(LightSourceNamesTest, EmptyCatalogueFillsAgain) {
    lg::ObjsDataManager manager;
    // With an empty catalogue the names are empty; the later calls show that an empty result is
    // filled in again once entries exist.
    lg::LightSourceNames::instance() = lg::LightSourceNames();
    EXPECT_EQ(lg::LightSourceNames::get(manager).light_part_name, "");
    add_presentation(manager, "torch.png");
    auto lit = add_presentation(manager, "torch_lit.png");
    lit->light_source.reset(new lg::PresentationData::LightSource);
    lit->light_source->turn_on_obj_key = "fire";
    add_presentation(manager, "flint.png", "", {"fire"});
    add_static(manager, "flint", "flint.png", true);
    boost::shared_ptr<lg::CompoundObjData> torch(new lg::CompoundObjData);
    torch->set_name("torch");
    torch->presentation = "torch.png";
    torch->parts = {{"rag", "torch_lit.png"}};
    manager.data()->objects["torch"] = torch;
    // Flint is found as the key object through the fire key on its presentation.
    EXPECT_EQ(lg::LightSourceNames::get(manager).key_obj_name, "flint");
    EXPECT_TRUE(lg::LightSourceNames::get(manager).complete());
    // Resets the shared names again so later tests start clean.
    lg::LightSourceNames::instance() = lg::LightSourceNames();
}

TEST_F(Objects, SecondCloseUpSwitchesTheFirstAway) {
    lg::DynObjRecord a = door("a", 2);
    a.states[1].separate_window = true;
    lg::DynObjRecord b = door("b", 2);
    b.states[1].separate_window = true;
    auto first = game->create_dyn_obj(a);
    auto second = game->create_dyn_obj(b);
    EXPECT_TRUE(first->on_click());
    EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), first);
    // Opening a second close-up switches the first back to state 0: three switches in all, the
    // first open, the second open and the first closed.
    second->switch_to_next_state();
    EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), second);
    EXPECT_EQ(first->current_state(), 0);
    EXPECT_EQ(creator->count(GameActionType::dyn_obj_switched), 3);
    g_log.clear();
    // Closing a close-up that is not the one shown logs a failed expectation with an empty channel
    // and category 1, and leaves the second one open.
    game->close_separate_window(first.get());  // not the one shown: logged, kept
    EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), second);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "|1|EXPECT: m_dyn_obj_in_separate_window.lock().get() == obj");
    // An out-of-range window index gives a window of zero width.
    EXPECT_EQ(game->window(5).w, 0.0f);  // an index outside the list
}

// A close-up opened while the level is in the differences mode: the rule is
// logged and the close-up opens all the same; other modes log nothing.
TEST_F(Objects, ACloseUpInTheDifferencesModeIsLoggedAndOpens) {
    // Each mode gets its own temp folder and level file, with the play mode written into the play
    // parameters.
    for (const char* mode : {"by_title", "search_differences"}) {
        varnok_test::TempDir dir;
        dir.write("d.xml", std::string("<root><level><play_params play_mode=\"") + mode +
                               R"("><necessary_objects num="0"/></play_params>
                                  <window0 position="0;0" dimensions="400;600"/>
                                  <window1 position="400;0" dimensions="400;600"/></level></root>)");
        {
            // The level is loaded with the temp folder as current folder, where d.xml was written.
            varnok_test::ScopedCurrentFolder here(dir.path());
            game->level_marking().load(*game, "d", true);
        }
        // The box id includes the mode, so each pass creates a distinct object.
        lg::DynObjRecord r = door(std::string("box_") + mode, 2);
        r.states[1].separate_window = true;
        auto box = game->create_dyn_obj(r);
        // Clearing first means only lines logged by opening the close-up are compared.
        g_log.clear();
        box->switch_to_next_state();
        EXPECT_EQ(game->dyn_obj_in_separate_window().lock(), box) << mode;
        const std::vector<std::string> expected =
            std::string(mode) == "search_differences"
                ? std::vector<std::string>{"|1|EXPECT: level_marking().play_params().play_mode() != search_differences"}
                : std::vector<std::string>{};
        EXPECT_EQ(g_log, expected) << mode;
        // Leaves the close-up before the next mode, so the next box is the only one shown.
        box->switch_to_next_state();
    }
}
