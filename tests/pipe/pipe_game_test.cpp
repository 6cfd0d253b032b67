#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "tests/larkui/fake_sound.h"
#include "tests/pipe/pipe_test_support.h"
#include "tovre/random.h"

namespace {

using pipe_test::Link;
using tovre::pipe::PipeElement;
using tovre::pipe::rotate_side;

TEST(PipeSides, RotateSideWrapsBothWays) {
    struct Case {
        int side, turns, expected;
    };
    for (const Case& c : {Case{0, -1, 3}, Case{0, 1, 1}, Case{3, 1, 0}, Case{2, 2, 0}, Case{1, -6, 3},
                          Case{3, 0, 3}, Case{0, 7, 3}, Case{2, -3, 3}})
        EXPECT_EQ(rotate_side(c.side, c.turns), c.expected) << c.side << " + " << c.turns;
    EXPECT_EQ(tovre::pipe::opposite_side(0), 2);
    EXPECT_EQ(tovre::pipe::opposite_side(3), 1);
}

class PipeGame : public pipe_test::PipeBoard {};

TEST_F(PipeGame, FlowFollowsThePassagesAndCompletionNeedsAnOpeningAtTheTarget) {
    // An end facing right, a straight, an end facing left: solved once the
    // straight lies across (rotation 1 or 3).
    build({"E1 S0 E3"}, {{0, 0, 2, 0}});
    PipeElement& middle = at(1, 0);
    middle.set_rotation(0);
    EXPECT_FALSE(game.is_complete());
    EXPECT_FALSE(game.is_fed({1, 0})) << "the flow enters the upright straight at a side it lacks";
    middle.set_rotation(1);
    EXPECT_TRUE(game.is_complete());
    EXPECT_TRUE(game.is_fed({1, 0}));
    EXPECT_TRUE(game.is_fed({2, 0}));
    EXPECT_FALSE(game.is_fed({0, 0})) << "the start is not fed by its own search";
    // The target turned away: the flow arrives at a side without an opening.
    at(2, 0).set_rotation(0);
    EXPECT_FALSE(game.is_complete());
    EXPECT_FALSE(game.is_fed({2, 0}));
}

TEST_F(PipeGame, AFlowMayRunThroughTheTargetAndAStartIsFedOnlyByAnotherFlow) {
    // Row 0: end(R) straight(across) tee straight(across) end(L); the tee
    // (rotation 1: passages R-D, D-L, R-L) is the first connection's target,
    // entered from the left, where the turned tee has a passage but no
    // opening. The flow runs on through it to the second end.
    build({"E1 S1 T1 S1 E3"}, {{0, 0, 2, 0}, {4, 0, 0, 0}});
    EXPECT_FALSE(game.is_joined({0, 0}, {2, 0})) << "the tee has no opening";
    EXPECT_TRUE(game.is_fed({2, 0})) << "a side of a passage feeds";
    EXPECT_TRUE(game.is_joined({4, 0}, {0, 0}));
    EXPECT_TRUE(game.is_fed({0, 0})) << "the other connection's flow reaches the first start";
    EXPECT_FALSE(game.is_complete());
}

TEST_F(PipeGame, ABoardWithoutConnectionsIsSolvedAndFixedPiecesKeepTheirRotation) {
    build({"S2 C7 T"}, {});
    EXPECT_TRUE(game.is_complete());
    EXPECT_EQ(at(0, 0).rotation(), 2);
    EXPECT_EQ(at(1, 0).rotation(), 3) << "a rotation above 3 acts modulo 4";
    EXPECT_FALSE(at(0, 0).is_rotatable());
    EXPECT_TRUE(at(2, 0).is_rotatable());
    EXPECT_FALSE(at(0, 0).rotate(PipeElement::clockwise)) << "a fixed piece refuses";
}

TEST_F(PipeGame, ASolvedStartIsRerolledAtMostTenTimes) {
    // Every rotation of the middle straight but 0 and 2 solves the board: a
    // start that is solved gets new rotations; after ten solved passes the
    // board stays solved. The generator is replaced by one that always
    // answers 1.
    struct Ones : tovre::RandomGenerator {
        std::int32_t next() override {
            ++draws;
            return 1;
        }
        int draws = 0;
    } ones;
    tovre::RandomGenerator* previous = tovre::set_random_generator(&ones);
    build({"E1 S E3"}, {{0, 0, 2, 0}});
    tovre::set_random_generator(previous);
    EXPECT_EQ(ones.draws, 1 + 10) << "the first rotation and ten re-rolls";
    EXPECT_TRUE(game.is_complete());

    // With the demo generator the same board starts unsolved.
    tovre::srand(3);
    build({"E1 S E3"}, {{0, 0, 2, 0}});
    EXPECT_FALSE(game.is_complete());
}

TEST_F(PipeGame, ClicksTurnThePieceUnderTheCursorAndMissTheBoardOutside) {
    build({"S S", "S S"}, {});
    struct Case {
        int x, y;
        bool turns;
    };
    // The board is at (100, 50), cells of 10 x 10.
    for (const Case& c : {Case{99, 55, false}, Case{105, 49, false}, Case{120, 55, false}, Case{105, 70, false},
                          Case{119, 69, true}, Case{100, 50, true}}) {
        cursor = {c.x, c.y};
        const int before = actions;
        EXPECT_EQ(game.on_select_press(), c.turns) << c.x << "," << c.y;
        EXPECT_EQ(actions - before, c.turns ? 1 : 0);
        settle();
    }
    point_at(1, 0);
    const int start = at(1, 0).rotation();
    game.on_select_press();
    settle();
    EXPECT_EQ(at(1, 0).rotation(), (start + 1) % 4) << "left: clockwise";
    game.on_context_press();
    settle();
    game.on_context_press();
    settle();
    EXPECT_EQ(at(1, 0).rotation(), (start + 3) % 4) << "right: counter-clockwise";
}

TEST_F(PipeGame, TurnsQueueUpToThreeAndTheOtherWayOnlyEmptiesTheQueue) {
    sound_test::SoundApp sound;
    Lark::set_image_host(&host.images);
    build({"S"}, {}, true);
    PipeElement& piece = at(0, 0);
    const int start = piece.rotation();
    const auto rotation_sounds = [&] {
        return std::count_if(sound.sounds->asked.begin(), sound.sounds->asked.end(),
                             [](const std::string& n) { return n.find("rotation") != std::string::npos; });
    };

    ASSERT_TRUE(piece.rotate(PipeElement::clockwise));
    EXPECT_EQ(piece.state(), PipeElement::rising);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rotation_sounds(), 1);
    // Rising: refused, no sound, no action.
    EXPECT_FALSE(piece.rotate(PipeElement::clockwise));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rotation_sounds(), 1);
    // Without accelerated drawing the rise takes no time.
    game.update(0.01f);
    ASSERT_EQ(piece.state(), PipeElement::turning);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(piece.rotate(PipeElement::clockwise));
    EXPECT_EQ(piece.queued_turns(), 3) << "a fourth request is ignored";
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rotation_sounds(), 1);
    // The other way empties the queue; the running quarter turn goes on.
    EXPECT_TRUE(piece.rotate(PipeElement::counter_clockwise));
    EXPECT_EQ(piece.queued_turns(), 0);
    EXPECT_EQ(piece.direction(), PipeElement::clockwise);
    EXPECT_EQ(piece.state(), PipeElement::turning);
    settle(0.05f);
    EXPECT_EQ(piece.rotation(), (start + 1) % 4);

    // Three queued turns in all make four quarter turns: back where it was.
    ASSERT_TRUE(piece.rotate(PipeElement::clockwise));
    game.update(0.01f);
    for (int i = 0; i < 3; ++i) piece.rotate(PipeElement::clockwise);
    const int steps = settle(0.05f);
    EXPECT_EQ(piece.rotation(), (start + 1) % 4);
    // Four animations of 0.4 s each, in steps of 0.05 s.
    EXPECT_GE(steps, 4 * 8);
    EXPECT_LE(steps, 4 * 9 + 2);
    EXPECT_EQ(actions, 2);
}

