/*
 * Tests how the display starts up over scripted devices. One test checks only the pure layout
 * function; the others run the whole DDInterface init and check window placement, display modes,
 * the refresh clamp, pixel-format tables, surface formats taken from the desktop, failure codes,
 * release with re-init, and image registration. Each test hands a device's ownership to a
 * DDInterface and keeps a raw pointer to it, so it can read what init asked the device to do.
 * set_3d is always called before the init it should affect. Every init gets a null window.
 */
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "framework/graphics/memory_image.h"
#include "framework/raster/raster.h"
#include "framework/util/matrix.h"

namespace {

using display_test::Fail;
using display_test::ScriptedDevice;
using Lark::DDInterface;
using Lark::DisplaySettings;
using Lark::IntRect;

TEST(DisplayLayout, LetterboxCases) {
    struct Case {
        const char* name;
        bool windowed, use_3d, fixed, stretch;
        Lark::AspectRatio fixed_ratio;
        int32_t desk_w, desk_h;
        int32_t display_w, display_h, draw_w;
        bool letterboxed;
        IntRect presentation;
    } cases[] = {
        {"window 4:3 fixed", true, false, true, false, {4, 3}, 1920, 1080, 800, 600, 800, false, {0, 0, 800, 600}},
        {"window 5:4 fixed", true, false, true, false, {5, 4}, 1920, 1080, 800, 600, 800, false, {0, 0, 800, 600}},
        {"window 16:9 fixed", true, false, true, false, {16, 9}, 1920, 1080, 1066, 600, 800, true, {133, 0, 800, 600}},
        {"window 16:9 stretched", true, false, true, true, {16, 9}, 1920, 1080, 1066, 600, 1066, true, {0, 0, 1066, 600}},
        {"window 16:9 not fixed", true, false, false, false, {16, 9}, 1920, 1080, 800, 600, 800, false, {0, 0, 800, 600}},
        {"full 3D 16:9 desktop", false, true, false, false, {4, 3}, 1920, 1080, 1920, 1080, 800, true, {240, 0, 1440, 1080}},
        {"full 3D 16:9 stretched", false, true, false, true, {4, 3}, 1920, 1080, 1920, 1080, 1066, true, {0, 0, 1920, 1080}},
        {"full 3D 5:4 desktop", false, true, false, false, {4, 3}, 1280, 1024, 800, 600, 800, false, {0, 0, 800, 600}},
        {"full no 3D 16:9 desktop", false, false, false, false, {4, 3}, 1920, 1080, 800, 600, 800, false, {0, 0, 800, 600}},
        {"full no 3D 21:9 stretched", false, false, true, true, {16, 9}, 2560, 1080, 800, 600, 800, false, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        DisplaySettings s;
        s.fixed_aspect = c.fixed;
        s.fixed_aspect_ratio = c.fixed_ratio;
        s.stretch_aspect = c.stretch;
        // A pure computation with no device. For a fixed 16:9 window at height 600 the width is
        // 600 * 16 / 9 = 1066 (truncated), and the 800-wide picture sits at (1066 - 800) / 2 =
        // 133; stretching draws all 1066. For full screen with 3D on a 1920 x 1080 desktop, 4:3
        // gives 1080 * 4 / 3 = 1440 wide at (1920 - 1440) / 2 = 240. None of the full-screen cases
        // without 3D is letterboxed.
        const Lark::DisplayLayout l = Lark::compute_display_layout(s, c.windowed, c.use_3d, c.desk_w, c.desk_h);
        EXPECT_EQ(l.display_width, c.display_w) << c.name;
        EXPECT_EQ(l.display_height, c.display_h) << c.name;
        EXPECT_EQ(l.draw_width, c.draw_w) << c.name;
        EXPECT_EQ(l.letterboxed, c.letterboxed) << c.name;
        EXPECT_EQ(l.presentation, c.presentation) << c.name;
    }
}

TEST(DisplayInit, WindowedLetterboxWidensAndCentresTheWindow) {
    auto dev = std::make_unique<ScriptedDevice>();
    ScriptedDevice* d = dev.get();
    DisplaySettings s;
    s.fixed_aspect = true;
    s.fixed_aspect_ratio = Lark::AspectRatio(16, 9);
    DDInterface display(s, std::move(dev));
    ASSERT_EQ(display.init(nullptr, true), DDInterface::RESULT_OK);
    // The window is widened to 1066 and moved left by the 133-pixel bar, so the 800-wide picture
    // still starts at the client origin: 167 + 133 = 300.
    EXPECT_EQ(display.presentation_rect(), IntRect(133, 0, 800, 600));
    EXPECT_EQ(d->placed_w, 1066);
    EXPECT_EQ(d->placed_h, 600);
    EXPECT_EQ(d->placed_x, 300 - 133);
    EXPECT_EQ(d->placed_y, 200);
    // The draw surface and the screen image keep the 800 drawn width; the bars lie outside them.
    EXPECT_EQ(display.draw_surface()->width(), 800);
    EXPECT_EQ(display.get_screen_image()->get_width(), 800);
}

TEST(DisplayInit, FullScreenWith3DSetsTheDesktopMode) {
    auto dev = std::make_unique<ScriptedDevice>();
    ScriptedDevice* d = dev.get();
    DDInterface display(DisplaySettings{}, std::move(dev));
    display.set_3d(true);
    // With 3D, full screen switches to the desktop's 1920 x 1080 and pillarboxes the 4:3 picture
    // at 240.
    ASSERT_EQ(display.init(nullptr, false), DDInterface::RESULT_OK);
    EXPECT_EQ(d->mode_w, 1920);
    EXPECT_EQ(d->mode_h, 1080);
    EXPECT_EQ(display.presentation_rect(), IntRect(240, 0, 1440, 1080));
    display.set_3d(false);
    // Re-init on the same object without 3D switches to the settings' 800 x 600 with no bars, and
    // the count shows both inits.
    ASSERT_EQ(display.init(nullptr, false), DDInterface::RESULT_OK);
    EXPECT_EQ(d->mode_w, 800);
    EXPECT_EQ(display.presentation_rect(), IntRect(0, 0, 800, 600));
    EXPECT_EQ(display.init_count(), 2);
}

TEST(DisplayInit, MonitorFrequencyIsClampedAndMarksVsyncBroken) {
    struct Case {
        int32_t hz, rate, period;
        bool broken;
    } cases[] = {{0, 60, 16, true}, {59, 60, 16, true}, {60, 60, 16, false},
                 {75, 75, 13, false}, {100, 100, 10, false}, {120, 100, 10, true}};
    for (const Case& c : cases) {
        auto dev = std::make_unique<ScriptedDevice>();
        dev->desktop.refresh_hz = c.hz;
        DDInterface display(DisplaySettings{}, std::move(dev));
        ASSERT_EQ(display.init(nullptr, true), DDInterface::RESULT_OK);
        EXPECT_EQ(display.refresh_rate(), c.rate) << c.hz;
        EXPECT_EQ(display.refresh_period(), c.period) << c.hz;
        EXPECT_EQ(display.vsync_broken(), c.broken) << c.hz;
    }
}

TEST(DisplayInit, PixelTablesOf565And555) {
    auto d565 = display_test::make_display(16);
    ASSERT_TRUE(d565);
    const Lark::DisplayFormat& f = d565->format();
    // 565: red shifts by 11 and green has 6 bits.
    EXPECT_EQ(f.shift[0], 11);
    EXPECT_EQ(f.count[1], 6);
    EXPECT_TRUE(f.red_high);
    // Each saturation table has twice the channel maximum plus one entries (63 = 2 * 31 + 1, 127 =
    // 2 * 63 + 1). It maps a sum of two channel values down to at most the maximum, so 40 stays 40
    // and 126 becomes 63.
    ASSERT_EQ(f.saturation[0].size(), 63u);
    ASSERT_EQ(f.saturation[1].size(), 127u);
    ASSERT_EQ(f.saturation[2].size(), 63u);
    for (int k = 0; k < 63; ++k)
        EXPECT_EQ(f.saturation[0][size_t(k)], std::min(k, 31));
    EXPECT_EQ(f.saturation[1][126], 63);
    EXPECT_EQ(f.saturation[1][40], 40);
    // component holds an 8-bit value scaled into the channel and shifted into place: 255 gives 31
    // << 11 = 0xF800, but 128 gives 15 steps, not 16, so 0x7800.
    EXPECT_EQ(f.component[0][255], 0xF800u);
    EXPECT_EQ(f.component[0][128], 0x7800u);
    EXPECT_EQ(f.component[1][255], 0x07E0u);
    EXPECT_EQ(f.component[2][0], 0u);

    auto d555 = display_test::make_display(16, 32, 16, platform::PixelFormat::rgb555());
    ASSERT_TRUE(d555);
    const Lark::DisplayFormat& g = d555->format();
    // 555: red shifts by 10, green has 5 bits, so green's saturation has 63 entries, and green 128
    // gives 15 << 5 = 0x01E0.
    EXPECT_EQ(g.shift[0], 10);
    EXPECT_EQ(g.count[1], 5);
    EXPECT_EQ(g.saturation[1].size(), 63u);
    EXPECT_EQ(g.component[0][255], 0x7C00u);
    EXPECT_EQ(g.component[1][128], 0x01E0u);
}

// The platform's device with a desktop of the test's choosing: the
// surfaces are the platform's own, of the format the display asks for.
struct DesktopOfTheTest : Lark::DisplayDevice {
    platform::DesktopMode desktop{1920, 1080, 32, 60};
    // Only the desktop and the mode switch are overridden; every other device call is the base
    // class's.
    platform::DesktopMode desktop_mode(platform::NativeWindow*) override { return desktop; }
    // Full screen switches no mode here (the platform's answer depends on
    // the video system the tests run with).
    uint32_t set_display_mode(int32_t, int32_t, int32_t) override { return platform::SURFACE_OK; }
};

// The surfaces of 16 bits take the desktop's layout when it is RGB 555 or
// RGB 565, in a window and full screen (which shows on the desktop as it
// is); any other 16-bit layout, or one not known, gives RGB 565, and 32
// bits are 0x00RRGGBB whatever the desktop.
TEST(DisplayInit, SixteenBitSurfacesTakeTheDesktopsLayout) {
    const platform::PixelFormat rgb555 = platform::PixelFormat::rgb555(), rgb565 = platform::PixelFormat::rgb565(),
                                xrgb = platform::PixelFormat::xrgb8888();
    struct Case {
        const char* name;
        bool windowed;
        int32_t fullscreen_depth;
        platform::PixelFormat desktop;  // its depth and masks (0: not known)
        platform::PixelFormat surfaces;
    } cases[] = {
        {"window, 555 desktop", true, 32, rgb555, rgb555},
        {"window, 565 desktop", true, 32, rgb565, rgb565},
        {"window, 16-bit desktop of unknown layout", true, 32, {16, 0, 0, 0}, rgb565},
        {"window, BGR 565 desktop", true, 32, {16, 0x001F, 0x07E0, 0xF800}, rgb565},
        {"window, 32-bit desktop", true, 16, xrgb, xrgb},
        {"full screen of 16 bits, 555 desktop", false, 16, rgb555, rgb555},
        {"full screen of 16 bits, 565 desktop", false, 16, rgb565, rgb565},
        {"full screen of 16 bits, 32-bit desktop", false, 16, xrgb, rgb565},
        {"full screen of 32 bits, 555 desktop", false, 32, rgb555, xrgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = std::make_unique<DesktopOfTheTest>();
        // The case's depth and masks become the desktop mode that init reads.
        dev->desktop.bits_per_pixel = c.desktop.bits;
        dev->desktop.red_mask = c.desktop.red_mask;
        dev->desktop.green_mask = c.desktop.green_mask;
        dev->desktop.blue_mask = c.desktop.blue_mask;
        DisplaySettings s;
        s.fullscreen_depth = c.fullscreen_depth;
        DDInterface display(s, std::move(dev));
        // Every case gets RESULT_OK; only the format chosen differs.
        ASSERT_EQ(display.init(nullptr, c.windowed), DDInterface::RESULT_OK);
        ASSERT_NE(display.draw_surface(), nullptr);
        EXPECT_EQ(display.draw_surface()->format(), c.surfaces);
        const Lark::DisplayFormat& f = display.format();
        EXPECT_EQ(f.bits, c.surfaces.bits);
        EXPECT_EQ(f.mask[0], c.surfaces.red_mask);
        EXPECT_EQ(f.mask[1], c.surfaces.green_mask);
        EXPECT_EQ(f.mask[2], c.surfaces.blue_mask);
        // The images' surfaces too.
        std::shared_ptr<platform::Surface> image;
        // Images created later through the display get the same format as the draw surface.
        ASSERT_EQ(display.create_surface(8, 8, platform::SurfaceMemory::system, image), platform::SURFACE_OK);
        EXPECT_EQ(image->format(), c.surfaces);
    }
}

// On the surfaces of a 555 desktop (3D off) a transformed picture with
// alpha goes through the rasteriser's RGB 555 fillers that blend by the
// texel's alpha: a white texel of alpha 128 over white gives 30/31 less a
// step (0x77BD), a red one over blue (15, 0, 14), an opaque one its colour
// packed, bit 15 clear.
TEST(DisplayInit, TransformedPicturesBlendIntoTheSurfacesOfA555Desktop) {
    // Filled before any drawing, since draw_image_matrix below goes through the rasteriser.
    Lark::fill_triangle_variant_table();
    auto dev = std::make_unique<DesktopOfTheTest>();
    dev->desktop.bits_per_pixel = 16;
    dev->desktop.red_mask = 0x7C00;
    dev->desktop.green_mask = 0x03E0;
    dev->desktop.blue_mask = 0x001F;
    DisplaySettings s;
    s.width = 12;
    s.height = 12;
    DDInterface display(s, std::move(dev));
    ASSERT_EQ(display.init(nullptr, true), DDInterface::RESULT_OK);
    struct Case {
        uint32_t texel, background;
        // background_555 is the background packed as 555 (white 0x7FFF, blue 0x001F, black 0);
        // drawn is the expected word under the picture.
        uint32_t background_555, drawn;
    } cases[] = {
        {0x80FFFFFFu, 0xFFFFFFFFu, 0x7FFF, 0x77BD},
        {0x80FF0000u, 0xFF0000FFu, 0x001F, 0x3C0E},
        {0xFFFF8040u, 0xFF000000u, 0x0000, 0x7E08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texel);
        Lark::MemoryImage picture;
        const std::vector<uint32_t> texels(16, c.texel);
        picture.set_bits(texels.data(), 4, 4);
        Lark::DDImage screen(&display);
        const std::vector<uint32_t> ground(144, c.background);
        // The 12 x 12 screen image is filled with the background, which its 555 surface stores
        // packed.
        screen.set_bits(ground.data(), 12, 12);
        // The picture's middle at (5, 5): pixels 3 to 6 each way.
        screen.draw_image_matrix(&picture, 5.5f, 5.5f, Lark::Matrix3x3(), IntRect(0, 0, 12, 12),
                                 Lark::opaque_white, 0, IntRect(0, 0, 4, 4), false);
        const std::vector<uint32_t> pixels = display_test::surface_pixels(screen);
        ASSERT_EQ(pixels.size(), 144u);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool under = x >= 3 && x <= 6 && y >= 3 && y <= 6;
                // Every pixel outside the 4 x 4 square must keep the packed background.
                EXPECT_EQ(pixels[size_t(y * 12 + x)], under ? c.drawn : c.background_555) << x << "," << y;
            }
    }
}

// Each failure maps to its own code from 1 to 7, and the error text pairs the failing step with
// the mode. Desktops of 24 or 8 bits are rejected with code 6. Cooperative and mode failures use
// full screen, since only exclusive requests fail. Code 7 has the same text as an unknown code
// such as -1.
TEST(DisplayInit, EachResultCodeComesFromItsFailure) {
    struct Case {
        Fail fail;
        bool windowed, use_3d;
        int32_t desktop_bits;
        int32_t code;
        const char* text;
        const char* error;
    } cases[] = {
        {Fail::clipper, true, false, 32, 1, "RESULT_FAIL", "CreateClipper Windowed: DSERR_GENERIC"},
        {Fail::create, true, false, 32, 2, "RESULT_DD_CREATE_FAIL", "DirectDrawCreate: DSERR_GENERIC"},
        {Fail::surface, true, false, 32, 3, "RESULT_SURFACE_FAIL",
         "CreateSurface Windowed Primary: DDERR_OUTOFVIDEOMEMORY"},
        {Fail::cooperative, false, false, 32, 4, "RESULT_EXCLUSIVE_FAIL",
         "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
        {Fail::mode, false, false, 32, 5, "RESULT_DISPCHANGE_FAIL",
         "SetDisplayMode FullScreen: DDERR_INVALIDMODE"},
        {Fail::none, true, false, 24, 6, "RESULT_INVALID_COLORDEPTH",
         "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {Fail::none, true, false, 8, 6, "RESULT_INVALID_COLORDEPTH",
         "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {Fail::start_3d, true, true, 32, 7, "RESULT_UNKNOWN", "3D init error: no device"},
    };
    for (const Case& c : cases) {
        auto dev = std::make_unique<ScriptedDevice>();
        dev->fail = c.fail;
        dev->desktop.bits_per_pixel = c.desktop_bits;
        DDInterface display(DisplaySettings{}, std::move(dev));
        display.set_3d(c.use_3d);
        const int32_t code = display.init(nullptr, c.windowed);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(DDInterface::result_to_text(code), c.text);
        EXPECT_EQ(display.error_text(), c.error) << c.text;
        // A failed init leaves the display uninitialised, and present then returns false.
        EXPECT_FALSE(display.is_initialised());
        EXPECT_FALSE(display.present());
    }
    EXPECT_EQ(DDInterface::result_to_text(0), "RESULT_OK");
    EXPECT_EQ(DDInterface::result_to_text(-1), "RESULT_UNKNOWN");
}

TEST(DisplayInit, ReleaseAllStopsPresentingAndInitCanRunAgain) {
    auto d = display_test::make_display(32);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->present());
    // release_all also drops the screen image, and the same object can then be initialised again.
    d->release_all();
    EXPECT_FALSE(d->is_initialised());
    EXPECT_FALSE(d->present());
    EXPECT_EQ(d->get_screen_image(), nullptr);
    ASSERT_EQ(d->init(nullptr, true), DDInterface::RESULT_OK);
    EXPECT_TRUE(d->present());
}

TEST(DisplayInit, ImagesRegisterWithTheDisplay) {
    auto d = display_test::make_display(32);
    ASSERT_TRUE(d);
    // Each DDImage registers with the display when constructed and leaves when destroyed; base
    // already counts the screen image.
    const size_t base = d->image_count();  // the screen image
    {
        Lark::DDImage a(d.get()), b(d.get());
        EXPECT_EQ(d->image_count(), base + 2);
    }
    EXPECT_EQ(d->image_count(), base);
}

}  // namespace
