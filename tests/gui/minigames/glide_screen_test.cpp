// The glide game on the mini-game screen: the progress bar that follows the
// share of the elements removed and holds the completion back until it is
// full, the notice when no move is left, and the glide's player action.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/game_action_listeners.h"
#include "Core/session.h"
#include "framework/imagefile/image_files.h"
#include "glide/glide.h"
#include "gui/dialogs/dialogs.h"
#include "gui/minigames/minigame_screen.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "larkui/spots.h"
#include "logic/game_action.h"
#include "platform/messages.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/minigames/glide_support.h"
#include "tests/gui/minigames/minigame_support.h"
#include "tests/larkui/fake_sound.h"

namespace {

using tovre::varnok::gui::GlideNeedShuffleScreen;
using tovre::varnok::gui::LevelCompleteScreen;

// The bar of the demo skin: 400 pixels wide, anchored at (200, 524).
constexpr int bar_x = 200, bar_y = 524, bar_width = 400;

class GlideScreenTest : public minigame_test::MiniGameFixture {
protected:
    GlideScreenTest() { Lark::set_image_host(&host.images); }
    ~GlideScreenTest() override {
        screen.reset();
        tovre::larkui::stop_all_sounds();
    }
    void SetUp() override {
        MiniGameFixture::SetUp();
        for (int code : {15, 19})
            controller().session().game_action_listeners().add(
                code, [this](const tovre::varnok::logic::GameAction& a) { actions.push_back(a.type); });
    }

    // The demo settings file with a copy of the demo node that `count`
    // removed elements win, in a levels folder of the test's own.
    void use_quick_node(unsigned count) {
        std::filesystem::copy_file(std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels/mini_games.xml",
                                   levels.path("mini_games.xml"), std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(glide_screen_test::add_node_copy(levels.path("mini_games.xml"), "demo_glide_1", "quick", count));
        set_app_config("levels/@dir", levels.path());
    }
    tovre::glide::Glide& glide() { return *dynamic_cast<tovre::glide::Glide*>(screen->game()); }
    // The first move the board has, played through the window input.
    void play_move() {
        glide_test::Move m;
        ASSERT_TRUE(glide_test::find_move(glide(), m));
        glide_test::Point from, to;
        glide_test::move_points(glide(), m, from, to);
        move(from.x, from.y);
        system().process_message(platform::msg::left_button_down, 0, platform::make_point_param(from.x, from.y));
        step();
        move(to.x, to.y);
        step(2);
        system().process_message(platform::msg::left_button_up, 0, platform::make_point_param(to.x, to.y));
    }
    // Paints the frame as the application does after an update (which
    // marks the enabled screens for drawing).
    void repaint() {
        widgets.update_tree();
        paint();
    }
    // With VARNOK_KEEP_SHOTS naming a folder, the last painted frame is
    // kept there as name.png, for a look at it.
    void keep_frame(const std::string& name) {
        const char* folder = std::getenv("VARNOK_KEEP_SHOTS");
        if (!folder) return;
        ImageLib::Image image(800, 600);
        for (int i = 0; i < 800 * 600; ++i) image.pixels[std::size_t(i)] = frame.get_bits()[i] | 0xFF000000u;
        ImageLib::WritePngFile(std::string(folder) + "/" + name + ".png", image);
    }
    bool settled() { return glide().lines().empty() && !glide().is_consuming() && !glide().is_check_pending(); }
    int count(int code) const { return int(std::count(actions.begin(), actions.end(), code)); }
    // Two colours within 3 on each channel (the frame's drawing rounds).
    static bool near(std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
        return true;
    }
    // The spot where the bar must be for the progress shown.
    tovre::larkui::IntPoint bar_at(float progress) const {
        return {bar_x - int(std::trunc((1.0f - progress) * float(bar_width))), bar_y};
    }

    sound_test::SoundApp sound;
    varnok_test::TempDir levels;
    std::vector<int> actions;
};

TEST_F(GlideScreenTest, TheBarFollowsTheRemovedShareAndNeverPassesIt) {
    open("glide", "demo_glide_1");
    EXPECT_EQ(screen->skin_path(), "menu/minigame_glide");
    EXPECT_EQ(screen->completion_node(), "menu/GlideComplete");
    EXPECT_EQ(screen->progress_spot().size(), tovre::larkui::IntSize(bar_width, 24)) << "the bar picture's size";
    step(3);
    EXPECT_EQ(screen->progress(), 0.0f);

    play_move();
    int batches = 0;
    float shown = 0.0f;
    for (int i = 0; i < 400; ++i) {
        const int before = glide().consumed_count();
        step();
        if (glide().consumed_count() != before) ++batches;
        const float target = float(glide().consumed_count()) / 9.0f;
        ASSERT_GE(screen->progress(), shown) << "the bar only grows";
        ASSERT_LE(screen->progress(), std::min(target, 1.0f)) << "never past the share removed";
        shown = screen->progress();
        ASSERT_EQ(screen->progress_spot().position(), bar_at(shown));
        if (settled() && shown == std::min(target, 1.0f) && shown > 0.0f) break;
    }
    ASSERT_GE(glide().consumed_count(), 3);
    EXPECT_EQ(shown, std::min(float(glide().consumed_count()) / 9.0f, 1.0f)) << "the bar lands on the share exactly";
    EXPECT_GE(batches, 1);
    EXPECT_EQ(count(19), batches) << "one glide action per removed batch";
}

TEST_F(GlideScreenTest, ASolvedGlideCompletesOnlyOnceTheBarIsFull) {
    use_quick_node(3);
    open("glide", "quick");
    play_move();
    int waited = 0;
    for (int i = 0; i < 400 && count(15) == 0; ++i) {
        const float before = screen->progress();
        step();
        if (count(15) == 1) EXPECT_EQ(before, 1.0f) << "completed before the bar was full";
        else if (glide().is_complete()) ++waited;
    }
    ASSERT_EQ(count(15), 1);
    EXPECT_GT(waited, 1) << "solved, the game waited for its bar";
    EXPECT_EQ(screen->progress(), 1.0f);
    EXPECT_EQ(screen->progress_spot().position(), bar_at(1.0f));
    step();
    auto* notice = dynamic_cast<LevelCompleteScreen*>(top());
    ASSERT_NE(notice, nullptr);
    for (int i = 0; i < 100 && notice->running_effect(); ++i) step();
    repaint();
    keep_frame("glide_complete");
}

TEST_F(GlideScreenTest, ACompletionCountOfZeroFillsTheBarAtOnceAndCompletes) {
    use_quick_node(0);
    open("glide", "quick");
    for (int i = 0; i < 400 && count(15) == 0; ++i) step();
    EXPECT_EQ(count(15), 1);
    EXPECT_EQ(screen->progress(), 1.0f);
}

TEST_F(GlideScreenTest, NoMoveLeftPausesTheGameUnderTheNoticeWhoseCloseDealsANewBoard) {
    open("glide", "demo_glide_1");
    // No slide can bring three alike together: kind (column + 2 row) mod 5.
    std::vector<int> kinds;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) kinds.push_back((c + 2 * r) % 5);
    ASSERT_TRUE(glide().set_board_kinds(kinds));
    ASSERT_TRUE(glide().need_shuffle());

