// Blit speed of memory images beside pixman's PIXMAN_OP_OVER and SDL2's
// SDL_BlitSurface on the same pixels, and beside memcpy of the frame (the
// bound for an opaque copy).
//   Random*:  a 256 x 256 sprite of random alpha (0..255 per pixel) blended
//             into an opaque 800 x 600 frame;
//   Sprite*:  a 256 x 256 sprite with alpha (opaque middle, soft edge,
//             transparent corners) blended into the frame;
//   Translucent*: the same sprite with alpha 128 everywhere (every pixel blends);
//   Opaque*:  an opaque 800 x 600 image copied over the whole frame.
// pixman gets the sprite premultiplied (as it needs) and an x8r8g8b8 frame.
//
// Run with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// and read the medians and the "min" rows (the best time of the repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(VARNOK_HAVE_PIXMAN)
#include <pixman.h>
#endif

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/sdl_surface_blit.h"

namespace {

constexpr int32_t kFrameW = 800, kFrameH = 600, kSprite = 256;
// Centres the sprite in the frame: (800 - 256) / 2 = 272 and (600 - 256) / 2 = 172, so the blend
// never clips.
constexpr int32_t kSpriteX = 272, kSpriteY = 172;

// Opaque destination pattern: red rises with x (x = 400 gives 400 * 255 / 800 = 127), green rises
// with y, and blue is the low byte of x ^ y, so neighbouring pixels differ.
std::vector<uint32_t> frame_pixels() {
    std::vector<uint32_t> px(size_t(kFrameW) * kFrameH);
    for (int32_t y = 0; y < kFrameH; ++y)
        for (int32_t x = 0; x < kFrameW; ++x)
            px[size_t(y) * kFrameW + size_t(x)] =
                0xFF000000u | uint32_t((x * 255 / kFrameW) << 16) | uint32_t((y * 255 / kFrameH) << 8) |
                uint32_t((x ^ y) & 0xFF);
    return px;
}

enum class Alpha { soft, half, random };

std::vector<uint32_t> sprite_pixels(Alpha kind) {
    std::vector<uint32_t> px(size_t(kSprite) * kSprite);
    // The fixed seed gives the same random alphas on every run and to every library, so they all
    // blend identical pixels.
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSprite; ++y)
        for (int32_t x = 0; x < kSprite; ++x) {
            // Distance from the sprite's centre, which lies between the middle pixels (127.5).
            double d = std::hypot(x - 127.5, y - 127.5);
            // Alpha is 255 inside radius 80 and 0 from radius 128 outwards, and falls linearly
            // across the 48 units between: at d = 104 it is 255 * 24 / 48 = 127.
            uint32_t a = d < 80 ? 255 : d >= 128 ? 0 : uint32_t(255 * (128 - d) / 48);
            if (kind == Alpha::half)
                a = 128;
            else if (kind == Alpha::random)
                a = rng() & 255;
            // The colour channels follow the position (red x, green y, blue (x + y) & 255), so no
            // pixel colour is left out.
            uint32_t rgb = (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x + y) & 0xFF);
            px[size_t(y) * kSprite + size_t(x)] = (a << 24) | rgb;
        }
    return px;
}

