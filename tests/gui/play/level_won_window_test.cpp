// A new user wins a level of the differences mode in a real window on a
// virtual X display: the test's own campaign file puts demo_differences
// first, the player is named, "Play" leads through the opening comics to the
// campaign map, the first level's button opens the level, and clicks at the
// two differences and then on the opened door win it. The program's own
// screenshots show the scene, the differences gone and the level-complete
// dialog; the saved player has the level completed. Run by the CTest entry
// level_won_under_xvfb (the X side is tests/gui/campaign/campaign_under_xvfb.sh);
// skipped in the ordinary run of the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

using window_test::brightness;
using window_test::luminance;

// The share of clearly different pixels between a square of the right-hand
// picture at (x, y) and the same square of the left-hand one.
double share_unlike_left(const ImageLib::Image& image, int x, int y) {
    const int window_step = 405;  // window 1 of the level stands 405 pixels right of window 0
    const int size = 24;
    int unlike = 0;
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx)
            unlike += std::abs(luminance(image.at(x + dx, y + dy)) - luminance(image.at(x + dx - window_step, y + dy))) > 24;
    return double(unlike) / double(size * size);
}

TEST(LevelWonWindowUnderXvfb, ANewPlayerWinsTheDifferencesLevelFromTheCampaignByClicks) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry level_won_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    ASSERT_TRUE(window_test::fix_level_view(dir));
    {
        // The test's own campaign: the demo campaign with demo_differences
        // as its first level (and demo_by_title where that stood).
        const std::string path = "prog/data/logic/levels/campaign.xml";
        std::string campaign = dir.read(path);
        const std::string first = "fname=\"demo_by_title.xml\"", other = "fname=\"demo_differences.xml\"";
        const std::size_t a = campaign.find(first), b = campaign.find(other);
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        ASSERT_LT(a, b);
        campaign.replace(b, other.size(), first);
        campaign.replace(a, first.size(), other);
        dir.write(path, campaign);
    }
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Varnok.Comics]\ni=*\n[Varnok.Campaign]\ni=*\n"
                                     "[Varnok.GameScreen]\ni=*\nerrors=*\n[Varnok.Tutor]\ni=*\n");
    // The buttons as in the campaign's window test; then the level with
    // seed 5, as
    //   level_runner . data/logic/levels/demo_differences --seed 5
    // prints it: the cup and the bell are the two differences (both in the
    // right-hand picture), and their finding opens the door, whose click
    // ends the level.
    setenv("LEVEL_NAME", "demo_differences", 1);
    const int code = window_test::run_script(dir, "campaign/campaign_under_xvfb.sh",
                                             "Ann 400 396 400 225 695 569 168 298 400 396 "
                                             "445,142 731,130 340,452");
    unsetenv("LEVEL_NAME");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    ASSERT_TRUE(window_test::expect_first_level_won(dir, "demo_differences"));

    const auto game = ImageLib::ReadPngFile(dir.path("work/kept/game.png"));
    const auto complete = ImageLib::ReadPngFile(dir.path("work/kept/complete.png"));
    ASSERT_TRUE(game && complete) << dir.read("script.txt");
    ASSERT_EQ(game->width, 800);
    ASSERT_EQ(complete->width, 800);
    // The scene: both pictures drawn.
    EXPECT_GT(brightness(*game, 0, 0, 800, 600), 40.0);
    // The differences: at first the cup and the bell stand only in the
    // right-hand picture.
    for (const auto& [x, y] : {std::pair{436, 134}, std::pair{720, 122}})
        EXPECT_GT(share_unlike_left(*game, x, y), 0.2) << "a difference at " << x << ";" << y;
    // Once found, the bell (beside the dialog) is gone: the veil behind the
    // dialog dims the whole level alike (measured on the mushroom below,
    // no difference), and where the bright bell stood only the darker
    // window is left.
    const double veil = brightness(*complete, 710, 268, 50, 50) / brightness(*game, 710, 268, 50, 50);
    EXPECT_LT(brightness(*complete, 712, 130, 44, 50), 0.8 * veil * brightness(*game, 712, 130, 44, 50))
        << "the bell gone";
    // The level-complete dialog over the middle of the won level.
    EXPECT_GT(window_test::changed_share(*complete, *game, 200, 160, 400, 280), 0.3) << "the dialog";
}

}  // namespace
