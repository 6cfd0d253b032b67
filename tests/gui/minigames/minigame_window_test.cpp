// The demo mini-games played in a real window on a virtual X display: the
// moves that win each game are worked out here, headless, on the board the
// same seed gives, then tests/gui/minigames/minigame_under_xvfb.sh plays
// them in the test program tools/minigame_entry (the game with the
// mini-game over its main menu) and takes the program's own screenshots of
// the board and of the completion notice, which are checked here. Run by
// the CTest entry minigames_under_xvfb; skipped in the ordinary run of the
// test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "gears/gears.h"
#include "gears/gears_board.h"
#include "glide/glide.h"
#include "gui/minigames/minigame_screen.h"
#include "pipe/pipe_connection.h"
#include "platform/messages.h"
#include "puzzle/puzzle.h"
#include "tests/gui/minigames/glide_support.h"
#include "tests/gui/minigames/minigame_support.h"
#include "tests/gui/window_test_support.h"

namespace {

const std::string source = VARNOK_SOURCE_DIR;
constexpr std::uint32_t seed = 7;

// The share of pixels of an area near a colour (each channel within 40).
double colour_share(const ImageLib::Image& image, int x0, int y0, int w, int h, int r, int g, int b) {
    int near = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t p = image.at(x, y);
            near += std::abs(int((p >> 16) & 0xFF) - r) <= 40 && std::abs(int((p >> 8) & 0xFF) - g) <= 40 &&
                    std::abs(int(p & 0xFF) - b) <= 40;
        }
    return double(near) / double(w * h);
}

class MiniGameWindowUnderXvfb : public minigame_test::MiniGameFixture {
protected:
    void SetUp() override {
        if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry minigames_under_xvfb";
        MiniGameFixture::SetUp();
    }
    void TearDown() override {
        if (!std::getenv("VARNOK_WINDOW_TESTS")) return;
        screen.reset();
        MiniGameFixture::TearDown();
    }

