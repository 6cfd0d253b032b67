/*
 * Builds an object's finished picture in two stages. colour_pass first turns the object image into
 * the adjusted picture, applying hue, colouring, brightness, contrast, saturation, alpha and
 * mirroring pixel by pixel. build_obj_picture then either uses that picture as it is or warps it
 * onto the parameters' quad. To warp, Subdivision cuts the quad into pieces along perspective
 * lines, giving each new vertex a texture coordinate at a halved fraction of its edge, and render
 * fills each piece as two textured triangles clipped to the texture square. A picture shown below
 * 95 % of its size is shrunk first, and every build raises build_count and drops the contour.
 */
#include "gui/play/obj_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "framework/raster/poly_fill.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

namespace {

constexpr float kPieceSize = 20.0f;
constexpr std::size_t kMaxPieces = 512;
constexpr uint32_t kMaxCuts = 1000000;
// A cut moved toward one end halves its distance each time; past this many
// halvings it stands on the end in single precision anyway.
constexpr int kMaxHalvings = 64;

// The channel mix that turns the hue by colors_shift / 2 of a full turn.
struct HueWeights {
    // t runs over (0, 3]; at t = 3 the third branch returns each channel unchanged.
    float t = 3.0f;
    explicit HueWeights(float colors_shift) {
        float h = colors_shift;
        // A negative shift wraps by adding 2: -2/3 becomes 4/3, which gives t = 1.
        if (h < 0.0f) h += 2.0f;
        t = 3.0f - 1.5f * h;
    }
    void apply(float r, float g, float b, float& ro, float& go, float& bo) const {
        // Whole values of t are channel permutations, and values between them blend the two
        // neighbours: t = 2 gives (b, r, g), t = 1 gives (g, b, r) and t = 0 (shift 2) gives the
        // input again.
        if (t <= 1.0f) {
            ro = (1.0f - t) * r + t * g;
            go = (1.0f - t) * g + t * b;
            bo = (1.0f - t) * b + t * r;
        } else if (t <= 2.0f) {
            const float v = t - 1.0f, w = 2.0f - t;
            ro = w * g + v * b;
            go = v * r + w * b;
            bo = w * r + v * g;
        } else {
            const float v = t - 2.0f, w = 1.0f - v;
            ro = v * r + w * b;
            go = w * r + v * g;
            bo = v * b + w * g;
        }
    }
};

float clamp255(float c) { return std::min(255.0f, std::max(0.0f, c)); }

Channels adjust(const Channels& s, const lg::ObjDrawingParams& p, const HueWeights& hue, float mean) {
    Channels c;
    if (p.colouring) {
        const float grey = (s.r + s.g + s.b) / 3.0f;
        const float col[3] = {float(p.colour[0]), float(p.colour[1]), float(p.colour[2])};
        float out[3];
        // Colouring keeps the pixel's lightness and takes its hue from colour; 0.007843138 is 1 /
        // 127.5, so grey 63.75 gives half the colour, grey 127.5 the colour itself and grey 255
        // white.
        if (grey < 127.5f) {
            for (int i = 0; i < 3; ++i) out[i] = col[i] * grey * 0.007843138f;
        } else {
            const float k = (grey - 127.5f) * 0.007843138f;
            for (int i = 0; i < 3; ++i) out[i] = col[i] * (1.0f - k) + 255.0f * k;
        }
        c.r = out[0];
        c.g = out[1];
        c.b = out[2];
    } else {
        hue.apply(s.r, s.g, s.b, c.r, c.g, c.b);
    }
    const float bright = p.brightness * 255.0f;
    // Only the top is clamped here; a negative brightness can push a channel below 0, which the
    // saturation step clamps.
    c.r = std::min(255.0f, c.r + bright);
    c.g = std::min(255.0f, c.g + bright);
    c.b = std::min(255.0f, c.b + bright);
    if (p.contrast != 0.0f) {
        // Channels are spread away from mean, the picture's average channel value from
        // colour_pass; contrast 1 turns 200 with mean 100 into 300, clamped to 255.
        c.r = clamp255(c.r + (c.r - mean) * p.contrast);
        c.g = clamp255(c.g + (c.g - mean) * p.contrast);
        c.b = clamp255(c.b + (c.b - mean) * p.contrast);
    }
    const float grey = (c.r + c.g + c.b) / 3.0f;
    // saturation 0 keeps the colours, and -1 sets every channel to the pixel's grey.
    const float sat = p.saturation + 1.0f;
    c.r = clamp255((c.r - grey) * sat + grey);
    c.g = clamp255((c.g - grey) * sat + grey);
    c.b = clamp255((c.b - grey) * sat + grey);
    // alpha 0 keeps the source alpha, and -1 makes the pixel transparent.
    c.a = clamp255((p.alpha + 1.0f) * s.a);
    return c;
}

uint32_t pack(const Channels& c) {
    // Each value lies in 0 .. 255 (NaN parameters give 0).
    auto byte = [](float v) { return v >= 1.0f ? uint32_t(std::min(v, 255.0f)) : 0u; };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

Channels unpack(uint32_t v) {
    // Channels are ordered r, g, b, a, read from an ARGB word.
    return {float((v >> 16) & 0xFF), float((v >> 8) & 0xFF), float(v & 0xFF), float(v >> 24)};
}

ImagePtr picture_copy_of(Lark::MemoryImage& source) {
    ImagePtr copy(new Lark::MemoryImage);
    copy->create(source.get_width(), source.get_height());
    const std::size_t n = std::size_t(source.get_width()) * std::size_t(source.get_height());
    // A zero-sized source skips the copy.
    if (n) std::memcpy(copy->get_bits(), source.get_bits(), n * sizeof(uint32_t));
    copy->bits_changed();
    return copy;
}

bool finite_box(const math::RectF& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom);
}

float distance(const Point2f& a, const Point2f& b) { return math::length(b - a); }

Point2f lerp(const Point2f& a, const Point2f& b, float f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }

float longest_edge(const Piece& p) {
    float best = 0.0f;
    // (k + 1) & 3 wraps from corner 3 back to corner 0, so all four edges are measured.
    for (int k = 0; k < 4; ++k) best = std::max(best, distance(p.v[k].pos, p.v[(k + 1) & 3].pos));
    return best;
}

int longest_edge_index(const Piece& p) {
    int best = 0;
    float best_len = -1.0f;
    for (int k = 0; k < 4; ++k) {
        const float l = distance(p.v[k].pos, p.v[(k + 1) & 3].pos);
        // The comparison is strict, so among equal edges the first one wins.
        if (l > best_len) {
            best_len = l;
            best = k;
        }
    }
    return best;
}

// The cut line of a part: through the crossing of its diagonals, toward the
// meeting point of the quad's other pair of edges.
math::Line cut_line(const lg::ObjDrawingParams& params, int pair, const Point2f& s0, const Point2f& s1,
                    const Point2f& s2, const Point2f& s3, uint32_t& work) {
    lg::Quad part;
    part.corners = {s0, s1, s2, s3};
    // Each computed line counts as one unit of work toward kMaxCuts.
    ++work;
    return params.perspective_line(pair, part.diagonals_intersection());
}

class Subdivision {
public:
    explicit Subdivision(const lg::ObjDrawingParams& params) : params_(params) {}

