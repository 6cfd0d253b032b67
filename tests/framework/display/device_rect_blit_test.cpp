// The memory blitter of texel rectangles against the memory device itself:
// random rectangles (modes, colours, mirroring, stretching, clipping at every
// edge) drawn both ways on the same pixels give the same 32-bit words.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/display/device_rect_blit.h"
#include "platform/renderer.h"
#include "platform/surface.h"

namespace {

// Offsets drawn below run from -12 to 51 across and -12 to 43 down, so rectangles start before the
// left and top edges of this 48 x 40 target and end past its right and bottom edges; the 19 x 15
// texture bounds every source rectangle.
constexpr int32_t kTargetW = 48, kTargetH = 40;
constexpr int32_t kTexW = 19, kTexH = 15;

// Owns a system-memory XRGB surface, a renderer drawing into it and one texture. Setup uses EXPECT
// rather than ASSERT because gtest's fatal assertions cannot be used in a constructor, so the test
// itself asserts on texture before going on.
struct DeviceTarget {
    std::shared_ptr<platform::Surface> surface;
    std::unique_ptr<platform::Renderer> renderer;
    platform::RenderTexture* texture = nullptr;

    DeviceTarget() {
        EXPECT_EQ(platform::Surface::create(kTargetW, kTargetH, platform::PixelFormat::xrgb8888(),
                                            platform::SurfaceMemory::system, surface),
                  platform::SURFACE_OK);
        std::string error;
        renderer = platform::Renderer::create_on_surface(surface, error);
        EXPECT_TRUE(renderer) << error;
        if (renderer)
            texture = renderer->create_texture(kTexW, kTexH, error);
        EXPECT_TRUE(texture) << error;
    }
    ~DeviceTarget() {
        if (renderer)
            renderer->destroy_texture(texture);
    }
    // Copies the target row by row using its byte pitch, since rows may be padded; the result is
    // dense, so word p lies at (p % width, p / width).
    std::vector<uint32_t> pixels() {
        const platform::Renderer::MemoryPixels& p = renderer->target_pixels();
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < p.height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(p.pixels) +
                                                                    size_t(y) * size_t(p.pitch));
            out.insert(out.end(), row, row + p.width);
        }
        return out;
    }
    // Inverse of pixels(): px must hold width x height words in that dense order, and any padding
    // past a row is not written.
    void set_pixels(const std::vector<uint32_t>& px) {
        const platform::Renderer::MemoryPixels& p = renderer->target_pixels();
        for (int32_t y = 0; y < p.height; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(p.pixels) + size_t(y) * size_t(p.pitch),
                        px.data() + size_t(y) * size_t(p.width), size_t(p.width) * 4);
    }
};

