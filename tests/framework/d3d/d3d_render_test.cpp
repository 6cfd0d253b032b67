// The accelerated screen against the software screen: one scene drawn on
// both, pixel by pixel within a per-channel tolerance; texture records,
// read-back and the run-time error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../display/display_fixture.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "framework/resource/image_services.h"

namespace {

using Lark::Color;
using Lark::D3DInterface;
using Lark::DDInterface;
using Lark::IntRect;
using Lark::MemoryImage;

constexpr int32_t kW = 320;
constexpr int32_t kH = 240;

// Largest difference of one channel between two pictures seen so far.
struct ChannelDiff {
    int max = 0;
    int x = -1;
    int y = -1;
};

std::unique_ptr<DDInterface> make_screen(bool use_3d) {
    auto dev = std::make_unique<display_test::ScriptedDevice>();
    Lark::DisplaySettings s;
    s.width = kW;
    s.height = kH;
    auto d = std::make_unique<DDInterface>(s, std::move(dev));
    d->set_3d(use_3d);
    if (d->init(nullptr, true) != DDInterface::RESULT_OK)
        return nullptr;
    return d;
}

std::vector<uint32_t> draw_surface_pixels(DDInterface& d) {
    std::vector<uint32_t> out;
    platform::LockedSurface l;
    if (d.draw_surface()->lock(l) != platform::SURFACE_OK)
        return out;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(l.pixels + size_t(y) * size_t(l.pitch))[x] |
                          0xFF000000u);
    d.draw_surface()->unlock();
    return out;
}

ChannelDiff compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
    ChannelDiff d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int diff = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            if (diff > d.max) {
                d.max = diff;
                d.x = int(i) % width;
                d.y = int(i) / width;
            }
        }
    return d;
}

ChannelDiff compare_in(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const IntRect& r) {
    std::vector<uint32_t> ca, cb;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            ca.push_back(a[size_t(y * kW + x)]);
            cb.push_back(b[size_t(y * kW + x)]);
        }
    ChannelDiff d = compare(ca, cb, r.width);
    d.x += r.x;
    d.y += r.y;
    return d;
}

// A w x h sprite whose pixels come from f(x, y).
template <typename F>
std::unique_ptr<MemoryImage> sprite(int32_t w, int32_t h, bool alpha, F f) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y * w + x)] = f(x, y);
    auto img = std::make_unique<MemoryImage>();
    img->set_bits(px.data(), w, h, false);
    img->set_image_mode(alpha, alpha);
    img->commit_bits();
    return img;
}

void write_png(const std::vector<uint32_t>& px, int32_t w, int32_t h, const char* path) {
    ImageLib::Image img(w, h);
    img.pixels.assign(px.begin(), px.end());
    ImageLib::WritePngFile(path, img);
}

class D3DScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        previous_ = Lark::get_image_host();
        Lark::set_image_host(&services_);
        D3DInterface::set_runtime_error_writer([this](const std::string& t) { written_.push_back(t); });
        // The sprites drawn on both screens.
        // Opaque pictures would get RGB565 textures; these keep 8 bits.
        opaque_ = sprite(90, 60, false, [](int x, int y) {
            return 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 4) << 8 | uint32_t((x + y) & 0xFF);
        });
        alpha_ = sprite(40, 40, true, [](int x, int y) {
            const int dx = x - 20, dy = y - 20;
            const int d = dx * dx + dy * dy;
            const uint32_t a = d >= 400 ? 0 : uint32_t(255 - d * 255 / 400);
            return a << 24 | 0xFF4020u;
        });
        glow_ = sprite(30, 30, false, [](int x, int y) {
            return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8 | 0x20u;
        });
        opaque_->set_texture_hints(Lark::TEXTURE_HINT_NO_565);
        glow_->set_texture_hints(Lark::TEXTURE_HINT_NO_565);
        wide_ = sprite(300, 40, false, [](int x, int y) {
            return 0xFF000000u | uint32_t((x * 255) / 299) << 16 | uint32_t(y * 6) << 8 | 0x80u;
        });
    }
    void TearDown() override {
        services_.set_display(nullptr);
        soft_.reset();
        accel_.reset();
        opaque_.reset();
        alpha_.reset();
        glow_.reset();
        wide_.reset();
        services_.set_display(nullptr);
        Lark::set_image_host(previous_);
        D3DInterface::set_runtime_error_writer(nullptr);
        D3DInterface::clear_runtime_error();
    }

    // The scene: a background, an opaque picture, a tinted picture, a
    // picture with soft alpha, additive and multiplied pictures and one wide
    // enough to be cut into several textures.
    void draw_scene(DDInterface& d) {
        Lark::DDImage* s = d.get_screen_image();
        s->fill_rect(IntRect(0, 0, kW, kH), Color(0x203040u), 0);
        s->fill_rect(IntRect(200, 10, 100, 50), Color(0xFFFFFF, 128), 0);
        s->draw_image(opaque_.get(), 10, 10, IntRect(0, 0, 90, 60), Color(0xFFFFFFFFu), 0);
        s->draw_image(opaque_.get(), 110, 10, IntRect(0, 0, 90, 60), Color(0xC080FF, 200), 0);
        s->draw_image(alpha_.get(), 30, 90, IntRect(0, 0, 40, 40), Color(0xFFFFFFFFu), 0);
        s->draw_image(alpha_.get(), 80, 90, IntRect(0, 0, 40, 40), Color(0x80FF80, 160), 0);
        s->draw_image(glow_.get(), 130, 90, IntRect(0, 0, 30, 30), Color(0xFFFFFFFFu), 1);
        s->draw_image(glow_.get(), 170, 90, IntRect(0, 0, 30, 30), Color(0xFFFFFFFFu), 2);
        s->draw_image(wide_.get(), 10, 150, IntRect(0, 0, 300, 40), Color(0xFFFFFFFFu), 0);
        // Partly off the screen: clipped on both paths.
        s->draw_image(opaque_.get(), kW - 40, kH - 30, IntRect(0, 0, 90, 60), Color(0xFFFFFFFFu), 0);
    }

    Lark::ImageServices services_;
    Lark::ImageHost* previous_ = nullptr;
    std::vector<std::string> written_;
    std::unique_ptr<MemoryImage> opaque_, alpha_, glow_, wide_;
    std::unique_ptr<DDInterface> soft_, accel_;
};