    void add(Piece p) {
        p.key = longest_edge(p);
        // The multimap is keyed by each piece's longest edge and allows equal keys, so the largest
        // piece is always at its end.
        queue_.emplace(p.key, p);
    }

    void run() {
        if (queue_.size() >= kMaxPieces) return;
        // Splitting stops once the largest piece's longest edge is 20 pixels or less, once there
        // are 512 pieces or more, or once a million cut lines have been computed.
        while (work_ < kMaxCuts && !queue_.empty()) {
            auto largest = std::prev(queue_.end());
            // Written with !, so a NaN edge length also stops the subdivision.
            if (!(largest->first > kPieceSize)) return;
            const Piece p = largest->second;
            queue_.erase(largest);
            // Each split removes one piece and adds two, so the count grows by one per split.
            split(p);
            if (queue_.size() >= kMaxPieces) return;
        }
    }

    std::vector<Piece> pieces() const {
        std::vector<Piece> out;
        out.reserve(queue_.size());
        // Pieces come out in increasing order of longest edge.
        for (const auto& [key, p] : queue_) out.push_back(p);
        return out;
    }

private:
    void split(const Piece& p) {
        // The cut crosses the longest edge p0-p1 and its opposite p3-p2, which leaves p0 and p3 on
        // one side and p1 and p2 on the other.
        const int i = longest_edge_index(p);
        const PieceVertex& p0 = p.v[i];
        const PieceVertex& p1 = p.v[(i + 1) & 3];
        const PieceVertex& p2 = p.v[(i + 2) & 3];
        const PieceVertex& p3 = p.v[(i + 3) & 3];
        const int pair = (i & 1) == 0 ? 1 : 0;
        math::Line line = cut_line(params_, pair, p0.pos, p1.pos, p2.pos, p3.pos, work_);
        Point2f x = cut_point(line, p0.pos, p1.pos);
        Point2f y = cut_point(line, p3.pos, p2.pos);
        // len_a measures the half on the p0-p3 side and len_b the half on the p1-p2 side, each by
        // the longer of its two cut edges.
        const float len_a = std::max(distance(p0.pos, x), distance(p3.pos, y));
        const float len_b = std::max(distance(x, p1.pos), distance(y, p2.pos));
        // A cut through the diagonals' crossing splits the texture in the middle, so the new
        // vertices take their uv halfway along their edges while their positions follow the
        // perspective.
        float fraction = 0.5f;
        if ((len_a > kPieceSize) != (len_b > kPieceSize)) {
            // One half is long, the other short: the cut moves toward the
            // long half's end E until the part away from E is long enough.
            const bool toward_a = len_a > kPieceSize;
            float from_e = 0.5f;
            // Each pass cuts the long-side part again through the crossing of its own diagonals,
            // which halves the texture distance to E (0.25 after the first pass, 0.125 after the
            // second); it stops once the other part is over 20 pixels or the work limit is
            // reached.
            for (int n = 2; n <= kMaxHalvings; ++n) {
                line = toward_a ? cut_line(params_, pair, p0.pos, x, y, p3.pos, work_)
                                : cut_line(params_, pair, x, p1.pos, p2.pos, y, work_);
                x = cut_point(line, p0.pos, p1.pos);
                y = cut_point(line, p3.pos, p2.pos);
                from_e *= 0.5f;
                const float far = toward_a ? std::max(distance(x, p1.pos), distance(y, p2.pos))
                                           : std::max(distance(p0.pos, x), distance(p3.pos, y));
                if (far > kPieceSize || work_ >= kMaxCuts) break;
            }
            // fraction is measured from p0: moving toward p0 gives from_e, and moving toward p1
            // gives 1 - from_e, e.g. 0.75 after one pass.
            fraction = toward_a ? from_e : 1.0f - from_e;
        }
        const PieceVertex vx{x, lerp(p0.uv, p1.uv, fraction)};
        const PieceVertex vy{y, lerp(p3.uv, p2.uv, fraction)};
        Piece first, second;
        // Both halves keep the parent's vertex slots, so index i still names their edge on the
        // parent's longest side and the winding is unchanged.
        first.v[i] = p0;
        first.v[(i + 1) & 3] = vx;
        first.v[(i + 2) & 3] = vy;
        first.v[(i + 3) & 3] = p3;
        second.v[i] = vx;
        second.v[(i + 1) & 3] = p1;
        second.v[(i + 2) & 3] = p2;
        second.v[(i + 3) & 3] = vy;
        first.orientation = second.orientation = i & 1;
        add(first);
        add(second);
    }

