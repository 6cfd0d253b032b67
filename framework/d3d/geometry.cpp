/*
 * Builds the vertex streams of the accelerated renderer and hands each primitive to a
 * GeometrySink. Lines, rects and polygons become screen vertices directly. Images are walked piece
 * by piece over their PieceLayout and go out as one strip per piece, or as a clipped fan when a
 * transformed piece reaches outside the clip rect. Clipping is Sutherland-Hodgman, one boundary
 * per pass, with PolygonVertices as the working buffer. Triangle lists over images of several
 * pieces are split per piece by clipping in texture space, not screen space.
 */
#include "framework/d3d/geometry.h"

#include <algorithm>
#include <cmath>

#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

float value_of(const TLVertex& v, ClipValue which) {
    switch (which) {
    case ClipValue::X: return v.x;
    case ClipValue::Y: return v.y;
    case ClipValue::U: return v.u;
    case ClipValue::V: return v.v;
    }
    return 0.0f;
}

// Equal colours are returned unchanged, with no float round trip. Otherwise each byte from alpha
// (shift 24) down to blue is interpolated on its own and masked back into place.
uint32_t lerp_colour(uint32_t a, uint32_t b, float t) {
    if (a == b) return a;
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float ca = float((a >> shift) & 0xFF);
        const float cb = float((b >> shift) & 0xFF);
        out |= (uint32_t(tovre::math::saturating_int<int32_t>(ca + t * (cb - ca))) & 0xFF) << shift;
    }
    return out;
}

// t is the fraction of the way from a to b at which the cut value meets the boundary. For example,
// a.x = 0, b.x = 10 and boundary 4 give t = 0.4. The callers pass one vertex inside and one
// outside, so the two values differ and the divisor is never zero.
TLVertex crossing(const TLVertex& a, const TLVertex& b, ClipValue which, float boundary) {
    const float va = value_of(a, which);
    const float t = (boundary - va) / (value_of(b, which) - va);
    TLVertex p = a;  // z, rhw and specular are a's
    p.x = a.x + t * (b.x - a.x);
    p.y = a.y + t * (b.y - a.y);
    p.u = a.u + t * (b.u - a.u);
    p.v = a.v + t * (b.v - a.v);
    p.diffuse = lerp_colour(a.diffuse, b.diffuse, t);
    return p;
}

// Cuts in place, going through a scratch polygon.
void clip_in_place(PolygonVertices& polygon, PolygonVertices& scratch, ClipValue value, float boundary,
                   bool lower_bound) {
    // The scratch buffer can be reused across passes because clip_polygon clears it first. Copying
    // back lets the next boundary read the result from `polygon`.
    clip_polygon(polygon, scratch, value, boundary, lower_bound);
    polygon.clear();
    for (int32_t i = 0; i < scratch.size(); ++i) polygon.push_back(scratch[i]);
}

void send_fan(GeometrySink& sink, const PolygonVertices& polygon, int32_t piece, PrimitiveOrigin origin) {
    // A polygon clipped down to two vertices or fewer has no area and is dropped.
    if (polygon.size() > 2) sink.draw(Primitive::TriangleFan, piece, polygon.data(), polygon.size(), origin);
}

// Walks the pieces covering a source rect: band by band, piece by piece,
// calling visit(hit, offset x, offset y) with the offset from the rect's origin.
// Only the part of the rect inside the image is walked (its pieces are the
// only ones there are), at its place in the rect.
template <class Visit>
void walk_pieces(const PieceLayout& layout, const IntRect& source, Visit&& visit) {
    // Offsets are taken from the source origin, not from `inside`. A source at x = -10 whose
    // visible part starts at 0 therefore gets offset 10, so that part keeps its place.
    if (layout.pieces.empty() || source.width <= 0 || source.height <= 0) return;
    const IntRect inside = source.intersection(IntRect(0, 0, layout.image_width, layout.image_height));
    if (inside.width <= 0 || inside.height <= 0) return;
    const int32_t right = inside.x + inside.width;
    const int32_t bottom = inside.y + inside.height;
    for (int32_t y = inside.y; y < bottom;) {
        int32_t band_height = 0;
        for (int32_t x = inside.x; x < right;) {
            // The piece found may be narrower or shorter than the room left, so x steps by its
            // width.
            const PieceHit hit = find_piece(layout, x, y, right - x, bottom - y);
            if (hit.width <= 0 || hit.height <= 0) return;  // a rect outside the image
            visit(hit, float(x - source.x), float(y - source.y));
            x += hit.width;
            // The band advances by the height of the last piece in the row, which assumes that
            // every piece in a band has the same height.
            band_height = hit.height;
        }
        y += band_height;
    }
}

}  // namespace

