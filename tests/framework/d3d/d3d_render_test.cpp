// The accelerated screen against the software screen: one scene drawn on
// both, pixel by pixel within a per-channel tolerance; texture records,
// read-back and the run-time error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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
#include "framework/raster/raster.h"
#include "framework/resource/image_services.h"
#include "platform/display_faults.h"
#include "tests/common/temp_dir.h"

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
        Lark::fill_triangle_variant_table();  // the software triangles, as the application sets them up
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
        plain_ = sprite(30, 30, false, [](int, int) { return 0xFF30C060u; });
        plain_->set_texture_hints(Lark::TEXTURE_HINT_NO_565);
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
        plain_.reset();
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
    std::unique_ptr<MemoryImage> opaque_, alpha_, glow_, wide_, plain_;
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

// Mirrored, stretched, float-placed and rotated draws, masked spans and
// lines on both screens; each compared where it was drawn.
TEST_F(D3DScreen, OtherDrawsMatchTheSoftwarePath) {
    soft_ = make_screen(false);
    accel_ = make_screen(true);
    ASSERT_TRUE(soft_ && accel_);
    services_.set_display(accel_.get());
    std::vector<uint8_t> mask(size_t(20) * 10);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t(i * 7);
    const Lark::ImageSpan spans[3] = {{200, 20, 20}, {201, 22, 15}, {205, 20, 18}};
    struct Op {
        const char* what;
        IntRect area;
        int tolerance;
        std::function<void(Lark::DDImage&)> draw;
    } ops[] = {
        {"mirrored", IntRect(10, 10, 90, 60), 2, [&](Lark::DDImage& s) {
             s.draw_image_mirrored(opaque_.get(), 10, 10, IntRect(0, 0, 90, 60), Color(0xFFFFFFFFu), 0);
         }},
        {"mirrored additive", IntRect(110, 10, 30, 30), 2, [&](Lark::DDImage& s) {
             s.draw_image_mirrored(glow_.get(), 110, 10, IntRect(0, 0, 30, 30), Color(0xFFFFFFFFu), 1);
         }},
        {"stretched x2", IntRect(150, 10, 60, 60), 2, [&](Lark::DDImage& s) {
             s.draw_image_stretched(glow_.get(), IntRect(150, 10, 60, 60), IntRect(0, 0, 30, 30),
                                    IntRect(0, 0, kW, kH), Color(0xFFFFFFFFu), 0, true);
         }},
        // The software path samples bilinearly: its last row and column
        // fade out, so the inside is compared.
        {"float inside", IntRect(10, 80, 39, 39), 2, [&](Lark::DDImage& s) {
             s.draw_image_at_float(alpha_.get(), 10.0f, 80.0f, IntRect(0, 0, 40, 40),
                                   IntRect(0, 0, kW, kH), Color(0xFFFFFFFFu), 0);
         }},
        {"float clipped", IntRect(60, 80, 24, 38), 2, [&](Lark::DDImage& s) {
             s.draw_image_at_float(alpha_.get(), 60.0f, 80.0f, IntRect(0, 0, 40, 40),
                                   IntRect(60, 80, 25, 40), Color(0xFFFFFFFFu), 0);
         }},
        {"masked spans", IntRect(20, 200, 20, 2), 2, [&](Lark::DDImage& s) {
             s.fill_spans_masked(spans, 3, Color(0xFF8000, 200), 0, mask.data(), 20, 200, 20, 0);
         }},
        // A textured triangle list and a rotation go through the device's
        // triangles; on a plain-coloured picture only coverage and colour
        // count (the inside: edge pixels may fall either way).
        {"triangles", IntRect(205, 105, 20, 8), 2, [&](Lark::DDImage& s) {
             const Lark::TriVertex tris[2][3] = {{{200, 100, 0, 0, 0}, {240, 100, 1, 0, 0}, {200, 130, 0, 1, 0}},
                                                 {{240, 100, 1, 0, 0}, {240, 130, 1, 1, 0}, {200, 130, 0, 1, 0}}};
             s.draw_image_triangles(plain_.get(), tris, 2, IntRect(0, 0, kW, kH), Color(0xFFFFFFFFu), 0,
                                    0, 0, false);
         }},
        {"rotated", IntRect(258, 108, 14, 14), 3, [&](Lark::DDImage& s) {
             s.draw_image_rotated(plain_.get(), 250, 100, IntRect(0, 0, 30, 30), IntRect(0, 0, kW, kH),
                                  Color(0xFFFFFFFFu), 0, 0.5, 15, 15);
         }},
        {"line", IntRect(100, 220, 60, 1), 2, [&](Lark::DDImage& s) {
             s.draw_line(100, 220, 159, 220, Color(0x00FF00u), 0);
         }},
    };
    for (const Op& op : ops) {
        for (DDInterface* d : {soft_.get(), accel_.get()}) {
            d->get_screen_image()->fill_rect(IntRect(0, 0, kW, kH), Color(0x203040u), 0);
            op.draw(*d->get_screen_image());
        }
        ASSERT_TRUE(accel_->present()) << op.what;
        const std::vector<uint32_t> a = draw_surface_pixels(*soft_);
        const std::vector<uint32_t> b = draw_surface_pixels(*accel_);
        const ChannelDiff d = compare_in(a, b, op.area);
        EXPECT_LE(d.max, op.tolerance) << op.what << " at " << d.x << "," << d.y;
        // Something was drawn there.
        EXPECT_NE(b[size_t((op.area.y + op.area.height / 2) * kW + op.area.x + op.area.width / 2)] &
                      0xFFFFFF,
                  0x203040u)
            << op.what;
    }
    // Polygons have no software form; the 3D screen fills them.
    const Lark::TriVertex tri[3] = {{10, 10, 0, 0, 0}, {50, 10, 0, 0, 0}, {10, 50, 0, 0, 0}};
    EXPECT_FALSE(soft_->get_screen_image()->fill_polygon_3d(tri, 3, IntRect(0, 0, kW, kH),
                                                             Color(0xFF0000u), 0, 0, 0, false));
    EXPECT_TRUE(accel_->get_screen_image()->fill_polygon_3d(tri, 3, IntRect(0, 0, kW, kH),
                                                             Color(0xFF0000u), 0, 100, 100, false));
    ASSERT_TRUE(accel_->present());
    const std::vector<uint32_t> b = draw_surface_pixels(*accel_);
    EXPECT_EQ(b[size_t(115 * kW + 115)] & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(b[size_t(145 * kW + 145)] & 0xFFFFFF, 0xFF0000u);
}

// Upright rectangles drawn straight into memory give the very words the
// device draws: the scene and stretched, mirrored and tinted pictures on two
// accelerated screens, one sending everything to the device.
TEST_F(D3DScreen, MemoryDrawingMatchesTheDevice) {
    std::vector<std::vector<uint32_t>> pictures;
    // One screen after the other: the pictures' textures belong to one.
    for (const bool to_device : {true, false}) {
        if (to_device)
            setenv("VARNOK_3D_DRAW", "device", 1);
        accel_ = make_screen(true);
        unsetenv("VARNOK_3D_DRAW");
        ASSERT_TRUE(accel_);
        DDInterface* d = accel_.get();
        ASSERT_EQ(d->d3d()->draws_in_memory(), !to_device);
        services_.set_display(d);
        draw_scene(*d);
        Lark::DDImage& s = *d->get_screen_image();
        s.draw_image_mirrored(alpha_.get(), 200, 100, IntRect(0, 0, 40, 40), Color(0xFFFFFFFFu), 0);
        s.draw_image_mirrored(glow_.get(), 250, 100, IntRect(0, 0, 30, 30), Color(0x80FFFF, 200), 1);
        s.draw_image_stretched(alpha_.get(), IntRect(150, 190, 70, 45), IntRect(0, 0, 40, 40),
                               IntRect(0, 0, kW, kH), Color(0xFF8080, 220), 0, true);
        s.draw_image_stretched(opaque_.get(), IntRect(230, 190, 50, 30), IntRect(0, 0, 90, 60),
                               IntRect(0, 0, kW, kH), Color(0xFFFFFFFFu), 0, true);
        s.draw_image_at_float(alpha_.get(), 280.25f, 190.75f, IntRect(0, 0, 40, 40), IntRect(0, 0, kW, kH),
                              Color(0xFFFFFF, 90), 0);
        ASSERT_TRUE(d->present());
        platform::LockedSurface l;
        ASSERT_EQ(d->draw_surface()->lock(l), platform::SURFACE_OK);
        std::vector<uint32_t> px;
        for (int y = 0; y < l.height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(l.pixels + size_t(y) * size_t(l.pitch));
            px.insert(px.end(), row, row + l.width);
        }
        d->draw_surface()->unlock();
        pictures.push_back(std::move(px));
        services_.set_display(nullptr);
        accel_.reset();
    }
    EXPECT_TRUE(D3DInterface::runtime_error().empty()) << D3DInterface::runtime_error();
    ASSERT_EQ(pictures[0].size(), size_t(kW * kH));
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    for (size_t i = 0; i < pictures[0].size(); ++i)
        ASSERT_EQ(pictures[1][i], pictures[0][i]) << "at " << i % kW << "," << i / kW;
}

// An opaque surface image drawn plainly onto the 3D screen is copied from
// its surface, colours and key as they are (the renderer would round an
// opaque picture to a 565 texture), in its place among the renderer's
// draws; tinted, it goes to the renderer.
TEST_F(D3DScreen, AnOpaqueSurfaceImageIsBlittedOntoTheScreen) {
    accel_ = make_screen(true);
    ASSERT_TRUE(accel_);
    DDInterface* d = accel_.get();
    services_.set_display(d);
    std::vector<uint32_t> px(size_t(20 * 10));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | uint32_t(0x0B + i % 20) << 16 | uint32_t(0x25 + i / 20) << 8 | 0x43u;
    Lark::DDImage opaque(d), keyed(d);
    opaque.set_bits(px.data(), 20, 10);
    std::vector<uint32_t> holed = px;
    holed[0] = 0x00000000u;  // the one see-through pixel: keyed on the surface
    keyed.set_bits(holed.data(), 20, 10);
    ASSERT_FALSE(opaque.has_transparency());
    ASSERT_TRUE(keyed.has_transparency());
    ASSERT_FALSE(keyed.has_alpha());
    ASSERT_TRUE(opaque.generate_surface());
    ASSERT_TRUE(keyed.generate_surface());

    Lark::DDImage& screen = *d->get_screen_image();
    screen.fill_rect(IntRect(0, 0, kW, kH), Color(0x203040u), 0);
    screen.draw_image(&opaque, 30, 40, IntRect(0, 0, 20, 10), Color(0xFFFFFFFFu), 0);
    screen.draw_image(&keyed, 60, 40, IntRect(0, 0, 20, 10), Color(0xFFFFFFFFu), 0);
    screen.draw_image(&opaque, 30, 60, IntRect(0, 0, 20, 10), Color(0xFFFFFF, 254), 0);
    ASSERT_TRUE(d->present());
    const std::vector<uint32_t> shown = draw_surface_pixels(*d);
    ASSERT_EQ(shown.size(), size_t(kW * kH));
    auto at = [&](int x, int y) { return shown[size_t(y * kW + x)]; };
    EXPECT_EQ(at(30, 39), 0xFF203040u);
    EXPECT_EQ(at(60, 40), 0xFF203040u);  // the key lets the fill through
    int tinted_differ = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(at(30 + i % 20, 40 + i / 20), px[size_t(i)]) << i;
        if (i > 0) {
            ASSERT_EQ(at(60 + i % 20, 40 + i / 20), px[size_t(i)]) << i;
        }
        tinted_differ += at(30 + i % 20, 60 + i / 20) != px[size_t(i)];
    }
    EXPECT_GT(tinted_differ, 0);  // through the renderer's texture
    EXPECT_TRUE(D3DInterface::runtime_error().empty()) << D3DInterface::runtime_error();
}

