// The 3D acceleration test (Lark::D3DTester): decides once per adapter
// whether the accelerated renderer can be trusted. It identifies the adapter
// (the renderer's name and the video driver's name), checks video memory,
// looks the adapter up in the optional lists "vhwb.dat" (refused) and
// "vhw.dat" (accepted) of the current folder, renders five blending and
// clipping tests into a 100 x 100 surface and compares the pixels read back
// with the expected colours. The outcome (a failure reason, a warning, or
// neither) is kept in the settings under "Test3D" and reused on later runs
// when it was a success.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/settings_store.h"
#include "framework/graphics/color.h"

namespace platform {
class Renderer;
class RenderTexture;
class Surface;
}  // namespace platform

namespace Lark {

// Two colours are far apart when the squared distance of their red, green
// and blue bytes exceeds 768; alpha is ignored.
bool colours_far(uint32_t a, uint32_t b);

// The picture the test draws and reads back: 32-bit ARGB pixels.
class D3DTestImage {
public:
    virtual ~D3DTestImage() = default;

    void resize(int32_t w, int32_t h);
    void fill(uint32_t colour);
    // Odd columns opaque white, even columns opaque black.
    void fill_stripes();
    // Over the top-left w x h pixels: how many are far from `colour`; the
    // answer is whether all of them equal the first.
    bool count_far_from(uint32_t colour, int32_t& count, int32_t w, int32_t h) const;
    // Over the w x h pixels at (x, y): how many are far from the stripe
    // pattern (white in odd columns counted from x, black in even ones).
    int32_t count_stripe_errors(int32_t w, int32_t h, int32_t x, int32_t y) const;

    // Draws the image at (x, y) in 64 x 64 pieces, each uploaded in turn into
    // `texture` (ARGB8888 or, without it, ARGB4444 texels). False with the
    // failing call in `error`.
    bool draw(platform::Renderer& renderer, platform::RenderTexture* texture, bool argb8888,
              int32_t x, int32_t y, const Color& colour, std::string& error) const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t at(int32_t x, int32_t y) const { return pixels_[size_t(y * width_ + x)]; }
    uint32_t& at(int32_t x, int32_t y) { return pixels_[size_t(y * width_ + x)]; }

private:
    std::vector<uint32_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// What the test knows of the adapter.
struct AdapterIdentity {
    std::string description;   // renderer name + " on " + video driver name
    std::string driver;        // the driver file (the SDL library)
    std::array<uint8_t, 16> guid{};  // derived from the description
    int64_t video_memory = -1; // bytes free for video surfaces; < 0 when unknown
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    int32_t screen_bits = 32;

    // The identity of the renderer's device under the running video driver.
    static AdapterIdentity of_renderer(const std::string& renderer_name, int32_t screen_width,
                                       int32_t screen_height, int32_t screen_bits);
};

// Where the verdict is kept: values under "Test3D\" of the settings.
class VerdictSettings {
public:
    virtual ~VerdictSettings() = default;
    virtual bool read(const std::string& name, SettingsValue& out) = 0;
    virtual void write(const std::string& name, const SettingsValue& value) = 0;
};

// The application's settings (around the demo recorder: a demo keeps the
// test's outcome instead); nothing is kept without an application.
std::unique_ptr<VerdictSettings> app_verdict_settings();

// A settings store used directly (tools, tests).
class StoreVerdictSettings : public VerdictSettings {
public:
    explicit StoreVerdictSettings(SettingsStore& store) : store_(store) {}
    bool read(const std::string& name, SettingsValue& out) override { return store_.read(name, out); }
    void write(const std::string& name, const SettingsValue& value) override {
        store_.write(name, value);
    }

private:
    SettingsStore& store_;
};

class D3DTester {
public:
    class TestException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // While a demo is played back the test is skipped; the demo gives the
    // recorded outcome through this hook (recording stores it the same way).
    using DemoSync = std::function<void(std::string& failure, std::string& warning, bool& new_verdict)>;

    D3DTester();
    virtual ~D3DTester();

    // The whole test. `playing` skips everything up to the demo sync.
    void test(const AdapterIdentity& adapter, VerdictSettings* settings, bool playing,
              const DemoSync& demo_sync = nullptr);
    // The checks before rendering; true when the render tests must run.
    bool prepare(const AdapterIdentity& adapter, VerdictSettings* settings);
    // The five render tests, stopping at the first failure.
    bool run_render_tests();
    void release_all();

    bool is_known_adapter(const std::string& description) const;
    // Loads the stored verdict; answers whether it applies and is a success.
    bool read_verdict();
    void write_verdict();
    bool fail(const std::string& reason) {
        failure_reason = reason;
        return false;
    }
    // Copies the render target into the result image (opaque ARGB).
    void copy_target();

    // Judges the result image against an expected colour: false with the
    // failure text, a warning with the non-uniform text.
    bool judge(uint32_t expected, const char* failure_text, const char* uniform_text);

    std::string failure_reason;
    std::string warning;
    uint32_t minimum_video_memory = 6;      // megabytes
    uint32_t recommended_video_memory = 14;
    bool store_needed = false;
    bool new_verdict = false;
    int32_t driver_year = 0;
    D3DTestImage result_image;
    // Set when the test textures are ARGB8888 (else ARGB4444).
    bool textures_argb8888 = true;
    // The texture formats the device offers (1 ARGB8888, 2 ARGB4444).
    int32_t offered_formats = 3;
    // How many render tests drew (tests check that a reused verdict draws none).
    int32_t renders = 0;

private:
    bool render_test(int blend, uint32_t first, uint32_t first_vertex, uint32_t second,
                     uint32_t second_vertex, uint32_t expected, const char* failure_text,
                     const char* uniform_text);
    bool test_clipping();

    AdapterIdentity adapter_;
    VerdictSettings* settings_ = nullptr;
    std::shared_ptr<platform::Surface> target_;
    std::unique_ptr<platform::Renderer> renderer_;
    platform::RenderTexture* textures_[2] = {nullptr, nullptr};
};

}  // namespace Lark
