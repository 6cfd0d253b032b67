// Matrices and 2-D transforms for transformed drawing, the reduced aspect
// ratio of the display, and the framework's Mersenne Twister generator.
#pragma once

#include <array>
#include <cstdint>

namespace Lark {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A 3 x 3 float matrix, row-major (m[row][column]). Points are column
// vectors; a 2-D point maps to (m00 x + m01 y + m02, m10 x + m11 y + m12)
// without dividing by the third row. translate, rotate and scale replace
// the matrix by the new transform times the matrix, so the operations apply
// in the order they are called.
class Matrix3x3 {
public:
    float m[3][3];

    Matrix3x3();  // the identity

    void load_identity();
    void assign(const Matrix3x3& other);
    Matrix3x3 multiply(const Matrix3x3& other) const;  // this x other
    Vector2 transform_point(float x, float y) const;
    Vector3 transform_vector(const Vector3& v) const;
    void translate(float tx, float ty);
    void rotate(float radians);
    void scale(float sx, float sy);

    bool operator==(const Matrix3x3& other) const;
};

// A 2-D transform that stays in a cheap simple form, T(tx2, ty2) x X x
// T(tx1, ty1) with X a rotation or a scale, until an operation needs a full
// matrix.
class AffineTransform {
public:
    AffineTransform();

    void translate(float tx, float ty);
    void rotate(float radians);
    void scale(float sx, float sy);
    const Matrix3x3& get_matrix();

    bool is_full() const { return full_; }
    bool has_rotation() const { return has_rotation_; }
    bool has_scale() const { return has_scale_; }

    // The simple form's parts (meaningful while is_full() is false).
    float pre_x() const { return tx1_; }
    float pre_y() const { return ty1_; }
    float post_x() const { return tx2_; }
    float post_y() const { return ty2_; }
    float scale_x() const { return sx_; }
    float scale_y() const { return sy_; }
    float rotation() const { return rotation_; }

private:
    void go_full();

    Matrix3x3 matrix_;
    bool changed_ = true;
    bool full_ = false;
    bool has_rotation_ = false;
    bool has_scale_ = false;
    float tx1_ = 0.0f, ty1_ = 0.0f;  // leading translation
    float tx2_ = 0.0f, ty2_ = 0.0f;  // trailing translation
    float sx_ = 1.0f, sy_ = 1.0f;
    float rotation_ = 0.0f;
};

// A ratio kept reduced by the greatest common divisor; 1:1 when new.
class AspectRatio {
public:
    int32_t numerator = 1;
    int32_t denominator = 1;

    AspectRatio() = default;
    AspectRatio(int32_t num, int32_t den) { set(num, den); }

    // Stores both divided by their greatest common divisor. A ratio of
    // 0:0 has no divisor and leaves the neutral 1:1.
    void set(int32_t num, int32_t den);

    // True when this ratio a:b is narrower than other c:d, that is
    // a x d / b < c or a < c x b / d in integer arithmetic. A zero
    // denominator on either side gives false.
    bool is_narrower_than(const AspectRatio& other) const;
};

// MT19937 with the classic seeding; one process-wide instance is seeded by
// seed_random.
class MersenneTwister {
public:
    static constexpr int kStateSize = 624;

    explicit MersenneTwister(uint32_t seed_value = 4357) { seed(seed_value); }

    // State word 0 := seed (4357 when the seed is 0), word i := 1812433253 x
    // (word i-1 ^ (word i-1 >> 30)) + i; index := 624.
    void seed(uint32_t seed_value);
    uint32_t next();

    const std::array<uint32_t, kStateSize>& state() const { return state_; }
    int index() const { return index_; }

private:
    std::array<uint32_t, kStateSize> state_{};
    int index_ = kStateSize;
};

MersenneTwister& global_random();
void seed_random(uint32_t seed);

}  // namespace Lark