TEST_F(PipeGame, ATurningPieceBlocksTheFlowAndTargetsLightAtOnce) {
    build({"E1 S S E3"}, {{0, 0, 3, 0}}, true, R"(time_activation="0.5")");
    at(1, 0).set_rotation(1);
    at(2, 0).set_rotation(1);
    ASSERT_TRUE(game.is_complete());
    game.update(0.1f);
    EXPECT_FLOAT_EQ(at(3, 0).activation_level(), 255.0f) << "a target lights at once";
    EXPECT_FLOAT_EQ(at(1, 0).activation_level(), 0.1f / 0.5f * 255.0f);
    EXPECT_FLOAT_EQ(at(0, 0).activation_level(), 0.0f) << "the start is not fed";
    game.update(1.0f);
    EXPECT_FLOAT_EQ(at(1, 0).activation_level(), 255.0f) << "at most 255";

    // A half turn of the first straight: while it turns the flow stops at it.
    point_at(1, 0);
    ASSERT_TRUE(game.on_select_press());
    game.update(0.01f);
    game.on_select_press();
    ASSERT_EQ(at(1, 0).state(), PipeElement::turning);
    EXPECT_FALSE(game.is_complete());
    EXPECT_FALSE(game.is_fed({2, 0}));
    EXPECT_FLOAT_EQ(at(1, 0).activation_level(), 0.0f);
    game.update(0.01f);
    EXPECT_FLOAT_EQ(at(2, 0).activation_level(), 0.0f);
    EXPECT_FLOAT_EQ(at(3, 0).activation_level(), 0.0f);
    settle();
    EXPECT_EQ(at(1, 0).rotation(), 3);
    EXPECT_TRUE(game.is_complete());
}