    // Runs the script with the moves; the screenshots of the board and the
    // notice (screenshot notice_number; the ones between are kept in
    // between_shots), checked for the frame and read. `settings_file`, when
    // given, changes the program's copy of the mini-game settings file first.
    // A skip (no Xvfb) or a fatal failure here ends only this helper: the
    // test returns after it.
    void play_in_window(const std::string& type, const std::string& node, const std::string& moves,
                        int notice_number = 2, const std::function<void(const std::string&)>& settings_file = {}) {
        varnok_test::TempDir dir;
        ASSERT_TRUE(window_test::prepare_program_folder(
            dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
        if (settings_file) settings_file(dir.path("prog/data/logic/levels/mini_games.xml"));
        std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/minigame_entry",
                                   dir.path("prog/minigame_entry"));
        const int code = window_test::run_script(dir, "minigames/minigame_under_xvfb.sh",
                                                 type + " " + node + " " + std::to_string(seed) + " " + moves);
        if (code == 77) GTEST_SKIP() << dir.read("script.txt");
        ASSERT_EQ(code, 0) << dir.read("script.txt");
        const std::string shots = dir.path("work/data/Tovrenna54/Varnok/_screenshots/");
        board_shot = ImageLib::ReadPngFile(shots + "image1.png");
        notice_shot = ImageLib::ReadPngFile(shots + "image" + std::to_string(notice_number) + ".png");
        ASSERT_TRUE(board_shot && notice_shot) << dir.read("script.txt");
        for (int i = 2; i < notice_number; ++i) {
            between_shots.push_back(ImageLib::ReadPngFile(shots + "image" + std::to_string(i) + ".png"));
            ASSERT_TRUE(between_shots.back()) << dir.read("script.txt");
        }
        ASSERT_EQ(board_shot->width, 800);
        ASSERT_EQ(board_shot->height, 600);
        ASSERT_EQ(notice_shot->width, 800);
        if (std::getenv("VARNOK_KEEP_SHOTS")) {
            const std::string keep = std::getenv("VARNOK_KEEP_SHOTS");
            std::filesystem::copy_file(shots + "image1.png", keep + "/" + type + "_board.png",
                                       std::filesystem::copy_options::overwrite_existing);
            for (int i = 2; i <= notice_number; ++i)
                std::filesystem::copy_file(shots + "image" + std::to_string(i) + ".png",
                                           keep + "/" + type + (i == notice_number ? "_notice" : "_" + std::to_string(i)) +
                                               ".png",
                                           std::filesystem::copy_options::overwrite_existing);
        }
        // The frame's gold border runs round the screen (under the notice
        // it lies in the notice's shade). The puzzle deals its pieces over
        // the screen's top-left 740 x 546, border included, so there the
        // border is looked at only where no piece can lie.
        const bool dealt_over_border = type == "puzzle";
        const int top_x = dealt_over_border ? 740 : 0, left_y = 546;
        EXPECT_GT(colour_share(*board_shot, top_x, 0, 800 - top_x, 6, 232, 192, 112), 0.9) << "the frame's top edge";
        EXPECT_GT(colour_share(*board_shot, 0, 594, 800, 6, 150, 104, 48), 0.9) << "the frame's bottom edge";
        // (It darkens downwards: its foot has the bottom edge's colour.)
        if (dealt_over_border) {
            EXPECT_GT(colour_share(*board_shot, 0, left_y, 6, 600 - left_y, 150, 104, 48), 0.9)
                << "the frame's left edge";
        } else {
            EXPECT_GT(colour_share(*board_shot, 0, 0, 6, 600, 190, 148, 80), 0.9) << "the frame's left edge";
        }
        // The notice: the narrow dialog at (620, 150), 164 x 270, right of
        // the board, with its title in the dialogs' title colour; nothing
        // of it over the middle of the screen, where every board lies.
        EXPECT_GT(window_test::changed_share(*board_shot, *notice_shot, 630, 160, 144, 250), 0.3) << "the notice";
        EXPECT_GT(colour_share(*notice_shot, 632, 160, 140, 40, 255, 222, 140), 0.01) << "the notice's title";
        EXPECT_LT(colour_share(*notice_shot, 200, 150, 400, 300, 255, 222, 140), 0.002) << "no notice over the board";
    }

    ImageLib::ImagePtr board_shot;
    ImageLib::ImagePtr notice_shot;
    std::vector<ImageLib::ImagePtr> between_shots;
};

TEST_F(MiniGameWindowUnderXvfb, ThePipeIsWonByClicks) {
    // Headless first, on the board the same seed gives: the clicks win it.
    open("pipe", "demo_pipe_1", seed);
    const std::vector<minigame_test::Click> clicks = minigame_test::pipe_solution(pipe());
    ASSERT_FALSE(clicks.empty());
    for (const minigame_test::Click& c : clicks) play_click(c);
    ASSERT_TRUE(pipe().is_complete());

    play_in_window("pipe", "demo_pipe_1", minigame_test::script_words(clicks));
    if (IsSkipped() || HasFatalFailure()) return;  // no Xvfb, or no screenshots
    // The board of 5 x 4 cells of 80 pixels at (200, 150) before the game
    // was won: the pieces stand on the background's panel.
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/pipe_background.png");
    ASSERT_TRUE(background);
    EXPECT_GT(window_test::changed_share(*board_shot, *background, 200, 150, 400, 320), 0.5) << "the pieces";
    EXPECT_LT(window_test::changed_share(*board_shot, *background, 20, 20, 160, 100), 0.02) << "the sky stays as painted";
    // The start (top left) is never lit by its own flow: no water in it.
    EXPECT_LT(colour_share(*board_shot, 200, 150, 80, 80, 150, 236, 255), 0.001) << "the start is not lit";
}

TEST_F(MiniGameWindowUnderXvfb, ThePuzzleIsWonByDrags) {
    // Headless first: each drag worked out on the board as the ones before
    // left it.
    open("puzzle", "demo_puzzle_1", seed);
    const std::vector<minigame_test::Drag> drags = play_puzzle_drags();
    for (int i = 0; i < 300 && !puzzle().is_complete(); ++i) step();
    ASSERT_TRUE(puzzle().is_complete());

    play_in_window("puzzle", "demo_puzzle_1", minigame_test::script_words(drags));
    if (IsSkipped() || HasFatalFailure()) return;  // no Xvfb, or no screenshots
    // The board at (240, 170) with its fixed piece in place, the loose
    // pieces around it.
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/puzzle_background.png");
    ASSERT_TRUE(background);
    EXPECT_GT(window_test::changed_share(*board_shot, *background, 240, 170, 320, 240), 0.5) << "the board";
    EXPECT_GT(window_test::changed_share(*board_shot, *background, 20, 20, 760, 130), 0.1) << "pieces above the board";
}

TEST_F(MiniGameWindowUnderXvfb, TheGlideIsWonByOneSlide) {
    // A copy of the demo node that three removed gems win: one move.
    const auto one_move_node = [](const std::string& file) {
        ASSERT_TRUE(glide_screen_test::add_node_copy(file, "demo_glide_1", "glide_one_move", 3));
    };
    varnok_test::TempDir levels;
    std::filesystem::copy_file(source + "/data/logic/levels/mini_games.xml", levels.path("mini_games.xml"));
    one_move_node(levels.path("mini_games.xml"));
    set_app_config("levels/@dir", levels.path());

    // Headless first, on the board the same seed gives: the slide wins it.
    open("glide", "glide_one_move", seed);
    auto& glide = *dynamic_cast<tovre::glide::Glide*>(screen->game());
    glide_test::Move slide;
    ASSERT_TRUE(glide_test::find_move(glide, slide));
    glide_test::Point from, to;
    glide_test::move_points(glide, slide, from, to);
    move(from.x, from.y);
    system().process_message(platform::msg::left_button_down, 0, platform::make_point_param(from.x, from.y));
    step();
    move(to.x, to.y);
    step();
    ASSERT_FALSE(glide.match_preview().empty());
    system().process_message(platform::msg::left_button_up, 0, platform::make_point_param(to.x, to.y));
    for (int i = 0; i < 400 && !glide.is_complete(); ++i) step();
    ASSERT_TRUE(glide.is_complete());

    play_in_window("glide", "glide_one_move", glide_screen_test::script_words(glide, slide), 2,
                   one_move_node);
    if (IsSkipped() || HasFatalFailure()) return;  // no Xvfb, or no screenshots
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/glide_background.png");
    ImageLib::ImagePtr bar = ImageLib::ReadPngFile(source + "/data/gui/minigames/progress.png");
    ASSERT_TRUE(background && bar);
    // A gem in each of the 7 x 7 cells of 56 pixels at (204, 100) on the
    // board's panel, the bar's track still empty.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            EXPECT_GT(window_test::changed_share(*board_shot, *background, 204 + 56 * column, 100 + 56 * row, 56, 56),
                      0.1)
                << "a gem at column " << column << ", row " << row;
    EXPECT_LT(window_test::changed_share(*board_shot, *background, 200, 524, 400, 24), 0.02) << "an empty bar";
    // Under the notice, in the shade it casts over the screen (measured on
    // the frame's left edge): the bar full, filling its track from 200 to 600.
    const std::uint32_t lit = board_shot->at(3, 300), shaded = notice_shot->at(3, 300);
    ImageLib::Image track(800, 600);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint32_t pixel = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const std::uint32_t base = std::max<std::uint32_t>((lit >> shift) & 0xFF, 1);
                pixel |= std::min<std::uint32_t>(((bar->at(x, y) >> shift) & 0xFF) * ((shaded >> shift) & 0xFF) / base, 255)
                         << shift;
            }
            track.at(200 + x, 524 + y) = pixel;
        }
    EXPECT_LT(window_test::changed_share(*notice_shot, track, 200, 524, 400, 24), 0.05) << "the bar is full";
    EXPECT_GT(window_test::changed_share(*notice_shot, *board_shot, 200, 524, 400, 24), 0.95) << "the bar has moved";
}

}  // namespace

