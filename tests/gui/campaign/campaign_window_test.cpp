// A new user's way into the campaign in a real window on a virtual X
// display: the first player is named, "Play" opens the opening comics,
// which are clicked through to the campaign map (compared with a golden
// picture once its buttons have faded in), and the first level's button
// opens the level's comics and then the level on the game screen. The level
// is won by clicks on its objects (the level and its level-complete dialog
// compared with golden pictures, the panel's moving band left out), and the
// map comes back without the level's button; the player's saved progress has the level completed. Run
// by the CTest entry
// campaign_under_xvfb (the X side is tests/gui/campaign/campaign_under_xvfb.sh);
// skipped in the ordinary run of the test program.
//
// To rewrite the golden pictures after an intended change of the campaign
// screen, the level's screen or their data: VARNOK_WINDOW_TESTS=1
// VARNOK_UPDATE_GOLDEN=1 ./tests/test_gui
// --gtest_filter='CampaignWindowUnderXvfb.*' (from build-test; the run fails
// on purpose), look at tests/fixtures/gui/campaign_map.png,
// level_by_title.png and level_complete.png, then run again without
// VARNOK_UPDATE_GOLDEN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "framework/imagefile/image_files.h"
#include "tests/common/golden.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

const std::string source = VARNOK_SOURCE_DIR;

using window_test::brightness;

// A screenshot the script kept.
ImageLib::ImagePtr screenshot(const varnok_test::TempDir& dir, const std::string& name) {
    return ImageLib::ReadPngFile(dir.path("work/kept/" + name + ".png"));
}

// A screenshot's pixels, opaque, rows top to bottom.
std::vector<uint32_t> opaque_pixels(const ImageLib::Image& shot) {
    std::vector<uint32_t> pixels(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) pixels[size_t(y) * size_t(shot.width) + size_t(x)] = shot.at(x, y) | 0xFF000000u;
    return pixels;
}

// Runs campaign_under_xvfb.sh for the player "Ann" in a prepared program
// folder; its exit code (-1 when the folder could not be prepared).
int run_campaign_script(const varnok_test::TempDir& dir) {
    if (!window_test::prepare_program_folder(
            dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}) ||
        !window_test::fix_level_view(dir))
        return -1;
    // The screens' own log lines tell the script what is shown.
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Varnok.Comics]\ni=*\n[Varnok.Campaign]\ni=*\n"
                                     "[Varnok.GameScreen]\ni=*\nerrors=*\n[Varnok.Tutor]\ni=*\n[Varnok.TasksList]\ni=*\n");
    // The new-player dialog's "ok" (see the main menu's window test), the
    // menu's "Play" (290, 200, 220 x 50), the comics' "next" (620, 548,
    // 150 x 42), the first level's button (120, 250, 96 x 96), the
    // level-complete dialog's "continue". Then the level with seed 5, as
    //   level_runner . data/logic/levels/demo_by_title --seed 5
    // prints it (click_obj gives each point): each of the six objects is
    // clicked once the task list shows it (three at a time; which three
    // come first depends on how many steps the level took before its first
    // frame); then the opened door ends the level.
    return window_test::run_script(
        dir, "campaign/campaign_under_xvfb.sh",
        "Ann 400 396 400 225 695 569 168 298 400 396 " + window_test::demo_by_title_objects + " " + window_test::demo_by_title_door);
}

TEST(CampaignWindowUnderXvfb, ANewPlayerGoesThroughTheOpeningComicsToTheCampaignAndIntoTheFirstLevel) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry campaign_under_xvfb";
    varnok_test::TempDir dir;
    const int code = run_campaign_script(dir);
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // The level was played on the game screen, and the campaign listed it as
    // completed when the map came back; the player's saved progress has the
    // group's second level still to play.
    const auto player = window_test::expect_first_level_won(dir, "demo_by_title");
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->is_level_completed({0, 0, 1}));

    std::vector<ImageLib::ImagePtr> shots;
    for (const char* name :
         {"comics", "comics_page", "map", "level_comics", "game", "complete", "map_done", "quit"}) {
        shots.push_back(screenshot(dir, name));
        ASSERT_TRUE(shots.back()) << name << "\n" << dir.read("script.txt");
        ASSERT_EQ(shots.back()->width, 800);
        ASSERT_EQ(shots.back()->height, 600);
    }
    const ImageLib::Image& comics_picture = *shots[0];
    const ImageLib::Image& comics_page = *shots[1];
    const ImageLib::Image& map = *shots[2];
    const ImageLib::Image& level_comics = *shots[3];
    const ImageLib::Image& game = *shots[4];
    const ImageLib::Image& complete = *shots[5];
    const ImageLib::Image& map_done = *shots[6];
    const ImageLib::Image& quit = *shots[7];

    // The opening comics: the first picture large in the middle (480 x 300
    // at y 60) over black; at the end the three panels of the page.
    EXPECT_GT(brightness(comics_picture, 200, 80, 400, 260), 20.0) << "the picture";
    EXPECT_LT(brightness(comics_picture, 0, 0, 150, 40), 2.0) << "black beside it";
    EXPECT_GT(brightness(comics_page, 50, 50, 300, 180), 20.0) << "the first panel";
    EXPECT_GT(brightness(comics_page, 440, 50, 300, 180), 20.0) << "the second panel";
    EXPECT_GT(brightness(comics_page, 220, 300, 360, 220), 20.0) << "the third panel";
    EXPECT_GT(window_test::changed_share(comics_picture, comics_page, 0, 0, 800, 600), 0.3);

    // The level's comics show another picture (both are night scenes: a
    // few percent of clearly changed pixels, none between equal pictures).
    EXPECT_GT(window_test::changed_share(level_comics, comics_picture, 160, 60, 480, 300), 0.04);
    // The level's room fills the screen; the level-complete dialog stands
    // over its middle.
    EXPECT_GT(brightness(game, 0, 0, 800, 600), 40.0) << "the level's room";
    EXPECT_GT(window_test::changed_share(complete, game, 200, 160, 400, 280), 0.3) << "the dialog over it";
    // Back on the map, the completed level's button has gone; the second
    // level's stays.
    EXPECT_GT(window_test::changed_share(map_done, map, 120, 250, 96, 96), 0.2) << "the first level's button";
    EXPECT_LT(window_test::changed_share(map_done, map, 300, 320, 96, 96), 0.02) << "the second level's button";
    EXPECT_GT(window_test::changed_share(quit, map_done, 200, 200, 400, 200), 0.3) << "the question over it";

    // The map: a still picture once the buttons have faded in.
    varnok_test::expect_golden_png_near(source + "/tests/fixtures/gui/campaign_map.png", 800, 600, opaque_pixels(map),
                                        varnok_test::GoldenTolerance{24, 0.01, {}});
    // The level and the level-complete dialog over it, at rest below the
    // panel, whose ghosts roam and whose clock runs (and where the script
    // leaves the pointer): the panel's band is a moving part.
    varnok_test::expect_golden_png_near(source + "/tests/fixtures/gui/level_by_title.png", 800, 600,
                                        opaque_pixels(game),
                                        varnok_test::GoldenTolerance{24, 0.01, {{0, 0, 800, 140}}, 24, 0.5});
    varnok_test::expect_golden_png_near(source + "/tests/fixtures/gui/level_complete.png", 800, 600,
                                        opaque_pixels(complete),
                                        varnok_test::GoldenTolerance{24, 0.01, {{0, 0, 800, 70}}, 24, 0.5});
}

