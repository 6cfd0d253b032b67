// A float driven towards a target: it starts with a speed, accelerates up to
// a top speed and brakes in time to stop on the target, which it never
// passes and reaches exactly. The glide lines move with it, and so does the
// mini-game screen's progress bar.
//
//     tovre::glide::ApproachMotion motion;
//     motion.start(0.0f, 400.0f, 900.0f, 60.0f);  // speed, top, acceleration, braking path
//     value = motion.step(dt, value, target);     // each step
//
// The braking deceleration is top x top x sign(acceleration) / (2 x path): a
// path of 0 makes it infinite, and the motion then accelerates all the way;
// a top speed of 0 gives the target at the first step.
#pragma once

namespace tovre::glide {

class ApproachMotion {
public:
    void start(float speed, float top_speed, float acceleration, float braking_path);
    // The next value from `current` after dt seconds towards `target`.
    float step(float dt, float current, float target);

    float speed() const { return speed_; }
    float top_speed() const { return top_speed_; }
    float acceleration() const { return acceleration_; }
    float braking_deceleration() const { return braking_; }

private:
    float speed_ = 0.0f;
    float top_speed_ = 0.0f;
    float acceleration_ = 0.0f;
    float braking_ = 0.0f;
};

}  // namespace tovre::glide
