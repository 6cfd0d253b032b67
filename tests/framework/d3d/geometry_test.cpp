/*
 * Tests the emitters that turn polygons, lines, rectangles, tiled images and triangle lists into
 * screen vertices and hand them, one primitive at a time, to a GeometrySink. A recording sink
 * keeps each call's primitive, texture piece, vertices and origin, so the tests can check
 * positions, texture coordinates and colours after an emitter returns. Images are drawn through a
 * PieceLayout from layout_pieces, which splits an image into texture-sized pieces under given
 * device limits. Clipping goes through clip_polygon and clip_and_fan.
 */
#include "framework/d3d/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "framework/d3d/draw_matrices.h"

namespace Lark {
namespace {

// One recorded draw call. origin tells whether the primitive came straight from the call, from
// clipping or from cutting along piece edges.
struct Call {
    Primitive primitive;
    int32_t piece;
    std::vector<TLVertex> vertices;
    PrimitiveOrigin origin;
};

struct RecordingSink : GeometrySink {
    std::vector<Call> calls;
    void draw(Primitive primitive, int32_t piece, const TLVertex* vertices, int32_t count,
              PrimitiveOrigin origin) override {
        // The vertices are copied out so the checks can run after the emitter has returned.
        calls.push_back({primitive, piece, std::vector<TLVertex>(vertices, vertices + count), origin});
    }
};

// A screen vertex that is white with zero texture coordinates unless told otherwise.
TLVertex vtx(float x, float y, uint32_t colour = 0xFFFFFFFFu, float u = 0, float v = 0) {
    return screen_vertex(x, y, colour, u, v);
}

// Generous device limits. Under them the tests below find 800 x 600 laid out in 256 x 64 pieces,
// 100 x 70 in one 128 x 128 piece and 64 x 64 in one piece.
const TextureLimits kBigDevice = TextureLimits::from_device(1024, 1024, 1, 1, 8);

// Up to 100 vertices are kept inline; after that they move to the heap and capacity doubles. The
// 101st push makes it 200 and the 201st makes it 400, with every earlier vertex kept in order.
TEST(PolygonVertices, HoldsAHundredInsideThenDoubles) {
    PolygonVertices p;
    for (int i = 0; i < 100; ++i) p.push_back(vtx(float(i), 0));
    EXPECT_FALSE(p.on_heap());
    EXPECT_EQ(p.capacity(), 100);
    for (int i = 100; i < 201; ++i) p.push_back(vtx(float(i), 0));
    EXPECT_TRUE(p.on_heap());
    EXPECT_EQ(p.capacity(), 400);
    ASSERT_EQ(p.size(), 201);
    for (int i = 0; i < 201; ++i) ASSERT_EQ(p[i].x, float(i));
}

TEST(ClipPolygon, OneBoundary) {
    PolygonVertices square;
    // Left side black, right side white, u running with x.
    square.push_back(vtx(0, 0, 0xFF000000u, 0.0f));
    square.push_back(vtx(10, 0, 0xFFFFFFFFu, 1.0f));
    square.push_back(vtx(10, 10, 0xFFFFFFFFu, 1.0f));
    square.push_back(vtx(0, 10, 0xFF000000u, 0.0f));
    PolygonVertices out;

    // true keeps the side at or above x = 5. Each of the two edges crossing x = 5 gives one new
    // vertex halfway along, so two corners go, two points come in and four remain.
    clip_polygon(square, out, ClipValue::X, 5.0f, true);
    ASSERT_EQ(out.size(), 4);
    int crossings = 0;
    for (int i = 0; i < out.size(); ++i) {
        EXPECT_GE(out[i].x, 5.0f);
        if (out[i].x == 5.0f) {
            ++crossings;
            EXPECT_FLOAT_EQ(out[i].u, 0.5f);
            EXPECT_EQ(out[i].diffuse, 0xFF7F7F7Fu);  // 127.5 per channel, truncated
        }
    }
    EXPECT_EQ(crossings, 2);

    // Everything beyond the boundary: nothing is left.
    clip_polygon(square, out, ClipValue::X, 20.0f, true);
    EXPECT_EQ(out.size(), 0);
    // Lower bounds include the boundary, upper bounds exclude it.
    PolygonVertices corner;
    for (const TLVertex& v : {vtx(0, 0), vtx(10, 0), vtx(0, 10)}) corner.push_back(v);
    clip_polygon(corner, out, ClipValue::X, 0.0f, true);
    EXPECT_EQ(out.size(), 3);
    clip_polygon(corner, out, ClipValue::X, 0.0f, false);
    EXPECT_EQ(out.size(), 0);
    // Equal colours are copied, not interpolated.
    PolygonVertices tinted;
    for (const TLVertex& v : {vtx(0, 0, 0x80402010u), vtx(10, 0, 0x80402010u), vtx(0, 10, 0x80402010u)})
        tinted.push_back(v);
    // Only (0, 10) lies at or above y = 4, so that corner and two crossing points make three
    // vertices.
    clip_polygon(tinted, out, ClipValue::Y, 4.0f, true);
    ASSERT_EQ(out.size(), 3);
    for (int i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].diffuse, 0x80402010u);
}

TEST(ClipAndFan, CutsToTheRectOrDropsThePolygon) {
    RecordingSink sink;
    PolygonVertices tri;
    for (const TLVertex& v : {vtx(-10, 5), vtx(30, 5), vtx(10, 25)}) tri.push_back(v);
    // The triangle reaches past the 20 x 20 rect on the left, right and bottom, so clipping leaves
    // more than three vertices. They go out as one fan with the caller's piece number.
    clip_and_fan(sink, tri, IntRect(0, 0, 20, 20), 7);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleFan);
    EXPECT_EQ(sink.calls[0].piece, 7);
    EXPECT_EQ(sink.calls[0].origin, PrimitiveOrigin::clipped);
    EXPECT_GT(sink.calls[0].vertices.size(), 3u);
    for (const TLVertex& v : sink.calls[0].vertices) {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, 20.0f);
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 20.0f);
    }

    PolygonVertices outside;
    for (const TLVertex& v : {vtx(30, 0), vtx(40, 0), vtx(35, 10)}) outside.push_back(v);
    // A polygon wholly outside the rect sends nothing, so the count stays at the one earlier call.
    clip_and_fan(sink, outside, IntRect(0, 0, 20, 20), 7);
    EXPECT_EQ(sink.calls.size(), 1u);
}