void PolygonVertices::push_back(const TLVertex& v) {
    // When full, the capacity doubles: the first growth goes from the 100 inline slots to 200 on
    // the heap. Existing vertices are copied over, any earlier heap array is freed by the move,
    // and data_ is repointed. data_ can point into inline_, which is why copying is deleted.
    if (count_ == capacity_) {
        const int32_t grown = capacity_ * 2;
        auto bigger = std::make_unique<TLVertex[]>(size_t(grown));
        std::copy(data_, data_ + count_, bigger.get());
        heap_ = std::move(bigger);
        data_ = heap_.get();
        capacity_ = grown;
    }
    data_[count_++] = v;
}

void clip_polygon(const PolygonVertices& in, PolygonVertices& out, ClipValue value, float boundary,
                  bool lower_bound) {
    out.clear();
    const int32_t n = in.size();
    if (n == 0) return;
    auto inside = [&](const TLVertex& v) {
        const float x = value_of(v, value);
        return lower_bound ? x >= boundary : x < boundary;
    };
    // Starting from the last vertex makes the first edge the closing one, from the last vertex
    // back to the first.
    const TLVertex* a = &in[n - 1];
    bool a_in = inside(*a);
    for (int32_t i = 0; i < n; ++i) {
        const TLVertex& b = in[i];
        const bool b_in = inside(b);
        // Both inside: keep b. Leaving: keep only the crossing. Entering: the crossing, then b.
        // Both outside: nothing. An empty input gives an empty output.
        if (a_in && b_in) {
            out.push_back(b);
        } else if (a_in) {
            out.push_back(crossing(*a, b, value, boundary));
        } else if (b_in) {
            out.push_back(crossing(*a, b, value, boundary));
            out.push_back(b);
        }
        a = &b;
        a_in = b_in;
    }
}

void clip_polygon_to_rect(PolygonVertices& polygon, const IntRect& clip) {
    PolygonVertices scratch;
    // Left and top are inclusive lower bounds, right and bottom exclusive upper ones. A rect of
    // zero width or height therefore leaves no vertex at all.
    clip_in_place(polygon, scratch, ClipValue::X, float(clip.x), true);
    clip_in_place(polygon, scratch, ClipValue::Y, float(clip.y), true);
    clip_in_place(polygon, scratch, ClipValue::X, float(clip.x + clip.width), false);
    clip_in_place(polygon, scratch, ClipValue::Y, float(clip.y + clip.height), false);
}

void clip_and_fan(GeometrySink& sink, PolygonVertices& polygon, const IntRect& clip, int32_t piece) {
    clip_polygon_to_rect(polygon, clip);
    send_fan(sink, polygon, piece, PrimitiveOrigin::clipped);
}

void emit_line(GeometrySink& sink, double x1, double y1, double x2, double y2, const Color& colour) {
    // The third vertex lies half a pixel past the end, so the strip has a second, tiny segment
    // that covers the end pixel.
    const uint32_t c = colour.to_argb();
    const TLVertex v[3] = {screen_vertex(float(x1), float(y1), c), screen_vertex(float(x2), float(y2), c),
                         screen_vertex(float(x2 + 0.5), float(y2 + 0.5), c)};
    sink.draw(Primitive::LineStrip, kNoTexture, v, 3, PrimitiveOrigin::call);
}

void emit_rect(GeometrySink& sink, const IntRect& rect, const Color& colour) {
    const uint32_t c = colour.to_argb();
    // Vertex order left-top, left-bottom, right-top, right-bottom makes a two-triangle strip. A
    // rect at x = 2, width 3 spans 1.5 .. 4.5.
    const float l = float(rect.x) - 0.5f, t = float(rect.y) - 0.5f;
    const float r = float(rect.x + rect.width) - 0.5f, b = float(rect.y + rect.height) - 0.5f;
    const TLVertex v[4] = {screen_vertex(l, t, c), screen_vertex(l, b, c), screen_vertex(r, t, c), screen_vertex(r, b, c)};
    sink.draw(Primitive::TriangleStrip, kNoTexture, v, 4, PrimitiveOrigin::call);
}

