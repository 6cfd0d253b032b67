/*
 * Paints shapes, gradients and noise onto a Canvas of 32-bit pixels that hold alpha in the top
 * byte and red, green and blue below it. A Paint gives the colour at a point and an inside test
 * gives a shape. fill and polygon turn a shape into per-pixel coverage by counting 4 x 4 samples
 * in cover, and blend lays the paint's colour over the stored pixel with straight,
 * non-premultiplied alpha. The shape calls, draw and shade all end in blend, which ignores pixels
 * off the picture, so shapes may reach past the edges. crop and scaled build new canvases that
 * start fully transparent.
 */
#include "tools/gen_demo_data/paint.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

int clamp255(float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

// Distance from (px, py) to the nearest point of the segment. t is the projection onto the segment
// clamped to 0..1, so points beyond an end are measured to that end, which gives line() its round
// caps. A zero-length segment is measured to its one point.
float dist_to_segment(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Rgba rgb(int r, int g, int b, int a) { return Rgba{r, g, b, a}; }

Rgba mix(const Rgba& c0, const Rgba& c1, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Interpolates each channel, alpha included, and rounds; halfway between 0 and 255 gives 128.
    auto m = [t](int a, int b) { return clamp255(static_cast<float>(a) + (static_cast<float>(b - a)) * t); };
    return Rgba{m(c0.r, c1.r), m(c0.g, c1.g), m(c0.b, c1.b), m(c0.a, c1.a)};
}

Paint solid(Rgba c) {
    return [c](float, float) { return c; };
}

// t is the projection of the point onto p0→p1 as a share of its length: 0 at p0 and 1 at p1,
// clamped by mix beyond either end. The colour is constant across the gradient's direction, and
// when p0 equals p1 every point gets c0.
Paint linear(Pt p0, Rgba c0, Pt p1, Rgba c1) {
    return [=](float x, float y) {
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0.0f;
        return mix(c0, c1, t);
    };
}

// With a radius of 0 or below, every point gets c1.
Paint radial(Pt centre, float radius, Rgba c0, Rgba c1) {
    return [=](float x, float y) {
        const float d = std::hypot(x - centre.x, y - centre.y);
        return mix(c0, c1, radius > 0 ? d / radius : 1.0f);
    };
}

namespace {

// Hashes a lattice corner and the seed into 0..1 from the low 16 bits. Unsigned arithmetic wraps,
// so negative coordinates hash as well.
float lattice(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

}  // namespace

// Bilinear blend of the four surrounding lattice values, weighted by the smoothstep 3t² − 2t³ so
// the slope is zero at each lattice line.
float noise(float x, float y, int seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), x1 = x0 + 1;
    const int y0 = static_cast<int>(fy);
    // Only the x indices wrap. The double modulo keeps negatives in range: x0 = -1 with period 4
    // gives ((-1 % 4) + 4) % 4 = 3.
    if (period > 0) {
        x0 = ((x0 % period) + period) % period;
        x1 = ((x1 % period) + period) % period;
    }
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(x0, y0, seed) + (lattice(x1, y0, seed) - lattice(x0, y0, seed)) * tx;
    const float b = lattice(x0, y0 + 1, seed) + (lattice(x1, y0 + 1, seed) - lattice(x0, y0 + 1, seed)) * tx;
    return a + (b - a) * ty;
}

// Adds octaves at frequencies 1, 2, 4 and 8 with weights 0.5, 0.25, 0.125 and 0.0625, shifting the
// seed for each octave. Dividing by the weights' sum, 0.9375, keeps the result in 0..1. Each
// octave's period is scaled by its frequency, so every octave repeats after the same distance in
// x; a period of 0 stays 0 and nothing wraps.
float fractal_noise(float x, float y, int seed, int period) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < 4; ++o) {
        const int f = 1 << o;
        sum += amp * noise(x * static_cast<float>(f), y * static_cast<float>(f), seed + o, period * f);
        total += amp;
        amp *= 0.5f;
    }
    return sum / total;
}