TEST(UntexturedPrimitives, LineRectAndPolygon) {
    RecordingSink sink;
    // A zero-length line still draws: a strip of three vertices whose last one sits half a pixel
    // on.
    emit_line(sink, 10, 10, 10, 10, Color(0x10, 0x20, 0x30, 0x40));
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::LineStrip);
    EXPECT_EQ(sink.calls[0].piece, kNoTexture);
    ASSERT_EQ(sink.calls[0].vertices.size(), 3u);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[2].x, 10.5f);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[2].y, 10.5f);
    // Color takes red, green, blue and alpha, and the vertex colour packs them as alpha, red,
    // green, blue.
    EXPECT_EQ(sink.calls[0].vertices[0].diffuse, 0x40102030u);
    EXPECT_EQ(sink.calls[0].vertices[0].rhw, 1.0f);

    sink.calls.clear();
    // The rect's corners move back half a pixel: x runs from 2 - 0.5 = 1.5 to 2 + 4 - 0.5 = 5.5,
    // and y from 2.5 to 7.5. The strip order is top-left, bottom-left, then the right side.
    emit_rect(sink, IntRect(2, 3, 4, 5), opaque_white);
    ASSERT_EQ(sink.calls.size(), 1u);
    const auto& r = sink.calls[0].vertices;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleStrip);
    EXPECT_FLOAT_EQ(r[0].x, 1.5f);
    EXPECT_FLOAT_EQ(r[0].y, 2.5f);
    EXPECT_FLOAT_EQ(r[1].y, 7.5f);
    EXPECT_FLOAT_EQ(r[2].x, 5.5f);
    EXPECT_FLOAT_EQ(r[3].x, 5.5f);
    EXPECT_FLOAT_EQ(r[3].y, 7.5f);

    sink.calls.clear();
    const PolygonPoint points[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Two points are too few for a polygon, so nothing is drawn.
    emit_polygon(sink, points, 2, nullptr, opaque_white, 0, 0);
    EXPECT_TRUE(sink.calls.empty());
    // Polygon points are only moved by the offset, with no half-pixel shift, so (10, 10) lands at
    // (110, 210).
    emit_polygon(sink, points, 4, nullptr, opaque_white, 100, 200);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleFan);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[2].x, 110.0f);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[2].y, 210.0f);
    EXPECT_EQ(sink.calls[0].origin, PrimitiveOrigin::call);
    // The clip starts at x = 105, inside the moved square's 100 to 110, so this call is clipped.
    const IntRect clip(105, 0, 100, 300);
    emit_polygon(sink, points, 4, &clip, opaque_white, 100, 200);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].origin, PrimitiveOrigin::clipped);
    for (const TLVertex& v : sink.calls[1].vertices) EXPECT_GE(v.x, 105.0f);
}