void emit_polygon(GeometrySink& sink, const PolygonPoint* points, int32_t count, const IntRect* clip,
                  const Color& colour, int32_t tx, int32_t ty) {
    if (count <= 2) return;
    const uint32_t c = colour.to_argb();
    PolygonVertices polygon;
    for (int32_t i = 0; i < count; ++i)
        polygon.push_back(screen_vertex(float(points[i].x + tx), float(points[i].y + ty), c));
    // An unclipped polygon goes out as the call's own fan; a clipped one is marked as clipped for
    // the device's error texts.
    if (clip) clip_and_fan(sink, polygon, *clip, kNoTexture);
    else send_fan(sink, polygon, kNoTexture, PrimitiveOrigin::call);
}

void emit_image_pieces(GeometrySink& sink, const PieceLayout& layout, float x, float y,
                       const IntRect& source, const Color& colour) {
    const uint32_t c = colour.to_argb();
    walk_pieces(layout, source, [&](const PieceHit& hit, float ox, float oy) {
        // The half-pixel shift puts the strip's corners on pixel edges, as emit_rect does.
        const float dx = x + ox - 0.5f, dy = y + oy - 0.5f;
        const float w = float(hit.width), h = float(hit.height);
        const TLVertex v[4] = {screen_vertex(dx, dy, c, hit.u_left, hit.v_top),
                             screen_vertex(dx, dy + h, c, hit.u_left, hit.v_bottom),
                             screen_vertex(dx + w, dy, c, hit.u_right, hit.v_top),
                             screen_vertex(dx + w, dy + h, c, hit.u_right, hit.v_bottom)};
        sink.draw(Primitive::TriangleStrip, hit.index, v, 4, PrimitiveOrigin::call);
    });
}

void emit_image_transformed(GeometrySink& sink, const PieceLayout& layout, const IntRect* clip,
                            const Color& colour, const IntRect& source, const Matrix3x3& matrix,
                            float tx, float ty, bool centred) {
    const uint32_t c = colour.to_argb();
    // With centred, the piece corners start at minus half the source size, so the matrix works
    // about the source centre and no half-pixel shift is applied. Otherwise the 0.5 shift is taken
    // off after the matrix.
    const float half = centred ? 0.0f : 0.5f;
    const float start_x = centred ? -float(source.width) / 2.0f : 0.0f;
    const float start_y = centred ? -float(source.height) / 2.0f : 0.0f;
    walk_pieces(layout, source, [&](const PieceHit& hit, float ox, float oy) {
        const float px = start_x + ox, py = start_y + oy;
        const float w = float(hit.width), h = float(hit.height);
        const float cx[4] = {px, px, px + w, px + w};
        const float cy[4] = {py, py + h, py, py + h};
        const float cu[4] = {hit.u_left, hit.u_left, hit.u_right, hit.u_right};
        const float cv[4] = {hit.v_top, hit.v_bottom, hit.v_top, hit.v_bottom};
        TLVertex v[4];
        bool outside = false;
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = matrix.transform_point(cx[i], cy[i]);
            v[i] = screen_vertex(p.x + tx - half, p.y + ty - half, c, cu[i], cv[i]);
            // Without a clip rect, outside stays false and every piece goes out as a strip.
            if (clip && (v[i].x < float(clip->x) || v[i].x >= float(clip->x + clip->width) ||
                         v[i].y < float(clip->y) || v[i].y >= float(clip->y + clip->height)))
                outside = true;
        }
        if (outside) {
            PolygonVertices polygon;
            // The strip order top-left, bottom-left, top-right, bottom-right zigzags. Taking 0, 1,
            // 3, 2 gives the corners in order around the edge, which clipping and a fan need.
            for (int i : {0, 1, 3, 2}) polygon.push_back(v[i]);
            clip_and_fan(sink, polygon, *clip, hit.index);
        } else {
            sink.draw(Primitive::TriangleStrip, hit.index, v, 4, PrimitiveOrigin::call);
        }
    });
}

