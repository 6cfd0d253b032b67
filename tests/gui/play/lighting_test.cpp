// The darkness layer's light: the software cut (grey threshold, complete
// opening) and the additive 3D light, both clipped at the screen's edges
// exactly where an unclipped light would fall.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/graphics/memory_image.h"
#include "gui/play/lighting.h"

namespace {

using tovre::varnok::gui::Lighting;

uint32_t argb(int a, int r, int g, int b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A w x h image of one colour.
Lark::MemoryImage filled(int w, int h, uint32_t colour) {
    Lark::MemoryImage image;
    image.create(w, h);
    uint32_t* bits = image.get_bits();
    for (int i = 0; i < w * h; ++i) bits[i] = colour;
    image.set_image_mode(true, true);
    image.bits_changed();
    return image;
}

uint32_t pixel(Lark::MemoryImage& image, int x, int y) { return image.get_bits()[y * image.get_width() + x]; }

TEST(LightingSoftware, GreyThirtyOpensCompletelyTwentyNineDoesNot) {
    const struct {
        int r, g, b;
        bool opens;
    } cases[] = {{30, 30, 30, true}, {29, 29, 29, false}, {90, 0, 0, true}, {89, 0, 0, false}, {255, 255, 255, true}};
    for (const auto& c : cases) {
        Lark::MemoryImage dark = filled(8, 8, argb(200, 10, 20, 30));
        Lark::MemoryImage light = filled(2, 2, argb(255, c.r, c.g, c.b));
        Lighting::apply_light(dark, light, 3, 3, true);
        const uint32_t p = pixel(dark, 3, 3);
        EXPECT_EQ(p >> 24, c.opens ? 0u : 200u) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(p & 0xffffffu, argb(0, 10, 20, 30)) << "the colour stays";
        EXPECT_EQ(pixel(dark, 2, 3) >> 24, 200u) << "outside the light";
    }
}

TEST(LightingClip, ALightPastTheLeftOrTopEdgeOpensWhereAnUnclippedOneWould) {
    // One bright pixel at (2, 1) of the light; the light placed at (x, y).
    const struct {
        int x, y;
    } places[] = {{-2, -1}, {-2, 3}, {4, -1}, {3, 2}};
    for (bool software : {true, false}) {
        for (const auto& at : places) {
            Lark::MemoryImage dark = filled(8, 8, argb(255, 0, 0, 0));
            Lark::MemoryImage light = filled(4, 3, argb(255, 0, 0, 0));
            light.get_bits()[1 * 4 + 2] = argb(255, 120, 120, 120);
            light.bits_changed();
            Lighting::apply_light(dark, light, at.x, at.y, software);
            const int ex = at.x + 2, ey = at.y + 1;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint32_t p = pixel(dark, x, y);
                    const bool lit = software ? (p >> 24) == 0 : (p & 0xffffffu) != 0;
                    EXPECT_EQ(lit, x == ex && y == ey)
                        << (software ? "software" : "3D") << " light at " << at.x << "," << at.y << ": pixel " << x
                        << "," << y;
                }
        }
    }
}

}  // namespace