TEST(ImagePieces, TwoPiecesMeetWithoutAGap) {
    const PieceLayout layout = layout_pieces(800, 600, 0, kBigDevice);  // 256 x 64 pieces
    RecordingSink sink;
    // Source columns 200 to 300 cross the piece edge at 256, giving 56 columns from piece 0 and 44
    // from piece 1. Drawn at x = 50 with the half-pixel shift, piece 0 spans 49.5 to 105.5 and
    // piece 1 spans 105.5 to 149.5, with u counted in each piece's 256 texels.
    emit_image_pieces(sink, layout, 50.0f, 60.0f, IntRect(200, 0, 100, 10), opaque_white);
    ASSERT_EQ(sink.calls.size(), 2u);
    const auto& a = sink.calls[0];
    const auto& b = sink.calls[1];
    EXPECT_EQ(a.piece, 0);
    EXPECT_EQ(b.piece, 1);
    EXPECT_FLOAT_EQ(a.vertices[0].x, 49.5f);
    EXPECT_FLOAT_EQ(a.vertices[2].x, 105.5f);  // 56 pixels of the first piece
    EXPECT_FLOAT_EQ(b.vertices[0].x, 105.5f);  // the second starts where it ends
    EXPECT_FLOAT_EQ(b.vertices[2].x, 149.5f);
    EXPECT_FLOAT_EQ(a.vertices[0].u, 200.0f / 256);
    EXPECT_FLOAT_EQ(a.vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(b.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(b.vertices[2].u, 44.0f / 256);
    // The vertex order is top-left, bottom-left, top-right, bottom-right. The 10 rows give v = 10
    // / 64 and y = 60 - 0.5 + 10 = 69.5.
    EXPECT_FLOAT_EQ(a.vertices[1].v, 10.0f / 64);
    EXPECT_FLOAT_EQ(a.vertices[1].y, 69.5f);
}

TEST(ImagePieces, BandsAdvanceByTheRowHeight) {
    const PieceLayout layout = layout_pieces(100, 70, 0, TextureLimits{});  // 64 x 64 pieces, 2 x 2
    RecordingSink sink;
    emit_image_pieces(sink, layout, 0.0f, 0.0f, IntRect(0, 0, 100, 70), opaque_white);
    ASSERT_EQ(sink.calls.size(), 4u);
    EXPECT_EQ(sink.calls[3].piece, 3);
    // The second band starts one piece height down, at 64 - 0.5 = 63.5. The last piece holds only
    // 36 x 6 pixels, so its far corner is (99.5, 69.5) and its u is 36 / 64 of that piece.
    EXPECT_FLOAT_EQ(sink.calls[2].vertices[0].y, 63.5f);
    EXPECT_FLOAT_EQ(sink.calls[3].vertices[3].x, 99.5f);
    EXPECT_FLOAT_EQ(sink.calls[3].vertices[3].y, 69.5f);
    EXPECT_FLOAT_EQ(sink.calls[3].vertices[3].u, 36.0f / 64);
}

// A source rect beyond the image (from data: a picture smaller than its
// record says) walks only its part inside the image, at that part's place:
// no piece past the list, no texels past the image's edge.
TEST(ImagePieces, OnlyThePartOfTheSourceInsideTheImageIsWalked) {
    const PieceLayout layout = layout_pieces(100, 100, 0, TextureLimits{});
    ASSERT_EQ(layout.across, 2);
    ASSERT_EQ(layout.down, 2);
    ASSERT_EQ(layout.pieces.size(), 4u);
    // Each case runs through both the upright and the transformed emitter, which must agree. For
    // (-10, 0, 30, 10) the inside part is columns 0 to 20, which begins 10 right of the rect's
    // left edge, so drawn at (10, 20) it spans 20 - 0.5 = 19.5 to 39.5.
    struct Case {
        const char* name;
        IntRect source;
        std::vector<int32_t> pieces;
        float left, top, right, bottom;  // of the drawn part, the rect drawn at (10, 20)
    } cases[] = {
        {"reaching past its bottom", IntRect(70, 80, 20, 40), {3}, 9.5f, 19.5f, 29.5f, 39.5f},
        {"starting left of it", IntRect(-10, 0, 30, 10), {0}, 19.5f, 19.5f, 39.5f, 29.5f},
        {"below the image", IntRect(0, 150, 100, 20), {}, 0, 0, 0, 0},
        {"right of the image", IntRect(120, 0, 30, 30), {}, 0, 0, 0, 0},
        {"left of and above it", IntRect(-50, -50, 40, 40), {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink upright, transformed;
        emit_image_pieces(upright, layout, 10.0f, 20.0f, c.source, opaque_white);
        emit_image_transformed(transformed, layout, nullptr, opaque_white, c.source, translated_draw_matrix(10, 20),
                               0, 0, false);
        for (const RecordingSink* sink : {&upright, &transformed}) {
            std::vector<int32_t> pieces;
            for (const Call& call : sink->calls) pieces.push_back(call.piece);
            EXPECT_EQ(pieces, c.pieces);
            // Bounds are checked only when exactly one piece is drawn; the empty cases are settled
            // by the piece list alone.
            if (sink->calls.size() != 1) continue;
            const std::vector<TLVertex>& v = sink->calls[0].vertices;
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (const TLVertex& p : v) {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
                right = std::max(right, p.x);
                bottom = std::max(bottom, p.y);
                EXPECT_LE(p.u, 1.0f);
                EXPECT_LE(p.v, 1.0f);
            }
            EXPECT_FLOAT_EQ(left, c.left);
            EXPECT_FLOAT_EQ(top, c.top);
            EXPECT_FLOAT_EQ(right, c.right);
            EXPECT_FLOAT_EQ(bottom, c.bottom);
        }
    }
}

TEST(ImageTransformed, ClipsOnlyQuadsThatLeaveTheRect) {
    const PieceLayout layout = layout_pieces(64, 64, 0, kBigDevice);
    const IntRect screen(0, 0, 800, 600);
    const IntRect source(0, 0, 64, 64);
    RecordingSink sink;

    // Wholly on screen, the quad stays a strip marked with the call's origin, and its corners run
    // from 100 - 0.5 = 99.5 to 99.5 + 64 = 163.5.
    emit_image_transformed(sink, layout, &screen, opaque_white, source, translated_draw_matrix(100, 100),
                           0, 0, false);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleStrip);
    EXPECT_EQ(sink.calls[0].origin, PrimitiveOrigin::call);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[0].x, 99.5f);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[3].x, 163.5f);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[3].u, 1.0f);

    // The right corners land at x = 800 exactly: that is outside.
    sink.calls.clear();
    // 736.5 - 0.5 + 64 = 800, and the clip rect ends before x = 800, so the quad is clipped into a
    // fan.
    emit_image_transformed(sink, layout, &screen, opaque_white, source, translated_draw_matrix(736.5f, 100),
                           0, 0, false);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleFan);
    EXPECT_EQ(sink.calls[0].piece, 0);
    EXPECT_EQ(sink.calls[0].origin, PrimitiveOrigin::clipped);

    // Half off the left edge: the fan starts at x = 0 with u in the middle.
    sink.calls.clear();
    // The quad runs from -32 to 32, so the cut at x = 0 falls halfway across the texture.
    emit_image_transformed(sink, layout, &screen, opaque_white, source, translated_draw_matrix(-31.5f, 100),
                           0, 0, false);
    ASSERT_EQ(sink.calls.size(), 1u);
    float min_x = 1e9f, min_u = 1e9f;
    for (const TLVertex& v : sink.calls[0].vertices) {
        min_x = std::min(min_x, v.x);
        min_u = std::min(min_u, v.u);
    }
    EXPECT_FLOAT_EQ(min_x, 0.0f);
    EXPECT_FLOAT_EQ(min_u, 0.5f);

    // Without a clip rect nothing is clipped; centred puts the middle at the origin.
    sink.calls.clear();
    // Centred subtracts half the 64 size, giving -31.5 - 32 = -63.5 and 100 - 32 = 68, with no
    // half-pixel shift seen here.
    emit_image_transformed(sink, layout, nullptr, opaque_white, source, translated_draw_matrix(-31.5f, 100),
                           0, 0, true);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].primitive, Primitive::TriangleStrip);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[0].x, -63.5f);
    EXPECT_FLOAT_EQ(sink.calls[0].vertices[0].y, 68.0f);
}