void emit_triangle_list(GeometrySink& sink, const PieceLayout& layout, const TriVertex (*triangles)[3],
                        int32_t count, const Color& colour, float tx, float ty) {
    if (layout.pieces.empty() || count <= 0) return;
    const uint32_t call_colour = colour.to_argb();
    auto corner = [&](const TriVertex& t) {
        // Multiplying u and v by the extents measures them in pieces, so the integer part of a
        // coordinate is the piece's column or row.
        return screen_vertex(t.x + tx, t.y + ty, t.color ? t.color : call_colour, t.u * layout.extent_u,
                           t.v * layout.extent_v);
    };

    // When the whole image fits one piece, triangles go out uncut in lists of up to
    // kTriangleBatch, all using piece 0.
    if (layout.extent_u <= 1.0f && layout.extent_v <= 1.0f) {
        TLVertex batch[kTriangleBatch * 3];
        for (int32_t first = 0; first < count; first += kTriangleBatch) {
            const int32_t n = std::min(kTriangleBatch, count - first);
            for (int32_t i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) batch[i * 3 + k] = corner(triangles[first + i][k]);
            sink.draw(Primitive::TriangleList, 0, batch, n * 3, PrimitiveOrigin::call);
        }
        return;
    }

    PolygonVertices polygon, scratch;
    for (int32_t i = 0; i < count; ++i) {
        TLVertex tri[3];
        float min_u = 0, max_u = 0, min_v = 0, max_v = 0;
        for (int k = 0; k < 3; ++k) {
            tri[k] = corner(triangles[i][k]);
            min_u = k ? std::min(min_u, tri[k].u) : tri[k].u;
            max_u = k ? std::max(max_u, tri[k].u) : tri[k].u;
            min_v = k ? std::min(min_v, tri[k].v) : tri[k].v;
            max_v = k ? std::max(max_v, tri[k].v) : tri[k].v;
        }
        const int32_t col0 = std::max(0, tovre::math::saturating_int<int32_t>(std::floor(min_u)));
        // ceil minus 1 keeps a triangle that ends exactly on a piece edge out of the next column.
        // For example, u from 0.5 to 2.0 gives columns 0 and 1. Both ends are clamped to the
        // layout.
        const int32_t col1 = std::min(layout.across - 1, tovre::math::saturating_int<int32_t>(std::ceil(double(max_u)) - 1));
        const int32_t row0 = std::max(0, tovre::math::saturating_int<int32_t>(std::floor(min_v)));
        const int32_t row1 = std::min(layout.down - 1, tovre::math::saturating_int<int32_t>(std::ceil(double(max_v)) - 1));
        for (int32_t row = row0; row <= row1; ++row) {
            for (int32_t col = col0; col <= col1; ++col) {
                const PieceSize& tex = layout.at(col, row);
                // In the last column or row, the coordinate measured in full pieces is stretched
                // by piece size over that piece's own size. For example, piece_width 64 and
                // tex.width 32 give su = 2, so local u 0.5 becomes 1.0.
                const float su = col == layout.across - 1 ? float(layout.piece_width) / float(tex.width) : 1.0f;
                const float sv = row == layout.down - 1 ? float(layout.piece_height) / float(tex.height) : 1.0f;
                polygon.clear();
                for (const TLVertex& t : tri) {
                    TLVertex p = t;
                    p.u = (p.u - float(col)) * su;
                    p.v = (p.v - float(row)) * sv;
                    polygon.push_back(p);
                }
                // Cutting to the unit square in u and v keeps only the part of the triangle over
                // this piece; x, y and colour are interpolated at the same crossings.
                clip_in_place(polygon, scratch, ClipValue::U, 0.0f, true);
                clip_in_place(polygon, scratch, ClipValue::V, 0.0f, true);
                clip_in_place(polygon, scratch, ClipValue::U, 1.0f, false);
                clip_in_place(polygon, scratch, ClipValue::V, 1.0f, false);
                send_fan(sink, polygon, row * layout.across + col, PrimitiveOrigin::piece_cut);
            }
        }
    }
}

void emit_test_image(GeometrySink& sink, int32_t width, int32_t height, int32_t x, int32_t y,
                     const Color& colour) {
    const uint32_t c = colour.to_argb();
    const float piece = float(kTestPieceSize);
    const float extent = piece * (1.0f / 64.0f);
    // Pieces are counted row by row in the same order as they are drawn, which is the texture
    // index the sink receives.
    int32_t index = 0;
    for (int32_t py = 0; py < height; py += kTestPieceSize) {
        for (int32_t px = 0; px < width; px += kTestPieceSize) {
            // Every piece is drawn at full piece size, even at the right and bottom edges; the
            // corners are shifted by half a pixel onto pixel edges.
            const float X = float(x + px) - 0.5f, Y = float(y + py) - 0.5f;
            const TLVertex v[4] = {screen_vertex(X, Y, c, 0.0f, 0.0f), screen_vertex(X, Y + piece, c, 0.0f, extent),
                                 screen_vertex(X + piece, Y, c, extent, 0.0f),
                                 screen_vertex(X + piece, Y + piece, c, extent, extent)};
            sink.draw(Primitive::TriangleStrip, index++, v, 4, PrimitiveOrigin::call);
        }
    }
}

}  // namespace Lark