TEST(DeviceRectBlit, SameWordsAsTheMemoryDevice) {
    DeviceTarget t;
    ASSERT_TRUE(t.texture);
    const platform::Renderer::MemoryPixels& target = t.renderer->target_pixels();
    ASSERT_NE(target.pixels, nullptr);
    // A fixed seed gives the same 600 cases on every run, so a failing case number reproduces.
    std::mt19937 random(63);
    // Texels with every kind of alpha: transparent, opaque and in between.
    auto texel = [&] {
        uint32_t v = random();
        // One texel in four is forced opaque, one in four fully transparent, and the other half
        // keep a random alpha.
        switch (random() % 4) {
        case 0: return v | 0xFF000000u;
        case 1: return v & 0x00FFFFFFu;
        default: return v;
        }
    };
    // RenderBlend::none is not among these; the second test shows the blitter declines it.
    const platform::RenderBlend blends[] = {platform::RenderBlend::blend, platform::RenderBlend::add,
                                            platform::RenderBlend::modulate};
    int drawn = 0, changed = 0, stretched = 0, mirrored = 0, modulated = 0, clipped = 0;
    for (int i = 0; i < 600; ++i) {
        std::vector<uint32_t> texels(size_t(kTexW) * kTexH);
        for (uint32_t& v : texels)
            v = texel();
        std::string error;
        ASSERT_TRUE(t.renderer->update_texture(t.texture, texels.data(), kTexW * 4, error)) << error;
        // Random destination words give every blend mode a non-trivial background, and whole
        // 32-bit words are compared, alpha byte included.
        std::vector<uint32_t> before(size_t(kTargetW) * kTargetH);
        for (uint32_t& v : before)
            v = random();
        Lark::DeviceRectBlit b;
        // texture_texels gives the device texture's texels and fills texel_pitch, so both paths
        // draw from the same data.
        b.texels = platform::Renderer::texture_texels(t.texture, b.texel_pitch);
        ASSERT_NE(b.texels, nullptr);
        b.sx = int32_t(random() % 8);
        b.sy = int32_t(random() % 6);
        // sw runs from 1 to kTexW - sx, so the source stays inside the texture: sx = 7 allows
        // widths 1 to 12, ending at column 19 at most.
        b.sw = 1 + int32_t(random() % uint32_t(kTexW - b.sx));
        b.sh = 1 + int32_t(random() % uint32_t(kTexH - b.sy));
        const bool stretch = random() % 3 == 0;
        // One case in three stretches each axis independently to 1..40 pixels, so both shrinking
        // and enlarging occur.
        b.dw = stretch ? 1 + int32_t(random() % 40) : b.sw;
        b.dh = stretch ? 1 + int32_t(random() % 40) : b.sh;
        b.dx = int32_t(random() % 64) - 12;
        b.dy = int32_t(random() % 56) - 12;
        switch (random() % 3) {
        case 0: b.colour = 0xFFFFFFFFu; break;
        case 1: b.colour = (uint32_t(random()) & 0xFF000000u) | 0xFFFFFFu; break;
        default: b.colour = uint32_t(random()); break;
        }
        b.blend = blends[random() % 3];
        b.mirror = random() % 2 == 0;
        // Linear filtering is only picked without stretching; the blitter declines filtered
        // stretches, so those cases would be skipped rather than compared.
        b.linear = !stretch && random() % 2 == 0;

        t.set_pixels(before);
        // A declined case is skipped, not counted, and never drawn by the device.
        if (!Lark::device_rect_blit(target, b))
            continue;
        const std::vector<uint32_t> ours = t.pixels();
        t.set_pixels(before);
        // Blend and filter are renderer state that carries over between cases, so both are set
        // every time.
        t.renderer->set_blend(b.blend);
        t.renderer->set_linear_filter(b.linear);
        ASSERT_TRUE(t.renderer->draw_textured_rect(t.texture, b.sx, b.sy, b.sw, b.sh, float(b.dx), float(b.dy),
                                                   float(b.dw), float(b.dh), b.colour, b.mirror, error))
            << error;
        // Flushing before reading the target makes the comparison see the device's completed draw.
        ASSERT_TRUE(t.renderer->flush(error)) << error;
        const std::vector<uint32_t> device = t.pixels();
        // The first differing word stops the test; the message gives the case number, position and
        // inputs.
        for (size_t p = 0; p < device.size(); ++p)
            ASSERT_EQ(ours[p], device[p]) << "case " << i << " at " << p % kTargetW << "," << p / kTargetW
                                          << " colour " << std::hex << b.colour << " before " << before[p] << " texel "
                                          << b.texels[size_t(b.sy + int32_t(p / kTargetW) - b.dy) * size_t(b.texel_pitch / 4) + size_t(b.sx + int32_t(p % kTargetW) - b.dx)]
                                          << std::dec << " at " << b.dx << "," << b.dy << " from " << b.sx << "," << b.sy << " blend " << int(b.blend)
                                          << " mirror " << b.mirror << " " << b.sw << "x" << b.sh << " onto "
                                          << b.dw << "x" << b.dh;
        // Counts cases where drawing changed at least one word, so the test cannot pass on cases
        // where neither path drew anything visible.
        changed += ours != before;
        ++drawn;
        stretched += b.sw != b.dw || b.sh != b.dh;
        mirrored += b.mirror;
        modulated += b.colour != 0xFFFFFFFFu;
        // A rectangle counts as clipped when it reaches past any edge of the target.
        clipped += b.dx < 0 || b.dy < 0 || b.dx + b.dw > kTargetW || b.dy + b.dh > kTargetH;
    }
    // Every kind of case was really compared.
    EXPECT_GT(drawn, 400);
    EXPECT_GT(changed, 300);
    EXPECT_GT(stretched, 80);
    EXPECT_GT(mirrored, 150);
    EXPECT_GT(modulated, 200);
    EXPECT_GT(clipped, 60);
}

// What the blitter leaves to the device: no drawing mode, filtered
// stretching, plain blending stretched without mirroring.
TEST(DeviceRectBlit, LeavesToTheDeviceWhatItDoesNotReproduce) {
    // A plain 16 x 16 memory target with no renderer: the blitter needs only MemoryPixels.
    std::vector<uint32_t> pixels(16 * 16, 0x123456u);
    const platform::Renderer::MemoryPixels target{pixels.data(), 16 * 4, 16, 16};
    // Half-alpha red differs from the 0x123456 background, so an accepted blit covering pixel 0
    // changes it.
    const std::vector<uint32_t> texels(8 * 8, 0x80FF0000u);
    // drawn is both what device_rect_blit must return and whether pixel 0 must change.
    struct Case {
        const char* what;
        platform::RenderBlend blend;
        uint32_t colour;
        int32_t dw;
        bool linear, mirror, drawn;
    } cases[] = {
        {"unstretched", platform::RenderBlend::blend, 0xFFFFFFFFu, 4, true, false, true},
        {"no drawing mode", platform::RenderBlend::none, 0xFFFFFFFFu, 4, false, false, false},
        {"filtered stretch", platform::RenderBlend::add, 0xFFFFFFFFu, 8, true, false, false},
        {"plain stretch", platform::RenderBlend::blend, 0xFFFFFFFFu, 8, false, false, false},
        {"plain stretch mirrored", platform::RenderBlend::blend, 0xFFFFFFFFu, 8, false, true, true},
        {"tinted stretch", platform::RenderBlend::blend, 0xFFFFFF00u, 8, false, false, true},
    };
    // dw 4 matches sw (no stretch) and 8 doubles the width. With white and blend or add, a
    // filtered stretch and a plain unmirrored stretch are declined. Mirroring or a tint makes that
    // same plain stretch accepted, and an unstretched linear blit is accepted too.
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 0x123456u);
        Lark::DeviceRectBlit b;
        b.texels = texels.data();
        b.texel_pitch = 8 * 4;
        b.sw = b.sh = 4;
        b.dw = c.dw;
        b.dh = 4;
        b.blend = c.blend;
        b.colour = c.colour;
        b.linear = c.linear;
        b.mirror = c.mirror;
        // The return value and the pixel change must agree: a declined blit leaves the target as
        // it was.
        EXPECT_EQ(Lark::device_rect_blit(target, b), c.drawn) << c.what;
        EXPECT_EQ(pixels[0] != 0x123456u, c.drawn) << c.what;
    }
}

}  // namespace
