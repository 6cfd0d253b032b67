// The demo mini-games played in a real window on a virtual X display: the
// moves that win each game are worked out here, headless, on the board the
// same seed gives, then tests/gui/minigames/minigame_under_xvfb.sh plays
// them in the test program tools/minigame_entry (the game with the
// mini-game over its main menu) and takes the program's own screenshots of
// the board and of the completion notice, which are checked here. Run by
// the CTest entry minigames_under_xvfb; skipped in the ordinary run of the
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "gui/minigames/minigame_screen.h"
#include "larkui/buttons.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "platform/messages.h"
#include "puzzle/puzzle.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/minigames/minigame_support.h"
#include "tests/gui/over_base_screen.h"
#include "tests/gui/window_test_support.h"
#include "tovre/random.h"

namespace {

const std::string source = VARNOK_SOURCE_DIR;
constexpr std::uint32_t seed = 7;

double luminance(std::uint32_t argb) {
    return 0.299 * double((argb >> 16) & 0xFF) + 0.587 * double((argb >> 8) & 0xFF) + 0.114 * double(argb & 0xFF);
}

// The share of pixels of an area whose brightness differs by more than 24.
double changed_share(const ImageLib::Image& a, const ImageLib::Image& b, int x0, int y0, int w, int h) {
    int changed = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) changed += std::abs(luminance(a.at(x, y)) - luminance(b.at(x, y))) > 24;
    return double(changed) / double(w * h);
}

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

class MiniGameWindowUnderXvfb : public gui_test::OverBaseScreen {
protected:
    void SetUp() override {
        if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry minigames_under_xvfb";
        OverBaseScreen::SetUp();
    }
    void TearDown() override {
        if (!std::getenv("VARNOK_WINDOW_TESTS")) return;
        screen.reset();
        OverBaseScreen::TearDown();
    }

    // The game as the test program opens it: the same seed right before.
    void open(const std::string& type, const std::string& node) {
        tovre::srand(seed);
        screen.reset(tovre::varnok::gui::create_minigame_screen(system(), type, node));
        controller().push_modal_screen(screen);
        for (int i = 0; i < 20 && top() != screen.get(); ++i) step();
        ASSERT_EQ(top(), screen.get());
    }
    void button(std::uint32_t down, std::uint32_t up, int x, int y) {
        move(x, y);
        system().process_message(down, 0, platform::make_point_param(x, y));
        system().process_message(up, 0, platform::make_point_param(x, y));
    }

