/*
 * Provides 2D transforms as 3x3 float matrices with the translation in column 2. Each translate,
 * rotate and scale left-multiplies, so the new step applies after those already there.
 * AffineTransform keeps a leading shift, one rotation or one scale, and a trailing shift in plain
 * fields, and switches to the full matrix once a step cannot be expressed that way. AspectRatio
 * reduces by the greatest common divisor, and MersenneTwister is the MT19937 generator behind the
 * shared global_random.
 */
#include "framework/util/matrix.h"

#include <cmath>

namespace Lark {

// ---------------------------------------------------------------- Matrix3x3

Matrix3x3::Matrix3x3() { load_identity(); }

void Matrix3x3::load_identity()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void Matrix3x3::assign(const Matrix3x3& other)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = other.m[r][c];
}

Matrix3x3 Matrix3x3::multiply(const Matrix3x3& other) const
{
    Matrix3x3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
    return out;
}

Vector2 Matrix3x3::transform_point(float x, float y) const
{
    return Vector2{m[0][0] * x + m[0][1] * y + m[0][2], m[1][0] * x + m[1][1] * y + m[1][2]};
}

Vector3 Matrix3x3::transform_vector(const Vector3& v) const
{
    return Vector3{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                   m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

void Matrix3x3::translate(float tx, float ty)
{
    Matrix3x3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    // Left-multiplying applies the shift after the existing transform: translate(2, 3) then
    // scale(2, 2) sends (1, 1) to (3, 4) and then to (6, 8).
    assign(t.multiply(*this));
}

void Matrix3x3::rotate(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3x3 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    // With radians = pi/2 (c = 0, s = 1), the point (1, 0) goes to (0, -1).
    r.m[1][0] = -s;
    r.m[1][1] = c;
    assign(r.multiply(*this));
}

void Matrix3x3::scale(float sx, float sy)
{
    Matrix3x3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    assign(s.multiply(*this));
}

bool Matrix3x3::operator==(const Matrix3x3& other) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != other.m[r][c]) return false;
    return true;
}

// ---------------------------------------------------------- AffineTransform

AffineTransform::AffineTransform() = default;

void AffineTransform::go_full()
{
    if (full_) return;
    // The matrix is built from the simple fields before full_ is set, because get_matrix returns
    // matrix_ unchanged once full_ is true.
    get_matrix();
    full_ = true;
}

void AffineTransform::translate(float tx, float ty)
{
    if (full_) {
        matrix_.translate(tx, ty);
        return;
    }
    changed_ = true;
    // Shifts made after a rotation or scale go to the trailing pair, so they are applied last.
    if (has_rotation_ || has_scale_) {
        tx2_ += tx;
        ty2_ += ty;
    } else {
        tx1_ += tx;
        ty1_ += ty;
    }
}

void AffineTransform::rotate(float radians)
{
    // The simple form cannot rotate a trailing translation: once one was
    // applied, the rotation has to go into the full matrix to keep the
    // order of operations.
    if (!full_ && !has_scale_ && tx2_ == 0.0f && ty2_ == 0.0f) {
        changed_ = true;
        has_rotation_ = true;
        rotation_ += radians;
        return;
    }
    go_full();
    matrix_.rotate(radians);
}

void AffineTransform::scale(float sx, float sy)
{
    // Scaling stays simple only when there is no translation or rotation yet and the factors are
    // non-negative. The one exception is an sx of exactly -1 times the current sx_: for example,
    // sx_ = 1 with sx = -1 passes.
    const bool simple_ok = !full_ && !has_rotation_ && tx1_ == 0.0f && ty1_ == 0.0f && tx2_ == 0.0f &&
                           ty2_ == 0.0f && sy >= 0.0f && (sx >= 0.0f || sx * sx_ == -1.0f);
    if (simple_ok) {
        changed_ = true;
        has_scale_ = true;
        sx_ *= sx;
        sy_ *= sy;
        return;
    }
    go_full();
    matrix_.scale(sx, sy);
}

const Matrix3x3& AffineTransform::get_matrix()
{
    if (full_ || !changed_) return matrix_;
    matrix_.load_identity();
    matrix_.m[0][2] = tx1_;
    matrix_.m[1][2] = ty1_;
    // Scale and rotation never both hold in the simple form, because each of the two steps refuses
    // the simple path when the other is set.
    if (has_scale_) {
        matrix_.m[0][0] = sx_;
        matrix_.m[1][1] = sy_;
    } else if (has_rotation_) {
        matrix_.rotate(rotation_);
    }
    if (tx2_ != 0.0f || ty2_ != 0.0f) matrix_.translate(tx2_, ty2_);
    changed_ = false;
    return matrix_;
}

// -------------------------------------------------------------- AspectRatio

void AspectRatio::set(int32_t num, int32_t den)
{
    // Euclid with the C remainder, in 64 bits so that INT32_MIN cannot trap.
    int64_t a = num;
    int64_t b = den;
    // Example: 1920 and 1080 reduce by 120 to 16:9.
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    if (a == 0) {  // 0:0 has no divisor
        numerator = 1;
        denominator = 1;
        return;
    }
    // A quotient that does not fit in 32 bits wraps modulo 2^32 rather than being undefined.
    numerator = static_cast<int32_t>(static_cast<uint32_t>(num / a));
    denominator = static_cast<int32_t>(static_cast<uint32_t>(den / a));
}

bool AspectRatio::is_narrower_than(const AspectRatio& other) const
{
    if (denominator == 0 || other.denominator == 0) return false;
    const int64_t a = numerator, b = denominator, c = other.numerator, d = other.denominator;
    const auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    // Compares truncated cross products. 4:3 against 16:9 gives 4 x 9 / 3 = 12 < 16, so true; the
    // reverse gives 48 / 9 = 5 and 36 / 3 = 12, neither smaller, so false.
    return wrap(a * d) / b < c || a < wrap(c * b) / d;
}

// ---------------------------------------------------------- MersenneTwister

void MersenneTwister::seed(uint32_t seed_value)
{
    // A zero seed is replaced by 4357, so seed(0) and seed(4357) give the same sequence.
    state_[0] = seed_value == 0 ? 4357u : seed_value;
    for (int i = 1; i < kStateSize; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // The exhausted index forces a full regeneration of the state on the first call to next().
    index_ = kStateSize;
}

uint32_t MersenneTwister::next()
{
    constexpr int kM = 397;
    constexpr uint32_t kMatrixA = 0x9908b0dfu;
    constexpr uint32_t kUpper = 0x80000000u;
    constexpr uint32_t kLower = 0x7fffffffu;
    if (index_ >= kStateSize) {
        for (int i = 0; i < kStateSize; ++i) {
            const uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % kStateSize] & kLower);
            state_[i] = state_[(i + kM) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        }
        index_ = 0;
    }
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

MersenneTwister& global_random()
{
    // This is seeded like seed(0), and seed_random reseeds this one generator for every caller.
    static MersenneTwister generator(4357);
    return generator;
}

void seed_random(uint32_t seed) { global_random().seed(seed); }

}  // namespace Lark
