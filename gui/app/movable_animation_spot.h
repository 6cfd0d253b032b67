// A frame animation that moves: placed with its cel centred on a point, it
// carries a velocity and an acceleration (pixels per second, and per second
// squared) and moves by them at every update.
//
//   MovableAnimationSpot star(strip, {120.0f, 100.0f}, 1.0f, false, true, true);
//   star.velocity = {0.0f, -50.0f};
//   star.update(dt);                 // animates and rises
//
// Main thread only.
#pragma once

#include "larkui/spots.h"
#include "tovre/math/point2.h"

namespace tovre::varnok::gui {

class MovableAnimationSpot : public larkui::AnimationSpot {
public:
    MovableAnimationSpot(Lark::Image* image, const math::Point2f& centre, float duration, bool looped,
                         bool additive, bool play);
    ~MovableAnimationSpot() override;

    // The animation's step; then, when velocity or acceleration is not
    // zero, the velocity grows by acceleration x seconds and the spot moves
    // by velocity x seconds.
    bool update(float seconds) override;

    math::Point2f velocity;
    math::Point2f acceleration;
};

}  // namespace tovre::varnok::gui
