// The vertex streams of the accelerated renderer: pre-transformed vertices in
// screen pixels, polygon clipping against a rectangle or a texture square,
// and the primitives that draw lines, rectangles, polygons, images cut into
// texture pieces and triangle lists. Everything here is device-free: the
// primitives go to a GeometrySink, which the device turns into draw calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "framework/d3d/texture_layout.h"
#include "framework/graphics/color.h"
#include "framework/util/matrix.h"

namespace Lark {

// A pre-transformed, lit vertex: position with reciprocal w, diffuse ARGB
// colour, specular colour and one texture coordinate pair.
struct TLVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(TLVertex) == 32);

constexpr TLVertex screen_vertex(float x, float y, uint32_t colour, float u = 0.0f, float v = 0.0f) {
    TLVertex out;
    out.x = x;
    out.y = y;
    out.diffuse = colour;
    out.u = u;
    out.v = v;
    return out;
}

// A polygon being clipped: room for 100 vertices inside, a heap array that
// doubles beyond that.
class PolygonVertices {
public:
    static constexpr int32_t kInlineCapacity = 100;

    PolygonVertices() = default;
    PolygonVertices(const PolygonVertices&) = delete;
    PolygonVertices& operator=(const PolygonVertices&) = delete;

    void clear() { count_ = 0; }
    void push_back(const TLVertex& v);
    int32_t size() const { return count_; }
    int32_t capacity() const { return capacity_; }
    bool on_heap() const { return heap_ != nullptr; }
    TLVertex* data() { return data_; }
    const TLVertex* data() const { return data_; }
    TLVertex& operator[](int32_t i) { return data_[i]; }
    const TLVertex& operator[](int32_t i) const { return data_[i]; }

private:
    std::array<TLVertex, kInlineCapacity> inline_{};
    std::unique_ptr<TLVertex[]> heap_;
    TLVertex* data_ = inline_.data();
    int32_t count_ = 0;
    int32_t capacity_ = kInlineCapacity;
};

// Which vertex value a boundary cuts.
enum class ClipValue { X, Y, U, V };

// One Sutherland-Hodgman pass: the part of `in` on the inside of the
// boundary goes to `out`. Inside is value >= boundary for a lower bound and
// value < boundary for an upper one. Crossing points interpolate x, y, u, v
// and, when the two colours differ, each colour channel.
void clip_polygon(const PolygonVertices& in, PolygonVertices& out, ClipValue value, float boundary,
                  bool lower_bound);

// Cuts the polygon in place to left <= x < left + width, top <= y < top + height.
void clip_polygon_to_rect(PolygonVertices& polygon, const IntRect& clip);

enum class Primitive { LineStrip, TriangleStrip, TriangleFan, TriangleList };

// What a primitive is of the drawing call that made it, for the device's
// error texts: the call's own primitive, a polygon cut to the clip rect
// (clip_and_fan), or a triangle of a list cut to one texture piece.
enum class PrimitiveOrigin { call, clipped, piece_cut };

// Receives the primitives; piece is the index of the texture piece to draw
// with (row by row), or kNoTexture.
constexpr int32_t kNoTexture = -1;
class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    virtual void draw(Primitive primitive, int32_t piece, const TLVertex* vertices, int32_t count,
                      PrimitiveOrigin origin) = 0;
};

struct PolygonPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A line strip (x1, y1), (x2, y2), (x2 + 0.5, y2 + 0.5), so the end pixel is drawn.
void emit_line(GeometrySink& sink, double x1, double y1, double x2, double y2, const Color& colour);

// A strip covering the rect's pixels (corners moved by -0.5 onto pixel edges).
void emit_rect(GeometrySink& sink, const IntRect& rect, const Color& colour);

// A filled polygon moved by (tx, ty); clipped to `clip` when given. Fewer
// than three points draw nothing.
void emit_polygon(GeometrySink& sink, const PolygonPoint* points, int32_t count, const IntRect* clip,
                  const Color& colour, int32_t tx, int32_t ty);

// Clips the polygon to the rect and sends what is left, when more than two
// vertices remain, as one fan with the piece's texture.
void clip_and_fan(GeometrySink& sink, PolygonVertices& polygon, const IntRect& clip, int32_t piece);

// The source rect of an image drawn untransformed at (x, y), one strip per
// texture piece it touches.
void emit_image_pieces(GeometrySink& sink, const PieceLayout& layout, float x, float y,
                       const IntRect& source, const Color& colour);

// The source rect drawn through a matrix and then moved by (tx, ty); centred
// puts the source's centre at the origin before the matrix. Pieces that reach
// outside the clip rect are clipped to it and sent as fans.
void emit_image_transformed(GeometrySink& sink, const PieceLayout& layout, const IntRect* clip,
                            const Color& colour, const IntRect& source, const Matrix3x3& matrix,
                            float tx, float ty, bool centred);

// Textured triangles moved by (tx, ty), u and v from 0 to 1 across the whole
// image; a corner colour of 0 takes the call's colour. An image in a single
// piece goes out in lists of at most kTriangleBatch triangles; otherwise each
// triangle is cut over the pieces it covers and sent as fans.
constexpr int32_t kTriangleBatch = 100;
void emit_triangle_list(GeometrySink& sink, const PieceLayout& layout, const TriVertex (*triangles)[3],
                        int32_t count, const Color& colour, float tx, float ty);

// The 3D test image of width x height drawn at (x, y) in 64 x 64 pieces, each
// a strip whose texture coordinates run to piece size / 64 (so 1.0 on every
// far edge); the piece index counts the pieces row by row.
void emit_test_image(GeometrySink& sink, int32_t width, int32_t height, int32_t x, int32_t y,
                     const Color& colour);

}  // namespace Lark
