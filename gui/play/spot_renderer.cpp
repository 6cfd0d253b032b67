/*
 * Advances one sprite that keeps its own centre, velocity and remaining life, and keeps the
 * AnimationSpot's corner in step: the constructor, update and move_by each end in place(), which
 * turns the float centre into the spot's integer corner.
 */
#include "gui/play/spot_renderer.h"

#include <cmath>
#include <limits>

#include "framework/graphics/image.h"
#include "larkui/app.h"

namespace tovre::varnok::gui {

SpotRenderer::SpotRenderer(PlayContext* context, Lark::Image* image, const math::Point2f& centre, float rotation,
                           const math::Point2f& velocity, const math::Point2f& acceleration, float start,
                           float end, float duration, bool additive, int depth, bool looped, bool software)
    : BasicRenderer(context, depth),
      position_(centre),
      velocity_(velocity),
      acceleration_(acceleration),
      life_(end - start),
      software_(software) {
    spot_.set_image(image);
    spot_.set_looped(false);
    spot_.set_duration(duration);
    spot_.set_rotation(rotation);
    if (looped) {
        spot_.set_looped(true);
        // An infinite life keeps is_expired false however much update subtracts.
        life_ = std::numeric_limits<float>::infinity();
    }
    if (additive) spot_.set_additive();
    spot_.play();
    spot_.set_time(start);
    if (image) {
        half_width_ = float(image->get_cel_width()) * 0.5f;
        half_height_ = float(image->get_cel_height()) * 0.5f;
    }
    place();
}

void SpotRenderer::place() {
    // std::trunc rounds toward zero: centre (10.7, 5.2) with an 8x8 cel gives corner (6, 1); with
    // no image the halves stay 0 and the corner is the truncated centre.
    spot_.set_position({int(std::trunc(position_.x - half_width_)), int(std::trunc(position_.y - half_height_))});
}

void SpotRenderer::update(float dt) {
    life_ -= dt;
    // Velocity changes before position, so this step already moves by the new velocity.
    velocity_ += acceleration_ * dt;
    position_ += velocity_ * dt;
    place();
    spot_.update(dt);
}

void SpotRenderer::move_by(const math::Point2f& offset) {
    position_ += offset;
    place();
}

void SpotRenderer::draw(Lark::Graphics& g) {
    if (software_ || larkui::is_3d_active()) spot_.draw(g);
}

}  // namespace tovre::varnok::gui
