// The SDL_Renderer device on a memory surface: texel placement, blend
// modes, untextured fills, lines and identity.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/renderer.h"
#include "platform/surface.h"

namespace {

struct Target {
    std::shared_ptr<platform::Surface> surface;
    std::unique_ptr<platform::Renderer> renderer;

    Target(int32_t w, int32_t h, platform::PixelFormat format = platform::PixelFormat::xrgb8888()) {
        EXPECT_EQ(platform::Surface::create(w, h, format, platform::SurfaceMemory::system, surface),
                  platform::SURFACE_OK);
        std::string error;
        renderer = platform::Renderer::create_on_surface(surface, error);
        EXPECT_TRUE(renderer) << error;
    }
    uint32_t at(int32_t x, int32_t y) {
        std::string error;
        EXPECT_TRUE(renderer->flush(error)) << error;
        platform::LockedSurface l;
        EXPECT_EQ(surface->lock(l), platform::SURFACE_OK);
        const uint8_t* row = l.pixels + size_t(y) * size_t(l.pitch);
        const uint32_t v = l.format.bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                               : reinterpret_cast<const uint16_t*>(row)[x];
        surface->unlock();
        return l.format.bits == 32 ? v & 0xFFFFFF : v;
    }
};

// A quad of pre-transformed vertices: pixel centres at integers, so the
// corners of the pixels x .. x + w - 1 lie at x - 0.5 and x + w - 0.5.
void quad(platform::Renderer& r, platform::RenderTexture* t, float x, float y, float w, float h,
          uint32_t colour, float u1 = 1.0f, float v1 = 1.0f) {
    const platform::RenderVertex v[4] = {{x - 0.5f, y - 0.5f, colour, 0, 0},
                                         {x - 0.5f, y + h - 0.5f, colour, 0, v1},
                                         {x + w - 0.5f, y - 0.5f, colour, u1, 0},
                                         {x + w - 0.5f, y + h - 0.5f, colour, u1, v1}};
    const int32_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::string error;
    ASSERT_TRUE(r.draw_triangles(t, v, 4, idx, 6, error)) << error;
}

TEST(Renderer, TexelsLandOnTheirPixels) {
    Target t(16, 16);
    std::string error;
    ASSERT_TRUE(t.renderer->clear(0xFF000000u, error));
    platform::RenderTexture* tex = t.renderer->create_texture(4, 4, error);
    ASSERT_NE(tex, nullptr) << error;
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000u | (i * 16) << 16 | 0x80u;
    ASSERT_TRUE(t.renderer->update_texture(tex, texels.data(), 16, error));
    t.renderer->set_blend(platform::RenderBlend::blend);
    quad(*t.renderer, tex, 5, 6, 4, 4, 0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t.at(5 + x, 6 + y), (uint32_t(y * 4 + x) * 16) << 16 | 0x80u) << x << "," << y;
    EXPECT_EQ(t.at(4, 6), 0u);
    EXPECT_EQ(t.at(9, 6), 0u);
    EXPECT_EQ(t.at(5, 10), 0u);
    t.renderer->destroy_texture(tex);
}

TEST(Renderer, TexelRectsCopyPartsStretchedAndMirrored) {
    Target t(16, 8);
    std::string error;
    ASSERT_TRUE(t.renderer->clear(0xFF000000u, error));
    platform::RenderTexture* tex = t.renderer->create_texture(8, 8, error);
    ASSERT_NE(tex, nullptr) << error;
    std::vector<uint32_t> texels(64);
    for (uint32_t i = 0; i < 64; ++i)
        texels[i] = 0xFF000000u | (i * 4) << 16;
    ASSERT_TRUE(t.renderer->update_texture(tex, texels.data(), 32, error));
    t.renderer->set_blend(platform::RenderBlend::blend);
    // Texels 2..4 of row 1 at x 0..2; mirrored at x 4..6; doubled at x 8..13.
    ASSERT_TRUE(t.renderer->draw_textured_rect(tex, 2, 1, 3, 1, 0, 0, 3, 1, 0xFFFFFFFFu, false, error));
    ASSERT_TRUE(t.renderer->draw_textured_rect(tex, 2, 1, 3, 1, 4, 0, 3, 1, 0xFFFFFFFFu, true, error));
    ASSERT_TRUE(t.renderer->draw_textured_rect(tex, 2, 1, 3, 1, 8, 0, 6, 1, 0xFFFFFFFFu, false, error));
    const int want[16] = {10, 11, 12, -1, 12, 11, 10, -1, 10, 10, 11, 11, 12, 12, -1, -1};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(t.at(x, 0), want[x] < 0 ? 0u : uint32_t(want[x] * 4) << 16) << x;
    // The colour modulates: half alpha over black halves the texel.
    ASSERT_TRUE(t.renderer->draw_textured_rect(tex, 7, 7, 1, 1, 0, 2, 1, 1, 0x80FFFFFFu, false, error));
    EXPECT_NEAR(int(t.at(0, 2) >> 16), (63 * 4) / 2, 1);
    t.renderer->destroy_texture(tex);
}

// Draw modes: blend, add and modulate of an untextured rectangle over a
// known background.
TEST(Renderer, BlendModes) {
    struct Case {
        platform::RenderBlend blend;
        uint32_t colour;
        uint32_t expected;
    } cases[] = {
        {platform::RenderBlend::blend, 0x80FF0000u, 0x80207Fu},  // half red over 0x0040FF
        {platform::RenderBlend::add, 0xFF20C010u, 0x20FFFFu},    // saturating add
        {platform::RenderBlend::add, 0x80FF0000u, 0x8040FFu},    // add weighs by alpha
        {platform::RenderBlend::modulate, 0xFF808080u, 0x002080u},  // background times 0.5
        {platform::RenderBlend::none, 0x80123456u, 0x123456u},
    };
    for (const Case& c : cases) {
        Target t(4, 4);
        std::string error;
        ASSERT_TRUE(t.renderer->clear(0xFF0040FFu, error));
        t.renderer->set_blend(c.blend);
        quad(*t.renderer, nullptr, 1, 1, 2, 2, c.colour);
        const uint32_t got = t.at(1, 1);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1)
                << std::hex << c.colour << " got " << got;
        EXPECT_EQ(t.at(0, 0), 0x0040FFu);  // outside the rectangle
        EXPECT_EQ(t.at(3, 3), 0x0040FFu);
    }
}