// A failed accelerated call turns 3D off at the next presentation; the
// screen then draws in software.
TEST_F(D3DScreen, RuntimeErrorTurnsThreeDOff) {
    accel_ = make_screen(true);
    ASSERT_TRUE(accel_);
    accel_->d3d()->check_d3d_result(false, "DrawPrimitive (Tri) 1", "lost");
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_FALSE(accel_->present());
    EXPECT_FALSE(accel_->is_3d());
    D3DInterface::clear_runtime_error();
    accel_->get_screen_image()->fill_rect(IntRect(0, 0, 4, 4), Color(0xFFFFFFu), 0);
    EXPECT_TRUE(accel_->present());
    EXPECT_GE(draw_surface_pixels(*accel_)[0] & 0xFFFFFF, 0xFEFEFEu);
}

// A drawing the device refuses is named in the run-time error by what sent
// it: the call's own text, or, for the pieces the geometry made of it, a
// picture's quad clipped at the clip rect's edge and a triangle cut at its
// texture pieces' edges.
TEST_F(D3DScreen, AFailedDrawingIsNamedByWhatSentIt) {
    accel_ = make_screen(true);
    ASSERT_TRUE(accel_);
    ASSERT_TRUE(accel_->is_3d());
    services_.set_display(accel_.get());
    Lark::DDImage* screen = accel_->get_screen_image();
    const IntRect all(0, 0, kW, kH);
    const Color white(0xFFFFFFFFu);
    const Lark::TriVertex triangle[1][3] = {{{10, 100, 0, 0, 0}, {310, 100, 1, 0, 0}, {10, 140, 0, 1, 0}}};
    struct Case {
        const char* what;
        std::function<void()> draw;
        const char* text;
    } cases[] = {
        {"a turned picture inside the clip",
         [&] { screen->draw_image_rotated(plain_.get(), 100, 100, IntRect(0, 0, 30, 30), all, white, 0, 0.3, 15, 15); },
         "DrawPrimitive (Tri) 3"},
        {"a turned picture across the clip's edge",
         [&] {
             screen->draw_image_rotated(plain_.get(), kW - 10, 100, IntRect(0, 0, 30, 30), all, white, 0, 0.3, 15, 15);
         },
         "DrawPrimitive (Tri) 2"},
        {"triangles over a picture of one piece",
         [&] { screen->draw_image_triangles(plain_.get(), triangle, 1, all, white, 0, 0, 0, false); },
         "DrawPrimitive (TriList)"},
        {"triangles over a picture of two pieces",
         [&] { screen->draw_image_triangles(wide_.get(), triangle, 1, all, white, 0, 0, 0, false); },
         "DrawPrimitive (Tri) 4"},
    };
    platform::DisplayFaults faults;
    faults.refuse_triangles = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DInterface::clear_runtime_error();
        {
            platform::ScopedDisplayFaults refused(faults);
            c.draw();
        }
        EXPECT_EQ(D3DInterface::runtime_error(),
                  std::string(c.text) + ": the triangles are refused (an injected fault)");
    }
    ASSERT_EQ(D3DInterface::record_of(wide_.get())->layout.across, 2);
}

