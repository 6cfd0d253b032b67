/*
 * Checks the Lark matrix utilities against hand-worked results. It covers the order in which
 * Matrix3x3 and AffineTransform apply chained operations and which call sequences move
 * AffineTransform from its simple form to a full matrix. It also checks AspectRatio reduction and
 * comparison, and that MersenneTwister reproduces std::mt19937 and its zero-seed rule.
 * expect_point allows 1e-4 per coordinate to absorb float error from the rotations.
 */
#include "framework/util/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expect_point(const Lark::Vector2& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

TEST(Matrix3x3, OperationsApplyInCallOrder)
{
    Lark::Matrix3x3 m;
    m.rotate(kPi / 2);
    // A positive quarter turn takes +x to -y.
    expect_point(m.transform_point(1, 0), 0, -1);

    Lark::Matrix3x3 t;
    t.translate(3, 4);
    t.scale(2, 3);  // scale after the translation
    // (1, 1) is translated to (4, 5) and then scaled to (8, 15), so the later scale also scales
    // the earlier offset.
    expect_point(t.transform_point(1, 1), 8, 15);

    Lark::Matrix3x3 a;
    a.scale(2, 2);
    Lark::Matrix3x3 b;
    b.translate(1, 0);
    // multiply is this x other: b x a scales first, then translates.
    expect_point(b.multiply(a).transform_point(1, 0), 3, 0);
    // With z = 1 the vector is moved like a point, so b's x offset of 1 is added: (2, 5, 1)
    // becomes (3, 5, 1).
    Lark::Vector3 v = b.transform_vector({2, 5, 1});
    EXPECT_FLOAT_EQ(v.x, 3);
    EXPECT_FLOAT_EQ(v.y, 5);
    EXPECT_FLOAT_EQ(v.z, 1);
}

// build applies the operations; full is the expected is_full after them, and (in_x, in_y) must
// land on (out_x, out_y).
struct TransformCase {
    const char* name;
    void (*build)(Lark::AffineTransform&);
    float in_x, in_y, out_x, out_y;
    bool full;
};

// Operations apply in call order, as with Matrix3x3. In the first case (0, 0) moves to (10, 0) and
// the quarter turn takes it to (0, -10). The full column records which sequences the simple form
// is expected to keep.
const TransformCase kTransformCases[] = {
    {"translate then rotate", [](Lark::AffineTransform& t) { t.translate(10, 0); t.rotate(kPi / 2); }, 0, 0, 0, -10, false},
    {"scale then translate", [](Lark::AffineTransform& t) { t.scale(2, 2); t.translate(5, 0); }, 1, 0, 7, 0, false},
    {"translate then scale", [](Lark::AffineTransform& t) { t.translate(5, 0); t.scale(2, 2); }, 1, 0, 12, 0, true},
    {"single mirror", [](Lark::AffineTransform& t) { t.scale(-1, 1); }, 3, 2, -3, 2, false},
    {"double mirror", [](Lark::AffineTransform& t) { t.scale(-1, 1); t.scale(-1, 1); }, 3, 2, 3, 2, true},
    {"vertical mirror", [](Lark::AffineTransform& t) { t.scale(1, -1); }, 3, 2, 3, -2, true},
    {"scale then rotate", [](Lark::AffineTransform& t) { t.scale(2, 2); t.rotate(kPi / 2); }, 1, 0, 0, -2, true},
    {"rotations add up", [](Lark::AffineTransform& t) { t.rotate(kPi / 4); t.rotate(kPi / 4); }, 1, 0, 0, -1, false},
    // A trailing translation must itself be scaled or rotated by a later
    // operation: the transform goes to the full matrix for that.
    {"scale translate scale", [](Lark::AffineTransform& t) { t.scale(2, 2); t.translate(5, 0); t.scale(2, 2); }, 1, 0, 14, 0, true},
    {"rotate translate rotate", [](Lark::AffineTransform& t) { t.rotate(kPi / 2); t.translate(5, 0); t.rotate(kPi / 2); }, 1, 0, -1, -5, true},
};

