// The comics screen over the demo's opening story (three fragments): the
// fade-in while typing, the flight into the panel, "next" in each state,
// the undimmed page at the end, and the end that runs once.
#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/memory_image.h"
#include "gui/campaign/comics_screen.h"
#include "larkui/spots.h"
#include "larkui/statics.h"
#include "tests/common/log_capture.h"
#include "tests/gui/campaign/campaign_fixture.h"

namespace {

using tovre::varnok::gui::ComicsScreen;
using tovre::varnok::gui::create_comics_screen;

class ComicsScreenTest : public gui_test::CampaignFixture {
protected:
    ComicsScreenTest() {
        write_campaign(chapter(group(1, 1, level("lvl_demo_0_0_0", game("a")))));
        install_controller();
    }

    // A story pushed over a plain screen (the screen the comics return to).
    std::shared_ptr<ComicsScreen> push(const std::string& folder, const std::string& node = "menu/comics/start") {
        auto story = std::shared_ptr<ComicsScreen>(create_comics_screen(screens(), folder, node, [this] { ++ends; }));
        below = std::make_unique<Below>(screens(), "");
        screens().queue_push_screen(below.get());
        controller_push(story);
        step();
        return story;
    }
    void controller_push(const std::shared_ptr<ComicsScreen>& story) {
        screens().session_controller()->push_screen(story);
    }

    // The whole frame painted again (the application's update marks every
    // widget for it).
    void redraw() {
        widgets.mark_all_dirty();
        paint();
    }

    // Brightness of a 20 x 20 area of the frame.
    long brightness(std::pair<int, int> at) {
        long sum = 0;
        for (int y = at.second; y < at.second + 20; ++y)
            for (int x = at.first; x < at.first + 20; ++x) {
                const uint32_t p = frame.get_bits()[size_t(y) * 800 + size_t(x)];
                sum += long((p >> 16) & 0xFF) + long((p >> 8) & 0xFF) + long(p & 0xFF);
            }
        return sum;
    }
    // An area inside a fragment's panel, beside the large picture's place
    // (x 160 to 640): at the panel's outer side, half way down.
    static std::pair<int, int> panel_side(const ComicsScreen::Fragment& f) {
        const int y = (f.y0 + f.y1) / 2;
        return f.x0 < 160 ? std::pair<int, int>{f.x0 + 10, y} : std::pair<int, int>{f.x1 - 30, y};
    }

    class Below : public tovre::varnok::gui::BasicScreen {
    public:
        using BasicScreen::BasicScreen;
    };
    std::unique_ptr<Below> below;
    int ends = 0;
};

TEST_F(ComicsScreenTest, AFolderWithoutItsFirstPictureEndsTheStoryAsSoonAsItIsPushed) {
    auto story = push("data/gui/comics/no_such_story");
    EXPECT_TRUE(story->fragments().empty());
    EXPECT_EQ(ends, 1);
    step();
    EXPECT_EQ(top(), below.get()) << "the screen popped itself";
}

// The story ends where the pictures end: the number after the last one is
// looked for, not reported as a missing picture.
TEST_F(ComicsScreenTest, TheLookForThePictureAfterTheLastLogsNothing) {
    varnok_test::LogCapture log;
    auto story = push("data/gui/comics/demo_end");
    EXPECT_FALSE(story->fragments().empty());
    EXPECT_EQ(log.text().find("error"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("missing"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("[Varnok.Comics] comics data/gui/comics/demo_end: "), std::string::npos) << log.text();
}

TEST_F(ComicsScreenTest, ThePictureFadesInWhileItsCaptionTypes) {
    auto story = push("data/gui/comics/start");
    ASSERT_EQ(story->fragments().size(), 3u);
    const std::string caption = tovre::larkui::Skin::primary()->text("menu/comics/start/@text0");
    EXPECT_EQ(story->fragments()[0].caption, caption);
    EXPECT_NE(caption, "menu/comics/start/@text0") << "the demo's caption";
    EXPECT_EQ(story->state(), ComicsScreen::typing);
    const int after_push = story->alpha();
    EXPECT_EQ(after_push, 2) << "one step";
    step(10);
    EXPECT_EQ(story->alpha(), after_push + 20) << "2 per step";
    EXPECT_TRUE(story->caption().is_typing());
    EXPECT_LT(story->caption().text_spot().visible_characters(), int(caption.size()));
    step(150);
    EXPECT_EQ(story->alpha(), 255);
}

TEST_F(ComicsScreenTest, NextSendsThePictureIntoItsPanelAndSkipsTheFlightWhenPressedAgain) {
    auto story = push("data/gui/comics/start");
    story->on_next();
    EXPECT_EQ(story->state(), ComicsScreen::moving);
    EXPECT_EQ(story->progress(), 0.0f);
    const float dt = float(screens().frame_time_ms()) * 0.001f;
    float expected = 0.0f;
    for (int i = 0; i < 3; ++i) {
        step();
        expected = expected * 1.075f + dt * 0.5375f;
        EXPECT_FLOAT_EQ(story->progress(), expected) << i;
    }
    EXPECT_FALSE(story->caption().is_shown()) << "no caption while it flies";
    story->on_next();
    EXPECT_EQ(story->state(), ComicsScreen::typing);
    EXPECT_EQ(story->index(), 1u);
    EXPECT_EQ(story->alpha(), 0);

    // Left alone, a flight ends in the panel and the next fragment starts.
    story->on_next();
    int steps = 0;
    while (story->state() == ComicsScreen::moving && steps < 200) step(), ++steps;
    EXPECT_EQ(story->index(), 2u);
    EXPECT_EQ(story->state(), ComicsScreen::typing);
    EXPECT_GT(steps, 5);
}

TEST_F(ComicsScreenTest, AfterTheLastFlightThePageShowsUndimmedUntilNextEndsItOnce) {
    auto story = push("data/gui/comics/start");
    for (int i = 0; i < 5; ++i) story->on_next();  // typing, moving: twice, then the third starts moving
    ASSERT_EQ(story->index(), 2u);
    ASSERT_EQ(story->state(), ComicsScreen::moving);
    step();
    redraw();
    const auto a = panel_side(story->fragments()[0]);
    const auto b = panel_side(story->fragments()[1]);
    const long dimmed_a = brightness(a), dimmed_b = brightness(b);
    story->on_next();
    EXPECT_EQ(story->state(), ComicsScreen::done);
    step();
    redraw();
    EXPECT_GT(brightness(a), dimmed_a * 3 / 2) << "the panels lose their veil";
    EXPECT_GT(brightness(b), dimmed_b * 3 / 2);
    const ComicsScreen::Fragment& third = story->fragments()[2];
    EXPECT_GT(brightness({(third.x0 + third.x1) / 2, (third.y0 + third.y1) / 2}), 0) << "the third panel is on the page";
    EXPECT_EQ(ends, 0);

    story->on_next();
    story->on_next();  // a second press before the pop took effect
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(story->ended());
    step();
    EXPECT_EQ(top(), below.get()) << "only the story was popped";
}

}  // namespace
