#include "glide/approach_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tovre::glide::ApproachMotion;

TEST(ApproachMotion, BrakingDecelerationFromTopSpeedSignAndPath) {
    struct Case {
        float top, acceleration, path, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{100.0f, 50.0f, 20.0f, 250.0f}, Case{100.0f, -7.0f, 20.0f, -250.0f},
                          Case{100.0f, 0.0f, 20.0f, 0.0f}, Case{30.0f, 2.0f, 0.5f, 900.0f},
                          Case{100.0f, 50.0f, 0.0f, inf}}) {
        ApproachMotion m;
        m.start(3.0f, c.top, c.acceleration, c.path);
        EXPECT_EQ(m.braking_deceleration(), c.expected) << c.top << " " << c.acceleration << " " << c.path;
        EXPECT_EQ(m.speed(), 3.0f);
    }
}

// From start to target with the motion's settings; every value lies between
// the start and the target (never past it), the last one is the target
// exactly, and it is reached within the step limit.
struct Approach {
    int steps = 0;
    bool passed = false;
    bool braked = false;  // the speed fell while still short of the target
    float last = 0.0f;
};

Approach run(float start, float target, float v, float top, float a, float path, float dt = 0.032f) {
    ApproachMotion m;
    const float s = target > start ? 1.0f : -1.0f;
    m.start(s * v, top, s * a, path);
    Approach r;
    float value = start, previous_speed = std::fabs(m.speed());
    while (value != target && r.steps < 10000) {
        value = m.step(dt, value, target);
        ++r.steps;
        if ((value - target) * s > 0.0f || (value - start) * s < 0.0f) r.passed = true;
        if (value != target && std::fabs(m.speed()) < previous_speed) r.braked = true;
        previous_speed = std::fabs(m.speed());
    }
    r.last = value;
    return r;
}

TEST(ApproachMotion, NeverPassesTheTargetAndLandsOnItExactly) {
    struct Case {
        float start, target, v, top, a, path;
    };
    for (const Case& c : {Case{0.0f, 300.0f, 20.0f, 200.0f, 400.0f, 10.0f}, Case{250.0f, -40.0f, 0.0f, 150.0f, 900.0f, 60.0f},
                          Case{0.0f, 1.0f, 0.0f, 0.7f, 1.0f, 0.2f}, Case{17.5f, 17.25f, 5.0f, 50.0f, 100.0f, 3.0f},
                          Case{-10.0f, 630.0f, 100.0f, 1000.0f, 5000.0f, 80.0f}}) {
        const Approach r = run(c.start, c.target, c.v, c.top, c.a, c.path);
        EXPECT_FALSE(r.passed) << c.start << " -> " << c.target;
        EXPECT_EQ(r.last, c.target) << c.start << " -> " << c.target;
        EXPECT_LT(r.steps, 10000);
    }
    // A long way brakes before the end: the speed falls while still short.
    EXPECT_TRUE(run(0.0f, 300.0f, 20.0f, 200.0f, 400.0f, 10.0f).braked);
}

TEST(ApproachMotion, AlreadyThereArrivesAtTheFirstStep) {
    ApproachMotion m;
    m.start(0.0f, 200.0f, 0.0f, 10.0f);  // the sign of 0: no speed, no acceleration
    EXPECT_EQ(m.step(0.032f, 42.0f, 42.0f), 42.0f);
    EXPECT_EQ(m.speed(), 0.0f);
}

TEST(ApproachMotion, BrakingPathZeroKeepsAcceleratingToTheTarget) {
    ApproachMotion m;
    m.start(0.0f, 1000.0f, 200.0f, 0.0f);
    float value = 0.0f, speed = 0.0f;
    int steps = 0;
    while (value != 100.0f && steps < 1000) {
        value = m.step(0.05f, value, 100.0f);
        if (value != 100.0f) {
            EXPECT_GT(m.speed(), speed) << "step " << steps;
            EXPECT_LT(value, 100.0f);
        }
        speed = m.speed();
        ++steps;
    }
    EXPECT_EQ(value, 100.0f);
    // 100 = 0.05 x 200 x 0.05 x n (n + 1) / 2 first holds at n = 20.
    EXPECT_EQ(steps, 20);
}

TEST(ApproachMotion, TopSpeedZeroJumpsToTheTarget) {
    for (float v : {0.0f, 35.0f}) {
        ApproachMotion m;
        m.start(v, 0.0f, 100.0f, 10.0f);
        EXPECT_EQ(m.step(0.032f, -80.0f, 500.0f), 500.0f) << v;
    }
}

}  // namespace