// Builds n triangles side by side, triangle i at x = i. The first and third vertices carry colour
// 0 and the second a fixed colour, with u and v between 0 and 1 of the image.
std::vector<std::array<TriVertex, 3>> fan_of(int32_t n) {
    std::vector<std::array<TriVertex, 3>> tris(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        tris[size_t(i)][0] = {float(i), 0.0f, 0.0f, 0.0f, 0u};
        tris[size_t(i)][1] = {float(i) + 1, 0.0f, 1.0f, 0.0f, 0xFF112233u};
        tris[size_t(i)][2] = {float(i), 1.0f, 0.0f, 1.0f, 0u};
    }
    return tris;
}

TEST(TriangleList, SinglePieceGoesOutInBatches) {
    const PieceLayout layout = layout_pieces(100, 70, 0, kBigDevice);  // one 128 x 128 piece
    ASSERT_EQ(layout.pieces.size(), 1u);
    const auto tris = fan_of(250);
    RecordingSink sink;
    // 250 triangles make 750 vertices, sent in lists of at most 300 vertices (100 triangles): 300,
    // 300 and 150.
    emit_triangle_list(sink, layout, reinterpret_cast<const TriVertex(*)[3]>(tris.data()), 250,
                       Color(0x80FF0000u), 5.0f, 6.0f);
    ASSERT_EQ(sink.calls.size(), 3u);
    const size_t counts[3] = {300, 300, 150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.calls[size_t(i)].primitive, Primitive::TriangleList);
        EXPECT_EQ(sink.calls[size_t(i)].piece, 0);
        EXPECT_EQ(sink.calls[size_t(i)].origin, PrimitiveOrigin::call);
        EXPECT_EQ(sink.calls[size_t(i)].vertices.size(), counts[i]);
    }
    const auto& last = sink.calls[2].vertices;
    EXPECT_FLOAT_EQ(last[0].x, 205.0f);  // triangle 200, moved by (5, 6)
    EXPECT_FLOAT_EQ(last[0].y, 6.0f);
    EXPECT_EQ(last[0].diffuse, 0x80FF0000u);  // colour 0 takes the call's
    EXPECT_EQ(last[1].diffuse, 0xFF112233u);
    EXPECT_FLOAT_EQ(last[1].u, 100.0f / 128);  // u scaled to the image's extent
    EXPECT_FLOAT_EQ(last[2].v, 70.0f / 128);
}

