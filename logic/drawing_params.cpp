/*
 * Holds an object picture's drawing settings, chiefly a four-corner quad placed around the pivot,
 * and edits that quad as a perspective view of a rectangle. Opposite edges meet at vanishing
 * points, and perspective_line gives lines through a point toward them. map_parameter finds the
 * point of the quad for a rectangle parameter by subdivision, and grow enlarges the quad threefold
 * in perspective. rescale combines the two to resize about the pivot and is driven by set_scale,
 * set_rotation and set_size_and_pivot. move_edge slides or tilts one edge, and write and read
 * store the fields behind a version byte.
 */
#include "logic/drawing_params.h"

#include <cmath>

namespace tovre::varnok::logic {

using math::cross;
using math::dot;
using math::intersect_lines;
using math::length;
using math::length_sq;
using math::normalized;

namespace {

// Caps map_parameter's subdivision; each step halves the quad, so far fewer steps are normally
// needed. Subdivision ends once the longest edge is at most 0.1 long, whose square is kStopSizeSq.
constexpr int kMaxSubdivisions = 1000;
constexpr float kStopSizeSq = 0.01f;
// More growths than this cannot be needed for any sane scale factor; the
// limit keeps a wild factor from looping.
constexpr int kMaxGrowths = 24;

// False when intersect_lines finds no crossing.
bool cross_lines(const Line& a, const Line& b, Point2f& out) { return intersect_lines(a, b, out); }

Line line_toward(const Point2f& from, const Point2f& to) { return math::line_through(from, to); }

Point2f middle(const Point2f& a, const Point2f& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// -1, 0 or 1 by the sign of the cross product: which side of the line p lies on, 0 meaning on it.
float side_of(const Line& line, const Point2f& p) { return sign_of(cross(line.dir, p - line.point)); }

}  // namespace

// Vector from corner i to corner i+1; & 3 wraps, so edge 3 runs from corner 3 to corner 0.
Point2f Quad::edge(int i) const {
    return corners[static_cast<std::size_t>((i + 1) & 3)] - corners[static_cast<std::size_t>(i & 3)];
}

// Ties keep the lowest index.
int Quad::longest_edge() const {
    int best = 0;
    float best_len = length_sq(edge(0));
    for (int i = 1; i < 4; ++i) {
        const float l = length_sq(edge(i));
        if (l > best_len) {
            best_len = l;
            best = i;
        }
    }
    return best;
}

// Crosses the diagonals 1-3 and 0-2; false when they do not cross.
bool Quad::diagonals_intersection(Point2f& out) const {
    const Line d0 = line_toward(corners[1], corners[3]);
    const Line d1 = line_toward(corners[0], corners[2]);
    return cross_lines(d0, d1, out);
}

Point2f Quad::diagonals_intersection() const {
    Point2f out;
    if (!diagonals_intersection(out)) {
        // A degenerate quad: its mean point is the only sensible centre.
        out = Point2f((corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25f,
                      (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25f);
    }
    return out;
}

ObjDrawingParams::ObjDrawingParams() { reset_corners(); }

// Resets every setting and puts the corners of a 128 x 128 picture around the pivot at the origin:
// with pivot (0.5, 0.5) they are (-64, -64), (64, -64), (64, 64) and (-64, 64).
void ObjDrawingParams::reset_corners() {
    brightness = contrast = saturation = colors_shift = alpha = 0.0f;
    colouring = false;
    colour = {0, 0, 0};
    reflection_hor = reflection_ver = false;
    angle = 0.0f;
    scale = 1.0f;
    size = Point2f(128.0f, 128.0f);
    pivot = Point2f(0.5f, 0.5f);
    const float w = size.x, h = size.y, px = pivot.x, py = pivot.y;
    corners.corners[0] = Point2f(-w * px, -h * py);
    corners.corners[1] = Point2f(w * (1.0f - px), -h * py);
    corners.corners[2] = Point2f(w * (1.0f - px), h * (1.0f - py));
    corners.corners[3] = Point2f(-w * px, h * (1.0f - py));
}

// Edges as (start, end) corners: 0 is 0-1, 1 is 2-1, 2 is 3-2, 3 is 3-0, so opposite edges point
// the same way.
std::array<int, 2> ObjDrawingParams::edge_corners(int i) {
    static constexpr std::array<std::array<int, 2>, 4> kEdges{{{0, 1}, {2, 1}, {3, 2}, {3, 0}}};
    return kEdges[static_cast<std::size_t>(i & 3)];
}

Line ObjDrawingParams::edge_line(int i) const {
    const auto e = edge_corners(i);
    return line_toward(corner(e[0]), corner(e[1]));
}

// Even i gives the diagonal 1-3, odd i the diagonal 0-2.
std::array<int, 2> ObjDrawingParams::diagonal(int i) {
    return (i & 1) == 0 ? std::array<int, 2>{1, 3} : std::array<int, 2>{0, 2};
}

// The edge joining two adjacent corners in Quad::edge numbering: (0, 3) gives 3, otherwise the
// lower corner, e.g. (2, 1) gives 1.
int ObjDrawingParams::edge_between(int a, int b) {
    if ((a == 0 && b == 3) || (a == 3 && b == 0)) return 3;
    return a < b ? a : b;
}

// i = 3 gives {1, 0, 1}; i = 2 gives {0, 1, 1}.
std::array<int, 3> ObjDrawingParams::split_edge_index(int i) { return {i & 1, 1 - (i & 1), i >> 1}; }

// Pair 0 uses edges 0 and 2, pair 1 edges 1 and 3. When the pair meets at a vanishing point the
// line runs from p directly away from it; when the edges are parallel, or p is that point, it runs
// parallel to the first edge.
Line ObjDrawingParams::perspective_line(int pair, const Point2f& p) const {
    const Line first = edge_line(pair == 0 ? 0 : 1);
    const Line second = edge_line(pair == 0 ? 2 : 3);
    Point2f vanishing;
    if (cross_lines(first, second, vanishing)) {
        const Point2f dir = normalized(p - vanishing);
        if (dir.x != 0.0f || dir.y != 0.0f) return {p, dir};
    }
    return {p, first.dir};
}

// Turns p, given as fractions of a w x h picture, into fractions of the axis-aligned box around
// that picture turned by angle, about the centre. With angle 0, w = 200, h = 100 and p = (0.25,
// 0.5): r = 50, a = -pi/2, u = 0.25, v = 0.5, unchanged. At angle pi/2 the box is 100 x 200 and
// the same p gives about (0.5, 0.75).
Point2f ObjDrawingParams::to_parameter(const Point2f& p, float w, float h) const {
    const float dx = (p.x - 0.5f) * w;
    const float dy = (p.y - 0.5f) * h;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = std::atan2(dx, dy) + angle;
    const float c = std::cos(angle), s = std::sin(angle);
    // The turned box's width and height; a zero one leaves that coordinate at the centre, 0.5.
    const float den_u = std::fabs(w * c) + std::fabs(h * s);
    const float den_v = std::fabs(h * c) + std::fabs(w * s);
    const float u = den_u != 0.0f ? r * std::sin(a) / den_u + 0.5f : 0.5f;
    const float v = den_v != 0.0f ? r * std::cos(a) / den_v + 0.5f : 0.5f;
    return {u, v};
}

// Finds the point of the quad at parameter target, corners 0 to 3 standing at (0,0), (1,0), (1,1)
// and (0,1), by perspective halving: the diagonals' crossing is the centre, lines through it
// toward the vanishing points cut the edges at their perspective midpoints, and the quarter whose
// parameter range holds target is kept. A target outside 0..1 ends on the quad's border, hence
// rescale grows the quad first.
Point2f ObjDrawingParams::map_parameter(const Point2f& target) const {
    struct Vertex {
        Point2f pos;
        Point2f uv;
    };
    std::array<Vertex, 4> q{{{corner(0), {0.0f, 0.0f}},
                             {corner(1), {1.0f, 0.0f}},
                             {corner(2), {1.0f, 1.0f}},
                             {corner(3), {0.0f, 1.0f}}}};
    auto as_quad = [&q] {
        Quad out;
        for (std::size_t i = 0; i < 4; ++i) out.corners[i] = q[i].pos;
        return out;
    };
    for (int iter = 0; iter < kMaxSubdivisions; ++iter) {
        const Quad cur = as_quad();
        // The negated test also stops on NaN.
        if (!(length_sq(cur.edge(cur.longest_edge())) > kStopSizeSq)) break;
        Vertex c;
        if (!cur.diagonals_intersection(c.pos)) break;
        c.uv = middle(q[0].uv, q[2].uv);
        // The vanishing points come from the whole quad's edges, not from the current quarter's.
        const Line h = perspective_line(0, c.pos);
        const Line v = perspective_line(1, c.pos);
        Vertex m01, m12, m23, m30;
        if (!cross_lines(v, line_toward(q[0].pos, q[1].pos), m01.pos) ||
            !cross_lines(h, line_toward(q[1].pos, q[2].pos), m12.pos) ||
            !cross_lines(v, line_toward(q[2].pos, q[3].pos), m23.pos) ||
            !cross_lines(h, line_toward(q[3].pos, q[0].pos), m30.pos))
            break;  // degenerate: stop subdividing
        m01.uv = middle(q[0].uv, q[1].uv);
        m12.uv = middle(q[1].uv, q[2].uv);
        m23.uv = middle(q[2].uv, q[3].uv);
        m30.uv = middle(q[3].uv, q[0].uv);
        // Ties go right and lower: target (0.5, 0.5) first keeps the lower-right quarter.
        const bool right = target.x >= c.uv.x;
        const bool lower = target.y >= c.uv.y;
        // Each new quarter keeps corner order 0 to 3, so q[0] and q[2] stay opposite for the next
        // centre.
        if (right && lower)
            q = {c, m12, q[2], m23};
        else if (right)
            q = {m01, q[1], m12, c};
        else if (lower)
            q = {m30, c, m23, q[3]};
        else
            q = {q[0], m01, c, m30};
    }
    // The result is the centre of the last quarter, within about 0.1 of the exact point; a
    // degenerate quarter gives its mean corner.
    return as_quad().diagonals_intersection();
}

// A point in picture fractions, through its turned-box parameter, onto the quad.
Point2f ObjDrawingParams::map_point(const Point2f& p, float w, float h) const {
    return map_parameter(to_parameter(p, w, h));
}

// Triples the quad about its perspective centre, extending each side by one whole width or height
// of the current quad. For the unit square from (0, 0) to (1, 1), the line from corner 3 through
// the top midpoint (0.5, 0) meets the right edge's line at (1, -1), and the result runs from (-1,
// -1) to (2, 2).
bool ObjDrawingParams::grow() {
    const Point2f c0 = corner(0), c1 = corner(1), c2 = corner(2), c3 = corner(3);
    Point2f c;
    if (!cross_lines(line_toward(c1, c3), line_toward(c0, c2), c)) return false;
    const Line h = perspective_line(0, c);
    const Line v = perspective_line(1, c);
    const Line top = line_toward(c0, c1), right = line_toward(c1, c2);
    const Line bottom = line_toward(c2, c3), left = line_toward(c3, c0);
    Point2f m01, m12, m23, m30;
    cross_lines(v, top, m01);
    cross_lines(h, right, m12);
    cross_lines(v, bottom, m23);
    cross_lines(h, left, m30);
    Point2f r1, r2, l1, l2, t1, t2, b1, b2;
    if (!cross_lines(right, line_toward(c3, m01), r1) || !cross_lines(right, line_toward(c0, m23), r2) ||
        !cross_lines(left, line_toward(c2, m01), l1) || !cross_lines(left, line_toward(c1, m23), l2) ||
        !cross_lines(top, line_toward(c3, m12), t1) || !cross_lines(top, line_toward(c2, m30), t2) ||
        !cross_lines(bottom, line_toward(c0, m12), b1) || !cross_lines(bottom, line_toward(c1, m30), b2))
        return false;
    // Each extended point must lie on the same side of the far edge's line as the corner it
    // extends from; otherwise grow fails.
    if (side_of(bottom, l1) != side_of(bottom, c0) || side_of(bottom, r1) != side_of(bottom, c1)) return false;
    if (side_of(left, t1) != side_of(left, c1) || side_of(left, b1) != side_of(left, c2)) return false;
    if (side_of(top, l2) != side_of(top, c2) || side_of(top, r2) != side_of(top, c3)) return false;
    if (side_of(right, t2) != side_of(right, c3) || side_of(right, b2) != side_of(right, c0)) return false;
    const Line new_top = line_toward(l1, r1), new_right = line_toward(t1, b1);
    const Line new_bottom = line_toward(l2, r2), new_left = line_toward(t2, b2);
    Quad next = corners;
    cross_lines(new_left, new_top, next.corners[0]);
    cross_lines(new_top, new_right, next.corners[1]);
    cross_lines(new_right, new_bottom, next.corners[2]);
    cross_lines(new_bottom, new_left, next.corners[3]);
    // Only reached when every check passes, so a failing grow leaves the corners as they were.
    corners = next;
    return true;
}

// Resizes the quad by sx and sy about p, the pivot as a quad parameter, so the pivot stays put.
// cur and want hold the pivot's distances to the left, right, top and bottom sides, in units of
// the original quad, now and after. The quad is grown until each distance covers the wanted one,
// then the new corners are picked inside it; any failure restores the corners and returns false.
bool ObjDrawingParams::rescale(float sx, float sy, const Point2f& p) {
    const Quad backup = corners;
    std::array<float, 4> cur{p.x, 1.0f - p.x, p.y, 1.0f - p.y};
    const std::array<float, 4> want{sx * p.x, sx * (1.0f - p.x), sy * p.y, sy * (1.0f - p.y)};
    float m = 1.0f;
    int growths = 0;
    auto too_small = [&] {
        for (std::size_t i = 0; i < 4; ++i)
            if (cur[i] < want[i]) return true;
        return false;
    };
    // Each growth adds the current width m to every distance, and the next growth is three times
    // wider: m goes 1, 3, 9.
    while (too_small()) {
        if (++growths > kMaxGrowths || !grow()) {
            corners = backup;
            return false;
        }
        for (float& d : cur) d += m;
        m *= 3.0f;
    }
    // Example: p = (0.5, 0.5), sx = sy = 2 gives want 1 on each side; one growth makes cur 1.5
    // each, lr = 3, so l = 1/6 and r = 5/6, a span of 2 original widths. Halving needs no growth:
    // l = 0.25, r = 0.75.
    const float lr = cur[0] + cur[1], tb = cur[2] + cur[3];
    const float l = (cur[0] - want[0]) / lr;
    const float r = 1.0f - (cur[1] - want[1]) / lr;
    const float t = (cur[2] - want[2]) / tb;
    const float b = 1.0f - (cur[3] - want[3]) / tb;
    Quad next;
    next.corners[0] = map_parameter({l, t});
    next.corners[1] = map_parameter({r, t});
    next.corners[2] = map_parameter({r, b});
    next.corners[3] = map_parameter({l, b});
    for (int i = 0; i < 4; ++i) {
        // Every new edge must be at least 1 long; the negated test also refuses NaN.
        if (!(length_sq(next.edge(i)) >= 1.0f)) {
            corners = backup;
            return false;
        }
    }
    corners = next;
    return true;
}

// Rescales by the ratio to the current scale, e.g. going from 1.5 to 3 rescales by 2 about the
// pivot; on refusal scale stays as it was.
bool ObjDrawingParams::set_scale(float s) {
    if (s == scale) return true;
    const Point2f p = to_parameter(pivot, size.x, size.y);
    if (!rescale(s / scale, s / scale, p)) return false;
    scale = s;
    return true;
}

// The corners are not turned here; the quad is resized by the ratio of the turned box's sides
// after and before: a 200 x 100 picture going from angle 0 to pi/2 gives sx = 100 / 200 = 0.5 and
// sy = 200 / 100 = 2.
bool ObjDrawingParams::set_rotation(float new_angle) {
    if (new_angle == angle) return true;
    const float w = size.x, h = size.y;
    const Point2f p = to_parameter(pivot, w, h);
    const float co = std::cos(angle), so = std::sin(angle);
    const float cn = std::cos(new_angle), sn = std::sin(new_angle);
    const float sx = (std::fabs(w * cn) + std::fabs(h * sn)) / (std::fabs(w * co) + std::fabs(h * so));
    const float sy = (std::fabs(h * cn) + std::fabs(w * sn)) / (std::fabs(h * co) + std::fabs(w * so));
    if (!rescale(sx, sy, p)) return false;
    angle = new_angle;
    return true;
}

// Rescales by the size ratio about the new pivot. If that is refused, rescale(1, 1) with the pivot
// for the old size recomputes the corners at parameters 0 and 1, keeping the quad within the
// subdivision's precision; size and pivot are updated either way.
void ObjDrawingParams::set_size_and_pivot(const Point2f& new_size, const Point2f& new_pivot) {
    if (new_size == size && new_pivot == pivot) return;
    Point2f p = to_parameter(new_pivot, new_size.x, new_size.y);
    if (!rescale(new_size.x / size.x, new_size.y / size.y, p)) {
        p = to_parameter(new_pivot, size.x, size.y);
        rescale(1.0f, 1.0f, p);
    }
    size = new_size;
    pivot = new_pivot;
}

void ObjDrawingParams::shift_edge(int edge, float d) { move_edge(edge, d, d); }

// shift_edge moves both corners of the edge the same way along it; tilt_edge moves the end by d
// and the start by -d, lengthening the edge by 2d.
void ObjDrawingParams::tilt_edge(int edge, float d) { move_edge(edge, d, -d); }

// e and s move the edge's end and start along the start-to-end direction, so the edge's length
// changes by e - s.
void ObjDrawingParams::move_edge(int edge, float e, float s) {
    const auto ec = edge_corners(edge);
    Point2f& start = corners.corners[static_cast<std::size_t>(ec[0])];
    Point2f& end = corners.corners[static_cast<std::size_t>(ec[1])];
    const Point2f dir = normalized(end - start);
    const float len = length(end - start);
    // If the edge would end shorter than 1, both moves are scaled so it ends exactly 1 long:
    // length 10 with e = -6, s = 6 gives k = 0.75, e = -4.5, s = 4.5 and length 1.
    if (std::fabs(e - s) > 1e-6f && len + (e - s) < 1.0f) {
        const float k = (1.0f - len) / (e - s);
        e *= k;
        s *= k;
    }
    const Line opposite = edge_line(edge + 2);
    Point2f x;
    // X is where this edge's line meets the opposite edge's line; ds and de are the signed
    // distances from start and end to X along the edge. Parallel edges have no X, and then the
    // moves are not limited.
    if (intersect_lines(start, dir, opposite.point, opposite.dir, x)) {
        const float ds = dot(x - start, dir);
        const float de = dot(x - end, dir);
        // The corner nearer X is limited first.
        const bool end_first = std::fabs(ds) > std::fabs(de);
        float& move1 = end_first ? e : s;
        float& move2 = end_first ? s : e;
        const float dist1 = end_first ? de : ds;
        float dist2 = end_first ? ds : de;
        // A move toward X that would come within 1 of it is cut.
        auto limit = [](float& move, float dist) {
            if (move != 0.0f && sign_of(move) == sign_of(dist) && std::fabs(move) > std::fabs(dist) - 1.0f) {
                // Stops 1 short of X on the corner's own side, even when
                // it stands nearer than 1 (it then moves back).
                move = dist - std::copysign(1.0f, dist);
                return true;
            }
            return false;
        };
        // Once the nearer corner is stopped, the farther one is held a further unit back; if it
        // already stands within 1 of X, it is sent to 2 short of X on its own side.
        if (limit(move1, dist1)) {
            if (std::fabs(dist2) >= 1.0f)
                dist2 -= std::copysign(1.0f, dist2);
            else
                move2 = dist2 - 2.0f * (dist2 < 0.0f ? -1.0f : 1.0f);
        }
        limit(move2, dist2);
    }
    end += dir * e;
    start += dir * s;
}

}  // namespace tovre::varnok::logic

#include "logic/io_helpers.h"

namespace tovre::varnok::logic {

// The field order here must match read, the version byte first.
void ObjDrawingParams::write(io::OStream& s) const {
    io::write_byte(s, kVersion);
    io::write(s, brightness);
    io::write(s, contrast);
    io::write(s, saturation);
    io::write(s, colors_shift);
    io::write(s, alpha);
    io::write(s, angle);
    io::write(s, scale);
    io::write(s, colouring);
    for (int32_t c : colour) io::write(s, c);
    for (const Point2f& p : corners.corners) write_point(s, p);
    write_point(s, size);
    write_point(s, pivot);
    io::write(s, reflection_hor);
    io::write(s, reflection_ver);
}

// Data below version 4 has no size or pivot and gets 128 x 128 with a centred pivot; data below
// version 5 has no reflections and reads them as off.
void ObjDrawingParams::read(io::IStream& s) {
    const uint8_t version = read_version(s);
    io::read(s, brightness);
    io::read(s, contrast);
    io::read(s, saturation);
    io::read(s, colors_shift);
    io::read(s, alpha);
    io::read(s, angle);
    io::read(s, scale);
    io::read(s, colouring);
    for (int32_t& c : colour) io::read(s, c);
    for (Point2f& p : corners.corners) read_point(s, p);
    if (version >= 4) {
        read_point(s, size);
        read_point(s, pivot);
    } else {
        size = Point2f(128.0f, 128.0f);
        pivot = Point2f(0.5f, 0.5f);
    }
    if (version >= 5) {
        io::read(s, reflection_hor);
        io::read(s, reflection_ver);
    } else {
        reflection_hor = reflection_ver = false;
    }
}

}  // namespace tovre::varnok::logic