    // Runs the script with the moves; the screenshots of the board and the
    // notice, checked for the frame and read.
    void play_in_window(const std::string& type, const std::string& node, const std::string& moves) {
        varnok_test::TempDir dir;
        ASSERT_TRUE(window_test::prepare_program_folder(
            dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
        std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/minigame_entry",
                                   dir.path("prog/minigame_entry"));
        const int code = window_test::run_script(dir, "minigames/minigame_under_xvfb.sh",
                                                 type + " " + node + " " + std::to_string(seed) + " " + moves);
        if (code == 77) GTEST_SKIP() << dir.read("script.txt");
        ASSERT_EQ(code, 0) << dir.read("script.txt");
        const std::string shots = dir.path("work/data/Tovrenna54/Varnok/_screenshots/");
        board_shot = ImageLib::ReadPngFile(shots + "image1.png");
        notice_shot = ImageLib::ReadPngFile(shots + "image2.png");
        ASSERT_TRUE(board_shot && notice_shot) << dir.read("script.txt");
        ASSERT_EQ(board_shot->width, 800);
        ASSERT_EQ(board_shot->height, 600);
        ASSERT_EQ(notice_shot->width, 800);
        if (std::getenv("VARNOK_KEEP_SHOTS")) {
            const std::string keep = std::getenv("VARNOK_KEEP_SHOTS");
            std::filesystem::copy_file(shots + "image1.png", keep + "/" + type + "_board.png",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(shots + "image2.png", keep + "/" + type + "_notice.png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The frame's gold border runs round the screen (under the notice
        // it lies in the notice's shade).
        EXPECT_GT(colour_share(*board_shot, 0, 0, 800, 6, 232, 192, 112), 0.9) << "the frame's top edge";
        EXPECT_GT(colour_share(*board_shot, 0, 594, 800, 6, 150, 104, 48), 0.9) << "the frame's bottom edge";
        EXPECT_GT(colour_share(*board_shot, 0, 0, 6, 600, 190, 148, 80), 0.9) << "the frame's left edge";
        // The notice: the medium dialog at (160, 135), 480 x 330, over the
        // game, with its title in the dialogs' title colour.
        EXPECT_GT(changed_share(*board_shot, *notice_shot, 170, 145, 460, 310), 0.3) << "the notice";
        EXPECT_GT(colour_share(*notice_shot, 200, 150, 400, 40, 255, 222, 140), 0.01) << "the notice's title";
    }

    std::shared_ptr<tovre::varnok::gui::MiniGameScreen> screen;
    ImageLib::ImagePtr board_shot;
    ImageLib::ImagePtr notice_shot;
};

TEST_F(MiniGameWindowUnderXvfb, ThePipeIsWonByClicks) {
    open("pipe", "demo_pipe_1");
    auto& pipe = *dynamic_cast<tovre::pipe::PipeConnection*>(screen->game());
    const std::vector<minigame_test::Click> clicks = minigame_test::pipe_solution(pipe);
    ASSERT_FALSE(clicks.empty());
    // Headless first: the clicks win this board.
    for (const minigame_test::Click& c : clicks) {
        if (c.button == 1)
            button(platform::msg::left_button_down, platform::msg::left_button_up, c.x, c.y);
        else
            button(platform::msg::right_button_down, platform::msg::right_button_up, c.x, c.y);
        bool idle = false;
        for (int i = 0; i < 300 && !idle; ++i) {
            step();
            idle = true;
            for (const auto& e : pipe.elements()) idle = idle && e->is_idle();
        }
    }
    ASSERT_TRUE(pipe.is_complete());

    play_in_window("pipe", "demo_pipe_1", minigame_test::script_words(clicks));
    // The board of 5 x 4 cells of 80 pixels at (200, 150) before the game
    // was won: the pieces stand on the background's panel.
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/pipe_background.png");
    ASSERT_TRUE(background);
    EXPECT_GT(changed_share(*board_shot, *background, 200, 150, 400, 320), 0.5) << "the pieces";
    EXPECT_LT(changed_share(*board_shot, *background, 20, 20, 160, 100), 0.02) << "the sky stays as painted";
    // The start (top left) is never lit by its own flow: no water in it.
    EXPECT_LT(colour_share(*board_shot, 200, 150, 80, 80, 150, 236, 255), 0.001) << "the start is not lit";
}

TEST_F(MiniGameWindowUnderXvfb, ThePuzzleIsWonByDrags) {
    open("puzzle", "demo_puzzle_1");
    auto& puzzle = *dynamic_cast<tovre::puzzle::Puzzle*>(screen->game());
    const tovre::larkui::Control& close = screen->close_button();
    const Lark::IntRect avoid(close.position().x, close.position().y, close.dimensions().width,
                              close.dimensions().height);
    // Headless first: each drag worked out on the board as the ones before
    // left it.
    std::vector<minigame_test::Drag> drags;
    while (auto drag = minigame_test::next_puzzle_drag(puzzle, avoid)) {
        ASSERT_LT(drags.size(), 40u);
        drags.push_back(*drag);
        move(drag->from_x, drag->from_y);
        system().process_message(platform::msg::left_button_down, 0,
                                 platform::make_point_param(drag->from_x, drag->from_y));
        step();
        move(drag->to_x, drag->to_y);
        step();
        system().process_message(platform::msg::left_button_up, 0, platform::make_point_param(drag->to_x, drag->to_y));
        step();
    }
    for (int i = 0; i < 300 && !puzzle.is_complete(); ++i) step();
    ASSERT_TRUE(puzzle.is_complete());

    play_in_window("puzzle", "demo_puzzle_1", minigame_test::script_words(drags));
    // The board at (240, 170) with its fixed piece in place, the loose
    // pieces around it.
    ImageLib::ImagePtr background = ImageLib::ReadPngFile(source + "/data/gui/minigames/puzzle_background.png");
    ASSERT_TRUE(background);
    EXPECT_GT(changed_share(*board_shot, *background, 240, 170, 320, 240), 0.5) << "the board";
    EXPECT_GT(changed_share(*board_shot, *background, 20, 20, 760, 130), 0.1) << "pieces above the board";
}

}  // namespace
