// The display's surface blitters beside SDL_BlitSurface on the same pixels,
// and the presenter's full-frame upload beside memcpy of the frame.
//   Sprite*: a 256 x 256 sprite with an alpha edge (opaque core, soft ring,
//            transparent corners) drawn into an 800 x 600 surface;
//   Opaque*: an opaque 800 x 600 picture drawn over the whole surface
//            (ours: a surface image, so a surface blit; OursLoop: a memory
//            image, so the native copy loop; SDL: the picture converted to
//            the surface's layout once, then copied by SDL_BlitSurface, like
//            for like; SDLConverting: an ARGB surface SDL converts on every
//            blit);
//   Additive*: a 256 x 256 glow added (white) into a 32-bit surface: ours
//            (the row kernels) and the rule's scalar reference pixel by
//            pixel through the saturation tables;
//   Present*: an 800 x 600 frame handed to the presenter (headless, and
//            through a window when SDL's video runs: SDL_VIDEODRIVER=dummy,
//            or a real X display such as Xvfb, where the window is shown;
//            the label names the way the frames take). Goal under Xvfb: a
//            window present at most 3 times Present_memcpy.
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

// SDL blits `px` (w x h ARGB) into the display's draw surface at (x, y);
// `in_screen_format`: the picture is converted to the surface's layout once
// first (as the display keeps its own pictures), so SDL only copies.
void sdl_blit(benchmark::State& state, std::vector<uint32_t> px, int32_t w, int32_t h, int32_t x,
              int32_t y, platform::SurfaceBlitter::Mode mode, bool in_screen_format = false) {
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
    if (in_screen_format && !b.convert_source_to_destination()) {
        state.SkipWithError("SDL could not convert the picture");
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
    sdl_blit(state, picture(), kW, kH, 0, 0, platform::SurfaceBlitter::Mode::copy, true);
}

// The same with the picture converted on every blit (what SDL does with an
// ARGB source it is handed as it is).
void BM_Opaque_SDLConverting(benchmark::State& state) {
    sdl_blit(state, picture(), kW, kH, 0, 0, platform::SurfaceBlitter::Mode::copy);
}

// A 256 x 256 glow for the additive draws: colour falling off from the
// middle, nothing (black, transparent) in the corners.
std::vector<uint32_t> glow() {
    std::vector<uint32_t> px(size_t(kS) * kS);
    for (int32_t y = 0; y < kS; ++y)
        for (int32_t x = 0; x < kS; ++x) {
            const double r = std::hypot(x - 127.5, y - 127.5);
            const uint32_t k = r >= 128 ? 0 : uint32_t(255 * (128 - r) / 128);
            px[size_t(y) * kS + size_t(x)] = k << 24 | (k * 250 / 255) << 16 | (k * 200 / 255) << 8 | (k * 120 / 255);
        }
    return px;
}

// The additive draw of the glow (white), through the surface image.
void BM_Additive_Ours(benchmark::State& state) {
    auto d = make_display(32);
    Lark::MemoryImage s(static_cast<Lark::ImageHost*>(nullptr));
    const std::vector<uint32_t> px = glow();
    s.set_bits(px.data(), kS, kS);
    Lark::Graphics g(d->get_screen_image());
    g.set_draw_mode(Lark::DRAWMODE_ADDITIVE);
    for (auto _ : state) {
        g.draw_image(&s, 272, 172);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kS) * kS);
}

// Its scalar reference: the additive rule pixel by pixel, through the
// display format's saturation tables, over the same native pixels.
void BM_Additive_Scalar(benchmark::State& state) {
    auto d = make_display(32);
    Lark::MemoryImage s(static_cast<Lark::ImageHost*>(nullptr));
    const std::vector<uint32_t> px = glow();
    s.set_bits(px.data(), kS, kS);
    const Lark::DisplayFormat& f = d->format();
    const uint32_t* native = s.get_native_data(f.native());
    int32_t pitch = 0;
    auto* base = static_cast<uint8_t*>(draw_pixels(*d, pitch));
    if (!base) {
        state.SkipWithError("no draw surface");
        return;
    }
    for (auto _ : state) {
        for (int32_t y = 0; y < kS; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(base + size_t(172 + y) * size_t(pitch)) + 272;
            const uint32_t* from = native + size_t(y) * kS;
            for (int32_t x = 0; x < kS; ++x) {
                const uint32_t v = from[x], o = row[x];
                if ((v & 0xFFFFFFu) == 0)
                    continue;
                uint32_t out = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const uint32_t m = f.mask[ch];
                    const int32_t h = f.shift[ch];
                    out |= uint32_t(f.saturation[ch][((o & m) + (v & m)) >> h]) << h;
                }
                row[x] = out;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kS) * kS);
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

// Presents the frames in turn in a window on the screen (on a real display,
// Xvfb, the window is shown, as the game's).
void present_in_window(benchmark::State& state, const std::vector<std::vector<uint32_t>>& frames) {
    platform::HiddenWindow window(kW, kH);
    window.show();
    platform::Presenter p(window.get());
    if (!window.get() || p.is_headless()) {
        state.SkipWithError("no window (run with SDL_VIDEODRIVER=dummy, or under Xvfb)");
        return;
    }
    state.SetLabel(p.path_name());
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<uint32_t>& frame = frames[n++ % frames.size()];
        p.present(frame.data(), kW, kH, kW * 4, platform::PresentRect{0, 0, kW, kH}, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

// One picture presented again and again, as a still game presents its
// frames: the rows are compared with the window's, and none is sent.
void BM_Present_Window(benchmark::State& state) { present_in_window(state, {picture()}); }

// Every frame new (two pictures in turn): every row is written and sent to
// the window.
void BM_Present_Window_NewFrames(benchmark::State& state) {
    std::vector<uint32_t> inverted = picture();
    for (uint32_t& px : inverted)
        px ^= 0x00FFFFFFu;
    present_in_window(state, {picture(), inverted});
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
BENCHMARK(BM_Opaque_SDLConverting)->Arg(16)->Arg(32);
BENCHMARK(BM_Additive_Ours);
BENCHMARK(BM_Additive_Scalar);
BENCHMARK(BM_Present_Headless);
BENCHMARK(BM_Present_Window);
BENCHMARK(BM_Present_Window_NewFrames);
BENCHMARK(BM_Present_Display)->Arg(16)->Arg(32);
BENCHMARK(BM_Present_memcpy);
