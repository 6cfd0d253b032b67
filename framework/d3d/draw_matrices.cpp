/*
 * Builds the matrices the accelerated renderer draws images through; the steps apply to a point in
 * the order they are called.
 */
#include "framework/d3d/draw_matrices.h"

namespace Lark {

Matrix3x3 translated_draw_matrix(float x, float y) {
    Matrix3x3 m;
    m.translate(x, y);
    return m;
}

// Worked case: source width 10 at x = 5 takes (0, 0) to (-10, 0), then (10, 0), then (15, y), the
// right end of 5 .. 15.
Matrix3x3 mirrored_draw_matrix(float x, float y, int32_t source_width) {
    Matrix3x3 m;
    m.translate(-float(source_width), 0.0f);
    m.scale(-1.0f, 1.0f);
    m.translate(x, y);
    return m;
}

Matrix3x3 stretched_draw_matrix(const IntRect& dest, const IntRect& source, bool mirror) {
    float sx = float(dest.width) / float(source.width);
    const float sy = float(dest.height) / float(source.height);
    Matrix3x3 m;
    // Moving left by the source width before the negative scale keeps the flipped image in x .. x
    // + dest width rather than to its left.
    if (mirror) {
        m.translate(-float(source.width), 0.0f);
        sx = -sx;
    }
    m.scale(sx, sy);
    m.translate(float(dest.x), float(dest.y));
    return m;
}

// Moving to the centre, rotating and moving back rotates about the centre; adding (x, y) in the
// last step then places the result.
Matrix3x3 rotated_draw_matrix(float x, float y, double angle, float centre_x, float centre_y) {
    Matrix3x3 m;
    m.translate(-centre_x, -centre_y);
    m.rotate(float(angle));
    m.translate(centre_x + x, centre_y + y);
    return m;
}

}  // namespace Lark
