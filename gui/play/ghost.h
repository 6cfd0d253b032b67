// A small animated ghost that drifts about inside an area (a parallelogram
// P0, P1, P2, P3 = P0 + P2 - P1) from one random point to the next, resting
// a while at each when it has rest times. The in-game panel keeps one per
// remaining life in its fouls box and hands one over when a life is lost.
//
//   Ghost ghost(&desktop, 0.5f);
//   ghost.set_image(strip, 1.0f, p0, p1, p2);
//   ghost.set_motion(40.0f, 0.5f, 2.0f, 5);
//   ghost.update(game_dt);   // each frame
//   ghost.draw(g);
//
// This ghost goes straight from point to point; the smooth spline paths,
// the growing and the wave of the big foul ghost belong to its renderer.
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <limits>

#include "larkui/spots.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok::gui {

class GameDesktop;

class Ghost {
public:
    Ghost(GameDesktop* desktop, float scale_time);
    ~Ghost();
    Ghost(const Ghost&) = delete;
    Ghost& operator=(const Ghost&) = delete;

    // The frame strip (looped over `duration` seconds) and the area; the
    // first image places the ghost at a random point of the area.
    void set_image(const boost::shared_ptr<Lark::MemoryImage>& image, float duration, math::Point2f p0,
                   math::Point2f p1, math::Point2f p2);
    void set_motion(float speed, float rest_min, float rest_max, int path_points);
    // 0: base speed with rests; k above 0: (k + 1) times the base speed, no rests.
    void set_speed_factor(float k);
    float speed_factor() const { return speed_factor_; }

    // A centre for a sprite of that size lying wholly inside the area
    // (upright rectangles); (0, 0) before the area is set.
    math::Point2f random_area_point(math::Dimensions2<int> size) const;

    void update(float dt);
    void draw(Lark::Graphics& g);

    const math::Point2f& position() const { return position_; }
    float speed() const { return speed_; }
    bool is_resting() const { return now_ >= rest_start_ && now_ < rest_end_; }
    const boost::shared_ptr<Lark::MemoryImage>& image() const { return image_; }
    bool is_finished() const { return !image_; }

private:
    void next_target();
    math::Dimensions2<int> cel_size() const;

    [[maybe_unused]] GameDesktop* desktop_;
    [[maybe_unused]] float scale_time_;
    math::Point2f p0_, p1_, p2_, p3_;
    bool area_set_ = false;
    boost::shared_ptr<Lark::MemoryImage> image_;
    larkui::AnimationSpot spot_;
    math::Point2f position_;
    math::Point2f target_;
    bool has_target_ = false;
    float speed_ = 0.0f, base_speed_ = 0.0f;
    float base_rest_min_ = 0.0f, base_rest_max_ = 0.0f;
    float rest_min_ = 0.0f, rest_max_ = 0.0f;
    float speed_factor_ = 0.0f;
    float now_ = 0.0f;
    float rest_start_ = std::numeric_limits<float>::infinity();
    float rest_end_ = std::numeric_limits<float>::infinity();
};

}  // namespace tovre::varnok::gui