    // Not while the game is paused under the pause screen.
    key(' ');
    step(3);
    auto* pause = dynamic_cast<tovre::varnok::gui::GamePauseScreen*>(top());
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(glide().is_paused());
    for (int i = 0; i < 100 && pause->running_effect(); ++i) step();
    EXPECT_EQ(top(), pause) << "no notice";
    pause->on_any_key();
    step(3);
    auto* notice = dynamic_cast<GlideNeedShuffleScreen*>(top());
    ASSERT_NE(notice, nullptr) << "the notice is up";
    EXPECT_TRUE(glide().is_paused());
    const float frozen = glide().play_time();
    step(5);
    EXPECT_EQ(glide().play_time(), frozen) << "paused under the notice";
    EXPECT_EQ(dynamic_cast<GlideNeedShuffleScreen*>(top()), notice) << "one notice";
    for (int i = 0; i < 100 && notice->running_effect(); ++i) step();
    repaint();
    keep_frame("glide_no_move_notice");

    notice->accept();
    EXPECT_FALSE(glide().need_shuffle()) << "a board with a move";
    EXPECT_FALSE(glide().is_paused());
    bool changed = false;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) changed = changed || glide().kind_at({c, r}) != kinds[std::size_t(c + 7 * r)];
    EXPECT_TRUE(changed);
    step(2);
    EXPECT_EQ(top(), screen.get());
    EXPECT_GT(glide().play_time(), frozen);
}

TEST_F(GlideScreenTest, TheBarIsDrawnUnderItsPatchAndWithoutAPatchAllOfItShows) {
    for (bool patch : {true, false}) {
        // The data tree copied and made current, the patch picture gone.
        varnok_test::TempDir copy;
        std::filesystem::copy(std::string(VARNOK_SOURCE_DIR) + "/data", copy.path("data"),
                              std::filesystem::copy_options::recursive);
        if (!patch) std::filesystem::remove(copy.path("data/gui/minigames/progress_patch.png"));
        varnok_test::ScopedCurrentFolder in_copy(copy.path());
        tovre::larkui::Skin::primary()->clear_image_cache();  // pictures of the copy
        use_quick_node(6);
        open("glide", "quick");
        play_move();
        for (int i = 0; i < 400 && (!settled() || screen->progress() < 0.5f); ++i) step();
        ASSERT_GE(screen->progress(), 0.5f);
        repaint();
        keep_frame(patch ? "glide_bar" : "glide_bar_without_patch");
        // Left of the anchor, on the bar's rows: the background with the
        // patch, the bar's part not yet filled without it.
        const std::uint32_t left = frame.get_bits()[std::size_t((bar_y + 12) * 800 + bar_x - 40)];
        ImageLib::ImagePtr background = ImageLib::ReadPngFile("data/gui/minigames/glide_background.png");
        ImageLib::ImagePtr bar = ImageLib::ReadPngFile("data/gui/minigames/progress.png");
        ASSERT_TRUE(background && bar);
        const int into_bar = bar_x - 40 - screen->progress_spot().position().x;
        if (patch)
            EXPECT_TRUE(near(left, background->at(bar_x - 40, bar_y + 12))) << "hidden by the patch";
        else
            EXPECT_TRUE(near(left, bar->at(into_bar, 12))) << "no patch: the bar shows";
        // Right of the anchor the filled part shows either way.
        const int x = bar_x + 10;
        EXPECT_TRUE(near(frame.get_bits()[std::size_t((bar_y + 12) * 800 + x)],
                         bar->at(x - screen->progress_spot().position().x, 12)));
        screen->close();
        step(2);
        screen.reset();
    }
}

}  // namespace
