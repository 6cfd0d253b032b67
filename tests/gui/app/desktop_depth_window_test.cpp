// The game on X displays of 15 and 16 bits per pixel: the display's
// surfaces take the desktop's 16-bit layout (RGB 555 on a 15-bit display,
// RGB 565 on a 16-bit one), in a window and full screen (a desktop no
// larger than the game's window), and the picture is right: the first
// logo, as the X server holds the window and in the program's own
// screenshot, whose channels have the steps of the surfaces' layout. Run by
// the CTest entry desktop_depth_under_xvfb (the script
// tests/gui/app/desktop_depth_under_xvfb.sh does the X side); skipped in the
// ordinary run of the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

// Pearson correlation of the brightness of two 800 x 600 pictures; 0 when
// either is flat (a blank frame correlates with nothing).
double depth_test_correlation(const ImageLib::Image& a, const ImageLib::Image& b) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const double la = window_test::luminance(a.at(x, y)), lb = window_test::luminance(b.at(x, y));
            sa += la, sb += lb, saa += la * la, sbb += lb * lb, sab += la * lb, n += 1;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 1e-6 * n || vb <= 1e-6 * n) return 0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

struct DepthCase {
    const char* screen;  // Xvfb's screen: width x height x depth
    const char* masks;   // the surfaces' masks as the display logs them
    const char* shown;   // the display's log line of the way it shows
    // The steps of the screenshot's channels (the surfaces' bits moved to
    // the top of each byte): red, green, blue.
    int red_step, green_step, blue_step;
};

TEST(DesktopDepthUnderXvfb, SurfacesTakeTheDesktopsSixteenBitLayoutAndTheLogoShowsRight) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry desktop_depth_under_xvfb";
    const DepthCase cases[] = {
        // A 15-bit desktop larger than the window: windowed, RGB 555.
        {"1024x768x15", "red 0x7C00 green 0x03E0 blue 0x001F", "Window is", 8, 8, 8},
        // A 15-bit desktop of the window's size: full screen, RGB 555.
        {"800x600x15", "red 0x7C00 green 0x03E0 blue 0x001F", "Display is", 8, 8, 8},
        // A 16-bit desktop: RGB 565, green of six bits.
        {"1024x768x16", "red 0xF800 green 0x07E0 blue 0x001F", "Window is", 8, 4, 8},
    };
    const auto publisher = ImageLib::ReadPngFile(std::string(VARNOK_SOURCE_DIR) + "/data/logo/publisher.png");
    ASSERT_TRUE(publisher);
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.screen);
        varnok_test::TempDir dir;
        // The developer keys (F11 takes a screenshot) and a loading screen
        // that waits for its button (the close request ends the program
        // over it at once).
        ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@debug_keys", true},
                                                              {"loading_screen/@close_auto", false}}));
        const int code = window_test::run_script(dir, "app/desktop_depth_under_xvfb.sh", c.screen);
        if (code == 77) GTEST_SKIP() << dir.read("script.txt");
        ASSERT_EQ(code, 0) << dir.read("script.txt");

        const std::string log = dir.read("work/data/varnok/varnok.log");
        EXPECT_NE(log.find(std::string("Surfaces are 16 bits per pixel, ") + c.masks), std::string::npos) << log;
        EXPECT_NE(log.find(c.shown), std::string::npos) << log;

        const auto shot = ImageLib::ReadPngFile(dir.path("work/data/Tovrenna54/Varnok/_screenshots/image1.png"));
        ASSERT_TRUE(shot) << dir.read("script.txt");
        ASSERT_EQ(shot->width, 800);
        ASSERT_EQ(shot->height, 600);
        // The logo, faded in (the script waited for it in the window).
        EXPECT_GT(depth_test_correlation(*shot, *publisher), 0.95);
        // Every channel on its layout's steps, and the steps finer than
        // that met somewhere: the picture went through surfaces of the
        // layout, not of another one.
        std::set<int> greens;
        int off_step = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint32_t p = shot->at(x, y);
                const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
                off_step += (r % c.red_step) != 0 || (g % c.green_step) != 0 || (b % c.blue_step) != 0;
                greens.insert(g);
            }
        EXPECT_EQ(off_step, 0);
        bool finer_green = false;
        for (int g : greens) finer_green = finer_green || g % (2 * c.green_step) != 0;
        EXPECT_TRUE(finer_green) << "every green is a multiple of " << 2 * c.green_step;
    }
}

}  // namespace
