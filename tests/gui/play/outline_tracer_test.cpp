/*
 * Checks trace_outline, which turns the pixels whose alpha passes a threshold into one clockwise
 * open polyline of pixel positions per 8-connected region, running along the region's outer edge,
 * and the two questions asked of a traced line: its length, and the point at a given distance
 * along it. Fixed cases cover the threshold, the point order and the lengths; a ring checks that
 * holes add nothing; a walk down a thin tail checks interpolation; and thousands of random
 * pictures are counted against a separate flood fill.
 */
#include "gui/play/outline_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"

namespace {

using tovre::varnok::gui::ImageOutline;
using tovre::varnok::gui::IntPoint;
using tovre::varnok::gui::trace_outline;

// A picture from rows of text: '#' alpha 255, '+' alpha 120, '.' alpha 0.
std::unique_ptr<Lark::MemoryImage> picture(const std::vector<std::string>& rows) {
    auto image = std::make_unique<Lark::MemoryImage>(nullptr);
    // Every row must be as long as the first, whose length is taken as the width.
    const int w = int(rows.front().size()), h = int(rows.size());
    image->create(w, h);
    uint32_t* px = image->get_bits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[std::size_t(y)][std::size_t(x)];
            // Any character other than '#' or '+' gives alpha 0; the colour is fixed, so only
            // alpha differs between pixels.
            const uint32_t a = c == '#' ? 255 : c == '+' ? 120 : 0;
            px[y * w + x] = (a << 24) | 0x406080u;
        }
    image->bits_changed();
    return image;
}

using Line = std::vector<IntPoint>;

// A named picture, the threshold a, the expected lines in order and each line's expected length.
struct Case {
    const char* name;
    std::vector<std::string> rows;
    float a;
    std::vector<Line> lines;
    std::vector<float> lengths;
};

TEST(OutlineTracer, RegionsGiveClockwiseOpenLinesAlongTheirOuterEdge) {
    // The length of one diagonal step.
    const float r2 = std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"nothing opaque", {"....", "....", "...."}, 0.0f, {}, {}},
        {"one pixel", {"....", "..#.", "...."}, 0.0f, {{{2, 1}}}, {0.0f}},
        {"two side by side", {"....", ".##.", "...."}, 0.0f, {{{1, 1}, {2, 1}}}, {1.0f}},
        // Clockwise on screen; the last point is the first one's neighbour
        // and the way back to it is not counted.
        {"rectangle",
         {".....", ".###.", ".###.", "....."},
         0.0f,
         {{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}},
         {5.0f}},
        {"corner touch is one region", {"....", ".#..", "..#.", "...."}, 0.0f, {{{1, 1}, {2, 2}}}, {r2}},
        {"a gap makes two, in row-major order of their first pixels",
         {"...#", "....", "#..."},
         0.0f,
         {{{3, 0}}, {{0, 2}}},
         {0.0f, 0.0f}},
        {"below 255 nothing counts at 1.55", {"+#", "++"}, 1.55f, {{{1, 0}}}, {0.0f}},
        {"every pixel counts at -1", {"..", ".."}, -1.0f, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {3.0f}},
        {"half transparent pixels count at the default threshold", {"+."}, 0.0f, {{{0, 0}}}, {0.0f}},
    };
    // Besides the lines, the outline keeps the picture's width and height.
    for (const Case& c : cases) {
        auto image = picture(c.rows);
        const ImageOutline outline = trace_outline(*image, c.a);
        EXPECT_EQ(outline.width, int(c.rows.front().size())) << c.name;
        EXPECT_EQ(outline.height, int(c.rows.size())) << c.name;
        ASSERT_EQ(outline.polylines.size(), c.lines.size()) << c.name;
        float total = 0.0f;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(outline.polylines[i], c.lines[i]) << c.name << " line " << i;
            EXPECT_FLOAT_EQ(outline.outline_length(i), c.lengths[i]) << c.name << " line " << i;
            total += outline.outline_length(i);
        }
        if (c.lines.empty()) {
            // With no lines, nothing may add to the total.
            EXPECT_EQ(total, 0.0f);
        }
    }
}