    const lg::ObjDrawingParams& params_;
    std::multimap<float, Piece> queue_;
    uint32_t work_ = 0;
};

using Vertex = larkui::TexturedVertex;

Vertex between(const Vertex& a, const Vertex& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

bool near_screen(const Vertex& a, const Vertex& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    // A squared distance under 0.01 means the points are closer than 0.1 pixel.
    return dx * dx + dy * dy < 0.01f;
}

// Keeps the part of the polygon where side(v) >= 0 (side is linear along
// an edge); points within 0.1 pixel of the one kept before are dropped, and
// closing points within 0.1 pixel of the first.
template <class Side>
std::vector<Vertex> clip(const std::vector<Vertex>& in, Side side) {
    std::vector<Vertex> out;
    auto keep = [&out](const Vertex& v) {
        if (!out.empty() && near_screen(out.back(), v)) return;
        out.push_back(v);
    };
    for (std::size_t k = 0; k < in.size(); ++k) {
        const Vertex& a = in[k];
        const Vertex& b = in[(k + 1) % in.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0.0f) keep(a);
        // side is linear along the edge, so sa / (sa - sb) is where it reaches 0; e.g. sa = 0.2
        // and sb = -0.6 give t = 0.25.
        if ((sa >= 0.0f) != (sb >= 0.0f)) keep(between(a, b, sa / (sa - sb)));
    }
    while (out.size() > 1 && near_screen(out.back(), out.front())) out.pop_back();
    return out;
}

void fill_clipped(Lark::MemoryImage& dest, Lark::MemoryImage& source, const Vertex& a, const Vertex& b,
                  const Vertex& c) {
    std::vector<Vertex> poly{a, b, c};
    // The four clips keep the part with u and v in 0 .. 1, since render's rotation can carry
    // texture coordinates outside the picture; the rest is filled as a fan from the first vertex,
    // and fewer than three vertices fill nothing.
    poly = clip(poly, [](const Vertex& v) { return v.u; });
    poly = clip(poly, [](const Vertex& v) { return v.v; });
    poly = clip(poly, [](const Vertex& v) { return 1.0f - v.u; });
    poly = clip(poly, [](const Vertex& v) { return 1.0f - v.v; });
    for (std::size_t k = 1; k + 1 < poly.size(); ++k)
        larkui::fill_textured_triangle(dest, source, poly[0], poly[k], poly[k + 1]);
}

void render(lg::ObjDrawingParams const& p, const std::vector<Piece>& pieces, ObjPicture& picture,
            const Point2f& junction) {
    const math::RectF box = quad_bounds(p.corners);
    // The size is one pixel more than the box's whole width and height, so a box from 0 to 99.5
    // gets 100 columns.
    const float fw = std::floor(box.right - box.left) + 1.0f, fh = std::floor(box.bottom - box.top) + 1.0f;
    // Sizes are held below 1e9 before the integer conversion; a non-finite box or a size that is
    // not allowed leaves final_picture unset, and the drawer then draws nothing.
    if (!finite_box(box) || !ImageLib::size_allowed(int64_t(std::min(fw, 1e9f)), int64_t(std::min(fh, 1e9f))))
        return;
    ImagePtr final_picture(new Lark::MemoryImage);
    final_picture->create(int32_t(fw), int32_t(fh));
    final_picture->clear();
    // The junction is normalised by the picture's size before reduction, so it matches the object
    // image's pixels, and it is then moved into the new picture's coordinates.
    picture.offset = p.map_point({junction.x / picture.width, junction.y / picture.height}, picture.width,
                                 picture.height) -
                     Point2f{box.left, box.top};
    Lark::MemoryImage& adjusted = *picture.adjusted;
    const float w = float(adjusted.get_width()), h = float(adjusted.get_height());
    const float ca = std::cos(p.angle), sa = std::sin(p.angle);
    // bw and bh are the size of the adjusted picture's bounding box when turned by angle; the
    // quad's uv square spans that box, so the turned picture fits inside it.
    const float bw = std::fabs(w * ca) + std::fabs(h * sa), bh = std::fabs(h * ca) + std::fabs(w * sa);
    for (const Piece& piece : pieces) {
        Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            // Each uv is taken about the centre, scaled to the turned box, rotated by angle and
            // divided by the picture size; uv (0.5, 0.5) stays at the centre, and the corners of
            // the turned box land outside 0 .. 1, where fill_clipped cuts them away.
            const float dx = (piece.v[k].uv.x - 0.5f) * bw, dy = (piece.v[k].uv.y - 0.5f) * bh;
            v[k] = {piece.v[k].pos.x - box.left, piece.v[k].pos.y - box.top, (dx * ca - dy * sa) / w + 0.5f,
                    (dx * sa + dy * ca) / h + 0.5f};
        }
        // Each piece is filled as two triangles that share the diagonal from vertex 1 to vertex 3.
        fill_clipped(*final_picture, adjusted, v[0], v[1], v[3]);
        fill_clipped(*final_picture, adjusted, v[2], v[1], v[3]);
    }
    final_picture->bits_changed();
    final_picture->commit_bits();
    picture.final_picture = final_picture;
}

}  // namespace