// The won level and the new player outlive a kill: the program is killed
// (SIGKILL) once the map is back without the level's button; the files it
// left have the level completed and the player remembered, and the next
// start takes the player back without asking. Run by the CTest entry
// campaign_kill_under_xvfb.
TEST(CampaignKillWindowUnderXvfb, AWonLevelAndTheLastPlayerOutliveAKill) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry campaign_kill_under_xvfb";
    varnok_test::TempDir dir;
    setenv("KILL_AT_MAP", "1", 1);
    const int code = run_campaign_script(dir);
    unsetenv("KILL_AT_MAP");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // What the kill left: the level completed, the player remembered.
    tovre::varnok::core::Profiles left;
    left.open(dir.path("work/kept/profiles.dat"));
    ASSERT_EQ(left.count(), 1u);
    const auto player = left.at(0)->campaign_player();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->is_level_completed({0, 0, 0}));
    EXPECT_FALSE(player->is_level_completed({0, 0, 1}));
    EXPECT_NE(dir.read("work/kept/user.cfg.xml").find("last_logged=\"Ann\""), std::string::npos)
        << dir.read("work/kept/user.cfg.xml");
    // The first run had listed the level as completed before the kill; the
    // next start took the player back (the script waited for that) and its
    // clean end kept the level.
    EXPECT_NE(dir.read("work/kept/first_run.log").find("Уровень 0-0-0 пройден"), std::string::npos);
    window_test::expect_saved_first_level_won(dir.path("work/data"));
}

// A win outlives a kill on its own dialog: the program is killed (SIGKILL)
// while the level-complete dialog shows, before its "continue" was clicked.
// The files it left have the level completed (the game was the level's last
// action), and the next start, asked to go on with the saved game, lists
// the level as completed and shows the map without its button. Run by the
// CTest entry campaign_dialog_kill_under_xvfb.
TEST(CampaignDialogKillWindowUnderXvfb, AWinOutlivesAKillOnItsDialog) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry campaign_dialog_kill_under_xvfb";
    varnok_test::TempDir dir;
    // The middle of the "continue saved game" question's "load saved game".
    setenv("KILL_AT_COMPLETE", "400,296", 1);
    const int code = run_campaign_script(dir);
    unsetenv("KILL_AT_COMPLETE");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // What the kill left: the level completed, no level of the group
    // remembered as running.
    tovre::varnok::core::Profiles left;
    left.open(dir.path("work/kept/profiles.dat"));
    ASSERT_EQ(left.count(), 1u);
    const auto player = left.at(0)->campaign_player();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->is_level_completed({0, 0, 0}));
    EXPECT_FALSE(player->is_level_completed({0, 0, 1}));
    EXPECT_EQ(player->progress[0].current_level, tovre::varnok::core::LevelID(0, 0, -1));
    // The first run had not listed the level as completed (its dialog was
    // never closed); the next one did, on the map it opened.
    EXPECT_EQ(dir.read("work/kept/first_run.log").find("Уровень 0-0-0 пройден"), std::string::npos);
    const std::string next_log = dir.read("work/data/varnok/varnok.log");
    const std::size_t listed = next_log.find("Пройденные уровни:");
    ASSERT_NE(listed, std::string::npos) << next_log;
    EXPECT_NE(next_log.find("Уровень 0-0-0 пройден", listed), std::string::npos) << next_log;
    window_test::expect_saved_first_level_won(dir.path("work/data"));

    // The map of the next start: the first level's button has gone, the
    // second level's stays.
    const ImageLib::ImagePtr map = screenshot(dir, "map");
    const ImageLib::ImagePtr map_again = screenshot(dir, "map_again");
    ASSERT_TRUE(map && map_again) << dir.read("script.txt");
    EXPECT_GT(window_test::changed_share(*map_again, *map, 120, 250, 96, 96), 0.2) << "the first level's button";
    EXPECT_LT(window_test::changed_share(*map_again, *map, 300, 320, 96, 96), 0.02) << "the second level's button";
}

}  // namespace