// The settings switch: "Is3D" stored false turns 3D off, and the screen
// image draws in software; stored true asks for the test; nothing stored
// leaves the settings alone.
TEST_F(D3DScreen, SettingsSwitch) {
    struct Case {
        const char* what;
        int stored;  // -1 none, 0 false, 1 true
        bool want_before;
        bool want_after, test_after, three_d;
    } cases[] = {
        {"off", 0, true, false, true, false},
        {"on", 1, false, false, true, true},
        {"none", -1, true, true, false, false},
    };
    for (const Case& c : cases) {
        auto dev = std::make_unique<display_test::ScriptedDevice>();
        Lark::DisplaySettings s;
        s.width = 64;
        s.height = 32;
        s.want_3d = c.want_before;
        DDInterface d(s, std::move(dev));
        const bool value = c.stored == 1;
        Lark::apply_stored_3d_switch(c.stored < 0 ? nullptr : &value, d);
        EXPECT_EQ(d.settings().want_3d, c.want_after) << c.what;
        EXPECT_EQ(d.settings().test_3d, c.test_after) << c.what;
        EXPECT_EQ(d.is_3d(), c.three_d) << c.what;
        ASSERT_EQ(d.init(nullptr, true), DDInterface::RESULT_OK);
        EXPECT_EQ(d.d3d()->is_initialised(), c.three_d) << c.what;
        if (!c.three_d) {
            // Software: the screen image's surface takes the fill at once.
            d.get_screen_image()->fill_rect(IntRect(0, 0, 4, 4), Color(0x00FF00u), 0);
            EXPECT_GE(draw_surface_pixels(d)[0] & 0xFFFFFF, 0x00FE00u) << c.what;
            EXPECT_FALSE(d.d3d()->scene_open());
        }
    }
}