Channels adjust_channels(const Channels& source, const lg::ObjDrawingParams& params, float mean) {
    // The public form of the per-pixel adjustment; it builds the hue mix on each call.
    return adjust(source, params, HueWeights(params.colors_shift), mean);
}

void colour_pass(ImagePtr& dest, const lg::PresentationData::ChangedRect& rect, Lark::MemoryImage& source,
                 const lg::ObjDrawingParams& params) {
    const int32_t w = source.get_width(), h = source.get_height();
    bool fresh = false;
    // A missing or differently sized destination, as after a reduction in build_obj_picture, gets
    // a fresh copy and a full pass, whatever the rectangle says.
    if (!dest || dest->get_width() != w || dest->get_height() != h) {
        dest = picture_copy_of(source);
        fresh = true;
    }
    int32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
    // Otherwise a non-empty rectangle limits the pass to that rectangle, and an empty one means
    // the whole picture.
    if (!fresh && rect.right - rect.left >= 1 && rect.bottom - rect.top >= 1) {
        // The rectangle comes from the editor's painting; it never reaches
        // outside the picture.
        x0 = std::clamp(rect.left, 0, w);
        y0 = std::clamp(rect.top, 0, h);
        x1 = std::clamp(rect.right, x0, w);
        y1 = std::clamp(rect.bottom, y0, h);
    }
    uint32_t* d = dest->get_bits();
    const uint32_t* s = source.get_bits();
    if (!d || !s) return;
    float mean = 0.0f;
    // The mean is taken over the whole destination as it stands before this pass and averages red,
    // green and blue; it is computed only when contrast is used.
    if (params.contrast != 0.0f) {
        double sr = 0, sg = 0, sb = 0;
        const std::size_t n = std::size_t(w) * std::size_t(h);
        for (std::size_t i = 0; i < n; ++i) {
            sr += (d[i] >> 16) & 0xFF;
            sg += (d[i] >> 8) & 0xFF;
            sb += d[i] & 0xFF;
        }
        if (n) mean = float((sr / double(n) + sg / double(n) + sb / double(n)) / 3.0);
    }
    const HueWeights hue(params.colors_shift);
    for (int32_t y = y0; y < y1; ++y) {
        // Mirroring reads the source from the other side: with w = 100, x = 0 reads column 99.
        const int32_t sy = params.reflection_ver ? h - y - 1 : y;
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t sx = params.reflection_hor ? w - x - 1 : x;
            const Channels c = adjust(unpack(s[std::size_t(sy) * std::size_t(w) + std::size_t(sx)]), params, hue, mean);
            d[std::size_t(y) * std::size_t(w) + std::size_t(x)] = pack(c);
        }
    }
    dest->bits_changed();
}

