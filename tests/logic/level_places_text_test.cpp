// The place tool's text form of a level's places.
#include <gtest/gtest.h>

#include <sstream>

#include "logic/data/places_text.h"

namespace {

namespace core = tovre::varnok::core;
namespace lg = tovre::varnok::logic;

// The input mixes a comment line, a blank line, a CRLF line end and leading spaces, so passing
// shows each is skipped or trimmed. The first place uses the x/y form with one presentation, and
// the second uses two at= entries.
TEST(PlacesText, ReadsEveryFieldAndRoundTrips) {
    std::istringstream in(
        "# comment\n\n"
        "place x=10 y=20 level=5 plane=1 keys=red,round fixed=vase shadow=s.png shadow_offset=3;-4 light=1\r\n"
        "  place bound=box at=1;2 at=3;4;7;2 hidden=0\n");
    std::list<lg::Place> places;
    std::string error;
    ASSERT_TRUE(core::parse_places(in, places, error)) << error;
    ASSERT_EQ(places.size(), 2u);
    const lg::Place& a = places.front();
    ASSERT_EQ(a.presentations.size(), 1u);
    // x and y together make the single presentation's position, here (10, 20).
    EXPECT_EQ(a.presentations[0].position, lg::Point2f(10, 20));
    EXPECT_EQ(a.presentations[0].level, 5);
    EXPECT_EQ(a.presentations[0].plane_index, 1);
    EXPECT_TRUE(a.presentations[0].visible);
    EXPECT_TRUE(a.keys.contains("red") && a.keys.contains("round"));
    EXPECT_EQ(a.fixed_obj_name, "vase");
    // shadow_offset is two numbers split by ';', so 3;-4 gives (3, -4).
    EXPECT_EQ(a.shadow_offset, lg::Point2f(3, -4));
    EXPECT_TRUE(a.light_on);
    const lg::Place& b = places.back();
    EXPECT_EQ(b.bound_obj_id, "box");
    ASSERT_EQ(b.presentations.size(), 2u);
    // at=3;4;7;2 reads as x;y;level;plane, while at=1;2 leaves level and plane at their defaults.
    EXPECT_EQ(b.presentations[1].level, 7);
    EXPECT_EQ(b.presentations[1].plane_index, 2);
    // Inside the closed box it is not shown, in the open one it is.
    EXPECT_FALSE(b.presentations[0].visible);
    // hidden=0 lists presentation indices, so only index 0 of the two is hidden.
    EXPECT_TRUE(b.presentations[1].visible);

    // Formatted text is compared rather than the places themselves: parsing the formatted output
    // must give the same text again.
    std::istringstream again(core::format_places(places));
    std::list<lg::Place> back;
    ASSERT_TRUE(core::parse_places(again, back, error)) << error;
    EXPECT_EQ(core::format_places(back), core::format_places(places));
}

TEST(PlacesText, RefusesBadLines) {
    for (const char* line : {"spot x=1 y=2", "place x=1 y=abc", "place x=1 y=2 colour=red", "place level=3",
                             "place at=1", "place x=1 y=2 shadow_offset=3", "place x=1 y",
                             // Level and plane numbers must fit an integer.
                             "place x=1 y=2 level=1E27", "place x=1 y=2 plane=-1E27", "place at=1;2;1E27",
                             "place at=1;2;3;nan", "place x=1 y=2 level=inf",
                             // Only the place's own presentations can be hidden.
                             "place x=1 y=2 hidden=1", "place at=1;2 at=3;4 hidden=0,2", "place x=1 y=2 hidden=-1",
                             "place x=1 y=2 hidden=a"}) {
        std::istringstream in(std::string("place x=0 y=0\n") + line + "\n");
        std::list<lg::Place> places;
        std::string error;
        EXPECT_FALSE(core::parse_places(in, places, error)) << line;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

}  // namespace