// Of the 6 x 6 square with a 2 x 2 hole, only the 20 pixels of the outer edge are walked; with the
// closing step left out, the length is 19 unit steps.
TEST(OutlineTracer, ARingGivesOnlyItsOuterEdge) {
    auto image = picture({"######", "######", "##..##", "##..##", "######", "######"});
    const ImageOutline outline = trace_outline(*image, 0.0f);
    ASSERT_EQ(outline.polylines.size(), 1u);
    const Line& line = outline.polylines[0];
    EXPECT_EQ(line.size(), 20u);
    for (const IntPoint& p : line) EXPECT_TRUE(p.x == 0 || p.y == 0 || p.x == 5 || p.y == 5) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(outline.outline_length(0), 19.0f);
}

TEST(OutlineTracer, PointsAlongALine) {
    auto image = picture({".#..", "..#.", "..#."});
    const ImageOutline outline = trace_outline(*image, 0.0f);
    ASSERT_EQ(outline.polylines.size(), 1u);
    // The one-pixel-wide tail is walked down and back up: (2, 1) twice.
    ASSERT_EQ(outline.polylines[0], (Line{{1, 0}, {2, 1}, {2, 2}, {2, 1}}));
    const float r2 = std::sqrt(2.0f);
    const struct {
        float d;
        float x, y;
    } points[] = {{0.0f, 1.0f, 0.0f},         {r2 * 0.5f, 1.5f, 0.5f}, {r2, 2.0f, 1.0f},
                  {r2 + 0.25f, 2.0f, 1.25f}, {r2 + 1.0f, 2.0f, 2.0f}, {r2 + 1.5f, 2.0f, 1.5f},
                  {100.0f, 2.0f, 1.0f}};
    for (const auto& p : points) {
        const tovre::math::Point2f at = outline.outline_point_at(0, p.d);
        EXPECT_NEAR(at.x, p.x, 1e-5f) << p.d;
        EXPECT_NEAR(at.y, p.y, 1e-5f) << p.d;
    }
    // A one-point line answers its pixel at any distance.
    auto dot = picture({"..", ".#"});
    const ImageOutline one = trace_outline(*dot, 0.0f);
    EXPECT_EQ(one.outline_point_at(0, 3.0f), (tovre::math::Point2f{1.0f, 1.0f}));
}

// Counts the 8-connected regions of opaque pixels by flooding.
int regions(const std::vector<std::string>& rows) {
    const int h = int(rows.size()), w = int(rows.front().size());
    std::vector<int> seen(std::size_t(w * h), 0);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rows[std::size_t(y)][std::size_t(x)] != '#' || seen[std::size_t(y * w + x)]) continue;
            ++n;
            std::vector<IntPoint> stack{{x, y}};
            seen[std::size_t(y * w + x)] = 1;
            while (!stack.empty()) {
                const IntPoint p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = p.x + dx, qy = p.y + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                        if (rows[std::size_t(qy)][std::size_t(qx)] != '#' || seen[std::size_t(qy * w + qx)]) continue;
                        seen[std::size_t(qy * w + qx)] = 1;
                        stack.push_back({qx, qy});
                    }
            }
        }
    return n;
}

TEST(OutlineTracer, EveryWalkOnRandomSmallPicturesEndsWithOneLinePerRegion) {
    // A fixed seed makes the 3000 rounds the same on every run, so a failing round number can be
    // replayed.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        // Each side is 1 to 8 pixels, and about 55 percent of pixels are opaque.
        const int w = 1 + int(random() % 8), h = 1 + int(random() % 8);
        std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '.'));
        for (auto& row : rows)
            for (char& c : row) c = random() % 100 < 55 ? '#' : '.';
        auto image = picture(rows);
        const ImageOutline outline = trace_outline(*image, 0.0f);
        ASSERT_EQ(int(outline.polylines.size()), regions(rows)) << "round " << round;
        for (const Line& line : outline.polylines) {
            ASSERT_FALSE(line.empty());
            // The cap of 4 * w * h + 8 points would catch a walk that never ends.
            ASSERT_LE(line.size(), std::size_t(4 * w * h + 8));
            for (std::size_t k = 0; k < line.size(); ++k) {
                ASSERT_EQ(rows[std::size_t(line[k].y)][std::size_t(line[k].x)], '#') << "round " << round;
                if (k == 0) continue;
                const int dx = std::abs(line[k].x - line[k - 1].x), dy = std::abs(line[k].y - line[k - 1].y);
                // Consecutive points must be distinct 8-neighbours; a repeated point, as in the
                // thin tail above, is allowed only when it is not adjacent in the line.
                ASSERT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0) << "round " << round;
            }
        }
    }
}

}  // namespace
