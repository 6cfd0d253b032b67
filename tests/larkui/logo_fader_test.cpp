// The logo fader: phases on drawn steps, the callback and skipping.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "platform/messages.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/logo_fader.h"

namespace {

using namespace tovre::larkui;

class LogoFader : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        make_skin("");
        screens = std::make_unique<ScreenSystem>(&widgets, manager.get());
    }
    void TearDown() override {
        screens.reset();
        UiFixture::TearDown();
    }
    // One drawn frame of the screen's root control.
    void draw(LogoFaderScreen& s) { render(s.control(), frame, 8, 8); }
    boost::shared_ptr<Lark::MemoryImage> white() {
        auto image = boost::make_shared<Lark::MemoryImage>();
        fill(*image, 4, 4, 0xFFFFFFFFu);
        return image;
    }

    std::unique_ptr<ScreenSystem> screens;
    Lark::MemoryImage frame;
};

TEST_F(LogoFader, AFadeInTakesSixtyOneDrawnStepsOfThirtyThreeMilliseconds) {
    LogoFaderScreen logos(*screens);
    logos.add_image(white());
    logos.set_step_seconds(0.033f);
    int finished = 0;
    logos.set_on_finished([&] { ++finished; });
    screens->queue_push_screen(&logos);
    EXPECT_EQ(logos.control().dimensions(), IntSize(800, 600));

    int steps = 0;
    while (logos.phase() != LogoFaderScreen::holding && steps < 100) {
        screens->calculate();
        ++steps;
        draw(logos);
        if (steps == 1) {
            EXPECT_EQ(logos.phase(), LogoFaderScreen::fading_in);
        }
        if (steps == 30) {
            // Half faded in over the black background.
            const std::uint32_t grey = at(frame, 1, 1) & 0xFF;
            EXPECT_GT(grey, 0x70u);
            EXPECT_LT(grey, 0x85u);
        }
    }
    EXPECT_EQ(steps, 61);
    EXPECT_TRUE(drawn_as(at(frame, 1, 1), 0xFFFFFFFFu));
    EXPECT_TRUE(drawn_as(at(frame, 5, 5), 0xFF000000u));  // outside the picture: the background
    // Steps without a drawn frame stop the clock.
    const float timer = logos.timer();
    screens->calculate();
    screens->calculate();
    EXPECT_EQ(logos.timer(), timer - 0.033f);
    EXPECT_EQ(finished, 0);
    screens->queue_pop_screen();
    screens->calculate();
}

TEST_F(LogoFader, HoldFadeOutAndTheNextPictureThenTheCallback) {
    LogoFaderScreen logos(*screens);
    logos.add_image(white());
    logos.add_image(white());
    logos.set_times(0.5f, 0.25f);
    logos.set_step_seconds(0.25f);
    int finished = 0;
    logos.set_on_finished([&] { ++finished; });
    screens->queue_push_screen(&logos);
    std::vector<int> phases;
    for (int i = 0; i < 8; ++i) {
        screens->calculate();
        draw(logos);
        phases.push_back(logos.phase());
    }
    // in, hold, hold, out, (next) in, hold, hold, out and done.
    EXPECT_EQ(phases, (std::vector<int>{2, 2, 3, 1, 2, 2, 3, 0}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(logos.remaining(), 0u);
    // Still on the stack with nothing left: called again every step.
    screens->calculate();
    EXPECT_EQ(finished, 2);
    screens->queue_pop_screen();
    screens->calculate();
}

TEST_F(LogoFader, ThePictureBrightensAsItFadesInAndDimsAsItFadesOut) {
    LogoFaderScreen logos(*screens);
    logos.add_image(white());
    logos.set_times(0.25f, 1.0f);
    logos.set_step_seconds(0.25f);
    screens->queue_push_screen(&logos);
    // The phase while the step is drawn and the grey drawn then: fading in
    // the share of the fade time gone, fading out 1 - that share (what is
    // left of the fade time), and nothing once the fade-out is over.
    struct Step {
        LogoFaderScreen::Phase phase;
        std::uint32_t grey;
    };
    const Step steps[] = {
        {LogoFaderScreen::fading_in, 64},   {LogoFaderScreen::fading_in, 128},  {LogoFaderScreen::fading_in, 191},
        {LogoFaderScreen::fading_in, 255},  {LogoFaderScreen::holding, 255},    {LogoFaderScreen::fading_out, 191},
        {LogoFaderScreen::fading_out, 128}, {LogoFaderScreen::fading_out, 64},  {LogoFaderScreen::fading_out, 0},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        screens->calculate();
        EXPECT_EQ(logos.phase(), step.phase);
        draw(logos);
        const std::uint32_t grey = at(frame, 1, 1) & 0xFF;
        EXPECT_NEAR(double(grey), double(step.grey), 2.0);
    }
    screens->queue_pop_screen();
    screens->calculate();
}

TEST_F(LogoFader, AClickSkipsTheRestAndTheNextStepCallsBackAgain) {
    LogoFaderScreen logos(*screens);
    logos.add_image(white());
    int finished = 0;
    logos.set_on_finished([&] { ++finished; });
    screens->queue_push_screen(&logos);
    screens->calculate();
    draw(logos);
    EXPECT_EQ(finished, 0);
    screens->process_message(platform::msg::left_button_down, 1, platform::make_point_param(10, 10));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(logos.remaining(), 0u);
    screens->calculate();
    EXPECT_EQ(finished, 2);
    // A key press does the same.
    LogoFaderScreen other(*screens);
    other.add_image(white());
    int other_finished = 0;
    other.set_on_finished([&] { ++other_finished; });
    screens->queue_pop_screen();
    screens->queue_push_screen(&other);
    screens->calculate();
    screens->process_message(platform::msg::key_down, 'A', 0);
    EXPECT_EQ(other_finished, 1);
    screens->queue_pop_screen();
    screens->calculate();
}

TEST_F(LogoFader, WithoutPicturesTheFirstStepCallsBack) {
    LogoFaderScreen logos(*screens);
    int finished = 0;
    logos.set_on_finished([&] { ++finished; });
    screens->queue_push_screen(&logos);
    screens->calculate();
    EXPECT_EQ(finished, 1);
    screens->queue_pop_screen();
    screens->calculate();
}

}  // namespace
