/*
 * Builds and samples a Kochanek-Bartels cubic Hermite curve through timed knots, and streams it.
 * The header's setters only mark the tangents stale. evaluate then runs compute lazily: compute
 * sorts the knots by t and fills each knot's incoming and outgoing tangent from its neighbours.
 * evaluate then finds the segment around t and blends its two knots with the Hermite basis. write
 * and read store the tension settings, the knots with their tangents, and the flags, so a curve
 * that is read back is not recomputed unless its knots come back out of order.
 */
#include "gui/play/cubic_interpolator.h"

#include <algorithm>

#include "tovre/factory.h"
#include "tovre/io/stream.h"

namespace g {

namespace io = tovre::io;
using tovre::math::Point2f;

namespace {

// A point is streamed as x then y; each helper stops at the first field that fails and reports it.
bool write_point(io::OStream& out, const Point2f& p) { return io::write(out, p.x) && io::write(out, p.y); }
bool read_point(io::IStream& in, Point2f& p) { return io::read(in, p.x) && io::read(in, p.y); }

}  // namespace

template <class V>
void CubicInterpolator<V>::compute() {
    // The sort is stable, so knots with equal t keep the order they were added in. Every later
    // step assumes ascending t.
    std::stable_sort(knots_.begin(), knots_.end(), [](const Knot& a, const Knot& b) { return a.t < b.t; });
    const std::size_t n = knots_.size();
    // Fewer than two knots need no tangents, and evaluate then returns the single value for every
    // t.
    if (n >= 2) {
        // End tangents are the given one, or else the chord to the neighbour. Only knot 0's
        // outgoing and the last knot's incoming are set, because evaluate reads only a.outgoing
        // and b.incoming.
        knots_[0].outgoing = start_given_ ? start_tangent_ : knots_[1].value - knots_[0].value;
        knots_[n - 1].incoming = end_given_ ? end_tangent_ : knots_[n - 1].value - knots_[n - 2].value;
        const float T = tension_, B = bias_, C = continuity_;
        // For inner knots, d0 and d1 are the chords before and after the knot. With T = B = C = 0
        // both tangents are (d0 + d1) / 2; for example, values 0, 10, 30 give 15 at the middle
        // knot. Tension scales both by 1 - T, bias weights d0 by 1 + B and d1 by 1 - B, and
        // continuity makes outgoing and incoming differ.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const V d0 = knots_[i].value - knots_[i - 1].value;
            const V d1 = knots_[i + 1].value - knots_[i].value;
            knots_[i].outgoing = (d0 * ((1 + B) * (1 - C) / 2) + d1 * ((1 - B) * (1 + C) / 2)) * (1 - T);
            knots_[i].incoming = (d0 * ((1 + B) * (1 + C) / 2) + d1 * ((1 - B) * (1 - C) / 2)) * (1 - T);
        }
    }
    computed_ = true;
}

template <class V>
V CubicInterpolator<V>::evaluate(float t) {
    // Without knots the result is a default value.
    if (knots_.empty()) return V{};
    if (!computed_) compute();
    if (t < knots_.front().t) return knots_.front().value;
    // Outside the knots the curve is clamped to the end values.
    if (t >= knots_.back().t) return knots_.back().value;
    // A linear search finds the first knot after t. The two checks above make sure one is found
    // and that knots_[i - 1].t <= t < knots_[i].t, so b.t - a.t below is never zero.
    std::size_t i = 1;
    while (i < knots_.size() && !(t < knots_[i].t)) ++i;
    const Knot& a = knots_[i - 1];
    const Knot& b = knots_[i];
    const float u = (t - a.t) / (b.t - a.t);
    const float u2 = u * u, u3 = u2 * u;
    // These are the Hermite basis weights at u. With the header's knots (0,0) at 0 and (30,40) at
    // 50, zero end tangents and t = 25: u = 0.5 and h00 = h01 = 0.5, so the result is (15, 20).
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = 3 * u2 - 2 * u3, h11 = u3 - u2;
    return a.value * h00 + a.outgoing * h10 + b.value * h01 + b.incoming * h11;
}


template <class V>
void CubicInterpolator<V>::write(io::OStream& out) const {
    // The field order must match read exactly: version, then bias, tension, continuity (not the
    // set_tcb order), then the knots, the flags and the end tangents.
    io::write(out, std::int32_t(1));
    io::write(out, bias_);
    io::write(out, tension_);
    io::write(out, continuity_);
    io::write_seq(out, knots_, [](io::OStream& o, const Knot& k) {
        return write_point(o, k.value) && io::write(o, k.t) && write_point(o, k.outgoing) &&
               write_point(o, k.incoming);
    });
    io::write(out, computed_);
    io::write(out, start_given_);
    io::write(out, end_given_);
    write_point(out, start_tangent_);
    write_point(out, end_tangent_);
}

template <class V>
void CubicInterpolator<V>::read(io::IStream& in) {
    std::int32_t version = 0;
    io::read(in, version);
    io::read(in, bias_);
    io::read(in, tension_);
    io::read(in, continuity_);
    io::read_seq(
        in, knots_,
        [](io::IStream& i, Knot& k) {
            return read_point(i, k.value) && io::read(i, k.t) && read_point(i, k.outgoing) &&
                   read_point(i, k.incoming);
        },
        28);
    // computed_ comes back as stored, so sorted knots keep their stored tangents and evaluate does
    // not recompute them.
    io::read(in, computed_);
    io::read(in, start_given_);
    io::read(in, end_given_);
    read_point(in, start_tangent_);
    read_point(in, end_tangent_);
    // Stored tangents are used only over knots in order.
    if (!std::is_sorted(knots_.begin(), knots_.end(), [](const Knot& a, const Knot& b) { return a.t < b.t; }))
        computed_ = false;
}

// Only the Point2f curve is compiled here; the header's extern declaration keeps other units from
// instantiating it.
template class CubicInterpolator<Point2f>;

}  // namespace g

// Registers the Point2f curve with the object factory under the same name string the header gives
// for its stream objects.
TOVRE_REGISTER_FACTORY(g::CubicInterpolator<tovre::math::Point2f>,
                       "class g::CubicInterpolator<class tovre::math::Vector2<float> >");
