// The display's surface blitters beside SDL_BlitSurface on the same pixels,
// and the presenter's full-frame upload beside memcpy of the frame.
//   Sprite*: a 256 x 256 sprite with an alpha edge (opaque core, soft ring,
//            transparent corners) drawn into an 800 x 600 surface;
//   Opaque*: an opaque 800 x 600 picture drawn over the whole surface
//            (ours: a surface image, so a surface blit; OursLoop: a memory
//            image, so the native copy loop; SDL: an ARGB surface copied
//            and converted by SDL);
//   Present*: an 800 x 600 frame handed to the presenter (headless, and
//            through a hidden window's streaming texture when SDL's video
//            runs, e.g. SDL_VIDEODRIVER=dummy).
// Each comes for a 565 and a 32-bit surface (the argument: 16 or 32).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "platform/presenter.h"
#include "platform/sdl_surface_blit.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kS = 256;

struct DepthDevice : Lark::DisplayDevice {
    int32_t bits;
    explicit DepthDevice(int32_t b) : bits(b) {}
    platform::DesktopMode desktop_mode(platform::NativeWindow*) override { return {kW, kH, bits, 60}; }
};

std::unique_ptr<Lark::DDInterface> make_display(int32_t bits) {
    Lark::DisplaySettings s;
    s.width = kW;
    s.height = kH;
    auto d = std::make_unique<Lark::DDInterface>(s, std::make_unique<DepthDevice>(bits));
    if (d->init(nullptr, true) != Lark::DDInterface::RESULT_OK)
        return nullptr;
    // Something on the screen to blend over.
    Lark::Graphics g(d->get_screen_image());
    for (int32_t y = 0; y < kH; y += 20) {
        g.set_color(Lark::Color(y % 256, (y * 3) % 256, 255 - y % 256));
        g.fill_rect(0, y, kW, 20);
    }
    return d;
}

std::vector<uint32_t> sprite(bool with_alpha) {
    std::vector<uint32_t> px(size_t(kS) * kS);
    for (int32_t y = 0; y < kS; ++y)
        for (int32_t x = 0; x < kS; ++x) {
            const double r = std::hypot(x - 127.5, y - 127.5);
            uint32_t a = r < 90 ? 255 : r >= 128 ? 0 : uint32_t(255 * (128 - r) / 38);
            if (!with_alpha)
                a = 255;
            px[size_t(y) * kS + size_t(x)] = a << 24 | uint32_t(x) << 16 | uint32_t(255 - y) << 8 | uint32_t(x ^ y);
        }
    return px;
}

std::vector<uint32_t> picture() {
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            px[size_t(y) * kW + size_t(x)] = 0xFF000000u | uint32_t((x * 7 + y) & 0xFF) << 16 |
                                             uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x + y * 3) & 0xFF);
    return px;
}

// The draw surface's pixels for SDL to write into.
void* draw_pixels(Lark::DDInterface& d, int32_t& pitch) {
    platform::LockedSurface l;
    if (d.draw_surface()->lock(l) != platform::SURFACE_OK)
        return nullptr;
    d.draw_surface()->unlock();
    pitch = l.pitch;
    return l.pixels;
}

void BM_Sprite_Ours(benchmark::State& state) {
    auto d = make_display(int32_t(state.range(0)));
    Lark::MemoryImage s(static_cast<Lark::ImageHost*>(nullptr));
    const std::vector<uint32_t> px = sprite(true);
    s.set_bits(px.data(), kS, kS);
    Lark::Graphics g(d->get_screen_image());
    for (auto _ : state) {
        g.draw_image(&s, 272, 172);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kS) * kS);
}

// SDL blits `px` (w x h ARGB) into the display's draw surface at (x, y).
void sdl_blit(benchmark::State& state, std::vector<uint32_t> px, int32_t w, int32_t h, int32_t x,
              int32_t y, platform::SurfaceBlitter::Mode mode) {
    const int32_t bits = int32_t(state.range(0));
    auto d = make_display(bits);
    int32_t pitch = 0;
    void* dst = draw_pixels(*d, pitch);
    platform::SurfaceBlitter b;
    if (!dst || !b.set_source(px.data(), w, h, mode) ||
        !b.set_destination(dst, kW, kH, pitch,
                           bits == 16 ? platform::SurfaceBlitter::Layout::rgb565
                                      : platform::SurfaceBlitter::Layout::xrgb8888)) {
        state.SkipWithError("SDL surfaces could not be made");
        return;
    }
    for (auto _ : state) {
        b.blit(x, y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_Sprite_SDL(benchmark::State& state) {
    sdl_blit(state, sprite(true), kS, kS, 272, 172, platform::SurfaceBlitter::Mode::blend);
}

void BM_Opaque_Ours(benchmark::State& state) {
    auto d = make_display(int32_t(state.range(0)));
    Lark::DDImage bg(d.get());
    const std::vector<uint32_t> px = picture();
    bg.set_bits(px.data(), kW, kH);
    bg.generate_surface();
    Lark::Graphics g(d->get_screen_image());
    for (auto _ : state) {
        g.draw_image(&bg, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_Opaque_OursLoop(benchmark::State& state) {
    auto d = make_display(int32_t(state.range(0)));
    Lark::MemoryImage bg(static_cast<Lark::ImageHost*>(nullptr));
    const std::vector<uint32_t> px = picture();
    bg.set_bits(px.data(), kW, kH);
    Lark::Graphics g(d->get_screen_image());
    for (auto _ : state) {
        g.draw_image(&bg, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_Opaque_SDL(benchmark::State& state) {
    sdl_blit(state, picture(), kW, kH, 0, 0, platform::SurfaceBlitter::Mode::copy);
}

void BM_Present_Headless(benchmark::State& state) {
    platform::Presenter p(nullptr);
    const std::vector<uint32_t> frame = picture();
    for (auto _ : state) {
        p.present(frame.data(), kW, kH, kW * 4, platform::PresentRect{0, 0, kW, kH}, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

void BM_Present_Window(benchmark::State& state) {
    platform::HiddenWindow window(kW, kH);
    platform::Presenter p(window.get());
    if (!window.get() || p.is_headless()) {
        state.SkipWithError("no window (run with SDL_VIDEODRIVER=dummy)");
        return;
    }
    const std::vector<uint32_t> frame = picture();
    for (auto _ : state) {
        p.present(frame.data(), kW, kH, kW * 4, platform::PresentRect{0, 0, kW, kH}, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

// The display's whole present of a 565 or 32-bit draw surface (headless).
void BM_Present_Display(benchmark::State& state) {
    auto d = make_display(int32_t(state.range(0)));
    for (auto _ : state) {
        d->present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

void BM_Present_memcpy(benchmark::State& state) {
    const std::vector<uint32_t> frame = picture();
    std::vector<uint32_t> to(frame.size());
    for (auto _ : state) {
        std::memcpy(to.data(), frame.data(), frame.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

}  // namespace

BENCHMARK(BM_Sprite_Ours)->Arg(16)->Arg(32);
BENCHMARK(BM_Sprite_SDL)->Arg(16)->Arg(32);
BENCHMARK(BM_Opaque_Ours)->Arg(16)->Arg(32);
BENCHMARK(BM_Opaque_OursLoop)->Arg(16)->Arg(32);
BENCHMARK(BM_Opaque_SDL)->Arg(16)->Arg(32);
BENCHMARK(BM_Present_Headless);
BENCHMARK(BM_Present_Window);
BENCHMARK(BM_Present_Display)->Arg(16)->Arg(32);
BENCHMARK(BM_Present_memcpy);