math::RectF quad_bounds(const lg::Quad& q) {
    // The box starts from corner 0 rather than from infinities, so it is always one of the
    // corners' own values.
    math::RectF b{q.corners[0].x, q.corners[0].y, q.corners[0].x, q.corners[0].y};
    for (const Point2f& c : q.corners) {
        b.left = std::min(b.left, c.x);
        b.top = std::min(b.top, c.y);
        b.right = std::max(b.right, c.x);
        b.bottom = std::max(b.bottom, c.y);
    }
    return b;
}

bool is_rectangle(const lg::Quad& q) {
    auto len = [&q](int i) { return math::length(q.edge(i)); };
    const float d0 = distance(q.corners[0], q.corners[2]), d1 = distance(q.corners[1], q.corners[3]);
    // Equal opposite edges and equal diagonals, each within 0.1 pixel, mark a rectangle, turned or
    // not.
    return std::fabs(len(0) - len(2)) < 0.1f && std::fabs(len(1) - len(3)) < 0.1f && std::fabs(d0 - d1) < 0.1f;
}

Point2f cut_point(const math::Line& cut, const Point2f& a, const Point2f& b) {
    const Point2f middle = lerp(a, b, 0.5f);
    const math::Line edge = math::line_through(a, b);
    Point2f at;
    // Parallel lines give the edge's middle.
    if (!math::intersect_lines(cut, edge, at)) return middle;
    // Kept on the edge: a part never reaches outside its piece.
    const float l = distance(a, b);
    // t is the crossing's position along the edge direction, compared with the edge length; a NaN
    // t fails the first test and gives a.
    const float t = math::dot(at - a, edge.dir);
    if (!(t >= 0.0f)) return a;
    if (t > l) return b;
    return at;
}

