/*
 * Drives the mini-game base through a small lamp game. Settings reach create by a dynamic cast.
 * Presses only queue work, and the base's update applies it: an unpaused update clears the state
 * code, adds the time and calls on_update, which lights the queued lamps and sets a new code. The
 * tests also show that paused updates change nothing, that pauses nest like a counter, and that a
 * resume with no pause pending absorbs the next pause.
 */
#include "larkui/minigame.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tests/common/pixel_guard.h"

namespace {

using tovre::larkui::MiniGameBase;
using tovre::larkui::MiniGameSettingsBase;

struct LampSettings : MiniGameSettingsBase {
    int lamps = 0;
};

// A small game: light every lamp with a left click (a right click puts the
// last one out). It reports 1 when a lamp was lit during an update and 2 when
// the last one was.
class LampGame : public MiniGameBase {
public:
    void create(boost::shared_ptr<MiniGameSettingsBase> settings) override {
        // A null or foreign settings type gives zero lamps, and is_complete then stays false
        // because it needs at least one lamp.
        auto s = boost::dynamic_pointer_cast<LampSettings>(settings);
        total_ = s ? s->lamps : 0;
        lit_ = 0;
    }
    void clear() override { total_ = lit_ = 0; }
    void draw(Lark::Graphics& g) override {
        for (int i = 0; i < total_; ++i) {
            g.set_color(i < lit_ ? Lark::Color(255, 255, 0) : Lark::Color(40, 40, 40));
            g.fill_rect(i * 4, 0, 3, 3);
        }
    }
    bool on_select_press() override {
        if (lit_ >= total_) return false;
        // Presses are only counted here; lit_ grows in on_update, so is_complete sees a press only
        // after the next update.
        ++pending_;
        return true;
    }
    void on_select_release() override {}
    void on_context_press() override {
        if (lit_ > 0) --lit_;
    }
    void on_context_release() override {}
    bool is_complete() override { return total_ > 0 && lit_ == total_; }
    void on_update(float) override {
        ++updates;
        if (pending_ == 0) return;
        lit_ += pending_;
        pending_ = 0;
        // With three lamps, the update that lights the first lamp reports 1 and the one that
        // lights the third reports 2.
        set_state(lit_ == total_ ? 2 : 1);
    }

    int updates = 0;

private:
    int total_ = 0;
    int lit_ = 0;
    int pending_ = 0;
};

TEST(MiniGameBase, TestGameRunsToCompletion) {
    auto settings = boost::make_shared<LampSettings>();
    settings->lamps = 3;
    LampGame game;
    MiniGameBase& model = game;  // driven only through the interface
    model.create(settings);
    std::vector<int> codes;
    int steps = 0;
    // The step cap keeps a game that never completes from looping forever.
    while (!model.is_complete() && steps < 100) {
        if (steps % 2 == 0) {
            EXPECT_TRUE(model.on_select_press());
        }
        model.on_select_release();
        model.update(0.032f);
        codes.push_back(model.state());
        ++steps;
    }
    EXPECT_TRUE(model.is_complete());
    EXPECT_EQ(steps, 5);
    // Presses come on steps 0, 2 and 4. The odd-step updates have nothing pending and keep the
    // cleared code 0, which gives 1, 0, 1, 0, 2, five steps and 5 × 0.032 s of play time.
    EXPECT_EQ(codes, (std::vector<int>{1, 0, 1, 0, 2}));
    EXPECT_NEAR(model.play_time(), 5 * 0.032f, 1e-5f);
    EXPECT_FALSE(model.on_select_press());

    Lark::MemoryImage image;
    varnok_test::set_pixels(image, 12, 3, {}, 0);
    Lark::Graphics g(&image);
    model.draw(g);
    // Lamp 2 fills x 8 to 10 in opaque yellow, while x 11 is the gap before the next lamp and
    // keeps the cleared value.
    EXPECT_EQ(varnok_test::pixel_at(image, 8, 1), 0xFFFFFF00u);
    EXPECT_EQ(varnok_test::pixel_at(image, 11, 1), 0u);

    // Putting one lamp out makes the game incomplete again, and clear then zeroes both counts.
    model.on_context_press();
    EXPECT_FALSE(model.is_complete());
    model.clear();
    EXPECT_FALSE(model.is_complete());
}

TEST(MiniGameBase, PausedUpdateDoesNothingAndPausesNest) {
    auto settings = boost::make_shared<LampSettings>();
    settings->lamps = 2;
    LampGame game;
    game.create(settings);
    game.on_select_press();
    game.update(0.5f);
    ASSERT_EQ(game.state(), 1);

    game.pause();
    game.pause();
    game.update(1.0f);
    EXPECT_TRUE(game.is_paused());
    EXPECT_EQ(game.play_time(), 0.5f);
    EXPECT_EQ(game.updates, 1);
    EXPECT_EQ(game.state(), 1) << "a paused update must not clear the code";

    game.resume();
    EXPECT_TRUE(game.is_paused()) << "two pauses need two resumes";
    game.update(1.0f);
    EXPECT_EQ(game.updates, 1);

    game.resume();
    EXPECT_FALSE(game.is_paused());
    game.update(0.25f);
    EXPECT_EQ(game.play_time(), 0.75f);
    EXPECT_EQ(game.updates, 2);
    EXPECT_EQ(game.state(), 0) << "nothing reported in this update";
}

TEST(MiniGameBase, UnmatchedResumeLetsAPauseCountAsRunning) {
    LampGame game;
    // An unmatched resume leaves the game running and cancels the next single pause, so only the
    // second pause takes effect.
    game.resume();
    EXPECT_FALSE(game.is_paused());
    game.pause();
    EXPECT_FALSE(game.is_paused());
    game.update(0.1f);
    EXPECT_EQ(game.updates, 1);
    game.pause();
    EXPECT_TRUE(game.is_paused());
}

}  // namespace
