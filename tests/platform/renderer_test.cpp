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
    for (int y = 0; y < 4; ++y) { for (int x = 0; x < 4; ++x) printf("%2d ", int(t.at(5 + x, 6 + y) >> 20)); printf("\n"); }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t.at(5 + x, 6 + y), (uint32_t(y * 4 + x) * 16) << 16 | 0x80u) << x << "," << y;
    // Part of a larger texture.
    platform::RenderTexture* big = t.renderer->create_texture(8, 8, error);
    std::vector<uint32_t> bt(64);
    for (uint32_t i = 0; i < 64; ++i)
        bt[i] = 0xFF000000u | (i * 4) << 16 | 0x80u;
    ASSERT_TRUE(t.renderer->update_texture(big, bt.data(), 32, error));
    quad(*t.renderer, big, 0, 0, 4, 4, 0xFFFFFFFFu, 0.5f, 0.5f);
    for (int y = 0; y < 4; ++y) { for (int x = 0; x < 4; ++x) printf("%2d ", int(t.at(x, y) >> 18)); printf("\n"); }
    t.renderer->destroy_texture(big);
    EXPECT_EQ(t.at(4, 6), 0u);
    EXPECT_EQ(t.at(9, 6), 0u);
    EXPECT_EQ(t.at(5, 10), 0u);
    t.renderer->destroy_texture(tex);
}

}  // namespace