std::vector<Piece> subdivide_quad(const lg::ObjDrawingParams& params) {
    static const Point2f kUv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Subdivision s(params);
    Piece whole;
    for (int k = 0; k < 4; ++k) whole.v[k] = {params.corners.corners[std::size_t(k)], kUv[k]};
    s.add(whole);
    // A rectangle stays one piece, since warping it needs no perspective cuts.
    if (!is_rectangle(params.corners)) s.run();
    return s.pieces();
}

void build_obj_picture(ObjPicture& picture, Lark::MemoryImage& object_image, const Point2f& junction,
                       lg::PresentationData::ChangedRect& changed, const lg::ObjDrawingParams& params) {
    picture.parameters = params;
    colour_pass(picture.adjusted, changed, object_image, params);
    // width and height are taken before the reduction below, so offsets and image_to_screen stay
    // in the object image's pixels.
    picture.width = float(picture.adjusted->get_width());
    picture.height = float(picture.adjusted->get_height());
    // The painted rectangle is used up here, so the drawer's next call with the same parameters
    // finds the cache current.
    changed = {};
    picture.final_picture.reset();

    // Reduction: a picture shown below 95 % of its size is resampled from
    // a smaller copy.
    const math::RectF box = quad_bounds(params.corners);
    // q is the larger of the two shrink ratios; e.g. a 200 x 100 image in a 100 x 40 box gives q =
    // 0.5 and a 100 x 50 copy.
    const float q = std::max((box.right - box.left) / picture.width, (box.bottom - box.top) / picture.height);
    if (q < 0.95f && picture.width > 0.0f && picture.height > 0.0f) {
        const int32_t rw = std::max(1, int32_t(std::floor(picture.width * q + 0.5f)));
        const int32_t rh = std::max(1, int32_t(std::floor(picture.height * q + 0.5f)));
        ImagePtr reduced(new Lark::MemoryImage);
        reduced->create(rw, rh);
        reduced->clear();
        const Lark::IntRect whole(0, 0, rw, rh);
        reduced->draw_image_stretched(picture.adjusted.get(), whole,
                                      Lark::IntRect(0, 0, picture.adjusted->get_width(), picture.adjusted->get_height()),
                                      whole, Lark::Color(255, 255, 255), 0, false);
        // The adjusted picture now differs in size from the object image, so the next colour pass
        // redoes the whole picture.
        picture.adjusted = reduced;
    }
    picture.adjusted->commit_bits();

    const float aw = float(picture.adjusted->get_width()), ah = float(picture.adjusted->get_height());
    const lg::Quad& quad = params.corners;
    // An unturned rectangle whose edges match the adjusted picture within half a pixel is drawn
    // straight from it, with the junction scaled to give the anchor offset.
    if (is_rectangle(quad) && params.angle == 0.0f && std::fabs(math::length(quad.edge(0)) - aw) < 0.5f &&
        std::fabs(math::length(quad.edge(1)) - ah) < 0.5f) {
        picture.final_picture = picture.adjusted;
        picture.offset = junction * params.scale;
    } else if (picture.width > 0.0f && picture.height > 0.0f) {
        render(params, subdivide_quad(params), picture, junction);
    }
    // The copies drawn keep the texture formats asked for the object's file
    // (a room's soft gradients in full colour, never 16 bits).
    if (const int32_t hints = object_image.get_texture_hints()) {
        picture.adjusted->set_texture_hints(picture.adjusted->get_texture_hints() | hints);
        if (picture.final_picture) picture.final_picture->set_texture_hints(picture.final_picture->get_texture_hints() | hints);
    }
    // The higher build_count shows the drawer's visible-box memo that a rebuild happened, and the
    // contour is dropped so that it is made again from the new picture.
    ++picture.build_count;
    picture.contour.reset();
}

}  // namespace tovre::varnok::gui