TEST(TriangleList, SplitsOverPieces) {
    const PieceLayout layout = layout_pieces(800, 600, 0, kBigDevice);  // 4 x 10 pieces of 256 x 64
    // u from 0 to 0.5 of the image (1.5625 piece widths) touches two pieces;
    // the piece edge u = 1 lies at x = 200 / 1.5625 = 128.
    const TriVertex tri[1][3] = {{{0, 0, 0.0f, 0.0f, 0}, {200, 0, 0.5f, 0.0f, 0}, {0, 50, 0.0f, 0.05f, 0}}};
    RecordingSink sink;
    emit_triangle_list(sink, layout, tri, 1, opaque_white, 0, 0);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].piece, 0);
    EXPECT_EQ(sink.calls[1].piece, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sink.calls[size_t(i)].primitive, Primitive::TriangleFan);
        // A triangle crossing a piece edge is cut into one fan per piece, with u and v rescaled to
        // that piece.
        EXPECT_EQ(sink.calls[size_t(i)].origin, PrimitiveOrigin::piece_cut);
        bool meets = false;
        for (const TLVertex& v : sink.calls[size_t(i)].vertices) {
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
            EXPECT_GE(v.v, 0.0f);
            EXPECT_LE(v.v, 1.0f);
            if (i == 0) {
                EXPECT_LE(v.x, 128.0f + 1e-3f);
            } else {
                EXPECT_GE(v.x, 128.0f - 1e-3f);
            }
            if (std::abs(v.x - 128.0f) < 1e-3f) meets = true;
        }
        EXPECT_TRUE(meets) << "the fans share the edge at x = 128";
    }

    // In the last column u counts in that piece's own 32-texel width.
    const TriVertex edge[1][3] = {{{0, 0, 0.97f, 0.0f, 0}, {10, 0, 1.0f, 0.0f, 0}, {0, 10, 0.97f, 0.05f, 0}}};
    sink.calls.clear();
    emit_triangle_list(sink, layout, edge, 1, opaque_white, 0, 0);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].piece, 3);
    // 0.97 of 800 texels is 776, which is 8 texels into the last 32-texel column starting at 768.
    // So (0.97 x 3.125 - 3) x 8 = 0.25.
    EXPECT_NEAR(sink.calls[0].vertices[0].u, (0.97f * 3.125f - 3.0f) * 8.0f, 1e-4f);
}

