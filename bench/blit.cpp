// Blit speed of memory images beside SDL2's SDL_BlitSurface on the same
// pixels, and beside memcpy of the frame (the bound for an opaque copy).
//   Sprite*:  a 256 x 256 sprite with alpha (opaque middle, soft edge,
//             transparent corners) blended into an opaque 800 x 600 frame;
//   Translucent*: the same sprite with alpha 128 everywhere (every pixel blends);
//   Opaque*:  an opaque 800 x 600 image copied over the whole frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/sdl_surface_blit.h"

namespace {

constexpr int32_t kFrameW = 800, kFrameH = 600, kSprite = 256;
constexpr int32_t kSpriteX = 272, kSpriteY = 172;

std::vector<uint32_t> frame_pixels() {
    std::vector<uint32_t> px(size_t(kFrameW) * kFrameH);
    for (int32_t y = 0; y < kFrameH; ++y)
        for (int32_t x = 0; x < kFrameW; ++x)
            px[size_t(y) * kFrameW + size_t(x)] =
                0xFF000000u | uint32_t((x * 255 / kFrameW) << 16) | uint32_t((y * 255 / kFrameH) << 8) |
                uint32_t((x ^ y) & 0xFF);
    return px;
}

std::vector<uint32_t> sprite_pixels(bool translucent) {
    std::vector<uint32_t> px(size_t(kSprite) * kSprite);
    for (int32_t y = 0; y < kSprite; ++y)
        for (int32_t x = 0; x < kSprite; ++x) {
            double d = std::hypot(x - 127.5, y - 127.5);
            uint32_t a = d < 80 ? 255 : d >= 128 ? 0 : uint32_t(255 * (128 - d) / 48);
            if (translucent)
                a = 128;
            uint32_t rgb = (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x + y) & 0xFF);
            px[size_t(y) * kSprite + size_t(x)] = (a << 24) | rgb;
        }
    return px;
}

void ours_sprite(benchmark::State& state, bool translucent) {
    Lark::MemoryImage frame(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> f = frame_pixels();
    frame.set_bits(f.data(), kFrameW, kFrameH, true);
    Lark::MemoryImage sprite(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> s = sprite_pixels(translucent);
    sprite.set_bits(s.data(), kSprite, kSprite, true);
    Lark::Graphics g(&frame);
    for (auto _ : state) {
        g.draw_image(&sprite, kSpriteX, kSpriteY);
        benchmark::DoNotOptimize(frame.peek_bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSprite) * kSprite);
}

void sdl_sprite(benchmark::State& state, bool translucent) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> s = sprite_pixels(translucent);
    platform::SurfaceBlitter blitter;
    if (!blitter.set_source(s.data(), kSprite, kSprite, platform::SurfaceBlitter::Mode::blend) ||
        !blitter.set_destination(f.data(), kFrameW, kFrameH)) {
        state.SkipWithError("SDL surfaces could not be made");
        return;
    }
    for (auto _ : state) {
        blitter.blit(kSpriteX, kSpriteY);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSprite) * kSprite);
}

void BM_Sprite_Ours(benchmark::State& state) { ours_sprite(state, false); }
void BM_Sprite_SDL(benchmark::State& state) { sdl_sprite(state, false); }
void BM_Translucent_Ours(benchmark::State& state) { ours_sprite(state, true); }
void BM_Translucent_SDL(benchmark::State& state) { sdl_sprite(state, true); }

void BM_Opaque_Ours(benchmark::State& state) {
    Lark::MemoryImage frame(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> f = frame_pixels();
    frame.set_bits(f.data(), kFrameW, kFrameH, true);
    Lark::MemoryImage background(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> b = frame_pixels();
    for (uint32_t& v : b)
        v ^= 0x00FFFFFF;
    background.set_bits(b.data(), kFrameW, kFrameH, true);
    Lark::Graphics g(&frame);
    for (auto _ : state) {
        g.draw_image(&background, 0, 0);
        benchmark::DoNotOptimize(frame.peek_bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameW) * kFrameH * 4);
}

void BM_Opaque_SDL(benchmark::State& state) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> b = frame_pixels();
    platform::SurfaceBlitter blitter;
    if (!blitter.set_source(b.data(), kFrameW, kFrameH, platform::SurfaceBlitter::Mode::copy) ||
        !blitter.set_destination(f.data(), kFrameW, kFrameH)) {
        state.SkipWithError("SDL surfaces could not be made");
        return;
    }
    for (auto _ : state) {
        blitter.blit(0, 0);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameW) * kFrameH * 4);
}

void BM_Opaque_memcpy(benchmark::State& state) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> b = frame_pixels();
    for (auto _ : state) {
        std::memcpy(f.data(), b.data(), f.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameW) * kFrameH * 4);
}

} // namespace

BENCHMARK(BM_Sprite_Ours);
BENCHMARK(BM_Sprite_SDL);
BENCHMARK(BM_Translucent_Ours);
BENCHMARK(BM_Translucent_SDL);
BENCHMARK(BM_Opaque_Ours);
BENCHMARK(BM_Opaque_SDL);
BENCHMARK(BM_Opaque_memcpy);