// Every pixel starts as 0, which is transparent black.
Canvas::Canvas(int w, int h) : image_(w, h) {
    std::fill(image_.pixels.begin(), image_.pixels.end(), 0u);
}

// Straight-alpha over: the output alpha is oa = sa + da(1 − sa), and each channel is the
// alpha-weighted sum of source and destination divided by oa. Example: red 255 at sa 0.5 over
// opaque black gives oa 1 and red 127.5, stored as 128.
void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    const float sa = static_cast<float>(c.a) / 255.0f * coverage;
    // Zero alpha or zero coverage leaves the pixel untouched, which also keeps oa above 0 for the
    // division below.
    if (sa <= 0) return;
    uint32_t& px = image_.at(x, y);
    const float da = static_cast<float>(px >> 24) / 255.0f;
    const float oa = sa + da * (1 - sa);
    auto channel = [&](int s, int shift) {
        const float d = static_cast<float>((px >> shift) & 0xFF);
        return clamp255((static_cast<float>(s) * sa + d * da * (1 - sa)) / oa);
    };
    const uint32_t r = static_cast<uint32_t>(channel(c.r, 16));
    const uint32_t g = static_cast<uint32_t>(channel(c.g, 8));
    const uint32_t b = static_cast<uint32_t>(channel(c.b, 0));
    const uint32_t a = static_cast<uint32_t>(clamp255(oa * 255.0f));
    px = (a << 24) | (r << 16) | (g << 8) | b;
}

// Floors the low corner and ceils the high one, so pixels only partly under the box are included,
// then cuts the box to the picture. Example: 2.3..5.1 gives pixels 2 to 5, with the end exclusive.
Canvas::PixelBox Canvas::pixels_of(float x0, float y0, float x1, float y1) const {
    return {std::max(0, static_cast<int>(std::floor(x0))), std::max(0, static_cast<int>(std::floor(y0))),
            std::min(image_.width, static_cast<int>(std::ceil(x1))),
            std::min(image_.height, static_cast<int>(std::ceil(y1)))};
}

// Samples sit at offsets 0.125, 0.375, 0.625 and 0.875 inside the pixel. The row index 0..3 is
// passed so polygon can look up that row's edge crossings. The paint is read once, at the pixel
// centre; 6 hits out of 16 give coverage 0.375.
template <class SampleInside>
void Canvas::cover(int x, int y, const SampleInside& inside, const Paint& paint) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            if (inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f, sy))
                ++hits;
    if (hits == 0) return;
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    blend(x, y, paint(cx, cy), static_cast<float>(hits) / 16.0f);
}

void Canvas::fill(const Inside& inside, const Paint& paint, float x0, float y0, float x1, float y1) {
    const PixelBox box = pixels_of(x0, y0, x1, y1);
    // Plain shapes need no sample row, so the test ignores it.
    const auto sample = [&inside](float x, float y, int) { return inside(x, y); };
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) cover(x, y, sample, paint);
}

void Canvas::circle(float cx, float cy, float r, const Paint& p) { ellipse(cx, cy, r, r, p); }

void Canvas::ellipse(float cx, float cy, float rx, float ry, const Paint& p) {
    fill(
        [=](float x, float y) {
            // Scales the point into the unit circle; the boundary counts as inside.
            const float u = (x - cx) / rx, v = (y - cy) / ry;
            return u * u + v * v <= 1.0f;
        },
        p, cx - rx, cy - ry, cx + rx, cy + ry);
}