void ours_sprite(benchmark::State& state, Alpha kind) {
    Lark::MemoryImage frame(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> f = frame_pixels();
    frame.set_bits(f.data(), kFrameW, kFrameH, true);
    Lark::MemoryImage sprite(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> s = sprite_pixels(kind);
    sprite.set_bits(s.data(), kSprite, kSprite, true);
    Lark::Graphics g(&frame);
    // The sprite is blended over the same frame on every iteration; DoNotOptimize and
    // ClobberMemory keep the writes from being dropped or hoisted out of the loop.
    for (auto _ : state) {
        g.draw_image(&sprite, kSpriteX, kSpriteY);
        benchmark::DoNotOptimize(frame.peek_bits());
        benchmark::ClobberMemory();
    }
    // Items are sprite pixels: 256 * 256 = 65536 per iteration, so the rates compare directly with
    // the SDL and pixman cases.
    state.SetItemsProcessed(state.iterations() * int64_t(kSprite) * kSprite);
}

void sdl_sprite(benchmark::State& state, Alpha kind) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> s = sprite_pixels(kind);
    platform::SurfaceBlitter blitter;
    // When either SDL surface cannot be made, the case is reported as skipped rather than timing
    // an empty loop.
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

#if defined(VARNOK_HAVE_PIXMAN)
void pixman_sprite(benchmark::State& state, Alpha kind) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> s = sprite_pixels(kind);
    // Premultiplies each colour channel by alpha with rounding to nearest: for c = 200 and a =
    // 128, (25600 + 127) / 255 = 100.
    for (uint32_t& v : s) {
        const uint32_t a = v >> 24;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        v = (a << 24) | (mul((v >> 16) & 255) << 16) | (mul((v >> 8) & 255) << 8) | mul(v & 255);
    }
    // pixman wraps the vectors' memory in place with a row stride of width * 4 bytes, so the
    // vectors have to outlive both images, which are released only after the loop.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, s.data(), kSprite * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kFrameW, kFrameH, f.data(), kFrameW * 4);
    for (auto _ : state) {
        // OVER with no mask, from source origin (0, 0) to the centred destination rectangle of the
        // sprite's full size.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, kSpriteX, kSpriteY, kSprite, kSprite);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t(kSprite) * kSprite);
}
#endif

void BM_Random_Ours(benchmark::State& state) { ours_sprite(state, Alpha::random); }
void BM_Random_SDL(benchmark::State& state) { sdl_sprite(state, Alpha::random); }
void BM_Sprite_Ours(benchmark::State& state) { ours_sprite(state, Alpha::soft); }
void BM_Sprite_SDL(benchmark::State& state) { sdl_sprite(state, Alpha::soft); }
void BM_Translucent_Ours(benchmark::State& state) { ours_sprite(state, Alpha::half); }
void BM_Translucent_SDL(benchmark::State& state) { sdl_sprite(state, Alpha::half); }
#if defined(VARNOK_HAVE_PIXMAN)
void BM_Random_Pixman(benchmark::State& state) { pixman_sprite(state, Alpha::random); }
void BM_Sprite_Pixman(benchmark::State& state) { pixman_sprite(state, Alpha::soft); }
void BM_Translucent_Pixman(benchmark::State& state) { pixman_sprite(state, Alpha::half); }
#endif

void BM_Opaque_Ours(benchmark::State& state) {
    Lark::MemoryImage frame(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> f = frame_pixels();
    frame.set_bits(f.data(), kFrameW, kFrameH, true);
    Lark::MemoryImage background(static_cast<Lark::ImageHost*>(nullptr));
    std::vector<uint32_t> b = frame_pixels();
    // Inverting only the colour bits keeps the background opaque (alpha stays 0xFF) while making
    // every pixel differ from the frame it is copied over.
    for (uint32_t& v : b)
        v ^= 0x00FFFFFF;
    background.set_bits(b.data(), kFrameW, kFrameH, true);
    Lark::Graphics g(&frame);
    for (auto _ : state) {
        g.draw_image(&background, 0, 0);
        benchmark::DoNotOptimize(frame.peek_bits());
        benchmark::ClobberMemory();
    }
    // Bytes rather than items, so this reads against memcpy: 800 * 600 * 4 = 1,920,000 bytes per
    // iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameW) * kFrameH * 4);
}

void BM_Opaque_SDL(benchmark::State& state) {
    std::vector<uint32_t> f = frame_pixels();
    std::vector<uint32_t> b = frame_pixels();
    platform::SurfaceBlitter blitter;
    // Copy mode takes the source as opaque, so SDL does a plain copy instead of blending.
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
        // No blending and no format handling: the bound any opaque full-frame copy can approach.
        std::memcpy(f.data(), b.data(), f.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameW) * kFrameH * 4);
}

// Each case also reports "min": the best time of its repetitions.
benchmark::internal::Benchmark* with_min(benchmark::internal::Benchmark* b) {
    // Times are reported in microseconds; the added "min" statistic is the smallest of the
    // repetition times and shows up only when the case is repeated.
    return b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

// Registration runs during static initialisation through this immediately called lambda; the call
// order fixes the listing order, and the pixman cases are registered only when pixman is built in.
const bool registered = [] {
    with_min(benchmark::RegisterBenchmark("BM_Random_Ours", BM_Random_Ours));
#if defined(VARNOK_HAVE_PIXMAN)
    with_min(benchmark::RegisterBenchmark("BM_Random_Pixman", BM_Random_Pixman));
#endif
    with_min(benchmark::RegisterBenchmark("BM_Random_SDL", BM_Random_SDL));
    with_min(benchmark::RegisterBenchmark("BM_Sprite_Ours", BM_Sprite_Ours));
#if defined(VARNOK_HAVE_PIXMAN)
    with_min(benchmark::RegisterBenchmark("BM_Sprite_Pixman", BM_Sprite_Pixman));
#endif
    with_min(benchmark::RegisterBenchmark("BM_Sprite_SDL", BM_Sprite_SDL));
    with_min(benchmark::RegisterBenchmark("BM_Translucent_Ours", BM_Translucent_Ours));
#if defined(VARNOK_HAVE_PIXMAN)
    with_min(benchmark::RegisterBenchmark("BM_Translucent_Pixman", BM_Translucent_Pixman));
#endif
    with_min(benchmark::RegisterBenchmark("BM_Translucent_SDL", BM_Translucent_SDL));
    with_min(benchmark::RegisterBenchmark("BM_Opaque_Ours", BM_Opaque_Ours));
    with_min(benchmark::RegisterBenchmark("BM_Opaque_SDL", BM_Opaque_SDL));
    with_min(benchmark::RegisterBenchmark("BM_Opaque_memcpy", BM_Opaque_memcpy));
    return true;
}();

} // namespace