// The display runs the test once, when 3D or its test is wanted, and
// switches 3D on only for a wanted 3D that passed without a warning.
TEST_F(D3DScreen, DisplayRunsTheTest) {
    varnok_test::TempDir dir;
    varnok_test::ScopedCurrentFolder cwd(dir.path());
    dir.write("vhw.dat", "software\n");
    struct Case {
        bool want, test;
        bool ran, three_d;
    } cases[] = {{false, false, false, false}, {true, false, true, true}, {false, true, true, false}};
    for (const Case& c : cases) {
        auto dev = std::make_unique<display_test::ScriptedDevice>();
        Lark::DisplaySettings s;
        s.want_3d = c.want;
        s.test_3d = c.test;
        DDInterface d(s, std::move(dev));
        EXPECT_EQ(d.run_3d_test(), c.ran) << c.want << c.test;
        EXPECT_EQ(d.is_3d(), c.three_d) << c.want << c.test;
        EXPECT_FALSE(d.run_3d_test());  // once only
        if (c.ran) {
            EXPECT_EQ(d.tester()->failure_reason, "");
            EXPECT_EQ(d.tester()->renders, 5);
        }
    }
    // During demo playback nothing is rendered.
    Lark::DisplaySettings s;
    s.want_3d = true;
    DDInterface d(s, std::make_unique<display_test::ScriptedDevice>());
    EXPECT_TRUE(d.run_3d_test(true));
    EXPECT_EQ(d.tester()->renders, 0);
}

}  // namespace
