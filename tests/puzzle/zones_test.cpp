/*
 * Checks the zones used for random placement. A ZoneBox is a half-open rectangle with an area, a
 * centre, a half diagonal and random points drawn from the installed generator. A ZoneCompound
 * combines child zones and picks one of them by area. ListedDraws and FixedDraw, installed through
 * ScopedGenerator, replace the global generator so that every draw is known. The stream tests
 * write zones to the library's object stream and read them back, checking the byte layout, shared
 * children and how a bad child ends a read.
 */
#include "puzzle/zones.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <vector>

#include "tests/common/stream_test_support.h"
#include "tests/puzzle/puzzle_test_support.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_shared.h"

namespace {

using puzzle_test::FixedDraw;
using puzzle_test::ScopedGenerator;
using tovre::puzzle::Point;
using tovre::puzzle::ZoneBox;
using tovre::puzzle::ZoneCompound;

// Draws the values of a list in turn.
struct ListedDraws : tovre::RandomGenerator {
    explicit ListedDraws(std::vector<std::int32_t> v) : values(std::move(v)) {}
    // The index keeps counting and wraps by the list size, so values replaced without resetting
    // the index continue at index % size.
    std::int32_t next() override { return values[std::size_t(index++) % values.size()]; }
    std::vector<std::int32_t> values;
    int index = 0;
};

TEST(ZoneBox, ContainsItsLeftAndTopEdgesButNotItsRightAndBottom) {
    // The box spans x 10 to 30 and y 20 to 60: area 20 * 40 = 800, centre (20, 40), half diagonal
    // the length of (10, 20).
    const ZoneBox box(10, 20, 30, 60);
    struct Case {
        float x, y;
        bool inside;
    };
    for (const Case& c : {Case{10, 20, true}, Case{29.9f, 59.9f, true}, Case{30, 40, false}, Case{20, 60, false},
                          Case{9.9f, 40, false}, Case{20, 19.9f, false}})
        EXPECT_EQ(box.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(box.area(), 800.0f);
    EXPECT_FLOAT_EQ(box.half_diagonal(), std::sqrt(20.0f * 20.0f + 10.0f * 10.0f));
    EXPECT_EQ(box.centre(), Point(20, 40));
}

TEST(ZoneBox, ARandomPointTakesYFromTheFirstDrawAndReachesBothEdges) {
    const ZoneBox box(10, 20, 30, 60);
    ListedDraws draws({32767, 0});
    ScopedGenerator use(draws);
    // A draw of 32767 gives the far edge and a draw of 0 the near edge, so the right and bottom
    // bounds can be drawn even though contains excludes them.
    EXPECT_EQ(box.random_point(), Point(10, 60)) << "y from the first draw (1), x from the second (0)";
    EXPECT_EQ(box.random_point(), Point(10, 60));
    // The index is now 4, which is even, so the new list starts at its first value: y from 0 is
    // the top, 20, and x from 32767 is the right edge, 30.
    draws.values = {0, 32767};
    EXPECT_EQ(box.random_point(), Point(30, 20));
    // A box of no width returns its left edge for every draw.
    const ZoneBox line(7, 0, 7, 10);
    draws.values = {12345, 30000};
    EXPECT_FLOAT_EQ(line.area(), 0.0f);
    EXPECT_FLOAT_EQ(line.random_point().x, 7.0f);
}

TEST(ZoneCompound, KeepsCentreAreaAndHalfDiagonalAndPicksByArea) {
    ZoneCompound empty;
    EXPECT_EQ(empty.random_point(), Point(0, 0)) << "an empty compound gives its centre";
    EXPECT_EQ(empty.random_zone(), nullptr);

    ZoneCompound one;
    auto box = boost::make_shared<ZoneBox>(0, 0, 40, 30);
    one.add(box);
    EXPECT_FLOAT_EQ(one.half_diagonal(), box->half_diagonal());
    EXPECT_EQ(one.centre(), box->centre());

    // The child centres are (50, 0), (5, 5) and (115, 5), and the areas are 0, 100 and 300.
    ZoneCompound strips;
    auto nothing = boost::make_shared<ZoneBox>(0, 0, 100, 0);  // area 0, first
    auto small = boost::make_shared<ZoneBox>(0, 0, 10, 10);     // area 100
    auto large = boost::make_shared<ZoneBox>(100, 0, 130, 10);  // area 300
    for (auto& z : {nothing, small, large}) strips.add(z);
    EXPECT_FLOAT_EQ(strips.area(), 400.0f);
    // The sums times 1 / n.
    EXPECT_EQ(strips.centre(), Point((50.0f + 5.0f + 115.0f) * (1.0f / 3.0f), (0.0f + 5.0f + 5.0f) * (1.0f / 3.0f)));
    // The half diagonal is the farthest reach of any child: the distance from the compound centre
    // to the child's centre plus that child's half diagonal.
    const Point c = strips.centre();
    float expected = 0.0f;
    for (const auto& z : {nothing, small, large}) {
        const Point p = z->centre();
        expected = std::max(expected, std::hypot(p.x - c.x, p.y - c.y) + z->half_diagonal());
    }
    EXPECT_FLOAT_EQ(strips.half_diagonal(), expected);
    EXPECT_TRUE(strips.contains(5, 5));
    EXPECT_TRUE(strips.contains(129, 9));
    // The zero-height strip contains no point, small ends at x 10 and large starts at x 100, so
    // (50, 5) lies in none of them.
    EXPECT_FALSE(strips.contains(50, 5));

    struct Case {
        std::int32_t draw;
        boost::shared_ptr<ZoneBox> chosen;
    };
    // Only a draw of exactly 0 chooses the zone of no area.
    for (const Case& c : {Case{0, nothing}, Case{1, small}, Case{8191, small}, Case{8192, large},
                          Case{32767, large}}) {
        // The choice switches from small to large between draws 8191 and 8192, about a quarter of
        // the range, matching small's 100 of the total 400.
        FixedDraw draw(c.draw);
        ScopedGenerator use(draw);
        EXPECT_EQ(strips.random_zone(), c.chosen) << c.draw;
    }
}

// The object stream of the library with its header.
struct Written {
    tovre::io::MemBuf buf;
    tovre::io::OStream out{&buf};
    // The header is written at construction, so the buffer contents right after it mark where the
    // zone's own bytes begin.
    Written() { out.write_header(); }
};

TEST(ZoneStreams, ABoxIsItsVersionBytesAndFourFloats) {
    Written w;
    const std::string before = varnok_test::contents(w.buf);
    ZoneBox(1.5f, 2, 3, 4.25f).write(w.out);
    // Two version bytes of 0, then left, top, right and bottom as 32-bit floats in constructor
    // order.
    EXPECT_EQ(varnok_test::contents(w.buf).substr(before.size()),
              varnok_test::u8(0) + varnok_test::u8(0) + varnok_test::f32(1.5f) + varnok_test::f32(2) +
                  varnok_test::f32(3) + varnok_test::f32(4.25f));
}

TEST(ZoneStreams, ACompoundComesBackWithItsSharedChildren) {
    Written w;
    auto shared = boost::make_shared<ZoneBox>(0, 0, 10, 10);
    auto compound = boost::make_shared<ZoneCompound>();
    compound->add(shared);
    compound->add(boost::make_shared<ZoneBox>(20, 0, 40, 5));
    compound->add(shared);  // one zone twice
    // The compound is written through a base Zone pointer; the read below gets a ZoneCompound
    // back, with one zone object at both positions 0 and 2.
    ASSERT_TRUE(tovre::io::write_shared_ptr(w.out, boost::shared_ptr<tovre::puzzle::Zone>(compound)));

    boost::shared_ptr<tovre::puzzle::Zone> back;
    {
        tovre::io::IStream in(&w.buf);
        in.read_header();
        ASSERT_TRUE(tovre::io::read_shared_ptr(in, back));
        EXPECT_TRUE(in.good());
    }
    auto read = boost::dynamic_pointer_cast<ZoneCompound>(back);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->children().size(), 3u);
    EXPECT_EQ(read->children()[0], read->children()[2]) << "two references to one zone share it";
    EXPECT_NE(read->children()[0], read->children()[1]);
    EXPECT_FLOAT_EQ(read->area(), compound->area());
    EXPECT_EQ(read->centre(), compound->centre());
    EXPECT_FLOAT_EQ(read->half_diagonal(), compound->half_diagonal());
    auto second = boost::dynamic_pointer_cast<ZoneBox>(read->children()[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->right(), 40.0f);
}

TEST(ZoneStreams, ACompoundReadsTheMarkedCountAndStopsAtAnEmptyChild) {
    // Version bytes, the marker -2, a count of 2, one box, then an empty
    // reference: the read keeps the box and fails.
    Written w;
    const std::string start = varnok_test::contents(w.buf);
    ZoneCompound with_one;
    with_one.add(boost::make_shared<ZoneBox>(0, 0, 4, 4));
    with_one.write(w.out);
    std::string bytes = varnok_test::contents(w.buf);
    // u8 u8 int32 count: put the marker in front of a count of 2.
    const std::size_t count_at = start.size() + 2;
    // The spliced stream is the header and version bytes, the marker and a count of 2, and
    // everything after the original count except its last 16 bytes. Two zero int32 words follow,
    // where the second child's reference is read.
    bytes = bytes.substr(0, count_at) + varnok_test::le32(-2) + varnok_test::le32(2) +
            bytes.substr(count_at + 4, bytes.size() - (count_at + 4) - 16) + varnok_test::le32(0) +
            varnok_test::le32(0);
    tovre::io::MemBuf buf;
    varnok_test::fill(buf, bytes);
    tovre::io::IStream in(&buf);
    in.read_header();
    in.set_mask(0);  // failures are looked at, not raised
    ZoneCompound back;
    // This child exists before the read, showing that read drops the children already there.
    back.add(boost::make_shared<ZoneBox>(0, 0, 1, 1));
    back.read(in);
    EXPECT_FALSE(in.good());
    ASSERT_EQ(back.children().size(), 1u) << "the old children went, the box read stays";
    // The child kept is the 4 x 4 box written above, so its area is 16.
    EXPECT_FLOAT_EQ(back.children()[0]->area(), 16.0f);
}

}  // namespace
