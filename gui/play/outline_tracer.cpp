/*
 * Traces the outlines of opaque regions in an image's top-left cel, where a pixel counts as opaque
 * when its alpha byte reaches a threshold taken from the alpha parameter. trace_outline repeatedly
 * takes the first unvisited opaque pixel in row order and walks the border clockwise through
 * 8-neighbours until the next candidate is the start. It then floods the region to mark it
 * visited, so each 8-connected region yields one polyline. outline_length and outline_point_at
 * measure a polyline by its step lengths and interpolate a point at a given distance along it.
 */
#include "gui/play/outline_tracer.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"

namespace tovre::varnok::gui {

namespace {

// Neighbour directions, clockwise on screen from "up".
constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Negative dy is up on screen.
constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Step lengths of two 8-neighbours, indexed by (dy + 1, dx + 1).
struct StepTable {
    // Filled at static initialisation with 0, 1 or √2.
    float length[3][3];
    StepTable() {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) length[j][i] = std::sqrt(float((i - 1) * (i - 1) + (j - 1) * (j - 1)));
    }
};
const StepTable g_steps;

// Steps longer than one neighbour are measured directly.
float step_length(const IntPoint& a, const IntPoint& b) {
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return g_steps.length[dy + 1][dx + 1];
    return std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
}

}  // namespace

// a=0 gives 100, a=1 gives 200, and from about a=1.55 the value is capped at 255.
float outline_threshold(float a) { return std::min(255.0f, (a + 1.0f) * 100.0f); }

// Scans in row order; visited is indexed by width, pixels by stride.
bool find_first_opaque_pixel(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                             const std::vector<bool>& visited, float threshold, IntPoint& out) {
    const std::size_t n = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < n; ++i) {
        if (visited[i]) continue;
        const int32_t x = int32_t(i % std::size_t(width)), y = int32_t(i / std::size_t(width));
        // Alpha is the top byte of the pixel.
        if (float(pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] >> 24) >= threshold) {
            out = {x, y};
            return true;
        }
    }
    return false;
}

ImageOutline trace_outline(Lark::MemoryImage& image, float a) {
    ImageOutline result;
    const int32_t width = std::max(0, image.get_cel_width());
    const int32_t height = std::max(0, image.get_cel_height());
    result.width = width;
    result.height = height;
    const uint32_t* pixels = width > 0 && height > 0 ? image.get_bits() : nullptr;
    if (!pixels) return result;
    // The stride is the full image width, so a cel's rows skip the other cels' columns.
    const int32_t stride = image.get_width();
    const float threshold = outline_threshold(a);
    auto opaque = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               float(pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] >> 24) >= threshold;
    };
    auto index = [&](const IntPoint& p) { return std::size_t(p.y) * std::size_t(width) + std::size_t(p.x); };
    std::vector<bool> visited(std::size_t(width) * std::size_t(height), false);
    // A walk passes each pixel at most a few times (once per side); the
    // bound only keeps a walk that would circle without meeting its start
    // from running on.
    const std::size_t max_points = 4 * visited.size() + 8;

    IntPoint start;
    std::vector<IntPoint> stack;
    while (find_first_opaque_pixel(pixels, stride, width, height, visited, threshold, start)) {
        std::vector<IntPoint>& line = result.polylines.emplace_back();
        line.push_back(start);
        visited[index(start)] = true;
        // s is the first direction tried, starting at up.
        int s = 0;
        bool walking = true;
        while (walking && line.size() < max_points) {
            const IntPoint p = line.back();
            walking = false;
            for (int t = 0; t < 8; ++t) {
                const int k = (s + t) & 7;
                const IntPoint c{p.x + kDx[k], p.y + kDy[k]};
                // Meeting the start closes the line even when another neighbour is opaque; a lone
                // pixel gives a one-point line.
                if (c == line.front()) break;
                if (opaque(c.x, c.y)) {
                    line.push_back(c);
                    visited[index(c)] = true;
                    // Restarts the scan one step clockwise past the pixel just left: moving right
                    // (k=2) gives s=7, up-left.
                    s = (k + 5) & 7;
                    walking = true;
                    break;
                }
            }
        }
        // The whole region is marked, so that neither its inside nor the
        // edges of its holes start another line.
        stack.assign(line.begin(), line.end());
        // Every opaque 8-neighbour reachable from the line is marked.
        while (!stack.empty()) {
            const IntPoint p = stack.back();
            stack.pop_back();
            for (int k = 0; k < 8; ++k) {
                const IntPoint c{p.x + kDx[k], p.y + kDy[k]};
                if (opaque(c.x, c.y) && !visited[index(c)]) {
                    visited[index(c)] = true;
                    stack.push_back(c);
                }
            }
        }
    }
    return result;
}

float ImageOutline::outline_length(std::size_t i) const {
    // An index out of range has length 0.
    if (i >= polylines.size()) return 0.0f;
    const std::vector<IntPoint>& line = polylines[i];
    float sum = 0.0f;
    for (std::size_t k = 1; k < line.size(); ++k) sum += step_length(line[k - 1], line[k]);
    return sum;
}

// A one-point line returns its point, and a distance past the end returns the last point. For
// (0,0),(1,0),(2,1) and d=1.5, the second step (length √2) gives t≈0.354, which is (1.354, 0.354).
math::Point2f ImageOutline::outline_point_at(std::size_t i, float d) const {
    if (i >= polylines.size() || polylines[i].empty()) return {};
    const std::vector<IntPoint>& line = polylines[i];
    float b = 0.0f;
    for (std::size_t k = 1; k < line.size(); ++k) {
        const float l = b + step_length(line[k - 1], line[k]);
        if (d <= l) {
            const float t = (d - b) / (l - b);
            return {t * float(line[k].x) + (1.0f - t) * float(line[k - 1].x),
                    t * float(line[k].y) + (1.0f - t) * float(line[k - 1].y)};
        }
        b = l;
    }
    return {float(line.back().x), float(line.back().y)};
}

}  // namespace tovre::varnok::gui
