// A frame of a dark level with the torch on, in software drawing at
// 800 x 600, as Lighting::draw does it: the lighting draws its layer over
// the frame but for the pixels that the torch's 160 x 160 light round the
// mouse opens (the alpha cut). The frame is the display's 32-bit screen
// image, as in the program (headless: no window, nothing presented), so the
// layer goes through the screen's surface blitters as it does in the game.
// Beside it, memcpy of one frame: the frame's lighting should cost at most
// five of them. The "memcpys" counter is the lighting frame's time over the
// memcpy time measured in the same run.
//
// Run with --benchmark_repetitions=15 and read the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/lighting.h"
#include "tovre/config/config_document.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kLight = 160;

// The display's 32-bit screen image, without a window.
struct Device32 : Lark::DisplayDevice {
    platform::DesktopMode desktop_mode(platform::NativeWindow*) override { return {kW, kH, 32, 60}; }
};

void fill(Lark::MemoryImage& image, int32_t w, int32_t h, uint32_t (*colour)(int32_t, int32_t)) {
    image.create(w, h);
    uint32_t* px = image.get_bits();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
    image.set_image_mode(true, true);
    image.bits_changed();
}

struct Scene {
    Scene() {
        Lark::DisplaySettings settings;
        settings.width = kW;
        settings.height = kH;
        display = std::make_unique<Lark::DDInterface>(settings, std::make_unique<Device32>());
        if (display->init(nullptr, true) != Lark::DDInterface::RESULT_OK) return;
        // The scene under the darkness.
        Lark::MemoryImage scene;
        fill(scene, kW, kH, [](int32_t x, int32_t y) {
            return 0xFF000000u | uint32_t((x * 255 / kW) << 16) | uint32_t((y * 255 / kH) << 8) | 0x40u;
        });
        scene.set_image_mode(false, false);
        screen = display->get_screen_image();
        Lark::Graphics(screen).draw_image(&scene, 0, 0);
        fill(veil, kW, kH, [](int32_t, int32_t) { return 0xDA080814u; });
        fill(light, kLight, kLight, [](int32_t x, int32_t y) {
            const float d = std::hypot(float(x) - 80.0f, float(y) - 80.0f) / 80.0f;
            const auto v = uint32_t(255.0f * std::clamp(1.0f - d, 0.0f, 1.0f));
            return 0xFF000000u | (v << 16) | (v << 8) | v;
        });
        layer.set_bits(veil.get_bits(), kW, kH);
        layer.set_image_mode(true, true);
        // The settings' defaults: the 800 x 600 screen the light is clipped to.
        tovre::larkui::app_config().load_values();
        Lark::MemoryImage probe(layer);
        tovre::varnok::gui::Lighting::apply_light(probe, light, 0, 0, true);
        torch_opens = (probe.get_bits()[size_t(kLight / 2) * kW + kLight / 2] >> 24) == 0;
    }
    // One frame: the layer with the torch at the mouse, drawn.
    void frame_step(int32_t mx, int32_t my) {
        Lark::Graphics g(screen);
        tovre::varnok::gui::Lighting::draw_with_software_light(g, layer, light, mx - kLight / 2, my - kLight / 2);
    }
    std::unique_ptr<Lark::DDInterface> display;
    Lark::DDImage* screen = nullptr;
    Lark::MemoryImage veil, light, layer;
    bool torch_opens = false;
};

double memcpy_seconds() {
    std::vector<uint32_t> a(size_t(kW) * kH, 1u), b(size_t(kW) * kH);
    double best = 1e9;
    for (int r = 0; r < 50; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kW) * kH, 1u), b(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_FrameMemcpy);

void BM_DarkLevelTorchFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.screen || !scene.torch_opens) {
        state.SkipWithError(scene.screen ? "the torch opens nothing" : "no headless display");
        return;
    }
    const double copy = memcpy_seconds();
    int32_t mx = 100;
    double spent = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.frame_step(mx, 300);
        benchmark::DoNotOptimize(scene.screen);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        mx = mx >= 700 ? 100 : mx + 7;  // the mouse moves
    }
    state.counters["memcpys"] = spent / double(state.iterations()) / copy;
}
BENCHMARK(BM_DarkLevelTorchFrame);

}  // namespace
