// A demo level in a real window on a virtual X display: the test program
// tools/level_entry opens demo_by_title over the main menu as the campaign
// does, under its loading screen; tests/gui/play/level_under_xvfb.sh takes
// the program's own screenshot once it plays, which is compared here with
// a golden picture within a tolerance. Run by the CTest entry
// level_under_xvfb; skipped in the ordinary run of the test program.
//
// To rewrite the golden picture after an intended change of the scene or
// its data: VARNOK_WINDOW_TESTS=1 VARNOK_UPDATE_GOLDEN=1 ./tests/test_gui
// --gtest_filter='LevelWindowUnderXvfb.*' (from build-test; the run fails
// on purpose), look at tests/fixtures/gui/level_demo_by_title.png, then run
// again without VARNOK_UPDATE_GOLDEN.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "tests/common/golden.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

const std::string source = VARNOK_SOURCE_DIR;

TEST(LevelWindowUnderXvfb, TheBusiestDemoLevelShowsItsWholeScene) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry level_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/level_entry",
                               dir.path("prog/level_entry"));
    // The close question says in the log when it takes keys.
    dir.write("prog/level_entry.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n");
    const int code = window_test::run_script(dir, "play/level_under_xvfb.sh", "data/logic/levels/demo_by_title 5");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    const std::string shot_path = dir.path("work/data/Tovrenna54/Varnok/_screenshots/image1.png");
    ImageLib::ImagePtr shot = ImageLib::ReadPngFile(shot_path);
    ASSERT_TRUE(shot) << dir.read("script.txt");
    ASSERT_EQ(shot->width, 800);
    ASSERT_EQ(shot->height, 600);
    if (const char* keep = std::getenv("VARNOK_KEEP_SHOTS"))
        std::filesystem::copy_file(shot_path, std::string(keep) + "/level_demo_by_title.png",
                                   std::filesystem::copy_options::overwrite_existing);

    // The painted room shows behind the objects: its wall below the in-game
    // panel (the back plane does not scroll) is where nothing stands.
    ImageLib::ImagePtr room = ImageLib::ReadPngFile(source + "/data/gui/objects/room_study.png");
    ASSERT_TRUE(room);
    EXPECT_LT(window_test::changed_share(*shot, *room, 300, 135, 140, 50), 0.05) << "the room's wall";
    // The objects stand on the front plane over it, left of the door (of
    // which only a half shows at the right edge): about a tenth of the
    // area, where the bare room changes nothing.
    EXPECT_GT(window_test::changed_share(*shot, *room, 100, 150, 600, 420), 0.08) << "the objects";

    std::vector<uint32_t> pixels(size_t(800 * 600));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) pixels[size_t(y) * 800 + size_t(x)] = shot->at(x, y) | 0xFF000000u;
    // The panel's small ghosts roam their box and its clock (below the menu
    // and map buttons) counts.
    const varnok_test::GoldenTolerance tolerance{40, 0.02, {{0, 0, 180, 66}, {580, 0, 220, 62}}, 0, 1.0};
    varnok_test::expect_golden_png_near(source + "/tests/fixtures/gui/level_demo_by_title.png", 800, 600, pixels,
                                        tolerance);
}

// Misses on bare floor bring the big foul ghost with its life bar; hits
// where the program reports it drive it off; a take shows its stars. The
// screenshots are the program's own: before, with the ghost, at the take.
TEST(LevelWindowUnderXvfb, MissesBringTheBigGhostHitsDriveItOffAndATakeShowsStars) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry level_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    // The view stays where it starts while the ghost is chased near the edges.
    ASSERT_TRUE(window_test::fix_level_view(dir));
    std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/level_entry",
                               dir.path("prog/level_entry"));
    // The task list's log lines name the tasks it shows.
    dir.write("prog/level_entry.log.ini", "[!]\n=*\n[Varnok.TasksList]\ni=*\n[LarkUi.Screens]\ni=*\n");
    // With seed 5 the floor at (330, 570) is bare and the first tasks'
    // objects stand at these points (tools/level_runner .
    // data/logic/levels/demo_by_title --seed 5 prints where each lies).
    // Which tasks come first depends on the random numbers that the
    // panel's ghosts draw before: the script takes one the list shows.
    const int code = window_test::run_script(dir, "play/level_ghost_under_xvfb.sh",
                                             "data/logic/levels/demo_by_title 5 330,570 Hat=660,228 Coin=200,352 "
                                             "Book=258,222 Clock=560,220");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt") << dir.read("work/out.txt");

    std::vector<ImageLib::ImagePtr> shots;
    for (int i = 1; i <= 3; ++i) {
        const std::string path = dir.path("work/data/Tovrenna54/Varnok/_screenshots/image" + std::to_string(i) + ".png");
        shots.push_back(ImageLib::ReadPngFile(path));
        ASSERT_TRUE(shots.back()) << path;
        ASSERT_EQ(shots.back()->width, 800);
        ASSERT_EQ(shots.back()->height, 600);
        if (const char* keep = std::getenv("VARNOK_KEEP_SHOTS"))
            std::filesystem::copy_file(path, std::string(keep) + "/level_ghost_" + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    const ImageLib::Image &before = *shots[0], &ghost = *shots[1], &take = *shots[2];
    // No blank frames.
    for (const auto& shot : shots) EXPECT_GT(window_test::brightness(*shot, 0, 140, 800, 460), 30.0);
    // The big ghost changes a part of the playfield below the panel, and its
    // life bar shows at the bottom middle.
    EXPECT_GT(window_test::changed_share(before, ghost, 0, 140, 800, 460), 0.02) << "the big ghost";
    EXPECT_GT(window_test::changed_share(before, ghost, 310, 578, 180, 12), 0.5) << "its life bar";
    // The ghost and its bar are gone; where the taken object fades among
    // its stars the scene has changed.
    EXPECT_LT(window_test::changed_share(before, take, 310, 578, 180, 12), 0.1) << "no life bar";
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(dir.read("work/take.txt").c_str(), "%d,%d", &x, &y), 2);
    EXPECT_GT(window_test::changed_share(before, take, x - 50, y - 50, 100, 100), 0.1) << "the stars at " << x << "," << y;
    const std::string out = dir.read("work/out.txt");
    EXPECT_NE(out.find("\nghost gone\n"), std::string::npos);
}

}  // namespace
