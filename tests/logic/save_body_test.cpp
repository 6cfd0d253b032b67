// The stored bytes of a running level's game body, built by hand from the
// record layout: a writer and a reader that agreed on a wrong order or a
// wrong width would still round-trip, but not match these bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "logic/game.h"
#include "logic/mission.h"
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
        std::string s = le32(identity++) + name_of(cls) + le32(static_cast<std::int32_t>(body.size())) + body;
        s += le32(identity++) + name_of("long") + le32(4) + le32(0);
        return s;
    }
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
    static std::string body(Refs& refs, int32_t objects, const std::function<std::string(Refs&)>& records) {
        std::string e;
        e += u8(0);                                              // version
        e += u8(1);                                              // running
        e += f32(0.0f);                                          // elapsed time
        e += f32(std::numeric_limits<float>::infinity());       // time limit
        e += u8(0);                                              // load notice
        e += le32(3);                                            // configured lives
        e += le32(0);                                            // counter
        e += refs.shared("class tovre::varnok::logic::Mission", u8(0) + le32(lg::Mission::running));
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
        e += Refs::null();                                       // no close-up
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