TEST_F(D3DScreen, SceneMatchesTheSoftwarePath) {
    soft_ = make_screen(false);
    accel_ = make_screen(true);
    ASSERT_TRUE(soft_ && accel_);
    DDInterface* soft = soft_.get();
    DDInterface* accel = accel_.get();
    ASSERT_TRUE(accel->is_3d());
    ASSERT_TRUE(accel->d3d()->is_initialised());
    services_.set_display(accel);

    draw_scene(*soft);
    draw_scene(*accel);
    ASSERT_TRUE(accel->present());
    EXPECT_TRUE(D3DInterface::runtime_error().empty()) << D3DInterface::runtime_error();

    const std::vector<uint32_t> a = draw_surface_pixels(*soft);
    const std::vector<uint32_t> b = draw_surface_pixels(*accel);
    ASSERT_EQ(a.size(), size_t(kW * kH));
    ASSERT_EQ(b.size(), a.size());
    if (const char* shot = std::getenv("VARNOK_D3D_SHOT")) {
        std::vector<uint32_t> both(size_t(kW) * 2 * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                both[size_t(y * kW * 2 + x)] = a[size_t(y * kW + x)];
                both[size_t(y * kW * 2 + kW + x)] = b[size_t(y * kW + x)];
            }
        write_png(both, kW * 2, kH, shot);
    }
    // Measured: the two paths round blends differently by at most 2 per
    // channel (the software blitters shift by 8 bits, SDL divides by 255).
    // The wide picture has no alpha and so gets RGB565 textures: there the
    // 5- and 6-bit channels lose up to 7 more.
    const ChannelDiff wide_diff = compare_in(a, b, IntRect(10, 150, 300, 40));
    EXPECT_LE(wide_diff.max, 7) << "at " << wide_diff.x << "," << wide_diff.y;
    EXPECT_GT(wide_diff.max, 2);  // the 565 quantisation is really there
    std::vector<uint32_t> a_rest = a, b_rest = b;
    for (int y = 150; y < 190; ++y)
        for (int x = 10; x < 310; ++x)
            a_rest[size_t(y * kW + x)] = b_rest[size_t(y * kW + x)] = 0;
    const ChannelDiff diff = compare(a_rest, b_rest, kW);
    EXPECT_LE(diff.max, 2) << "at " << diff.x << "," << diff.y;

    // Sprites were cut into textures: the wide one into two pieces.
    const Lark::ImageTexturePieces* wide = D3DInterface::record_of(wide_.get());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->layout.across, 2);
    EXPECT_EQ(wide->format, Lark::TEXTURE_FORMAT_RGB565);
    EXPECT_EQ(D3DInterface::record_of(alpha_.get())->format, Lark::TEXTURE_FORMAT_ARGB8888);
}

}  // namespace