void Canvas::rect(float x0, float y0, float x1, float y1, const Paint& p) {
    // Half-open like the pixel box, so two rectangles sharing an edge do not both cover the
    // samples on it.
    fill([=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, p, x0, y0, x1, y1);
}

void Canvas::round_rect(float x0, float y0, float x1, float y1, float radius, const Paint& p) {
    fill(
        [=](float x, float y) {
            if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
            // qx and qy measure how far the point lies beyond the nearest corner circle's centre,
            // and they are 0 in the straight bands. Away from the corners one of them is 0 and the
            // test holds; near a corner it becomes the circle test.
            const float qx = std::max({x0 + radius - x, 0.0f, x - (x1 - radius)});
            const float qy = std::max({y0 + radius - y, 0.0f, y - (y1 - radius)});
            return qx * qx + qy * qy <= radius * radius;
        },
        p, x0, y0, x1, y1);
}

void Canvas::polygon(const std::vector<Pt>& pts, const Paint& p) {
    if (pts.size() < 3) return;
    // Bounding box of the vertices, used for the pixel range.
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Pt& q : pts) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // As fill() with the even-odd rule for each sample (a sample is inside
    // when an odd number of the edges its row meets cross that row right of
    // it), the same samples and sums; but where the edges cross a row of
    // samples is worked out once per row, not once per sample.
    const PixelBox box = pixels_of(x0, y0, x1, y1);
    // One list of crossing x values per sample row, refilled for each pixel row and read by sample
    // through the row index that cover passes.
    std::vector<float> crossings[4];
    // Example: with crossings at 2 and 5, a sample at x = 3 lies left of one crossing only and is
    // inside; at x = 1 it lies left of both and is outside.
    const auto sample = [&crossings](float x, float, int row) {
        bool in = false;
        for (const float c : crossings[row])
            if (x < c) in = !in;
        return in;
    };
    for (int y = box.y0; y < box.y1; ++y) {
        float lo = INFINITY, hi = -INFINITY;
        bool finite = true;
        for (int sy = 0; sy < 4; ++sy) {
            const float fy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f;
            crossings[sy].clear();
            // j trails i, so the pairs are the edges (last, first), (first, second) and so on,
            // which closes the outline.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Pt& a = pts[i];
                const Pt& b = pts[j];
                // Half-open in y: an edge counts when exactly one end is below the row. A vertex
                // on the row therefore counts once, horizontal edges never count, and b.y − a.y is
                // never zero below.
                if ((a.y > fy) == (b.y > fy)) continue;
                const float c = (b.x - a.x) * (fy - a.y) / (b.y - a.y) + a.x;
                crossings[sy].push_back(c);
                finite = finite && std::isfinite(c);
                lo = std::min(lo, c);
                hi = std::max(hi, c);
            }
        }
        // With no crossings, lo stays +∞ and hi stays −∞. When any crossing is not finite, lo and
        // hi are not used and the whole box width is scanned.
        if (finite && !(lo <= hi)) continue;  // no edge meets this row
        // A closed outline is crossed an even number of times: left of
        // every crossing, or right of them all, a sample is outside.
        const int from = finite ? std::max(box.x0, static_cast<int>(std::floor(lo)) - 1) : box.x0;
        const int to = finite ? std::min(box.x1, static_cast<int>(std::ceil(hi)) + 1) : box.x1;
        // One pixel of margin on each side of the crossings catches pixels that samples reach on
        // either side.
        for (int x = from; x < to; ++x) cover(x, y, sample, p);
    }
}

// A point is inside when it lies within half the width of the segment; the box grows by that half
// width on every side.
void Canvas::line(float x0, float y0, float x1, float y1, float width, const Paint& p) {
    const float h = width / 2;
    fill([=](float x, float y) { return dist_to_segment(x, y, x0, y0, x1, y1) <= h; }, p, std::min(x0, x1) - h,
         std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h);
}

void Canvas::ring(float cx, float cy, float r_out, float r_in, const Paint& p) {
    fill(
        [=](float x, float y) {
            const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Both radii count as inside; with r_in above r_out no sample qualifies.
            return d2 <= r_out * r_out && d2 >= r_in * r_in;
        },
        p, cx - r_out, cy - r_out, cx + r_out, cy + r_out);
}

