/*
 * Checks that the draw-matrix builders map source pixel coordinates to the screen for mirrored,
 * stretched, rotated and translated draws, each through transform_point on chosen points.
 */
#include "framework/d3d/draw_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Lark {
namespace {

// Compares one mapped point within 1e-4 and names the input point on failure.
void expect_maps(const Matrix3x3& m, float x, float y, float want_x, float want_y) {
    const Vector2 p = m.transform_point(x, y);
    EXPECT_NEAR(p.x, want_x, 1e-4f) << "(" << x << ", " << y << ")";
    EXPECT_NEAR(p.y, want_y, 1e-4f) << "(" << x << ", " << y << ")";
}

TEST(DrawMatrices, MirrorPutsTheLeftColumnAtTheRight) {
    // A 10-pixel-wide source at x = 100 covers 100..110, flipped.
    const Matrix3x3 m = mirrored_draw_matrix(100.0f, 20.0f, 10);
    expect_maps(m, 0, 0, 110, 20);
    expect_maps(m, 10, 0, 100, 20);
    expect_maps(m, 3, 5, 107, 25);
}

TEST(DrawMatrices, Stretch) {
    const IntRect source(4, 6, 10, 10);
    const IntRect dest(30, 40, 20, 5);

    Matrix3x3 plain_want;
    plain_want.scale(2.0f, 0.5f);
    plain_want.translate(30.0f, 40.0f);
    // Only the source rect's size sets the scale, 20 / 10 = 2 across and 5 / 10 = 0.5 down. Its
    // (4, 6) offset does not enter: (10, 10) maps to 10 x 2 + 30 = 50 and 10 x 0.5 + 40 = 45.
    const Matrix3x3 plain = stretched_draw_matrix(dest, source, false);
    EXPECT_EQ(plain, plain_want);
    expect_maps(plain, 10, 10, 50, 45);

    Matrix3x3 mirror_want;
    mirror_want.translate(-10.0f, 0.0f);
    mirror_want.scale(-2.0f, 0.5f);
    mirror_want.translate(30.0f, 40.0f);
    // The mirror first shifts x back by the source width, so (0, 0) maps to (0 - 10) x -2 + 30 =
    // 50, the destination's right edge.
    const Matrix3x3 mirrored = stretched_draw_matrix(dest, source, true);
    EXPECT_EQ(mirrored, mirror_want);
    EXPECT_FLOAT_EQ(mirrored.m[0][0], -2.0f);
    EXPECT_FLOAT_EQ(mirrored.m[1][1], 0.5f);
    expect_maps(mirrored, 0, 0, 50, 40);
    expect_maps(mirrored, 10, 10, 30, 45);
}

TEST(DrawMatrices, RotationByZeroIsATranslation) {
    // With no turn, the centre (5, 7) has no effect.
    EXPECT_EQ(rotated_draw_matrix(100.0f, 20.0f, 0.0, 5.0f, 7.0f), translated_draw_matrix(100.0f, 20.0f));
}

TEST(DrawMatrices, RotationTurnsAboutTheCentre) {
    const Matrix3x3 m = rotated_draw_matrix(100.0f, 20.0f, M_PI / 2, 5.0f, 7.0f);
    expect_maps(m, 5, 7, 105, 27);   // the centre stays, moved by (x, y)
    expect_maps(m, 6, 7, 105, 26);   // a quarter turn of the matrix: +x goes to -y
}

}  // namespace
}  // namespace Lark
