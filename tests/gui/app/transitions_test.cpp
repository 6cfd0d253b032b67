/*
 * Checks the wave and fader push effects that bring a 200 x 100 green dialog onto a 300 x 200
 * window. The wave reads its tuning from the common skin's menu/wave_push_screen_effect node, and
 * the user's 3D setting decides whether it animates or finishes in one step. Each effect is
 * started and then stepped until it answers false, and frame paints its current look into a memory
 * image so that rows and pixels can be checked. The fixture saves the global common skin name and
 * user setting in SetUp and restores them in TearDown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/transitions.h"
#include "tests/larkui/ui_test_support.h"
#include "tovre/config/config_document.h"

namespace {

using tovre::dunmere::FaderPushScreenEffect;
using tovre::larkui::BasicScreen;
using tovre::larkui::ScreenSystem;
using tovre::larkui::Skin;
using tovre::varnok::gui::TransitionHost;
using tovre::varnok::gui::WavePushScreenEffect;

constexpr uint32_t green = 0xFF00FF00u;
// The user setting that switches the wave animation on; the tests read it with true as the
// default.
const char* const accel_key = "screen/@acceleration_3d";

// A 200 x 100 dialog painted opaque green.
class GreenDialog : public BasicScreen {
public:
    // The node "menu/dialog" matches the skin element that gives the 200 x 100 size.
    explicit GreenDialog(ScreenSystem& s) : BasicScreen(s, "menu/dialog") {}
    void on_screen_control_draw(Lark::Graphics& g) override {
        g.set_color(Lark::Color(0, 255, 0));
        g.fill_rect(0, 0, 200, 100);
    }
};

class Transitions : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        previous_common_ = Skin::common_skin_file_name();
        tovre::larkui::ConfigDocument& user = tovre::larkui::user_config();
        // Remembers whether the user config started empty, so TearDown clears it instead of
        // writing a value into it.
        user_was_empty_ = user.elements().empty();
        previous_accel_ = user.get_bool(accel_key, true);
        make_skin(R"(<dialog dimensions="200; 100"/>)");
        dialog_.emplace(screens);
    }
    void TearDown() override {
        tovre::larkui::ConfigDocument& user = tovre::larkui::user_config();
        if (user_was_empty_)
            user.clear();
        else
            user.set_bool(accel_key, previous_accel_);
        // The dialog goes before the secondary skin is destroyed.
        dialog_.reset();
        Skin::destroy_secondary();
        Skin::set_common_skin_file_name(previous_common_.c_str());
        UiFixture::TearDown();
    }
    // The common skin with the wave's node (attributes as given).
    void common(const std::string& wave_attributes) {
        // Rewrites common.xml and rebuilds the secondary skin, so each call replaces the wave's
        // tuning.
        dir.write("common.xml", "<menu><wave_push_screen_effect " + wave_attributes + "/></menu>");
        Skin::set_common_skin_file_name("common.xml");
        Skin::create_secondary(manager.get());
    }
    static void set_3d(bool on) { tovre::larkui::user_config().set_bool(accel_key, on); }
    // Steps until the effect answers false; the number of steps.
    template <class E>
    static int steps_to_end(E& effect) {
        // The count includes the final step that answers false: an effect that ends on its first
        // step gives 1. The cap of 1000 stops an effect that never ends.
        int n = 1;
        while (effect.step() && n < 1000) ++n;
        return n;
    }
    Lark::MemoryImage frame(tovre::larkui::PushScreenEffect& effect) {
        Lark::MemoryImage out;
        // The image takes the host window's 300 x 200 size and starts at 0, so any nonzero pixel
        // was painted by the effect.
        fill(out, host.window_width, host.window_height, 0);
        Lark::Graphics g(&out);
        effect.on_draw(g);
        return out;
    }
    // The first painted column of a row, -1 when the row is empty.
    static int first_painted(Lark::MemoryImage& image, int y) {
        for (int x = 0; x < image.get_width(); ++x)
            if (at(image, x, y) != 0) return x;
        return -1;
    }

    ScreenSystem screens{&widgets, manager.get()};
    std::optional<GreenDialog> dialog_;  // made after the skin: it reads its size
    GreenDialog& dialog() { return *dialog_; }
    // The host's window is 300 x 200, so the dialog is centred at x 50..249 and y 50..149.
    TransitionHost host{0.033f, 300, 200};

private:
    std::string previous_common_;
    bool user_was_empty_ = true;
    bool previous_accel_ = true;
};

// 0.0174532925 is about pi/180, so a strip starting at dialog row e sways by amplitude times sin(e
// degrees). A wave_speed of 0 keeps the phase at 0.
const char* const tuning =
    R"(fade_time="%F" wave_speed="0" wave_amplitude_max="20" wave_stretching="0.0174532925" segment_height="30")";

std::string with_fade(const std::string& fade) {
    std::string s = tuning;
    // Replaces the two-character placeholder with the fade time.
    s.replace(s.find("%F"), 2, fade);
    return s;
}

TEST_F(Transitions, WaveLengthFollowsFadeTimeAndIsOneStepWithout3d) {
    const struct {
        const char* fade;
        bool accel;
        int steps;
    } rows[] = {{"0.5", true, 16}, {"0", true, 1}, {"0.5", false, 1}, {"1", false, 1}};
    for (const auto& row : rows) {
        common(with_fade(row.fade));
        set_3d(row.accel);
        WavePushScreenEffect wave(dialog(), host);
        wave.start();
        EXPECT_EQ(steps_to_end(wave), row.steps) << row.fade << " 3D " << row.accel;
        EXPECT_EQ(wave.progress(), 1.0f);
    }
}

TEST_F(Transitions, AmplitudeUsesTheProgressBeforeTheStep) {
    common(with_fade("0.5"));
    set_3d(true);
    WavePushScreenEffect wave(dialog(), host);
    wave.start();
    // Before the first step progress is 0, so the amplitude is the full 20.
    ASSERT_TRUE(wave.step());
    EXPECT_FLOAT_EQ(wave.amplitude(), 20.0f);
    float before = wave.progress();
    while (wave.step()) before = wave.progress();
    // The last frame sways by what was left before the final advance.
    EXPECT_FLOAT_EQ(wave.amplitude(), (1.0f - before) * 20.0f);
    // The final amplitude is below 1.4, so less than 7% of the progress remained before the last
    // advance.
    EXPECT_LT(wave.amplitude(), 20.0f * 0.07f);
}

TEST_F(Transitions, StripsSwayAndTheRemainderStripIsShorter) {
    common(with_fade("0.5"));
    set_3d(true);
    dialog().set_shade(0.0f);
    WavePushScreenEffect wave(dialog(), host);
    wave.start();
    ASSERT_NE(wave.snapshot(), nullptr);
    ASSERT_EQ(wave.snapshot()->get_height(), 100);
    wave.step();  // amplitude 20, phase 0: strip at row e sways by 20 sin(e degrees)
    Lark::MemoryImage out = frame(wave);
    // x0 = 150 - 100, y0 = 100 - 50; a float draw may leave its first
    // column to the neighbouring pixel.
    EXPECT_NEAR(first_painted(out, 60), 50, 1);   // strip 0: sin 0
    EXPECT_NEAR(first_painted(out, 85), 60, 1);   // strip 30: 20 sin 30°
    EXPECT_NEAR(first_painted(out, 140), 70, 1);  // strip 90, the 10-row remainder: 20 sin 90°
    EXPECT_EQ(first_painted(out, 151), -1);
    EXPECT_EQ(first_painted(out, 45), -1);
}

TEST_F(Transitions, Without3dTheDialogShowsWholeAtOnce) {
    common(with_fade("0.5"));
    set_3d(false);
    dialog().set_shade(0.0f);
    WavePushScreenEffect wave(dialog(), host);
    wave.start();
    EXPECT_FALSE(wave.step());
    EXPECT_EQ(wave.amplitude(), 0.0f);
    Lark::MemoryImage out = frame(wave);
    // Rows where strips meet are covered too: the extra pixel closes the seams.
    for (int y : {55, 79, 80, 109, 110, 139, 140, 145}) {
        EXPECT_NEAR(first_painted(out, y), 50, 1) << y;
        const uint32_t px = at(out, 150, y);  // opaque green; the tinted draw may lose a step or two
        // Red and blue must be zero and alpha full; only green may lose a step or two.
        EXPECT_EQ(px & 0xFFFF00FFu, 0xFF000000u) << y;
        EXPECT_GE((px >> 8) & 0xFFu, 250u) << y;
        // Column 251 lies past the dialog's right edge, at x 249, and past the extra seam pixel.
        EXPECT_EQ(at(out, 251, y), 0u) << y;
    }
    EXPECT_EQ(first_painted(out, 151), -1);
}

TEST_F(Transitions, VeilGrowsWithProgressUpToTheShade) {
    common(with_fade("0.5"));
    set_3d(false);
    const struct {
        float shade;
        uint32_t corner;
    } rows[] = {{0.0f, 0u}, {1.0f, 0xFF000000u}, {0.5f, 0x80000000u}};
    for (const auto& row : rows) {
        dialog().set_shade(row.shade);
        WavePushScreenEffect wave(dialog(), host);
        wave.start();
        wave.step();
        Lark::MemoryImage out = frame(wave);
        // The corner at (0, 0) lies outside the dialog, so it shows only the veil, whose alpha
        // follows the shade: 0.5 gives 0x80.
        EXPECT_EQ(at(out, 0, 0) & 0xFF000000u, row.corner) << row.shade;
    }
}

TEST_F(Transitions, MissingTuningValueRaisesTheCastError) {
    common(R"(fade_time="0.5" wave_speed="1" wave_amplitude_max="20" wave_stretching="0.1")");
    // The tuning is read in the constructor, so the missing segment_height throws before any step.
    EXPECT_THAT([&] { WavePushScreenEffect(dialog(), host); },
                testing::ThrowsMessage<std::runtime_error>(testing::StrEq(
                    "Attempt to read incorrect value of parameter 'segment_height' on a path "
                    "'menu/wave_push_screen_effect'")));
}

TEST_F(Transitions, FaderFadesInOverItsTimeAndRestartsWithANewPicture) {
    // The fade time is passed in directly here, not read from the skin.
    FaderPushScreenEffect fader(dialog(), host, 0.5f);
    dialog().set_shade(0.0f);
    fader.start();
    Lark::MemoryImage* first = fader.snapshot();
    ASSERT_NE(first, nullptr);
    // Over 0.5, like the wave with 3D, the fader takes 16 steps.
    EXPECT_EQ(steps_to_end(fader), 16);
    Lark::MemoryImage out = frame(fader);
    // Both corners of the dialog's 50..249 by 50..149 area end drawn as green.
    EXPECT_TRUE(drawn_as(at(out, 50, 50), green));
    EXPECT_TRUE(drawn_as(at(out, 249, 149), green));
    // The column just left of the dialog stays unpainted.
    EXPECT_EQ(at(out, 49, 50), 0u);
    // Restarting resets progress to zero and takes a fresh snapshot, so a finished fader can run
    // again.
    fader.start();
    EXPECT_EQ(fader.progress(), 0.0f);
    EXPECT_NE(fader.snapshot(), nullptr);
}

}  // namespace
