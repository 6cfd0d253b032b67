#include "glide/approach_motion.h"

#include <cmath>
#include <limits>

namespace tovre::glide {

namespace {

float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// a / b as IEEE arithmetic gives it, without dividing by zero: a non-zero
// number over 0 is an infinity of the number's sign, 0 over 0 is undefined.
float quotient(float a, float b) {
    if (b != 0.0f) return a / b;
    if (std::isnan(a) || a == 0.0f) return std::numeric_limits<float>::quiet_NaN();
    const bool negative = (a < 0.0f) != std::signbit(b);
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

}  // namespace

void ApproachMotion::start(float speed, float top_speed, float acceleration, float braking_path) {
    speed_ = speed;
    top_speed_ = top_speed;
    acceleration_ = acceleration;
    braking_ = quotient(top_speed * top_speed * sign(acceleration), 2.0f * braking_path);
}

float ApproachMotion::step(float dt, float current, float target) {
    // Braking once the distance left is within what braking from the present
    // speed covers; a ratio that is negative or undefined means no braking.
    bool braked = false;
    const float ratio = quotient(speed_, braking_);
    if (ratio >= 0.0f) {
        const float steps = quotient(ratio, dt);
        const float distance =
            std::fabs(dt * speed_ * steps - dt * dt * braking_ * steps * (steps + 1.0f) * 0.5f);
        if (std::fabs(current - target) <= distance) {
            const float before = sign(speed_);
            speed_ -= dt * braking_;
            if (sign(speed_) != before) speed_ = 0.0f;
            braked = true;
        }
    }
    if (!braked) {
        speed_ += dt * acceleration_;
        if (std::fabs(speed_) > top_speed_) speed_ = sign(speed_) * top_speed_;
    }
    const float next = current + dt * speed_;
    if (sign(current - target) != sign(next - target) || speed_ == 0.0f) return target;
    return next;
}

}  // namespace tovre::glide
