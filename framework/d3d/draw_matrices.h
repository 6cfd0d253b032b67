// The matrices through which the accelerated renderer draws an image at a
// position, mirrored, stretched or rotated. The source rect's corners (0, 0)
// and (source width, source height) are mapped through them.
#pragma once

#include "framework/graphics/color.h"
#include "framework/util/matrix.h"

namespace Lark {

// A plain draw at (x, y).
Matrix3x3 translated_draw_matrix(float x, float y);

// Flipped left to right: the source's left column lands at the right end of
// x .. x + source width.
Matrix3x3 mirrored_draw_matrix(float x, float y, int32_t source_width);

// Source rect stretched onto the destination rect; with mirror, flipped left
// to right.
Matrix3x3 stretched_draw_matrix(const IntRect& dest, const IntRect& source, bool mirror);

// Rotation by `angle` radians about (centre x, centre y) of the source,
// drawn at (x, y).
Matrix3x3 rotated_draw_matrix(float x, float y, double angle, float centre_x, float centre_y);

}  // namespace Lark