TEST_F(PipeGame, TheHandShowsOverAnIdleRotatablePieceOnly) {
    build({"E1 S E3"}, {{0, 0, 2, 0}}, true);
    struct Case {
        int column;
        bool turning;
        int state;
    };
    for (const Case& c : {Case{0, false, 0}, Case{1, false, 1}, Case{1, true, 0}}) {
        point_at(c.column, 0);
        if (c.turning) {
            game.on_select_press();
            game.update(0.01f);
            ASSERT_EQ(at(c.column, 0).state(), PipeElement::turning);
        }
        game.update(0.01f);
        EXPECT_EQ(game.state(), c.state) << c.column << (c.turning ? " turning" : "");
        settle();
    }
}

}  // namespace

namespace {

TEST_F(PipeGame, ARestingPieceIsDrawnTurnedClockwiseByItsRotation) {
    // An end whose resting picture has its stub up (a light column from the
    // top edge to the middle); the board's cells are 10 x 10 at (100, 50).
    with_pictures();
    std::vector<std::uint32_t> pixels(100, 0xFF000000u);
    for (int y = 0; y < 5; ++y)
        for (int x = 4; x < 6; ++x) pixels[std::size_t(y * 10 + x)] = 0xFFFFFFFFu;
    const auto bytes = imagefile_fixtures::make_tga(10, 10, pixels);
    dir.write("p/end_down.tga", std::string(bytes.begin(), bytes.end()));
    build({"E0 E1 E2 E3"}, {});
    Lark::MemoryImage target;
    target.create(160, 80);
    Lark::Graphics g(&target);
    game.draw(g);
    const auto light = [&](int x, int y) { return (target.get_bits()[std::size_t(y) * 160 + std::size_t(x)] & 0xFF) > 128; };
    // Per cell, the lit point half way from the middle to the side the
    // stub points to, and none at the opposite side: up, right, down, left.
    struct Case {
        int column, dx, dy;
    };
    for (const Case& c : {Case{0, 0, -3}, Case{1, 3, 0}, Case{2, 0, 3}, Case{3, -3, 0}}) {
        const int cx = 100 + 10 * c.column + 5, cy = 50 + 5;
        EXPECT_TRUE(light(cx + c.dx, cy + c.dy)) << "rotation " << c.column;
        EXPECT_FALSE(light(cx - c.dx, cy - c.dy)) << "rotation " << c.column;
    }
}

}  // namespace

namespace {

TEST_F(PipeGame, TheStartPiecesOwnStateIsNotLookedAt) {
    // A rotatable start turned to face the straight: while it turns
    // clockwise (its rotation unchanged until it settles) its flow still
    // leaves it, so the board counts as joined.
    build({"E S1 E3"}, {{0, 0, 2, 0}}, true);
    at(0, 0).set_rotation(1);
    ASSERT_TRUE(game.is_complete());
    point_at(0, 0);
    ASSERT_TRUE(game.on_select_press());
    game.update(0.01f);
    ASSERT_EQ(at(0, 0).state(), PipeElement::turning);
    EXPECT_TRUE(game.is_complete());
    EXPECT_TRUE(game.is_fed({2, 0}));
}

}  // namespace