TEST(TestImage, FourPaddedPiecesWithFullCoordinates) {
    RecordingSink sink;
    // Here 100 x 70 gets four full 64 x 64 quads padded past the image, so each quad is 64 wide
    // and reaches u = v = 1. Pieces start at 10 - 0.5 and 10 + 64 - 0.5 across, and at 20 - 0.5
    // and 20 + 64 - 0.5 down.
    emit_test_image(sink, 100, 70, 10, 20, opaque_white);
    ASSERT_EQ(sink.calls.size(), 4u);
    const float want_x[4] = {9.5f, 73.5f, 9.5f, 73.5f};
    const float want_y[4] = {19.5f, 19.5f, 83.5f, 83.5f};
    for (int i = 0; i < 4; ++i) {
        const auto& c = sink.calls[size_t(i)];
        EXPECT_EQ(c.piece, i);
        EXPECT_EQ(c.primitive, Primitive::TriangleStrip);
        EXPECT_FLOAT_EQ(c.vertices[0].x, want_x[i]);
        EXPECT_FLOAT_EQ(c.vertices[0].y, want_y[i]);
        EXPECT_FLOAT_EQ(c.vertices[3].x, want_x[i] + 64);
        EXPECT_FLOAT_EQ(c.vertices[3].u, 1.0f);
        EXPECT_FLOAT_EQ(c.vertices[3].v, 1.0f);
    }
}

}  // namespace
}  // namespace Lark
