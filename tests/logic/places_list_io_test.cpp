// The list of places as the level's ".dat" file and the editor's snapshots
// store it: write_places and read_places, with the count marker, an empty
// list, a count above the records present, one no bytes could hold and a
// record cut short.
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <string>

#include "logic/planes.h"
#include "tests/common/stream_test_support.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
namespace lg = tovre::varnok::logic;
using varnok_test::le32;

lg::Place place_at(float x) {
    lg::Place p(lg::ObjPresentation(0, 1, {x, 4.0f}, 7, true));
    p.fixed_obj_name = "apple";
    p.keys.add("fruit");
    return p;
}

std::string record_of(const lg::Place& p) {
    io::MemBuf buf;
    io::OStream out(&buf);
    p.write(out);
    return varnok_test::contents(buf);
}

TEST(PlacesListIo, WritesTheCountThenTheRecordsOfTheRange) {
    const std::list<lg::Place> places{place_at(1.0f), place_at(2.0f), place_at(3.0f)};
    io::MemBuf buf;
    io::OStream out(&buf);
    // The count is the caller's: here the first two places under a count of 2.
    lg::write_places(out, places.begin(), std::next(places.begin(), 2), 2);
    EXPECT_EQ(varnok_test::hex(varnok_test::contents(buf)),
              varnok_test::hex(le32(2) + record_of(place_at(1.0f)) + record_of(place_at(2.0f))));
}

TEST(PlacesListIo, ReadsCountsAsTheFileStoresThem) {
    const std::string one = record_of(place_at(1.0f));
    const std::string two = record_of(place_at(2.0f));
    ASSERT_GE(one.size(), 2u * 26u) << "a record is long enough for the counts below";
    const struct {
        const char* what;
        std::string bytes;
        std::size_t kept;
        bool good;
    } cases[] = {
        {"two places", le32(2) + one + two, 2, true},
        {"the marker -2, then the real count", le32(-2) + le32(2) + one + two, 2, true},
        {"a count of 0 reads nothing more", le32(0) + one, 0, true},
        {"a count above the records: the whole records are kept", le32(3) + one + two, 2, false},
        // A count the bytes left cannot hold (26 bytes is the smallest
        // record) still keeps the places before the damage.
        {"a count beyond the bytes left", le32(int32_t((one.size() + two.size()) / 26 + 1)) + one + two, 2, false},
        {"the largest count", le32(INT32_MAX) + one + two, 2, false},
        {"a negative count is compared unsigned", le32(-1) + one, 1, false},
        {"a record cut short is not kept", le32(2) + one + two.substr(0, two.size() - 1), 1, false},
        {"no count at all", "", 0, false},
    };
    for (const auto& c : cases) {
        io::MemBuf buf;
        varnok_test::fill(buf, c.bytes);
        io::IStream in(&buf);
        in.set_mask(0);
        std::list<lg::Place> places{place_at(9.0f)};
        lg::read_places(in, places);
        EXPECT_EQ(places.size(), c.kept) << c.what;
        EXPECT_EQ(in.good(), c.good) << c.what;
        float x = 1.0f;
        for (const lg::Place& p : places) {
            EXPECT_EQ(p.presentations.at(0).position.x, x) << c.what;
            EXPECT_TRUE(p.keys.contains("fruit")) << c.what;
            x += 1.0f;
        }
    }
}

}  // namespace
