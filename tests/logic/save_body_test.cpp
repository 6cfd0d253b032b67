// The stored bytes of a running level's game body, built by hand from the
// record layout: a writer and a reader that agreed on a wrong order or a
// wrong width would still round-trip, but not match these bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

TEST(SaveBody, BytesOfASmallRunningLevel) {
    RecordingCreator creator;
    lg::Game game;
    start_game(game, creator);
    game.inventory().add_item("key");
    game.inventory().add_item("key");
    game.inventory().add_item("map");
    creator.cursor = {700, 500};
    game.process_click();  // a bad click: error 2
    game.set_cursor_kind(3);

    std::stringbuf buf;
    tovre::io::OStream out(&buf);
    game.save(out);
    ASSERT_TRUE(out.good());

    Refs refs;
    std::string expected;
    expected += u8(0);                                            // version
    expected += u8(1);                                            // running
    expected += f32(0.0f);                                        // elapsed time
    expected += f32(std::numeric_limits<float>::infinity());     // time limit
    expected += u8(0);                                            // load notice
    expected += le32(3);                                          // configured lives
    expected += le32(0);                                          // counter
    expected += refs.shared("class tovre::varnok::logic::Mission", u8(0) + le32(lg::Mission::running));
    expected += le32(0);                                          // no objects
    expected += u8(0);                                            // picking index
    expected += u8(0) + le32(1) + u8(0) + f32(0) + f32(0) + f32(800) + f32(600);  // windows
    expected += u8(0) + le32(1) +
                refs.shared("class tovre::varnok::logic::Plane", u8(0) + f32(0) + f32(0) + f32(800) + f32(600));
    expected += le32(0);                                          // editor mode
    expected += u8(0) + le32(2) + u8(0) + str("key") + le32(2) + u8(0) + str("map") + le32(1);  // inventory
    expected += le32(3);                                          // lives
    expected += Refs::null();                                     // no task list
    expected += u8(0) + Refs::null();                             // pairs: nothing selected
    expected += u8(0) + f32(2.0f);                                // click error
    expected += le32(3);                                          // cursor kind
    expected += Refs::null();                                     // no close-up
    expected += f32(1.0f);                                        // tip charge, full
    EXPECT_EQ(hex(buf.str()), hex(expected));
}

}  // namespace
