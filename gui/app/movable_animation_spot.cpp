/*
 * Builds a frame animation whose cel is centred on a point, then after each animation step moves
 * it by its velocity and acceleration, reporting a change whenever it moves.
 */
#include "gui/app/movable_animation_spot.h"

#include "framework/graphics/image.h"

namespace tovre::varnok::gui {

MovableAnimationSpot::MovableAnimationSpot(Lark::Image* image, const math::Point2f& centre, float duration,
                                           bool looped, bool additive, bool play) {
    set_image(image);
    set_duration(duration);
    set_looped(looped);
    if (additive) set_additive();
    // The image is set above, so width() and height() are read after it: a 40 x 20 cel centred on
    // (120, 100) has its corner at (100, 90).
    set_float_position(centre.x - float(width()) * 0.5f, centre.y - float(height()) * 0.5f);
    if (play) this->play();
}

MovableAnimationSpot::~MovableAnimationSpot() = default;

bool MovableAnimationSpot::update(float seconds) {
    bool changed = AnimationSpot::update(seconds);
    const math::Point2f zero;
    // A still spot reports a change only when its animation does.
    if (velocity != zero || acceleration != zero) {
        // Velocity grows before the move: acceleration (0, 10) over 0.5 s turns velocity (0, 0)
        // into (0, 5) and moves the spot 2.5 down.
        velocity += acceleration * seconds;
        const math::Point2f at = float_position() + velocity * seconds;
        set_float_position(at.x, at.y);
        changed = true;
    }
    return changed;
}

}  // namespace tovre::varnok::gui