TEST(AffineTransform, SimpleFormUntilAFullMatrixIsNeeded)
{
    for (const auto& c : kTransformCases) {
        SCOPED_TRACE(c.name);
        Lark::AffineTransform t;
        c.build(t);
        // is_full checks the representation, while the transformed point checks the result
        // whichever form holds it.
        EXPECT_EQ(t.is_full(), c.full);
        expect_point(t.get_matrix().transform_point(c.in_x, c.in_y), c.out_x, c.out_y);
    }
}

TEST(AffineTransform, SimpleFormMatchesPlainMatrix)
{
    Lark::AffineTransform t;
    Lark::Matrix3x3 plain;
    t.translate(3, -2);
    plain.translate(3, -2);
    t.rotate(0.3f);
    plain.rotate(0.3f);
    // A translate followed by a rotate stays simple, yet get_matrix must agree with a Matrix3x3
    // built from the same calls.
    EXPECT_FALSE(t.is_full());
    expect_point(t.get_matrix().transform_point(7, 11), plain.transform_point(7, 11).x, plain.transform_point(7, 11).y);
    // A later translate after a rebuilt matrix marks it changed again.
    t.translate(1, 1);
    plain.translate(1, 1);
    expect_point(t.get_matrix().transform_point(7, 11), plain.transform_point(7, 11).x, plain.transform_point(7, 11).y);
}

TEST(AspectRatio, ReducesAndCompares)
{
    // A zero side reduces the other side to 1, and 0:0 becomes 1:1. INT32_MIN:-1 is expected as
    // INT32_MIN:1, since negating INT32_MIN does not fit in int32_t.
    struct { int32_t n, d, rn, rd; } cases[] = {
        {800, 600, 4, 3}, {1280, 720, 16, 9}, {7, 5, 7, 5}, {0, 5, 0, 1}, {5, 0, 1, 0}, {0, 0, 1, 1},
        {INT32_MIN, -1, INT32_MIN, 1},
    };
    for (const auto& c : cases) {
        Lark::AspectRatio r;
        r.set(c.n, c.d);
        EXPECT_EQ(r.numerator, c.rn) << c.n << ":" << c.d;
        EXPECT_EQ(r.denominator, c.rd) << c.n << ":" << c.d;
    }
    Lark::AspectRatio four3(800, 600), wide(1280, 720), zero(0, 0), inf(5, 0);
    // 4:3 is narrower than 16:9, and equal ratios are not narrower either way.
    EXPECT_TRUE(four3.is_narrower_than(wide));
    EXPECT_FALSE(wide.is_narrower_than(four3));
    EXPECT_FALSE(four3.is_narrower_than(Lark::AspectRatio(4, 3)));
    EXPECT_FALSE(inf.is_narrower_than(four3));  // no division by zero
    EXPECT_FALSE(four3.is_narrower_than(inf));
    EXPECT_TRUE(zero.is_narrower_than(four3));  // 0:0 is kept as 1:1
}

TEST(MersenneTwister, MatchesReferenceSequence)
{
    Lark::MersenneTwister mt(5489);
    std::mt19937 reference;  // default seed 5489
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) {
        last = mt.next();
        // ASSERT stops at the first mismatch, so one wrong word does not produce thousands of
        // failures.
        ASSERT_EQ(last, reference()) << "output " << i;
    }
    // Pins the 10000th output to a fixed constant as well as to the library generator.
    EXPECT_EQ(last, 4123659995u);

    // A second seed rules out a match that holds only for the default seed.
    Lark::MersenneTwister other(12345);
    std::mt19937 ref2(12345);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(other.next(), ref2());
}

TEST(MersenneTwister, SeedZeroIsSeed4357)
{
    // Seeding with 0 must leave the global generator in the same state as seed 4357, with its
    // index at 624 before any output.
    Lark::seed_random(0);
    Lark::MersenneTwister fixed(4357);
    EXPECT_EQ(Lark::global_random().state(), fixed.state());
    EXPECT_EQ(Lark::global_random().index(), 624);
    // Word 1 by the seeding formula.
    EXPECT_EQ(fixed.state()[1], 1812433253u * (4357u ^ (4357u >> 30)) + 1u);
    // The first outputs after that seeding match as well.
    EXPECT_EQ(Lark::global_random().next(), fixed.next());
}

}  // namespace