TEST(Renderer, LinesAndSixteenBitTargets) {
    Target t(8, 8, platform::PixelFormat::rgb565());
    std::string error;
    ASSERT_TRUE(t.renderer->clear(0xFF000000u, error));
    t.renderer->set_blend(platform::RenderBlend::none);
    const platform::RenderVertex line[2] = {{1, 2, 0xFFFFFFFFu, 0, 0}, {5, 2, 0xFFFFFFFFu, 0, 0}};
    ASSERT_TRUE(t.renderer->draw_line_strip(line, 2, error)) << error;
    EXPECT_EQ(t.at(0, 2), 0u);
    EXPECT_EQ(t.at(1, 2), 0xFFFFu);
    EXPECT_EQ(t.at(4, 2), 0xFFFFu);
    EXPECT_EQ(t.at(3, 3), 0u);
}

TEST(Renderer, IdentityAndErrors) {
    Target t(4, 4);
    EXPECT_FALSE(t.renderer->name().empty());
    EXPECT_GE(t.renderer->max_texture_width(), 1024);
    EXPECT_FALSE(platform::Renderer::video_driver_name().empty());
    std::string error;
    EXPECT_EQ(t.renderer->create_texture(0, 4, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::Renderer::create_on_surface(nullptr, error), nullptr);
    // A locked target cannot take a renderer.
    std::shared_ptr<platform::Surface> s;
    ASSERT_EQ(platform::Surface::create(4, 4, platform::PixelFormat::xrgb8888(),
                                        platform::SurfaceMemory::system, s),
              platform::SURFACE_OK);
    platform::LockedSurface l;
    ASSERT_EQ(s->lock(l), platform::SURFACE_OK);
    EXPECT_EQ(platform::Renderer::create_on_surface(s, error), nullptr);
    s->unlock();
}

}  // namespace

namespace {

// A quad turned a quarter clockwise, its corners in the order the
// framework's strips give them: the texture's top row lands in the right
// column, its left column in the top row.
TEST(Renderer, AQuarterTurnedTextureKeepsItsTurn) {
    Target t(12, 12);
    std::string error;
    ASSERT_TRUE(t.renderer->clear(0xFF000000u, error));
    platform::RenderTexture* tex = t.renderer->create_texture(4, 4, error);
    ASSERT_NE(tex, nullptr) << error;
    // Red in the top row, green in the left column below it, blue elsewhere.
    std::vector<uint32_t> texels(16, 0xFF0000FFu);
    for (int x = 0; x < 4; ++x) texels[size_t(x)] = 0xFFFF0000u;
    for (int y = 1; y < 4; ++y) texels[size_t(y * 4)] = 0xFF00FF00u;
    ASSERT_TRUE(t.renderer->update_texture(tex, texels.data(), 16, error));
    t.renderer->set_blend(platform::RenderBlend::blend);
    // The pixels 4 .. 7 both ways; the texture's top-left corner goes to the
    // top-right, its bottom-left to the top-left.
    const float lo = 3.5f, hi = 7.5f;
    const platform::RenderVertex v[4] = {{hi, lo, 0xFFFFFFFFu, 0, 0},
                                         {lo, lo, 0xFFFFFFFFu, 0, 1},
                                         {hi, hi, 0xFFFFFFFFu, 1, 0},
                                         {lo, hi, 0xFFFFFFFFu, 1, 1}};
    const int32_t idx[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(t.renderer->draw_triangles(tex, v, 4, idx, 6, error)) << error;
    for (int y = 0; y < 4; ++y) EXPECT_EQ(t.at(7, 4 + y), 0xFF0000u) << "the top row on the right, " << y;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t.at(4 + x, 4), 0x00FF00u) << "the left column at the top, " << x;
    EXPECT_EQ(t.at(4, 7), 0x0000FFu);
    t.renderer->destroy_texture(tex);
}

}  // namespace