TEST_F(MiniGameWindowUnderXvfb, TheGearsAreWonByDrags) {
    // Headless first: the chain of drops from the loose gears' column.
    open("gears", "demo_gears_1", seed);
    const std::vector<minigame_test::Drag> drags = minigame_test::gears_solution(gears());
    ASSERT_EQ(drags.size(), 3u);
    const tovre::gears::Gears::Impl_& board = gears().impl();
    const tovre::math::Point2f start = board.points[board.settings().start_point].position;
    const tovre::math::Point2f finish = board.points[board.settings().finish_point].position;
    for (const minigame_test::Drag& d : drags) play_drag(d);
    ASSERT_TRUE(gears().is_complete());

    play_in_window("gears", "demo_gears_1", minigame_test::script_words(drags), 4);
    if (IsSkipped() || HasFatalFailure()) return;  // no Xvfb, or no screenshots
    ASSERT_EQ(between_shots.size(), 2u);
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/gears_background.png");
    ASSERT_TRUE(background);
    // Before the first drag: the loose gears in their tray, the start and
    // finish gears on their plates; no gear yet on the chain's points.
    EXPECT_GT(window_test::changed_share(*board_shot, *background, 630, 70, 140, 480), 0.3) << "the loose gears";
    for (const tovre::math::Point2f& end : {start, finish})
        EXPECT_GT(window_test::changed_share(*board_shot, *background, int(end.x) - 40, int(end.y) - 40, 80, 80), 0.3)
            << "a drive gear at " << end.x << ", " << end.y;
    const int first_x = drags[0].to_x, first_y = drags[0].to_y;
    EXPECT_LT(window_test::changed_share(*board_shot, *background, first_x - 30, first_y - 30, 60, 60), 0.3)
        << "the first point is still free";

    // A second of the game's time apart, with two gears dropped: the start
    // gear and both dropped gears have turned, the finish gear, still out of
    // the chain, stands, and so do the loose gears left in the tray.
    const ImageLib::Image& before = *between_shots[0];
    const ImageLib::Image& after = *between_shots[1];
    const int radius = 24;
    for (const tovre::math::Point2f& turning :
         {start, tovre::math::Point2f(float(drags[0].to_x), float(drags[0].to_y)),
          tovre::math::Point2f(float(drags[1].to_x), float(drags[1].to_y))})
        EXPECT_GT(window_test::changed_share(before, after, int(turning.x) - radius, int(turning.y) - radius, 2 * radius,
                                             2 * radius),
                  0.1)
            << "turning at " << turning.x << ", " << turning.y;
    EXPECT_LT(window_test::changed_share(before, after, int(finish.x) - radius, int(finish.y) - radius, 2 * radius,
                                         2 * radius),
              0.01)
        << "the finish gear";
    EXPECT_LT(window_test::changed_share(before, after, 630, 70, 140, 480), 0.01) << "the tray";
}
