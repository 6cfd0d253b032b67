// How one image of an object (or its shadow) is drawn: colour adjustments,
// mirroring, rotation, scale, size, pivot and a free four-corner quad that
// gives the image a perspective, with the mapping from image points into
// that quad and the level editor's operations on it.
#pragma once

#include <array>
#include <cstdint>

#include "logic/geometry.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

using math::Point2f;

using math::Line;

struct Quad {
    std::array<Point2f, 4> corners{};

    // corner((i + 1) mod 4) - corner(i).
    Point2f edge(int i) const;
    // Index of the edge with the greatest squared length; the first wins a tie.
    int longest_edge() const;
    // Crossing of the lines corner 1 -> corner 3 and corner 0 -> corner 2.
    // False when they are parallel.
    bool diagonals_intersection(Point2f& out) const;
    Point2f diagonals_intersection() const;

    bool operator==(const Quad&) const = default;
};

class ObjDrawingParams {
public:
    static constexpr uint8_t kVersion = 5;

    float brightness = 0.0f;
    float contrast = 0.0f;
    float saturation = 0.0f;
    float colors_shift = 0.0f;
    float alpha = 0.0f;
    bool colouring = false;
    std::array<int32_t, 3> colour{0, 0, 0};
    bool reflection_hor = false;
    bool reflection_ver = false;
    float angle = 0.0f;
    float scale = 1.0f;
    Quad corners;
    Point2f size{128.0f, 128.0f};
    Point2f pivot{0.5f, 0.5f};

    ObjDrawingParams();

    // Every field back to its default, the corners last.
    void reset_corners();

    bool operator==(const ObjDrawingParams&) const = default;

    const Point2f& corner(int i) const { return corners.corners[static_cast<std::size_t>(i & 3)]; }
    // Start and end corner of edge i (0: 0->1, 1: 2->1, 2: 3->2, 3: 3->0).
    static std::array<int, 2> edge_corners(int i);
    // Line of edge i: its start corner and the unit vector toward its end.
    Line edge_line(int i) const;
    // Corner pair of diagonal i (0: 1 and 3, 1: 0 and 2).
    static std::array<int, 2> diagonal(int i);
    // Edge joining two adjacent corners: the smaller index, 0 and 3 give 3.
    static int edge_between(int a, int b);
    static std::array<int, 3> split_edge_index(int i);

    // Line through `p` toward the vanishing point of edge pair `pair` (0: edges
    // 0 and 2, 1: edges 1 and 3); along the pair's first edge when parallel.
    Line perspective_line(int pair, const Point2f& p) const;

    // Where the image point `p` (fractions of the image size w x h) is drawn.
    Point2f map_point(const Point2f& p, float w, float h) const;
    // The quad point of the unit-square parameter (u, v).
    Point2f map_parameter(const Point2f& uv) const;
    // An image point (fractions of w x h) as a parameter of the rotated
    // image's bounding box.
    Point2f to_parameter(const Point2f& p, float w, float h) const;

    bool set_scale(float s);
    bool set_rotation(float new_angle);
    void set_size_and_pivot(const Point2f& new_size, const Point2f& new_pivot);

    void shift_edge(int edge, float d);
    void tilt_edge(int edge, float d);

    // Rescaling about the parameter point P; false leaves everything unchanged.
    bool rescale(float sx, float sy, const Point2f& p);
    // Grows the quad to three times its size around itself (parameters
    // -1 .. 2); false leaves the corners unchanged.
    bool grow();

    void write(io::OStream& s) const;
    void read(io::IStream& s);

private:
    void move_edge(int edge, float end_move, float start_move);
};

}  // namespace tovre::varnok::logic
