// Full screen from the options dialog on an X server without a window
// manager: a new user opens the options and clicks the full-screen box.
// The window the program then shows must really cover the screen (nobody
// else makes it so), the frame must fill it (the window's pixels are the
// program's own screenshot scaled to the window), and a click on the
// full-screen box where the window shows it must reach that box (the
// program goes back to a window; the music slider above it is left alone).
// Run by the CTest entry full_screen_under_xvfb (the X side is
// tests/gui/menus/full_screen_under_xvfb.sh); skipped in the ordinary run of
// the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"
#include "tovre/config/config_document.h"

namespace {

// The lines "NAME... W H" of the script's sizes.txt, by NAME.
std::map<std::string, std::pair<int, int>> read_window_sizes(const std::string& text) {
    std::map<std::string, std::pair<int, int>> sizes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t height_at = line.rfind(' ');
        const std::size_t width_at = height_at == std::string::npos ? height_at : line.rfind(' ', height_at - 1);
        if (width_at == std::string::npos) continue;
        sizes[line.substr(0, width_at)] = {std::atoi(line.c_str() + width_at + 1),
                                           std::atoi(line.c_str() + height_at + 1)};
    }
    return sizes;
}

// The share of a grid of the window's pixels (every 4th in both ways) that
// show no pixel of the frame near the place the frame scaled to the window
// puts there (within one frame pixel, as point sampling may round either
// way; brightness within 24).
double share_not_from_frame(const ImageLib::Image& window, const ImageLib::Image& frame) {
    int sampled = 0, differing = 0;
    for (int y = 0; y < window.height; y += 4) {
        for (int x = 0; x < window.width; x += 4) {
            const int fx = int(std::lround((x + 0.5) * frame.width / window.width - 0.5));
            const int fy = int(std::lround((y + 0.5) * frame.height / window.height - 0.5));
            const double seen = window_test::luminance(window.at(x, y));
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int px = fx + dx, py = fy + dy;
                    found = px >= 0 && py >= 0 && px < frame.width && py < frame.height &&
                            std::abs(window_test::luminance(frame.at(px, py)) - seen) <= 24;
                }
            ++sampled;
            differing += !found;
        }
    }
    return double(differing) / double(sampled);
}

TEST(FullScreenWindowUnderXvfb, TheWindowCoversTheScreenAndThePictureAndThePointerAgree) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry full_screen_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}}));
    dir.write("prog/varnok.log.ini",
              "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Lark.Window]\ni=*\n");
    // In the 800 x 600 frame: the new-player dialog's "ok", the main menu's
    // "Options" (290, 262, 220 x 50); the options dialog (560 x 460) stands
    // at (120, 70) with its full-screen box (90, 252, 32 x 32) below the
    // music and sound sliders and its "ok" (340, 392, 150 x 42).
    const int code = window_test::run_script(dir, "menus/full_screen_under_xvfb.sh",
                                             "Ann 400 396 400 287 226 338 535 483 800 600");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");

    // (What the script kept before a failure is looked at first: it says
    // more than where the script stopped.)
    const auto sizes = read_window_sizes(dir.read("work/kept/sizes.txt"));
    ASSERT_EQ(sizes.count("screen"), 1u) << dir.read("script.txt");
    const std::pair<int, int> screen = sizes.at("screen");
    // A screen of the frame's size would not tell a stretched window from
    // an untouched one.
    ASSERT_GT(screen.first, 800);
    ASSERT_GT(screen.second, 600);
    const auto size_named = [&sizes](const std::string& name) {
        return sizes.count(name) ? sizes.at(name) : std::make_pair(0, 0);
    };
    EXPECT_EQ(size_named("full screen"), screen) << "the full-screen window as the X server has it";
    EXPECT_EQ(size_named("windowed"), std::make_pair(800, 600));

    ImageLib::ImagePtr frame = ImageLib::ReadPngFile(dir.path("work/kept/frame.png"));
    ImageLib::ImagePtr window = ImageLib::ReadPngFile(dir.path("work/kept/window.png"));
    ASSERT_TRUE(frame && window) << dir.read("script.txt");
    ASSERT_EQ(std::make_pair(frame->width, frame->height), std::make_pair(800, 600));
    EXPECT_EQ(std::make_pair(window->width, window->height), screen);
    // The frame, scaled to the window, is what the window shows: no part
    // cropped, magnified or left black (the main menu's scenery moves a
    // little between the screenshot and the look at the window).
    EXPECT_LT(share_not_from_frame(*window, *frame), 0.03);
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // The click on the box where the window showed it switched back (the
    // script waited for the window); nothing else changed.
    tovre::larkui::ConfigDocument user, shipped;
    ASSERT_TRUE(user.load(dir.path("work/kept/user.cfg.xml")));
    ASSERT_TRUE(shipped.load(dir.path("prog/config/config_user.cfg.xml")));
    EXPECT_FALSE(user.get_bool("screen/@full_screen", true)) << dir.read("work/kept/user.cfg.xml");
    EXPECT_EQ(user.get_int("music/@volume", -1), shipped.get_int("music/@volume", -2))
        << dir.read("work/kept/user.cfg.xml");
}

}  // namespace
