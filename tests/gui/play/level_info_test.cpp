// The level info record of the level autosave, the level name rule, the
// mirrored cursor of the differences mode and the picture name of object
// data.
#include <gtest/gtest.h>

#include "gui/play/level_info.h"
#include "logic/game.h"
#include "logic/objs_data.h"
#include "tests/common/stream_test_support.h"
#include "tovre/io/stream.h"

namespace {

using namespace tovre::varnok;
using gui::LevelInfo;
namespace io = tovre::io;
using varnok_test::le32;
using varnok_test::u8;

// Serialises info into memory with write_optional_record and returns the bytes; the write itself
// must report success.
std::string record_of(const LevelInfo& info) {
    io::MemBuf buf;
    io::OStream out(&buf);
    EXPECT_TRUE(io::write_optional_record(out, info));
    return varnok_test::contents(buf);
}

TEST(LevelInfoRecord, StoredBytesWithAndWithoutLevelId) {
    // Without an id: version byte 0, flag byte 0, then the name's 32-bit length and its bytes, 8
    // bytes for "lv"; hex on both sides prints a mismatch readably.
    EXPECT_EQ(varnok_test::hex(record_of(LevelInfo("lv"))), varnok_test::hex(u8(0) + u8(0) + le32(2) + "lv"))
        << "a name alone: 5 + name-length bytes";
    // With an id the flag is 1 and the id's three parts follow as 32-bit little-endian words
    // before the name: 2 + 12 + 4 + 2 = 20 bytes.
    EXPECT_EQ(varnok_test::hex(record_of(LevelInfo(core::LevelID(1, 2, 3), "ab"))),
              varnok_test::hex(u8(0) + u8(1) + le32(1) + le32(2) + le32(3) + le32(2) + "ab"));
}

TEST(LevelInfoRecord, ReadGivesAFreshIdOrEmptiesIt) {
    // read_into starts with the name "old" and no id, so the checks show the read replacing them.
    LevelInfo read_into("old");
    io::MemBuf buf;
    // Version 7, flag 1, id 0,4,9, then a name of length 5.
    varnok_test::fill(buf, u8(7) + u8(1) + le32(0) + le32(4) + le32(9) + le32(5) + "hello");
    io::IStream in(&buf);
    ASSERT_TRUE(io::read_optional_record(in, read_into)) << "the version byte is not checked";
    ASSERT_TRUE(read_into.has_level_id());
    EXPECT_EQ(*read_into.level_id, core::LevelID(0, 4, 9));
    EXPECT_EQ(read_into.name, "hello");

    io::MemBuf buf2;
    varnok_test::fill(buf2, u8(0) + u8(0) + le32(1) + "x");
    io::IStream in2(&buf2);
    // Reading a record without an id into the same object clears the id read before.
    ASSERT_TRUE(io::read_optional_record(in2, read_into));
    EXPECT_FALSE(read_into.has_level_id());
    EXPECT_EQ(read_into.name, "x");
}

TEST(LevelInfoRecord, ANameLongerThanTheBytesLeftFails) {
    LevelInfo info;
    io::MemBuf buf;
    // The length claims 1000000 bytes while only 5 follow.
    varnok_test::fill(buf, u8(0) + u8(0) + le32(1000000) + "short");
    io::IStream in(&buf);
    in.set_mask(0);
    EXPECT_FALSE(io::read_optional_record(in, info));
    // A failed read leaves no partial name behind.
    EXPECT_TRUE(info.name.empty());
}

TEST(LevelInfoName, ATrailingXmlIsDropped) {
    EXPECT_EQ(gui::level_name_without_extension("Data/levels/a.xml"), "Data/levels/a");
    EXPECT_EQ(gui::level_name_without_extension("Data/levels/a"), "Data/levels/a");
    // Only a trailing ".xml" goes; one in the middle stays.
    EXPECT_EQ(gui::level_name_without_extension("a.xml.bak"), "a.xml.bak");
}

TEST(MirrorCursor, WindowZeroPointMirrorsToTheSameLocalPointOfWindowOne) {
    logic::Game game;
    // Two 395 by 480 windows side by side, at x 0 and x 405, both at y 60, on an 800 by 600
    // screen.
    game.set_geometry({logic::LevelWindow(0, 60, 395, 480), logic::LevelWindow(405, 60, 395, 480)}, {{800, 600}});
    game.level_marking().play_params().set_play_mode(logic::PlayMode::search_differences);
    gui::MirrorCursor mirror(game);
    const tovre::math::Point2f inside(10.0f, 80.0f);  // window 0's local (10, 20)
    EXPECT_TRUE(mirror.in_window(inside));
    // The same local point in window 1 is 405 + 10 = 415 and 60 + 20 = 80.
    const tovre::math::Point2f m = mirror.mirrored_point(inside);
    EXPECT_FLOAT_EQ(m.x, 415.0f);
    EXPECT_FLOAT_EQ(m.y, 80.0f);
    // Mirroring goes both ways: window 1's point maps back into window 0.
    const tovre::math::Point2f back = mirror.mirrored_point(m);
    EXPECT_FLOAT_EQ(back.x, 10.0f);
    EXPECT_FLOAT_EQ(back.y, 80.0f);

    // x 400 lies in the gap between the windows and y 10 above both, so the point is in no window
    // and mirrors to (0, 0).
    const tovre::math::Point2f outside(400.0f, 10.0f);
    EXPECT_FALSE(mirror.in_window(outside));
    EXPECT_EQ(mirror.mirrored_point(outside), tovre::math::Point2f(0.0f, 0.0f));

    game.level_marking().play_params().set_play_mode(logic::PlayMode::by_title);
    EXPECT_FALSE(mirror.in_window(inside)) << "only the differences mode mirrors";
}

TEST(PresentationScreenPosition, APlaneTheGameLacksIsSkipped) {
    logic::Game game;
    game.set_geometry({logic::LevelWindow(405, 60, 395, 480)}, {{800, 600}});
    game.scroll_planes(0.0f);
    logic::ObjPresentation p(0, 0, {10.0f, 20.0f}, 1, true);
    const tovre::math::Point2f on_plane = gui::presentation_screen_position(game, p);
    // The screen position adds the presentation's offset, the plane's offset and the window's
    // origin (405, 60).
    EXPECT_FLOAT_EQ(on_plane.x, 10.0f + game.plane(0)->x + 405.0f);
    EXPECT_FLOAT_EQ(on_plane.y, 20.0f + game.plane(0)->y + 60.0f);
    p.plane_index = -1;  // no plane: only the window moves it
    const tovre::math::Point2f no_plane = gui::presentation_screen_position(game, p);
    // Without a plane: 10 + 405 = 415 and 20 + 60 = 80.
    EXPECT_FLOAT_EQ(no_plane.x, 415.0f);
    EXPECT_FLOAT_EQ(no_plane.y, 80.0f);
}

TEST(ObjectDataImageName, EachKindAndDynamicDataDrawsNothing) {
    logic::StaticObjData s;
    s.presentation = "apple";
    EXPECT_EQ(gui::object_data_image_name(s), "apple");
    logic::CompoundObjData c;
    c.presentation = "candlestick";
    EXPECT_EQ(gui::object_data_image_name(c), "candlestick");
    logic::AnimatedObjData a;
    a.states.states.push_back({"cat_0", "", 0.0f, "", {0.0f, 0.0f}, 0});
    a.states.states.push_back({"cat_1", "", 0.0f, "", {0.0f, 0.0f}, 0});
    a.states.current = 1;
    // An animated object shows the state at index current, here the second.
    EXPECT_EQ(gui::object_data_image_name(a), "cat_1");
    logic::DynamicObjData d;
    d.presentations = {"door_closed", "door_open"};
    // Dynamic data holds several presentations and gives an empty name.
    EXPECT_EQ(gui::object_data_image_name(d), "") << "no picture name, and no error";
}

}  // namespace
