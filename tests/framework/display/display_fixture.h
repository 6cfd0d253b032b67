// A display over a scripted device: desktop, monitor frequency, the surface
// format of 16-bit displays and one injected failure. Headless (no window).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/display/dd_image.h"
#include "framework/display/display.h"

namespace display_test {

// The one init step the scripted device fails; none lets init succeed.
enum class Fail { none, clipper, create, surface, cooperative, mode, start_3d };

// Answers the display with fixed values and real in-memory platform surfaces, and records the
// window placement and display mode it was asked for, so tests can read them back through a kept
// pointer.
struct ScriptedDevice : Lark::DisplayDevice {
    platform::DesktopMode desktop{1920, 1080, 32, 60};
    platform::PixelFormat format16 = platform::PixelFormat::rgb565();
    platform::PixelFormat format32 = platform::PixelFormat::xrgb8888();
    Fail fail = Fail::none;
    // -1 means place_window was never called.
    int32_t placed_x = -1, placed_y = -1, placed_w = -1, placed_h = -1;
    // Zero means set_display_mode was never called.
    int32_t mode_w = 0, mode_h = 0;

    // call receives the step's name, which appears in the display's error text.
    uint32_t create(std::string& call) override {
        call = "DirectDrawCreate";
        return fail == Fail::create ? 0x80004005u : 0u;
    }
    platform::DesktopMode desktop_mode(platform::NativeWindow*) override { return desktop; }
    // Only exclusive (full-screen) requests fail, so Fail::cooperative only shows in a full-screen
    // init.
    uint32_t set_cooperative_level(platform::NativeWindow*, bool exclusive) override {
        return exclusive && fail == Fail::cooperative ? 0x887600E1u : 0u;
    }
    // The size is recorded even when the mode change fails.
    uint32_t set_display_mode(int32_t w, int32_t h, int32_t) override {
        mode_w = w;
        mode_h = h;
        return fail == Fail::mode ? 0x88760078u : 0u;
    }
    uint32_t create_surface(int32_t w, int32_t h, const platform::PixelFormat& f,
                            platform::SurfaceMemory mem,
                            std::shared_ptr<platform::Surface>& out) override {
        // out is cleared so no surface is left behind after the failure.
        if (fail == Fail::surface) {
            out.reset();
            return platform::SURFACE_ERR_OUTOFVIDEOMEMORY;
        }
        // 16- and 32-bit requests get this device's formats, so a test can choose the 16-bit
        // layout; other depths pass through unchanged.
        platform::PixelFormat use = f;
        if (f.bits == 16)
            use = format16;
        else if (f.bits == 32)
            use = format32;
        return platform::Surface::create(w, h, use, mem, out);
    }
    uint32_t create_clipper(platform::NativeWindow*) override {
        return fail == Fail::clipper ? 0x80004005u : 0u;
    }
    int32_t monitor_frequency(platform::NativeWindow*) override { return desktop.refresh_hz; }
    // A fixed client origin of (300, 200) that placement tests compare against.
    void client_origin(platform::NativeWindow*, int32_t& x, int32_t& y) override {
        x = 300;
        y = 200;
    }
    void place_window(platform::NativeWindow*, int32_t x, int32_t y, int32_t w, int32_t h) override {
        placed_x = x;
        placed_y = y;
        placed_w = w;
        placed_h = h;
    }
    bool start_3d(std::string& error) override {
        if (fail == Fail::start_3d) {
            error = "no device";
            return false;
        }
        return true;
    }
};

// A windowed headless display of the given depth (16: the scripted 16-bit
// format) at w x h; ASSERTs that init succeeded through the returned flag.
inline std::unique_ptr<Lark::DDInterface> make_display(
    int32_t bits, int32_t w = 32, int32_t h = 16,
    platform::PixelFormat format16 = platform::PixelFormat::rgb565(),
    platform::PixelFormat format32 = platform::PixelFormat::xrgb8888()) {
    auto dev = std::make_unique<ScriptedDevice>();
    // The desktop depth sets the depth of the windowed display.
    dev->desktop.bits_per_pixel = bits;
    dev->format16 = format16;
    dev->format32 = format32;
    Lark::DisplaySettings s;
    s.width = w;
    s.height = h;
    auto d = std::make_unique<Lark::DDInterface>(s, std::move(dev));
    // Windowed with no native window; any result other than RESULT_OK gives nullptr.
    if (d->init(nullptr, true) != Lark::DDInterface::RESULT_OK)
        return nullptr;
    return d;
}

// Every raw pixel of a surface image's surface, row after row.
inline std::vector<uint32_t> surface_pixels(Lark::DDImage& img) {
    std::vector<uint32_t> out;
    // A surface that cannot be locked gives an empty vector.
    if (!img.lock_surface())
        return out;
    const platform::LockedSurface& l = img.locked();
    for (int y = 0; y < l.height; ++y) {
        const uint8_t* row = l.pixels + size_t(y) * size_t(l.pitch);
        // 32-bit pixels are read whole; any other depth is read as 16-bit words widened to 32
        // bits.
        for (int x = 0; x < l.width; ++x)
            out.push_back(l.format.bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                              : reinterpret_cast<const uint16_t*>(row)[x]);
    }
    // Unlocked after the copy, so the image can be drawn into again.
    img.unlock_surface();
    return out;
}

}  // namespace display_test
