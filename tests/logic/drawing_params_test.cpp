/*
 * Checks the geometry behind an object's drawing parameters. It covers the line-crossing and
 * text-parsing helpers, the mapping from unit image coordinates onto a four-cornered quad, and
 * rotation through the bounding box. It also covers scaling, rotating and resizing, edge moves
 * that keep every edge at least one unit long, and the versioned binary record. The helpers build
 * a parallelogram and a trapezoid and serialise parameters into a string buffer, so tests can
 * compare or truncate the raw bytes. Default parameters are a 128-unit square centred on the
 * origin, and many expected numbers below derive from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "logic/drawing_params.h"
#include "logic/geometry.h"
#include "tovre/io/stream.h"

using tovre::math::Point2f;
using tovre::varnok::logic::ObjDrawingParams;
using tovre::varnok::logic::Quad;

namespace {

// Compares each axis separately so one tolerance covers both coordinates.
void expect_near(const Point2f& a, const Point2f& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Opposite sides are parallel, so the mapping onto this quad should match a plain affine map.
ObjDrawingParams parallelogram() {
    ObjDrawingParams p;
    p.corners.corners = {Point2f(0, 0), Point2f(100, 0), Point2f(130, 60), Point2f(30, 60)};
    return p;
}

// The top side is 60 wide and the bottom 100, so the sides converge and the mapping is not affine.
ObjDrawingParams trapezoid() {
    ObjDrawingParams p;
    p.corners.corners = {Point2f(20, 0), Point2f(80, 0), Point2f(100, 50), Point2f(0, 50)};
    return p;
}

// Writes the parameters through an OStream into a string buffer and returns the exact bytes,
// version byte first.
std::string bytes_of(const ObjDrawingParams& p) {
    std::stringbuf buf;
    tovre::io::OStream out(&buf);
    p.write(out);
    return buf.str();
}

}  // namespace

TEST(Geometry, IntersectLinesAndTexts) {
    Point2f out(7, 7);
    // Both lines run along (1, 0), so they are parallel: the call reports failure and must leave
    // the output point at its sentinel (7, 7).
    EXPECT_FALSE(tovre::math::intersect_lines({0, 0}, {1, 0}, {0, 1}, {1, 0}, out));
    EXPECT_EQ(out, Point2f(7, 7));
    // The x axis and the vertical line through x = 5 cross at (5, 0).
    ASSERT_TRUE(tovre::math::intersect_lines({0, 0}, {1, 0}, {5, -3}, {0, 1}, out));
    expect_near(out, {5, 0}, 1e-6f);

    using tovre::varnok::parse_point;
    // Two integers separated by ';'. Spaces and a leading '+' are accepted and trailing junk is
    // ignored. A missing second value gives 0, and an overflowing value is clamped to the int32
    // maximum.
    EXPECT_EQ(parse_point("10;-4"), std::make_pair(10, -4));
    EXPECT_EQ(parse_point(" +7 ; 12abc"), std::make_pair(7, 12));
    EXPECT_EQ(parse_point("15"), std::make_pair(15, 0));
    EXPECT_EQ(parse_point(""), std::make_pair(0, 0));
    EXPECT_EQ(parse_point("99999999999;1"), std::make_pair(2147483647, 1));
    const std::array<int32_t, 3> rgb{255, 0, 12};
    // Colours follow the same rules for three components, with missing ones read as 0.
    EXPECT_EQ(tovre::varnok::parse_rgb("255; 0; 12"), rgb);
    const std::array<int32_t, 3> partial{3, 0, 0};
    EXPECT_EQ(tovre::varnok::parse_rgb("3"), partial);
}

TEST(DrawingParams, DefaultsAndTables) {
    ObjDrawingParams p;
    EXPECT_EQ(p.corner(0), Point2f(-64, -64));
    EXPECT_EQ(p.corner(2), Point2f(64, 64));
    EXPECT_EQ(p.scale, 1.0f);
    // Edge i runs from corner i to corner (i + 1) mod 4, so corners 0 and 3 share edge 3 whichever
    // order they are given in.
    EXPECT_EQ(ObjDrawingParams::edge_between(0, 3), 3);
    EXPECT_EQ(ObjDrawingParams::edge_between(3, 0), 3);
    EXPECT_EQ(ObjDrawingParams::edge_between(1, 2), 1);
    EXPECT_EQ(ObjDrawingParams::edge_between(2, 1), 1);
    const std::array<int, 3> split3{1, 0, 1};
    EXPECT_EQ(ObjDrawingParams::split_edge_index(3), split3);
    EXPECT_EQ(p.corners.longest_edge(), 0);  // a square: the first edge wins
    Quad q;
    q.corners = {Point2f(0, 0), Point2f(1, 0), Point2f(1, 5), Point2f(0, 5)};
    // In this 1 by 5 rectangle, edge 1 from (1, 0) to (1, 5) has length 5 and beats edge 0 of
    // length 1.
    EXPECT_EQ(q.longest_edge(), 1);
    expect_near(q.diagonals_intersection(), {0.5f, 2.5f}, 1e-5f);
}

TEST(DrawingParams, MapPointHitsCornersAndCentre) {
    // The default square and both fixtures are checked with a 100 by 60 image. With no rotation,
    // the four unit corners must land on the quad's four corners.
    for (const ObjDrawingParams& p : {ObjDrawingParams(), parallelogram(), trapezoid()}) {
        const float w = 100, h = 60;
        expect_near(p.map_point({0, 0}, w, h), p.corner(0), 0.1f);
        expect_near(p.map_point({1, 0}, w, h), p.corner(1), 0.1f);
        expect_near(p.map_point({1, 1}, w, h), p.corner(2), 0.1f);
        expect_near(p.map_point({0, 1}, w, h), p.corner(3), 0.1f);
    }
    const ObjDrawingParams para = parallelogram();
    // The unit centre maps to where the diagonals cross.
    expect_near(para.map_point({0.5f, 0.5f}, 100, 60), para.corners.diagonals_intersection(), 0.1f);
    // On a parallelogram the subdivision halves the sides: a quarter point
    // is the affine quarter point.
    expect_near(para.map_parameter({0.25f, 0.75f}), Point2f(0.25f * 100 + 0.75f * 30, 0.75f * 60), 0.1f);
    // A trapezoid's middle lies on its diagonals' crossing, not at mid-height.
    const ObjDrawingParams trap = trapezoid();
    expect_near(trap.map_parameter({0.5f, 0.5f}), trap.corners.diagonals_intersection(), 0.1f);
    // Worked example: the diagonals (20,0)-(100,50) and (80,0)-(0,50) meet at parameter 0.375, at
    // y = 18.75, which is above the mid-height of 25.
    EXPECT_LT(trap.map_parameter({0.5f, 0.5f}).y, 25.0f);
}

TEST(DrawingParams, MapPointOfDegenerateQuadsStaysFinite) {
    ObjDrawingParams collapsed;
    collapsed.corners.corners = {Point2f(5, 5), Point2f(5, 5), Point2f(5, 5), Point2f(5, 5)};
    // When all four corners coincide, every point maps to that one corner.
    expect_near(collapsed.map_point({0.3f, 0.9f}, 10, 10), Point2f(5, 5), 1e-4f);
    ObjDrawingParams line;
    // Collinear corners and a zero image size below must still give finite coordinates rather than
    // NaN or infinity.
    line.corners.corners = {Point2f(0, 0), Point2f(10, 0), Point2f(20, 0), Point2f(30, 0)};
    const Point2f p = line.map_point({0.5f, 0.5f}, 10, 10);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    ObjDrawingParams zero_size;
    const Point2f q = zero_size.map_point({0.2f, 0.2f}, 0, 0);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(DrawingParams, RotationMapsThroughBoundingBox) {
    ObjDrawingParams p;
    p.angle = static_cast<float>(M_PI / 2);
    // Turned a quarter, the image's corners move round the bounding box.
    expect_near(p.to_parameter({0, 0}, 128, 128), Point2f(0, 1), 1e-5f);
    expect_near(p.to_parameter({1, 0}, 128, 128), Point2f(0, 0), 1e-5f);
    // The centre stays fixed under the rotation.
    expect_near(p.to_parameter({0.5f, 0.5f}, 128, 128), Point2f(0.5f, 0.5f), 1e-5f);
    // A 200 x 100 image turned a quarter has a 100 x 200 box.
    expect_near(p.to_parameter({1, 0.5f}, 200, 100), Point2f(0.5f, 0), 1e-5f);
}

TEST(DrawingParams, SetScale) {
    ObjDrawingParams p;
    const Quad before = p.corners;
    // Setting the current scale again leaves the corners exactly as they were.
    EXPECT_TRUE(p.set_scale(1.0f));
    EXPECT_EQ(p.corners, before);

    ASSERT_TRUE(p.set_scale(2.0f));
    EXPECT_EQ(p.scale, 2.0f);
    // Doubling about the centre moves the default ±64 corners to ±128.
    expect_near(p.corner(0), {-128, -128}, 0.2f);
    expect_near(p.corner(2), {128, 128}, 0.2f);

    ASSERT_TRUE(p.set_scale(0.5f));
    // Going from 2 to 0.5 shrinks the corners by 0.5 / 2 to ±32, rather than halving ±128 to ±64.
    expect_near(p.corner(0), {-32, -32}, 0.2f);
    expect_near(p.corner(2), {32, 32}, 0.2f);

    const Quad small = p.corners;
    EXPECT_FALSE(p.set_scale(0.001f));  // edges would be shorter than 1
    // The rejected scale leaves both the corners and the stored scale untouched.
    EXPECT_EQ(p.corners, small);
    EXPECT_EQ(p.scale, 0.5f);
}

TEST(DrawingParams, SetRotationAndSize) {
    ObjDrawingParams p;
    p.size = {200, 100};
    p.reset_corners();
    p.size = {200, 100};
    // The corners are set by hand to a 200 by 100 rectangle centred on the origin, matching the
    // size.
    p.corners.corners = {Point2f(-100, -50), Point2f(100, -50), Point2f(100, 50), Point2f(-100, 50)};
    ASSERT_TRUE(p.set_rotation(static_cast<float>(M_PI / 2)));
    // The bounding box of the turned image is 100 wide and 200 high.
    expect_near(p.corner(0), {-50, -100}, 0.3f);
    expect_near(p.corner(2), {50, 100}, 0.3f);

    ObjDrawingParams s;
    // A centre pivot puts the corners at plus and minus half of the 256 by 128 size.
    s.set_size_and_pivot({256, 128}, {0.5f, 0.5f});
    EXPECT_EQ(s.size, Point2f(256, 128));
    expect_near(s.corner(0), {-128, -64}, 0.3f);
    expect_near(s.corner(2), {128, 64}, 0.3f);
}

TEST(DrawingParams, EdgesKeepALengthOfOne) {
    ObjDrawingParams p;
    p.tilt_edge(0, -100.0f);  // would shrink the top edge to nothing
    // The edge is expected to stop at length 1 instead of collapsing.
    EXPECT_NEAR(tovre::math::length(p.corner(1) - p.corner(0)), 1.0f, 1e-3f);
    ObjDrawingParams q;
    q.shift_edge(0, 10.0f);  // slides along itself
    // Both ends of edge 0 move 10 along its own +x direction, from ±64 to -54 and 74.
    expect_near(q.corner(0), {-54, -64}, 1e-4f);
    expect_near(q.corner(1), {74, -64}, 1e-4f);
}

TEST(DrawingParams, RecordVersions) {
    ObjDrawingParams p = trapezoid();
    p.brightness = 0.25f;
    p.colouring = true;
    p.colour = {1, 2, 3};
    p.size = {64, 32};
    p.pivot = {0.25f, 1.0f};
    p.reflection_hor = true;
    p.reflection_ver = true;
    const std::string full = bytes_of(p);
    // The record is a version byte followed by the fields. The cases below show its last 18 bytes
    // are size (8), pivot (8) and the two reflection flags (2).
    ASSERT_EQ(full.size(), 1u + 5 * 4 + 4 + 4 + 1 + 12 + 32 + 8 + 8 + 2);
    EXPECT_EQ(full[0], 5);

    struct Case {
        uint8_t version;
        std::size_t drop;  // bytes of the newest fields not stored
        Point2f size, pivot;
        bool reflections;
    };
    // Version 3 lacks size, pivot and reflections, so it reads a 128 by 128 size and a centre
    // pivot. Version 4 lacks only the reflection bytes. Version 9 is read like version 5.
    const Case cases[] = {{3, 18, {128, 128}, {0.5f, 0.5f}, false},
                          {4, 2, {64, 32}, {0.25f, 1.0f}, false},
                          {5, 0, {64, 32}, {0.25f, 1.0f}, true},
                          {9, 0, {64, 32}, {0.25f, 1.0f}, true}};
    for (const Case& c : cases) {
        // The appended "tail" bytes show whether reading stops exactly at the end of the record.
        std::string bytes = full.substr(0, full.size() - c.drop) + "tail";
        bytes[0] = static_cast<char>(c.version);
        std::stringbuf buf(bytes);
        tovre::io::IStream in(&buf);
        ObjDrawingParams r;
        // Preset to true so the test shows that older versions reset the reflections to false
        // instead of keeping the previous value.
        r.reflection_hor = true;
        r.read(in);
        ASSERT_TRUE(in.good()) << int(c.version);
        EXPECT_EQ(r.corners, p.corners);
        EXPECT_EQ(r.colour, p.colour);
        EXPECT_EQ(r.brightness, 0.25f);
        EXPECT_EQ(r.size, c.size) << int(c.version);
        EXPECT_EQ(r.pivot, c.pivot) << int(c.version);
        EXPECT_EQ(r.reflection_hor, c.reflections) << int(c.version);
        EXPECT_EQ(r.reflection_ver, c.reflections) << int(c.version);
        std::string rest(4, '\0');
        buf.sgetn(rest.data(), 4);
        EXPECT_EQ(rest, "tail");
    }
}

TEST(DrawingParams, EdgesStopShortOfTheOppositeEdge) {
    ObjDrawingParams p = trapezoid();
    // The right edge (from corner 2 toward corner 1) and the left edge meet
    // at (50, -75); sliding the right edge far along itself stops its end
    // corner 1 short of that point and its start corner 2 short.
    p.shift_edge(1, 200.0f);
    // Worked example: the right line (100 - 20t, 50 - 50t) and the left line (20s, 50 - 50s) meet
    // at t = s = 2.5, giving (50, -75).
    const Point2f x(50, -75);
    EXPECT_NEAR(tovre::math::length(x - p.corner(1)), 1.0f, 1e-3f);
    EXPECT_NEAR(tovre::math::length(x - p.corner(2)), 2.0f, 1e-3f);
    // Only the corners of the shifted edge move.
    EXPECT_EQ(p.corner(0), trapezoid().corner(0));
    EXPECT_EQ(p.corner(3), trapezoid().corner(3));
}