// Source pixels are decoded to Rgba and blended at full coverage. Transparent ones change nothing,
// and blend drops those that land off this canvas.
void Canvas::draw(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const uint32_t s = src.image_.at(x, y);
            const Rgba c{static_cast<int>((s >> 16) & 0xFF), static_cast<int>((s >> 8) & 0xFF),
                         static_cast<int>(s & 0xFF), static_cast<int>(s >> 24)};
            blend(x + dx, y + dy, c, 1.0f);
        }
}

// Output pixels whose source lies outside this canvas stay transparent.
Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int sx = x + i, sy = y + j;
            if (sx >= 0 && sy >= 0 && sx < width() && sy < height()) out.image_.at(i, j) = image_.at(sx, sy);
        }
    return out;
}

// Each output pixel averages the source pixels [i·fx, (i+1)·fx) by [j·fy, (j+1)·fy), taking at
// least one in each direction when enlarging. Colour is weighted by alpha so transparent
// neighbours do not darken it, while alpha is the plain mean. Example: going from 4 to 2 pixels
// wide gives fx 2, and output 1 averages source pixels 2 and 3.
Canvas Canvas::scaled(int w, int h) const {
    Canvas out(w, h);
    const float fx = static_cast<float>(width()) / static_cast<float>(w);
    const float fy = static_cast<float>(height()) / static_cast<float>(h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int sx0 = static_cast<int>(static_cast<float>(i) * fx);
            const int sy0 = static_cast<int>(static_cast<float>(j) * fy);
            const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<float>(i + 1) * fx));
            const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<float>(j + 1) * fy));
            float a = 0, r = 0, g = 0, b = 0;
            int n = 0;
            for (int y = sy0; y < sy1 && y < height(); ++y)
                for (int x = sx0; x < sx1 && x < width(); ++x) {
                    const uint32_t s = image_.at(x, y);
                    const float sa = static_cast<float>(s >> 24);
                    a += sa;
                    r += sa * static_cast<float>((s >> 16) & 0xFF);
                    g += sa * static_cast<float>((s >> 8) & 0xFF);
                    b += sa * static_cast<float>(s & 0xFF);
                    ++n;
                }
            // A block that is fully transparent leaves the output pixel transparent.
            if (n == 0 || a <= 0) continue;
            const uint32_t oa = static_cast<uint32_t>(clamp255(a / static_cast<float>(n)));
            out.image_.at(i, j) = (oa << 24) | (static_cast<uint32_t>(clamp255(r / a)) << 16) |
                                  (static_cast<uint32_t>(clamp255(g / a)) << 8) |
                                  static_cast<uint32_t>(clamp255(b / a));
        }
    return out;
}

// The paint's alpha sets the strength; there is no anti-aliasing.
void Canvas::shade(const Paint& p) {
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) blend(x, y, p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 1.0f);
}

Canvas Canvas::opaque() const {
    Canvas out(*this);
    // Sets alpha to 255 and keeps the stored colour, so pixels that were never painted become
    // black.
    for (uint32_t& px : out.image_.pixels) px |= 0xFF000000u;
    return out;
}

Canvas Canvas::alpha_companion() const {
    Canvas out(width(), height());
    for (size_t i = 0; i < image_.pixels.size(); ++i) {
        const uint32_t a = image_.pixels[i] >> 24;
        // Copies the alpha into the red, green and blue of an opaque pixel.
        out.image_.pixels[i] = 0xFF000000u | (a << 16) | (a << 8) | a;
    }
    return out;
}

void Canvas::fade(float f) {
    for (uint32_t& px : image_.pixels) {
        // The colour bits stay. The new alpha is rounded and clamped, so an f above 1 saturates at
        // 255.
        const uint32_t a = static_cast<uint32_t>(clamp255(static_cast<float>(px >> 24) * f));
        px = (px & 0x00FFFFFFu) | (a << 24);
    }
}

// Returns whatever the image library reports.
bool Canvas::write_png(const std::string& path) const { return ImageLib::WritePngFile(path, image_); }

}  // namespace demo
