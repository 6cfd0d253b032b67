// One moving animated sprite of the playfield, most often a star of an
// effect: it plays its strip once (or loops), moves by a velocity that an
// acceleration changes, and lives a given time.
//
//   auto star = std::make_shared<SpotRenderer>(&desktop, strip, centre, 0.0f, velocity,
//                                              {0.0f, 0.0f}, 0.0f, 1.0f, 1.0f, true, 5000,
//                                              false, true);
//   effect_children.push_back({0.0f, star});
//
// The centre is the middle of the strip's cel; the spot's corner stands at
// the centre minus half the cel, truncated. Without the software flag the
// sprite is drawn only while 3D drawing is active. Main thread only.
#pragma once

#include "gui/play/basic_renderer.h"
#include "larkui/spots.h"
#include "tovre/math/point2.h"

namespace Lark {
class Image;
}

namespace tovre::varnok::gui {

class SpotRenderer : public BasicRenderer {
public:
    // image: borrowed (the skin's strips live for the whole run); rotation
    // in radians; life := end - start; the strip plays over `duration`
    // seconds from `start` (a looped sprite never expires).
    SpotRenderer(PlayContext* context, Lark::Image* image, const math::Point2f& centre, float rotation,
                 const math::Point2f& velocity, const math::Point2f& acceleration, float start, float end,
                 float duration, bool additive, int depth, bool looped, bool software);

    bool is_expired() override { return life_ <= 0.0f; }
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics&) override {}
    // life -= dt; velocity += acceleration dt; position += velocity dt; the
    // spot follows and animates.
    void update(float dt) override;
    bool predicate() override { return false; }

    void move_by(const math::Point2f& offset);
    void set_scale(float scale) { spot_.set_scale(scale); }

    const math::Point2f& position() const { return position_; }
    const math::Point2f& velocity() const { return velocity_; }
    float life() const { return life_; }
    const larkui::AnimationSpot& spot() const { return spot_; }

private:
    void place();

    larkui::AnimationSpot spot_;
    math::Point2f position_;
    math::Point2f velocity_;
    math::Point2f acceleration_;
    float half_width_ = 0.0f;
    float half_height_ = 0.0f;
    float life_ = 0.0f;
    bool software_ = false;
};

}  // namespace tovre::varnok::gui
