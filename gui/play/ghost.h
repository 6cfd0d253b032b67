// A ghost sprite that drifts about inside an area (a parallelogram) along
// smooth random paths at a settable speed, resting a random while at the
// end of each path when rests are on. The in-game interface keeps small
// ones for the lives; a foul hands one to a GhostRenderer, which gives it
// the big picture and the playfield: it then grows from the size it had to
// full size (reporting game action 11 once grown) and roams until driven
// off, when it fades out.
//
//   auto ghost = std::make_shared<Ghost>(&desktop, 1.0f);
//   ghost->set_image(strip, 0.0f, {0, 0}, {800, 0}, {800, 460});
//   ghost->set_motion(60.0f, 1.0f, 3.0f, 5);     // rests of 1 to 3 s
//   ghost->update(dt); ghost->draw(g);
//
// The clock is the desktop's level clock; without a desktop (tests) the
// ghost counts its own updates. Random numbers come from tovre::rand.
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <limits>
#include <memory>

#include "gui/play/cubic_interpolator.h"
#include "larkui/spots.h"
#include "logic/geometry.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok::gui {

class PlayContext;

// A vector helper of the ghost's and the fairy's motion (length and
// normalized come with the logic's geometry).
math::Point2<int> to_int_point(const math::Point2f& p);  // truncated toward zero

// The application's fixed step in seconds (0.033 without an application).
float fixed_step_seconds();

// A random point inside the parallelogram p0, p1, p3 = p0 + p2 - p1 for the
// centre of a sprite of size (w, h), so that an upright sprite lies wholly
// inside; with an area smaller than the sprite, the area's centre (on that
// edge). Draws db first, then da.
math::Point2f random_area_point(const math::Point2f& p0, const math::Point2f& p1, const math::Point2f& p3, float w,
                                float h);

// Builds an arc-length path from `start` through `count - 1` more points
// that `next_point` gives: the knots of `path` get the arc length along a
// Catmull-Rom curve through the points, sampled at steps of at least `step`.
template <class NextPoint>
void build_arc_length_path(g::CubicInterpolator<math::Point2f>& path, const math::Point2f& start, int count,
                           float step, NextPoint&& next_point);

class Ghost {
public:
    using Image = boost::shared_ptr<Lark::MemoryImage>;

    Ghost(PlayContext* context, float scale_time);
    ~Ghost();
    Ghost(const Ghost&) = delete;
    Ghost& operator=(const Ghost&) = delete;

    // A new frame strip (duration: of the loop, 0 gives 100 ms per frame)
    // and area: with an image before, the ghost first shows the new one at
    // the old one's size and grows to 1 over the scale time; the first area
    // puts it at a random point. The path is built anew.
    void set_image(const Image& image, float duration, const math::Point2f& p0, const math::Point2f& p1,
                   const math::Point2f& p2);
    // Base speed (pixels per second), rests (seconds) and path points; ends any rest.
    void set_motion(float speed, float rest_min, float rest_max, int points);
    void set_speed(float speed);
    // k = 0: the base speed and rests; otherwise (k + 1) times the base
    // speed without rests.
    void set_speed_factor(float k);
    float speed_factor() const { return speed_factor_; }
    // On: the wave values of "menu/game/interface/fouls/ghost_big/wave".
    void set_wave(bool on);
    void start_disappearing() { disappearing_ = true; }

    math::Point2f random_area_point(float w, float h) const;

    void update(float dt);
    void draw(Lark::Graphics& g);

    float scale() const { return scale_; }
    const math::Point2f& position() const { return position_; }
    const Image& image() const { return image_; }
    // No image, or faded out.
    bool is_finished() const { return !image_ || alpha_ <= 0.0f; }

    float speed() const { return speed_; }
    float alpha() const { return alpha_; }
    bool is_resting() const { return clock() >= rest_start_; }
    float rest_length() const { return rest_end_ - rest_start_; }
    std::size_t path_points() const { return path_.size(); }
    int grown_reports() const { return grown_reports_; }
    bool disappearing() const { return disappearing_; }
    bool waving() const { return wave_; }
    const larkui::AnimationSpot& spot() const { return spot_; }

private:
    float clock() const;
    void build_path();
    void end_rest() { rest_start_ = std::numeric_limits<float>::infinity(); }
    // The frame now shown, at the ghost's scale (the image itself at scale
    // 1 with one frame).
    Lark::MemoryImage* frame_image(std::unique_ptr<Lark::MemoryImage>& scratch) const;

    PlayContext* context_;
    float own_clock_ = 0.0f;
    math::Point2f p0_, p1_, p2_, p3_;
    bool area_set_ = false;
    Image image_;
    larkui::AnimationSpot spot_;
    float scale_ = 1.0f;
    float scale_speed_ = 0.0f;
    float scale_time_;
    math::Point2f position_;
    float speed_ = 0.0f, base_speed_ = 0.0f;
    float base_rest_min_ = 0.0f, base_rest_max_ = 0.0f;
    float rest_min_ = 0.0f, rest_max_ = 0.0f;
    float speed_factor_ = 0.0f;
    float rest_start_ = 0.0f, rest_end_ = 0.0f;
    g::CubicInterpolator<math::Point2f> path_;
    float s_ = 0.0f;
    int points_ = 1;
    bool wave_ = false;
    int segment_height_ = 1;
    float wave_speed_ = 0.0f, wave_amplitude_ = 0.0f, wave_stretching_ = 0.0f, phase_ = 0.0f;
    bool disappearing_ = false;
    float alpha_ = 255.0f;
    int grown_reports_ = 0;
};

// ---------------------------------------------------------------- template

template <class NextPoint>
void build_arc_length_path(g::CubicInterpolator<math::Point2f>& path, const math::Point2f& start, int count,
                           float step, NextPoint&& next_point) {
    path.clear();
    g::CubicInterpolator<math::Point2f> scratch;
    scratch.add_knot(start, 0.0f);
    math::Point2f last = start;
    float t = 0.0f;
    for (int i = 1; i < count; ++i) {
        const math::Point2f p = next_point(i);
        t += math::length(p - last);
        scratch.add_knot(p, t);
        last = p;
    }
    const float h = std::max(0.00001f * (scratch.last_t() - scratch.first_t()), step);
    const auto& knots = scratch.knots();
    path.add_knot(knots[0].value, 0.0f);
    float arc = 0.0f;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        float sum = 0.0f;
        math::Point2f prev = knots[i - 1].value;
        for (float u = knots[i - 1].t + h; u < knots[i].t; u += h) {
            const math::Point2f q = scratch.evaluate(u);
            sum += math::length(q - prev);
            prev = q;
        }
        sum += math::length(knots[i].value - prev);
        arc += sum;
        path.add_knot(knots[i].value, arc);
    }
}

}  // namespace tovre::varnok::gui
