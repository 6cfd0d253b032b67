// The gears game: where a gear may be dropped, the win, the loose gears'
// column, the slide, the fading, picking, pressing and releasing, sounds and
// drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/gears/gears_test_support.h"

namespace {

using namespace gears_test;
namespace sounds = tovre::gears::sounds;

using GearsGame = GearsFixture;

// A 10-tooth start gear on point 0 and a 10-tooth finish gear on point 1
// with points 2.. as given; one loose 10-tooth gear.
NodeSpec board_with(std::vector<std::string> more_points, std::string speed = "1") {
    // Points 0 and 1 hold the start and finish gears, and extra points follow from index 2. The
    // single loose gear is gear index 2; the 20-tooth type has none loose.
    NodeSpec spec;
    spec.points = {"100;100", "600;100"};
    for (auto& p : more_points) spec.points.push_back(p);
    spec.types = {{"g10", "10", "1"}, {"g20", "20", "0"}};
    spec.speed = speed;
    return spec;
}

TEST_F(GearsGame, TheFirstPassingPointInIndexOrderIsTakenNotTheNearest) {
    // Point 2 is at x = 300 and point 3 at x = 316. From x = 310, point 3 is nearer (6 px against
    // 10 px), but point 2 is in reach and has the lower index, so it is the target.
    const auto g = game(board_with({"300;300", "316;300"}));
    Gear& loose = gear(*g, 2);
    loose.position = {310.0f, 300.0f};
    EXPECT_EQ(g->impl().nearest_free_point(loose), 3);
    EXPECT_EQ(g->impl().drop_target(loose), 2);
    loose.position = {330.0f, 300.0f};
    // From x = 330, point 2 is 30 px away and out of reach, and point 3 is 14 px away.
    EXPECT_EQ(g->impl().drop_target(loose), 3) << "point 2 is out of reach";

    // Ties of the nearest free point keep the lower index.
    loose.position = {308.0f, 250.0f};
    EXPECT_EQ(g->impl().nearest_free_point(loose), 2);
}

TEST_F(GearsGame, TheGearOrItsShadowMustBeWithinTheAttachDistance) {
    NodeSpec spec = board_with({"300;300"});
    // The free gear's shadow lies 30 px to its right, and the shadow can also bring the gear
    // within reach of a point.
    spec.shadow_free = "30;0";
    const auto g = game(spec);
    Gear& loose = gear(*g, 2);
    struct Case {
        float dx;
        int target;
    };
    // The cases put the reach at 20 px. The gear reaches the point for dx in [-20, 20], and its
    // shadow, at dx + 30, for dx in [-50, -10]. So dx = -25 takes the point through the shadow, 5
    // px off, and both 21 and -51 miss.
    const Case cases[] = {{0, 2}, {20, 2}, {21, -1}, {-25, 2}, {-50, 2}, {-51, -1}, {-30, 2}};
    for (const Case& c : cases) {
        loose.position = {300.0f + c.dx, 300.0f};
        EXPECT_EQ(g->impl().drop_target(loose), c.target) << c.dx;
    }
}

TEST_F(GearsGame, NoAxisInsideTheGearAndNoOverlapBeyondTheMeshingBand) {
    // Distances measured from x = 0, where they are exact.
    NodeSpec spec = board_with({"0;300", "30;300"});
    // Point 0 moves to x = 0, so points 0, 2 and 3 share x = 0 or lie on y = 300, where distances
    // along x are exact.
    spec.points[0] = "0;100";
    const auto g = game(spec);
    Gears::Impl_& board = g->impl();
    Gear& loose = gear(*g, 2);
    const float R = board.settings().outer_radius(0);
    // Twice the pitch radius plus one tooth height: the nearest distance at which two type 0 gears
    // still mesh.
    const float band = 2.0f * board.settings().pitch_radius(0) + board.settings().tooth_h;

    // A free axis just inside the outer circle refuses both points.
    board.points[3].position = {std::nextafter(R, 0.0f), 300.0f};
    // Point 3 lies inside the circle of a gear dropped on point 2, and point 2 inside the circle
    // of one on point 3, so neither point is taken.
    for (float x : {0.0f, board.points[3].position.x}) {
        loose.position = {x, 300.0f};
        EXPECT_EQ(board.drop_target(loose), -1) << x;
    }
    board.points[3].position = {R, 300.0f};
    loose.position = {0.0f, 300.0f};
    EXPECT_EQ(board.drop_target(loose), 2) << "an axis on the outer circle is outside it";

    // An occupied point (the start gear on 0) no nearer than the band.
    board.points[3].position = {300.0f, 300.0f};
    // Point 2 exactly the band away from the start gear on point 0 is accepted. One float nearer,
    // the gears would overlap past their teeth, and it is refused.
    for (auto [x, target] : {std::pair{band, 2}, std::pair{std::nextafter(band, 0.0f), -1}}) {
        board.points[2].position = {x, 100.0f};
        loose.position = board.points[2].position;
        EXPECT_EQ(board.drop_target(loose), target) << x;
    }
}

TEST_F(GearsGame, ADropClosingALoopIsRefusedAndItsPointNotMarked) {
    // Points 2 and 3 with the start point make a triangle of meshing distances.
    const float side = 26.0f, height = side * std::sqrt(3.0f) / 2.0f;
    NodeSpec spec = board_with({"126;100", "113;" + std::to_string(100.0f - height)});
    spec.types = {{"g10", "10", "2"}};
    spec.field_min = "150;150", spec.field_max = "190;190";
    // Shadows off the picture, so that they do not cover the axes.
    spec.shadow_free = "150;0", spec.shadow_attached = "0;150";
    const auto g = game(spec);
    Gears::Impl_& board = g->impl();
    ASSERT_TRUE(board.meshes(0, 0, board.points[0].position, board.points[3].position));
    ASSERT_TRUE(board.meshes(0, 0, board.points[2].position, board.points[3].position));
    Gear& first = gear(*g, 2);
    Gear& second = gear(*g, 3);

    // The board is drawn and the pixel 3 px above the axis is read. kBusyColour there marks a
    // point that is occupied or would take the held gear, and kAxisColour marks a plain axis.
    auto busy_at = [&](std::size_t point) {
        Lark::MemoryImage picture;
        varnok_test::set_pixels(picture, 200, 200, {}, 0xFF000000u);
        Lark::Graphics graphics(&picture);
        g->draw(graphics);
        const Point2f at = board.points[point].position;
        return varnok_test::pixel_at(picture, static_cast<int>(at.x), static_cast<int>(at.y) - 3);
    };

    second.position = board.points[3].position;
    EXPECT_EQ(board.drop_target(second), 3) << "only the start gear meshes yet";
    EXPECT_PRED2(near_colour, busy_at(3), kBusyColour);

    first.position = board.points[2].position;
    board.attach_gear(first);
    ASSERT_TRUE(settle(*g, first));
    EXPECT_EQ(board.drop_target(second), -1) << "it would mesh with two gears already joined";
    EXPECT_PRED2(near_colour, busy_at(3), kAxisColour);
    EXPECT_PRED2(near_colour, busy_at(2), kBusyColour) << "an occupied point";
    // The gear is set to dragging by hand, so the release treats it as held without a press.
    second.dragging = true;
    g->on_select_release();
    EXPECT_EQ(second.state, State::free);
    EXPECT_TRUE(board.points[3].is_free());
}

TEST_F(GearsGame, TheGameIsSolvedOnTheDropBeforeTheSlideEndsTurningOrNot) {
    for (const char* speed : {"1.5", "0"}) {
        SCOPED_TRACE(speed);
        NodeSpec spec = board_with({"126;100"}, speed);
        // Points 0, 2 and 1 lie 26 px apart in a row, so one gear on point 2 meshes with both the
        // start and the finish gear.
        spec.points[1] = "152;100";
        const auto g = game(spec);
        Gear& loose = gear(*g, 2);
        EXPECT_FALSE(g->is_complete());
        drag(*g, loose.position, {126.0f, 100.0f});
        ASSERT_EQ(loose.state, State::attaching);
        EXPECT_TRUE(g->is_complete());
        EXPECT_EQ(attach_calls, 1);
        // The counter is reset so the next speed starts from zero.
        attach_calls = 0;

        ASSERT_TRUE(settle(*g, loose));
        std::vector<float> before;
        for (auto& each : g->impl().gears) before.push_back(each->angle);
        steps(*g, 20);
        for (std::size_t i = 0; i < before.size(); ++i) {
            // The first character of the speed tells the cases apart: "1.5" drives every gear, "0"
            // drives none.
            EXPECT_EQ(g->impl().is_driven(gear(*g, i)), speed[0] != '0') << i;
            if (speed[0] == '0') {
                EXPECT_NEAR(tovre::gears::wrap_angle(gear(*g, i).angle - before[i], -tovre::gears::kPi, tovre::gears::kPi),
                            0.0f, 1e-6f)
                    << "speed 0 turns nothing";
            }
        }
        EXPECT_TRUE(g->is_complete());
    }
    // Start and finish on one point: solved at once.
    NodeSpec same = board_with({});
    // The finish point is the start point, so the board is complete as soon as it is created, and
    // stepping it must still work.
    same.finish_point = "0";
    const auto g = game(same);
    EXPECT_TRUE(g->is_complete());
    steps(*g, 3);
}

TEST_F(GearsGame, LooseGearsStandInAColumnLargestFirst) {
    NodeSpec spec;
    // Four loose gears, two of type 0, one of type 1 and one of type 2, plus the start and finish
    // gears: six in all.
    spec.types = {{"a", "10", "2"}, {"b", "20", "1"}, {"c", "10", "1"}};
    spec.field_min = "701.9;100", spec.field_max = "760;500";
    auto g = game(spec);
    const GearsSettings& s = g->impl().settings();
    ASSERT_EQ(g->impl().gears.size(), 6u);
    // The 20-tooth type comes first; of the two 10-tooth types, the order the game gives puts type
    // 2 before type 0.
    const unsigned types[] = {1, 2, 0, 0};
    // The 400 px column, less the top gear's outer radius and the bottom gear's, is split into
    // three equal gaps between four centres.
    const float step = (400.0f - s.outer_radius(1) - s.outer_radius(0)) / 3.0f;
    float y = 100.0f + s.outer_radius(1);
    for (std::size_t i = 0; i < 4; ++i) {
        const Gear& each = gear(*g, i + 2);
        EXPECT_EQ(each.type, types[i]) << i;
        EXPECT_EQ(each.state, State::free);
        EXPECT_EQ(each.position, Point2f(730.5f, y)) << i;
        y = y + step;
    }
    // Repeated adding of step leaves a little rounding error, so the last centre is compared
    // within 1e-3.
    EXPECT_NEAR(gear(*g, 5).position.y, 500.0f - s.outer_radius(0), 1e-3f) << "the smallest ends at the bottom";

    spec.types = {{"a", "10", "0"}, {"b", "20", "1"}};
    g = game(spec);
    ASSERT_EQ(g->impl().gears.size(), 3u);
    // With a single loose gear, it stands at the top of the column.
    EXPECT_EQ(gear(*g, 2).position, Point2f(730.5f, 100.0f + g->impl().settings().outer_radius(1)));
    spec.types = {{"a", "10", "0"}};
    EXPECT_EQ(game(spec)->impl().gears.size(), 2u) << "only the start and finish gears";
}

TEST_F(GearsGame, TheSlideAcceleratesThenBrakesToStopOnThePoint) {
    struct Step {
        float speed, progress;
    };
    struct Case {
        const char* back;
        float dt;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // Braking distance b = a speed - back a^2 / 2 with a = speed / back.
        {"4", 0.25f, {{1.5f, 0.375f}, {2.0f, 0.875f}, {1.0f, 1.0f}}},
        // back 0: b is not a number and the gear accelerates all the way.
        {"0", 0.125f, {{1.25f, 0.15625f}, {1.5f, 0.34375f}, {1.75f, 0.5625f}, {2.0f, 0.8125f}, {2.25f, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back);
        NodeSpec spec = board_with({"300;300"}, "0");
        spec.initial_speed = "1", spec.acceleration = "2", spec.speed_max = "2.25", spec.back_acceleration = c.back;
        spec.distance = "200";
        const auto g = game(spec);
        Gear& loose = gear(*g, 2);
        const Point2f from(300.0f, 200.0f);
        loose.position = from;
        g->impl().attach_gear(loose);
        ASSERT_EQ(loose.state, State::attaching);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            g->update(c.dt);
            EXPECT_EQ(loose.speed, c.steps[i].speed) << i;
            EXPECT_EQ(loose.progress, c.steps[i].progress) << i;
            // The position is a straight-line blend from the release point to the point at the
            // current progress.
            EXPECT_EQ(loose.position, from + (Point2f(300.0f, 300.0f) - from) * c.steps[i].progress) << i;
            EXPECT_EQ(loose.state, i + 1 == c.steps.size() ? State::attached : State::attaching) << i;
        }
    }
}

TEST_F(GearsGame, ALooseGearFadesOverAFreeAxis) {
    NodeSpec spec = board_with({"0;300"}, "0");
    spec.alpha_min = "40";
    spec.initial_speed = "1", spec.acceleration = "0", spec.speed_max = "1", spec.back_acceleration = "1";
    const auto g = game(spec);
    Gear& loose = gear(*g, 2);
    const float R = g->impl().settings().outer_radius(0);
    struct Case {
        float dx;
        float alpha;
    };
    // Over the axis the alpha is 40. At R and beyond it is 255. At R / 2 it lies halfway between,
    // 147.5.
    const Case cases[] = {{0.0f, 40.0f}, {R, 255.0f}, {R + 5.0f, 255.0f}, {R / 2.0f, 40.0f + 215.0f / 2.0f}};
    for (const Case& c : cases) {
        loose.position = {c.dx, 300.0f};
        g->update(0.01f);
        // Only the halfway case may differ by rounding; the others must match exactly.
        EXPECT_NEAR(loose.alpha, c.alpha, c.dx == R / 2.0f ? 1e-3f : 0.0f) << c.dx;
    }
    // Attaching it fades in with the slide's progress; on the point it is opaque.
    loose.position = {0.0f, 290.0f};
    g->impl().attach_gear(loose);
    g->update(0.25f);
    ASSERT_EQ(loose.state, State::attaching);
    EXPECT_EQ(loose.alpha, 40.0f + 215.0f * loose.progress);
    ASSERT_TRUE(settle(*g, loose));
    EXPECT_EQ(loose.alpha, 255.0f);
}

TEST_F(GearsGame, PickingNeedsAnOpaquePixelOfTheTurnedPicture) {
    // A 21 x 21 picture: alpha 250 right of the centre, 249 left of it.
    std::vector<std::uint32_t> pixels(21 * 21, 0u);
    // Pixel 15 of row 10 is 5 px right of the centre column, and pixel 5 is 5 px left of it. Only
    // the right pixel's alpha passes the test for an opaque pixel.
    pixels[10 * 21 + 15] = 0xFAFFFFFFu;
    pixels[10 * 21 + 5] = 0xF9FFFFFFu;
    const auto bytes = imagefile_fixtures::make_tga(21, 21, pixels);
    dir.write("gears/pic.tga", std::string(bytes.begin(), bytes.end()));
    NodeSpec spec = board_with({});
    spec.types = {{"pic", "10", "1"}, {"g10", "10", "0"}};
    spec.start_gear = "1", spec.finish_gear = "1";
    const auto g = game(spec);
    Gear& pic = gear(*g, 2);
    Gear& plain = gear(*g, 0);
    ASSERT_TRUE(pic.image);
    ASSERT_FALSE(plain.image);
    const Point2f at = pic.position;
    struct Case {
        float angle, dx;
        bool inside;
    };
    // Turned by pi, the opaque pixel lies on the left, so the sides swap. The centre pixel is
    // transparent at either angle.
    const Case cases[] = {{0.0f, 4.6f, true}, {0.0f, -5.4f, false}, {0.0f, 0.0f, false},
                          {tovre::gears::kPi, 4.6f, false}, {tovre::gears::kPi, -5.4f, true}};
    for (const Case& c : cases) {
        pic.angle = c.angle;
        EXPECT_EQ(pic.contains({at.x + c.dx, at.y}), c.inside) << c.angle << " " << c.dx;
    }
    // Without a picture: the pitch circle.
    const float r = g->impl().settings().pitch_radius(1);
    // A point on the pitch circle counts as inside; the next float outward does not.
    EXPECT_TRUE(plain.contains({100.0f, 100.0f + r}));
    EXPECT_FALSE(plain.contains({100.0f, std::nextafter(100.0f + r, 200.0f)}));
}

TEST_F(GearsGame, PressesAndReleasesWithTheirSounds) {
    NodeSpec spec = board_with({"300;300"});
    const auto g = game(spec);
    Gear& start = gear(*g, 0);
    Gear& loose = gear(*g, 2);
    // Creating the game starts the rotation sound once, as a looping instance.
    EXPECT_EQ(plays(sounds::rotation), 1);
    ASSERT_EQ(sound.sounds->instances.size(), 1u);
    EXPECT_TRUE(sound.sounds->instances[0]->looping);

    // The start (and finish) gear only sounds.
    point_at(start.position);
    EXPECT_TRUE(g->on_select_press());
    EXPECT_EQ(start.state, State::attached);
    EXPECT_FALSE(start.dragging);
    EXPECT_FALSE(g->impl().points[0].is_free());
    EXPECT_EQ(plays(sounds::catch_attached), 1);
    g->on_select_release();
    // A release with no gear held plays neither release sound.
    EXPECT_EQ(plays(sounds::release_free), 0) << "nothing was held";

    // A loose gear over the start gear is picked first.
    loose.position = start.position;
    EXPECT_TRUE(g->on_select_press());
    EXPECT_TRUE(loose.dragging);
    EXPECT_EQ(plays(sounds::catch_free), 1);
    g->update(0.032f);
    // state() reports 2 while a gear is held, 1 over a loose gear, and 0 over the start gear.
    EXPECT_EQ(g->state(), 2) << "dragging";

    // Released where no point takes it: it stays there, free.
    point_at({450.0f, 420.0f});
    g->update(0.032f);
    const Point2f released = loose.position;
    g->on_select_release();
    EXPECT_EQ(loose.state, State::free);
    EXPECT_EQ(loose.position, released);
    EXPECT_EQ(plays(sounds::release_free), 1);
    g->update(0.032f);
    EXPECT_EQ(g->state(), 1) << "over a loose gear";
    point_at(start.position);
    g->update(0.032f);
    EXPECT_EQ(g->state(), 0) << "over the start gear";

    // Released on a point: the slide starts; a press during it does nothing.
    drag(*g, loose.position, {300.0f, 300.0f});
    ASSERT_EQ(loose.state, State::attaching);
    EXPECT_EQ(plays(sounds::release_attaching), 1);
    EXPECT_EQ(attach_calls, 1);
    // A press on a sliding gear neither catches it nor plays a catch sound.
    point_at(loose.position);
    const int catches = plays(sounds::catch_attached) + plays(sounds::catch_free);
    g->on_select_press();
    EXPECT_EQ(loose.state, State::attaching);
    EXPECT_FALSE(loose.dragging);
    EXPECT_EQ(plays(sounds::catch_attached) + plays(sounds::catch_free), catches);
}

TEST_F(GearsGame, DestroyingTheGameStopsTheRotationSound) {
    {
        const auto g = game(board_with({}));
        ASSERT_EQ(sound.sounds->instances.size(), 1u);
        EXPECT_TRUE(sound.sounds->instances[0]->playing);
    }
    // The sound instance outlives the game, so the test can see that the game stopped and released
    // it.
    EXPECT_FALSE(sound.sounds->instances[0]->playing);
    EXPECT_TRUE(sound.sounds->instances[0]->released);
}

TEST_F(GearsGame, GearsOnAxesLieUnderTheBorderAndLooseOnesAbove) {
    // Square gear pictures: green for type 0, white for type 1; a border
    // picture covering the whole board in grey.
    tga("gears/green.tga", 10, 10, 0xFF00FF00u);
    tga("gears/white.tga", 10, 10, 0xFFFFFFFFu);
    tga("gears/border.tga", 200, 200, 0xFF808080u);
    NodeSpec spec = board_with({}, "0");
    spec.types = {{"green", "10", "0"}, {"white", "10", "1"}};
    spec.border = "gears/border";
    // The minimum and maximum of the field are equal, so the loose gear stands at (150;150), clear
    // of the start gear.
    spec.field_min = "150;150", spec.field_max = "150;150";
    const auto g = game(spec);
    Lark::MemoryImage picture;
    varnok_test::set_pixels(picture, 200, 200, {}, 0xFF000000u);
    Lark::Graphics graphics(&picture);
    g->draw(graphics);
    // Grey at the start gear's centre: gears on axes are drawn before the border.
    EXPECT_EQ(varnok_test::pixel_at(picture, 100, 100), 0xFF808080u) << "the start gear under the border";
    const Point2f loose = gear(*g, 2).position;
    // White at the loose gear's centre: loose gears are drawn after the border.
    EXPECT_PRED2(near_colour, varnok_test::pixel_at(picture, static_cast<int>(loose.x), static_cast<int>(loose.y)),
                 0xFFFFFFFFu);
}

TEST_F(GearsGame, AGearWithoutAShadowPictureCastsTheMadeRoundShadowAtAlpha150) {
    tga("gears/green.tga", 10, 10, 0xFF00FF00u);
    NodeSpec spec = board_with({}, "0");
    spec.types = {{"green", "10", "1"}};
    spec.shadow_attached = "30;0";
    const auto g = game(spec);
    Gear& start = gear(*g, 0);
    ASSERT_EQ(start.state, State::attached);
    ASSERT_TRUE(start.shadow_image);
    const int side = start.shadow_image->get_width();
    Lark::MemoryImage picture;
    varnok_test::set_pixels(picture, 200, 200, {}, 0xFFFFFFFFu);
    Lark::Graphics graphics(&picture);
    start.draw_shadow(graphics);
    const Point2f at = start.shadow_position();
    // The attached shadow offset of 30;0 puts the shadow 30 px right of the gear at (100;100).
    EXPECT_EQ(at, Point2f(130.0f, 100.0f));
    // Black at alpha 150 over white leaves 255 - 150 = 105, that is 0x69, in each channel.
    EXPECT_PRED2(near_colour, varnok_test::pixel_at(picture, 130, 100), 0xFF696969u)
        << "black at alpha 150 over white";
    // The pixel one in from the shadow square's corner lies outside the circle and stays white.
    EXPECT_EQ(varnok_test::pixel_at(picture, 130 - side / 2 + 1, 100 - side / 2 + 1), 0xFFFFFFFFu)
        << "nothing outside the circle";
    EXPECT_EQ(varnok_test::pixel_at(picture, 100, 100), 0xFFFFFFFFu) << "only the shadow was drawn";
}

}  // namespace
