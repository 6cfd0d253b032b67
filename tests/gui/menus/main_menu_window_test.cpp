// The game's first start in a real window on a virtual X display: a player
// is created through the new-player dialog by typed input and a click on
// "ok", and the main menu that greets the player is compared with a golden
// picture within a tolerance for its moving scenery (water, fog, owl,
// spider). Run by the CTest entry main_menu_under_xvfb (the X side is
// tests/gui/menus/main_menu_under_xvfb.sh); skipped in the ordinary run of the
// test program.
//
// To rewrite the golden picture after an intended change of the menu or
// its data: VARNOK_WINDOW_TESTS=1 VARNOK_UPDATE_GOLDEN=1 ./tests/test_gui
// --gtest_filter='MainMenuWindowUnderXvfb.*' (from build-test; the run
// fails on purpose), look at tests/fixtures/gui/main_menu.png, then run
// again without VARNOK_UPDATE_GOLDEN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/profiles.h"
#include "framework/imagefile/image_files.h"
#include "tests/common/golden.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {


const std::string source = VARNOK_SOURCE_DIR;

TEST(MainMenuWindowUnderXvfb, AFirstPlayerIsCreatedByTypingAndTheMenuGreetsHim) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry main_menu_under_xvfb";
    varnok_test::TempDir dir;
    // The program's folder with the developer keys (F11 takes a screenshot),
    // no logos and a loading screen that closes by itself.
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    // The screens say when their dialogs take input (the script waits for it).
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n");
    // The demo's new-player dialog (480 x 330, centred at (160, 135)) has
    // its 150 x 42 "ok" at (165, 240) when there is no cancel.
    const std::string golden = source + "/tests/fixtures/gui/main_menu.png";
    const int code = window_test::run_script(dir, "menus/main_menu_under_xvfb.sh", "Ann 400 396 '" + golden + "'");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // The typed name became the one player.
    {
        tovre::varnok::core::Profiles profiles;
        profiles.open(dir.path("work/data/Tovrenna54/Varnok/saves/profiles.dat"));
        ASSERT_EQ(profiles.count(), 1u);
        EXPECT_EQ(profiles.at(0)->name(), "Ann");
    }

    const std::string shot_path = dir.path("work/data/Tovrenna54/Varnok/_screenshots/image1.png");
    ImageLib::ImagePtr shot = ImageLib::ReadPngFile(shot_path);
    ASSERT_TRUE(shot) << dir.read("script.txt");
    ASSERT_EQ(shot->width, 800);
    ASSERT_EQ(shot->height, 600);

    // The menu over its background: the buttons, the greeting and the logos
    // stand where the bare background has sky and hedges.
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/backgrounds/main_menu.png");
    ASSERT_TRUE(background);
    EXPECT_GT(window_test::changed_share(*shot, *background, 290, 200, 220, 236), 0.5) << "the four buttons";
    EXPECT_GT(window_test::changed_share(*shot, *background, 330, 150, 140, 30), 0.05) << "the greeting";
    // (Between the title, where stars rise with 3D, and the change-player
    // button.)
    EXPECT_LT(window_test::changed_share(*shot, *background, 240, 0, 380, 140), 0.05) << "the sky stays as painted";

    std::vector<uint32_t> pixels(size_t(800 * 600));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) pixels[size_t(y) * 800 + size_t(x)] = shot->at(x, y) | 0xFF000000u;
    // The stars over the title, the spider on its thread, the owl's eyes,
    // the fog and the water move (their places in the demo skin); the rest
    // of the menu is drawn alike in every run. Measured over seven runs:
    // outside the moving parts no pixel differed at all, inside them up to
    // 21 % of the pixels by more than 8 and 1.8 % by more than 40. So a
    // still pixel may differ by 8 at most, and only a few dozen may (a word
    // of the greeting changes hundreds); in the moving parts a share of 8 %
    // may differ by more than 40.
    varnok_test::GoldenTolerance tolerance;
    tolerance.max_difference = 8;
    tolerance.max_share = 0.0001;
    tolerance.moving = {{75, 0, 100, 130}, {580, 200, 40, 175}, {696, 300, 48, 20}, {80, 380, 640, 110}, {240, 450, 320, 90}};
    tolerance.moving_difference = 40;
    tolerance.moving_share = 0.08;
    varnok_test::expect_golden_png_near(golden, 800, 600, pixels, tolerance);
}

}  // namespace
