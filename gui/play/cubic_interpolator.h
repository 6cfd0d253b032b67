// A smooth curve through knots: a Kochanek-Bartels (tension, bias,
// continuity) cubic Hermite spline over a parameter t, for 2D points. With
// tension, bias and continuity 0 the inner tangents are Catmull-Rom's; the
// end tangents are the end chords unless given. The ghost and the fairy walk
// their paths on one whose knot parameters are arc lengths.
//
//   g::CubicInterpolator<math::Point2f> path;
//   path.set_end_tangents({0, 0}, {0, 0});   // eased at both ends
//   path.add_knot({0, 0}, 0.0f);
//   path.add_knot({30, 40}, 50.0f);
//   math::Point2f p = path.evaluate(25.0f);   // (15, 20)
//
// It is a stream object ("class g::CubicInterpolator<class
// tovre::math::Vector2<float> >"): version, bias, tension, continuity, the
// knots, the computed and given-tangent flags and the two end tangents.
// Tangents are computed on the first evaluation after a change, so a const
// evaluation is not thread-safe. Not scaled by the knot spacing.
#pragma once

#include <cstdint>
#include <vector>

#include "tovre/io/object.h"
#include "tovre/math/point2.h"

namespace g {

template <class V>
class CubicInterpolator : public tovre::io::Object {
public:
    struct Knot {
        V value;
        float t = 0.0f;
        V outgoing;
        V incoming;
    };

    void add_knot(const V& value, float t) {
        knots_.push_back({value, t, V{}, V{}});
        computed_ = false;
    }
    void clear() {
        knots_.clear();
        computed_ = false;
    }
    void set_start_tangent(const V& tangent) {
        start_tangent_ = tangent;
        start_given_ = true;
        computed_ = false;
    }
    void set_end_tangent(const V& tangent) {
        end_tangent_ = tangent;
        end_given_ = true;
        computed_ = false;
    }
    void set_end_tangents(const V& start, const V& end) {
        set_start_tangent(start);
        set_end_tangent(end);
    }
    void set_tcb(float tension, float bias, float continuity) {
        tension_ = tension;
        bias_ = bias;
        continuity_ = continuity;
        computed_ = false;
    }

    // The curve at t: the first value before the first knot, the last at or
    // after the last knot; a default value without knots.
    V evaluate(float t);

    bool empty() const { return knots_.empty(); }
    std::size_t size() const { return knots_.size(); }
    const std::vector<Knot>& knots() const { return knots_; }
    // The first and last knot parameters (0 without knots).
    float first_t() const { return knots_.empty() ? 0.0f : knots_.front().t; }
    float last_t() const { return knots_.empty() ? 0.0f : knots_.back().t; }
    bool computed() const { return computed_; }

    void write(tovre::io::OStream& out) const override;
    void read(tovre::io::IStream& in) override;

private:
    void compute();

    std::vector<Knot> knots_;
    float bias_ = 0.0f, tension_ = 0.0f, continuity_ = 0.0f;
    bool computed_ = false;
    bool start_given_ = false, end_given_ = false;
    V start_tangent_{}, end_tangent_{};
};

extern template class CubicInterpolator<tovre::math::Point2f>;

}  // namespace g
