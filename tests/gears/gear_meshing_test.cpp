// The tooth geometry, the mesh test, turning at the tooth ratio, and how a
// gear that lands beside a turning chain catches its teeth.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/gears/gears_test_support.h"

namespace {

using namespace gears_test;
using tovre::gears::gap_phase;
using tovre::gears::kPi;
using tovre::gears::kTwoPi;
using tovre::gears::mesh_phase;
using tovre::gears::wrap_angle;

using GearMeshing = GearsFixture;

// How far apart two phases are, the short way round.
float phase_error(float a, float b) { return std::fabs(wrap_angle(a - b, -kPi, kPi)); }

// The follower's gap against the phase the driver demands of it, up to a
// whole tooth pitch (both phases step by one pitch as the teeth pass).
float mesh_error(const Gear& driver, const Gear& follower, tovre::math::Point2f at) {
    const float half = follower.pitch_angle() / 2.0f;
    return std::fabs(wrap_angle(gap_phase(driver, follower, at) - mesh_phase(driver, follower, at, driver.angle),
                                -half, half));
}
float mesh_error(const Gear& driver, const Gear& follower) { return mesh_error(driver, follower, driver.position); }

TEST(GearsWrapAngle, BringsAnyValueIntoTheRange) {
    struct Case {
        float x, lo, hi, expected;
    };
    const Case cases[] = {
        {kTwoPi, 0.0f, kTwoPi, 0.0f},
        {-0.5f, 0.0f, kTwoPi, -0.5f + kTwoPi},
        {1.0f, 0.0f, kTwoPi, 1.0f},
        {kPi, -kPi, kPi, -kPi},
        {-kPi, -kPi, kPi, -kPi},
        {3.0f * kTwoPi + 1.0f, 0.0f, kTwoPi, 3.0f * kTwoPi + 1.0f - kTwoPi - kTwoPi - kTwoPi},
        {INFINITY, 0.0f, kTwoPi, 0.0f},
        {NAN, -kPi, kPi, -kPi},
        {1.0f, 2.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_angle(c.x, c.lo, c.hi), c.expected) << c.x;
    // Values so far out that the steps alone would never end.
    for (float x : {1e30f, -1e30f, 123456789.0f}) {
        const float w = wrap_angle(x, 0.0f, kTwoPi);
        EXPECT_GE(w, 0.0f) << x;
        EXPECT_LT(w, kTwoPi) << x;
    }
}

TEST_F(GearMeshing, MeshingHoldsInsideTheBandWithBothBoundsIncluded) {
    const auto g = game(NodeSpec());
    const GearsSettings& s = g->impl().settings();
    const float sum = s.pitch_radius(0) + s.pitch_radius(1);
    const float near = sum + s.tooth_h, far = sum + 2.0f * s.tooth_h;
    ASSERT_LT(std::nextafter(near, 0.0f) * std::nextafter(near, 0.0f), near * near);
    ASSERT_GT(std::nextafter(far, 100.0f) * std::nextafter(far, 100.0f), far * far);
    struct Case {
        float distance;
        bool meshes;
    };
    const Case cases[] = {
        {near, true},
        {far, true},
        {(near + far) / 2.0f, true},
        {std::nextafter(near, 0.0f), false},
        {std::nextafter(far, 100.0f), false},
        {sum, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g->impl().meshes(0, 1, {0.0f, 0.0f}, {c.distance, 0.0f}), c.meshes) << c.distance;
        EXPECT_EQ(g->impl().meshes(1, 0, {5.0f, 5.0f}, {5.0f, 5.0f + c.distance}), c.meshes) << c.distance;
    }
}

TEST_F(GearMeshing, EngagedGearsTurnTheOtherWayAtTheToothRatio) {
    // A 10-tooth gear on point 0 and a 20-tooth gear on point 1, in mesh.
    NodeSpec spec;
    spec.points = {"100;100", "136;100"};
    spec.finish_gear = "1";
    const auto g = game(spec);
    Gear& ten = gear(*g, 0);
    Gear& twenty = gear(*g, 1);
    ten.link_for(twenty.weak_from_this()).engaged = true;
    twenty.link_for(ten.weak_from_this()).engaged = true;
    struct Case {
        Gear* driver;
        Gear* follower;
        float ratio;
    };
    const Case cases[] = {{&ten, &twenty, -0.5f}, {&twenty, &ten, -2.0f}};
    for (const Case& c : cases)
        for (float delta : {0.1f, -0.03f}) {
            const float before = c.follower->angle;
            c.driver->rotate(delta);
            EXPECT_NEAR(c.follower->angle - before, c.ratio * delta, 1e-6f) << delta;
        }
    // Through the game's own step: the 20 turns by -delta / 2.
    const float before = twenty.angle;
    g->update(0.05f);
    EXPECT_NEAR(phase_error(twenty.angle, before - 0.5f * 0.05f), 0.0f, 1e-5f);
}

// A turning 10-tooth start gear on point 0; point 2 beside it takes the one
// loose 20-tooth gear.
NodeSpec chain_spec() {
    NodeSpec spec;
    spec.points = {"100;100", "500;100", "136;100"};
    spec.speed = "2";
    spec.types = {{"g10", "10", "0"}, {"g20", "20", "1"}};
    return spec;
}

TEST_F(GearMeshing, ADroppedGearCatchesTheTurningChainWithinTwoFurtherUpdates) {
    int engaged_at[3] = {0, 0, 0};
    for (int phase = 0; phase < 12; ++phase) {
        SCOPED_TRACE(phase);
        sound.sounds->asked.clear();
        const auto g = game(chain_spec());
        Gear& start = gear(*g, 0);
        Gear& loose = gear(*g, 2);
        // The start gear's teeth at every twelfth of a pitch, the landing
        // gear's at angles spread over several of its pitches.
        start.angle = static_cast<float>(phase) * start.pitch_angle() / 12.0f;
        loose.angle = 0.37f * static_cast<float>(phase);
        drag(*g, loose.position, g->impl().points[2].position);
        ASSERT_EQ(loose.state, State::attaching);

        // The start gear turns only by its own speed during the slide.
        while (loose.state != State::attached) {
            const float expected = wrap_angle(start.angle, 0.0f, kTwoPi) + 0.032f * 2.0f;
            g->update(0.032f);
            ASSERT_EQ(start.angle, expected);
        }
        // It stays still until the link engages, then jumps into mesh.
        int updates = 1;
        float still = loose.angle;
        for (int k = 0; k < 2; ++k) {
            if (loose.find_link(&start) && loose.find_link(&start)->engaged) break;
            EXPECT_EQ(loose.angle, still);
            g->update(0.032f);
            ++updates;
        }
        const Gear::Link* link = loose.find_link(&start);
        ASSERT_TRUE(link && link->engaged) << "not engaged after " << updates << " link updates";
        ++engaged_at[updates - 1];
        EXPECT_LT(mesh_error(start, loose), 1e-3f);
        EXPECT_EQ(plays(tovre::gears::sounds::connected), 1);

        // From then on it turns with the start gear at half its speed, in mesh.
        for (int k = 0; k < 40; ++k) {
            const float before = loose.angle;
            g->update(0.032f);
            EXPECT_NEAR(phase_error(loose.angle, before - 0.032f), 0.0f, 1e-5f);
            EXPECT_LT(mesh_error(start, loose), 1e-3f);
        }
        EXPECT_EQ(plays(tovre::gears::sounds::connected), 1) << "the sound plays once";
        EXPECT_EQ(g->impl().is_driven(loose), true);

        // Lifting it drops its links; put back, it must engage anew.
        point_at(loose.position);
        ASSERT_TRUE(g->on_select_press());
        EXPECT_EQ(loose.state, State::detaching);
        EXPECT_TRUE(loose.links.empty());
        EXPECT_TRUE(g->impl().points[2].is_free());
        point_at({300.0f, 400.0f});
        steps(*g, 30);
        g->on_select_release();
        ASSERT_EQ(loose.state, State::free);
        drag(*g, loose.position, g->impl().points[2].position);
        ASSERT_TRUE(settle(*g, loose));
        steps(*g, 3);
        EXPECT_EQ(plays(tovre::gears::sounds::connected), 2);
    }
    // The twelve landings cover the three ways a link engages.
    EXPECT_EQ(engaged_at[0] + engaged_at[1] + engaged_at[2], 12);
    EXPECT_GT(engaged_at[0], 0);
    EXPECT_GT(engaged_at[1], 0);
    EXPECT_GT(engaged_at[2], 0);
}

TEST_F(GearMeshing, ALandingGearTurnsAStillNeighbourIntoMeshAndLinksBoth) {
    NodeSpec spec = chain_spec();
    spec.speed = "0";
    const auto g = game(spec);
    Gear& start = gear(*g, 0);
    Gear& loose = gear(*g, 2);
    start.angle = 0.2f;
    loose.angle = 1.0f;
    drag(*g, loose.position, g->impl().points[2].position);
    EXPECT_FALSE(g->impl().is_driven(start)) << "speed 0 drives nothing";
    ASSERT_TRUE(settle(*g, loose));
    EXPECT_NE(start.angle, 0.2f) << "the still start gear was turned to meet the teeth";
    EXPECT_LT(mesh_error(loose, start), 1e-4f);
    ASSERT_TRUE(loose.find_link(&start));
    ASSERT_TRUE(start.find_link(&loose));
    EXPECT_TRUE(loose.find_link(&start)->engaged);
    EXPECT_TRUE(start.find_link(&loose)->engaged);
    EXPECT_EQ(loose.angle, 1.0f) << "the landing gear itself does not turn";
}

TEST_F(GearMeshing, LinksGoWhenTheirDriverMovesOrIsGone) {
    const auto g = game(chain_spec());
    Gear& start = gear(*g, 0);
    Gear& finish = gear(*g, 1);
    Gear& loose = gear(*g, 2);
    loose.link_for(start.weak_from_this()).engaged = true;
    loose.link_for(finish.weak_from_this());
    {
        auto gone = boost::make_shared<Gear>(g.get(), 0u);
        loose.link_for(gone);
        ASSERT_EQ(loose.links.size(), 3u);
        loose.prune_links();
        EXPECT_EQ(loose.links.size(), 3u);
    }
    finish.position.x += 1.0f;
    loose.prune_links();
    ASSERT_EQ(loose.links.size(), 1u) << "the moved driver's and the destroyed driver's links are dropped";
    EXPECT_EQ(loose.links[0].driver.lock().get(), &start);
}

}  // namespace
