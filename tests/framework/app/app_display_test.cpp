// The application's display on a window of the dummy video driver, with
// faults of the platform's display services injected: the mode a start
// ends in when the desktop's colour depth or the display mode is refused,
// the recovery of a display lost during the run, the monitor's refresh rate
// and the questions about hardware acceleration asked at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/display.h"
#include "platform/display_faults.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::make_message;
using app_test::ScopedEnv;
using app_test::TestApp;
namespace msg = platform::msg;

constexpr const char* colour_depth_text = "Please set your desktop color depth to 16 bit.";

// A windowed application of the dummy driver's desktop (1024 x 768) whose
// frames go to its display.
struct WindowApp : TestApp {
    explicit WindowApp(varnok_test::FakeClock& c, bool windowed = true) : TestApp(c) {
        registry_key = "Tovrenna54\\Varnok";
        width = 320;
        height = 240;
        no_sound = true;
        use_desktop_window = true;
        set_frame_output(nullptr);
        set_windowed_wanted(windowed);
    }
};

class AppDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        Lark::set_data_folder("");
        // Recovery in an inactive window waits a second after the last try.
        clock_.set_ms(5000);
    }
    void TearDown() override {
        platform::clear_display_faults();
        Lark::set_data_folder("");
        Lark::D3DInterface::set_render_target_failed(false);
    }

    // "Is3D" as the next start finds it, and stored before a start.
    std::optional<std::uint32_t> stored_is3d() {
        WindowApp reader(clock_);
        return app_test::read_is3d(reader);
    }
    void store_is3d(std::uint32_t value) {
        WindowApp writer(clock_);
        ASSERT_TRUE(app_test::write_is3d(writer, value));
    }

    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

// A start on a desktop whose colour depth the window cannot use goes full
// screen; only when full screen fails too does the program end with the
// colour-depth message. A full screen that cannot be had falls back to the
// window for good (Alt+Enter no longer switches).
TEST_F(AppDisplay, TheStartFallsBackBetweenWindowAndFullScreen) {
    struct Case {
        const char* name;
        platform::DisplayFaults faults;
        bool windowed_wanted;
        bool windowed, forced_full_screen, windowed_failed;
        const char* fatal;  // the program ends with exit code 1 and this text
    };
    platform::DisplayFaults eight_bits;
    eight_bits.desktop_bits_per_pixel = 8;
    platform::DisplayFaults no_mode;
    no_mode.refuse_display_mode = true;
    platform::DisplayFaults eight_bits_no_mode = eight_bits;
    eight_bits_no_mode.refuse_display_mode = true;
    platform::DisplayFaults no_video_memory;
    no_video_memory.refuse_video_memory = true;
    const Case cases[] = {
        {"32-bit desktop", {}, true, true, false, false, nullptr},
        {"8-bit desktop", eight_bits, true, false, true, false, nullptr},
        {"8-bit desktop, no display mode", eight_bits_no_mode, true, false, false, false, colour_depth_text},
        {"full screen refused", no_mode, false, true, false, true, nullptr},
        {"full screen refused, 8-bit desktop", eight_bits_no_mode, false, false, false, false, colour_depth_text},
        {"no video memory", no_video_memory, true, false, false, false,
         "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface Windowed Primary: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fatal) {
            // A child started anew: threads of other tests may hold locks
            // at a fork.
            const std::string style = GTEST_FLAG_GET(death_test_style);
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            EXPECT_EXIT(
                {
                    platform::inject_display_faults(c.faults);
                    WindowApp app(clock_, c.windowed_wanted);
                    app.make_window();
                },
                ::testing::ExitedWithCode(1), c.fatal);
            GTEST_FLAG_SET(death_test_style, style);
            continue;
        }
        platform::ScopedDisplayFaults faults(c.faults);
        WindowApp app(clock_, c.windowed_wanted);
        app.make_window();
        ASSERT_NE(app.display(), nullptr);
        EXPECT_TRUE(app.display()->is_initialised());
        EXPECT_EQ(app.windowed(), c.windowed);
        EXPECT_EQ(app.main_window()->full_screen(), !c.windowed);
        EXPECT_EQ(app.forced_full_screen(), c.forced_full_screen);
        EXPECT_EQ(app.windowed_failed(), c.windowed_failed);
        // Alt+Enter switches only where both modes can be had.
        app.window_procedure(make_message(msg::system_key_down, platform::vk::enter));
        app.process_queued_messages(false);
        const bool switches = !c.forced_full_screen && !c.windowed_failed;
        EXPECT_EQ(app.windowed(), switches ? !c.windowed : c.windowed);
    }
}

// A display lost during the run is brought back at the next frame, as its
// new circumstances allow.
TEST_F(AppDisplay, ALostDisplayIsBroughtBackAsTheDesktopNowAllows) {
    dir_.write("vhw.dat", "software\n");
    struct Case {
        const char* name;
        bool start_windowed, start_3d;
        bool full_screen_refused_at_start;
        platform::DisplayFaults faults;  // from the loss on
        bool window_active;
        bool back, windowed, forced_full_screen, is_3d;
        const char* fatal;  // told, and the run ends
    };
    platform::DisplayFaults eight_bits;
    eight_bits.desktop_bits_per_pixel = 8;
    platform::DisplayFaults small_desktop;
    small_desktop.desktop_width = 300;
    small_desktop.desktop_height = 200;
    platform::DisplayFaults no_renderer;
    no_renderer.refuse_renderer = true;
    const Case cases[] = {
        {"nothing changed", true, false, false, {}, true, true, true, false, false, nullptr},
        {"8-bit desktop, active", true, false, false, eight_bits, true, true, false, true, false, nullptr},
        {"8-bit desktop, inactive", true, false, false, eight_bits, false, false, true, false, false, nullptr},
        {"desktop too small", true, false, false, small_desktop, true, true, false, true, false, nullptr},
        {"desktop too small, full screen refused", false, false, true, small_desktop, true, false, true, false, false,
         colour_depth_text},
        {"3D refused", true, true, false, no_renderer, true, true, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> boxes;
        auto previous = platform::set_message_box_handler([&boxes](const platform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return platform::MessageBoxAnswer::ok;
        });
        if (c.start_3d) store_is3d(1);
        std::optional<platform::ScopedDisplayFaults> start_faults;
        if (c.full_screen_refused_at_start) {
            platform::DisplayFaults no_mode;
            no_mode.refuse_display_mode = true;
            start_faults.emplace(no_mode);
        }
        WindowApp app(clock_, c.start_windowed);
        app.make_window();
        start_faults.reset();
        ASSERT_TRUE(app.display()->is_initialised());
        ASSERT_EQ(app.display()->is_3d(), c.start_3d);
        ASSERT_TRUE(app.windowed());
        if (!c.window_active) {
            app.window_procedure(make_message(msg::activate_app, 0));
            app.process_queued_messages(false);
        }

        platform::ScopedDisplayFaults faults(c.faults);
        app.release_display();  // the display is lost
        app.present_frame();
        EXPECT_EQ(app.display()->is_initialised(), c.back);
        EXPECT_EQ(app.windowed(), c.windowed);
        EXPECT_EQ(app.forced_full_screen(), c.forced_full_screen);
        EXPECT_EQ(app.display()->is_3d(), c.is_3d);
        if (c.fatal) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.fatal);
            EXPECT_TRUE(app.shutting_down());
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0];
            EXPECT_FALSE(app.shutting_down());
        }
        // The next frame shows again when the display is back.
        const int presented = app.present_count;
        app.present_frame();
        if (c.back) {
            EXPECT_EQ(app.present_count, presented + 1);
        }
        platform::set_message_box_handler(previous);
    }
}

// A monitor that reports no refresh rate, or one outside 60..100 Hz, cannot
// pace the updates: vertical-blank timing is dropped for the run.
TEST_F(AppDisplay, AnUnusableRefreshRateDropsVerticalBlankTiming) {
    const struct {
        int hz;
        int refresh_rate;
        bool dropped;
    } cases[] = {{0, 60, true}, {59, 60, true}, {60, 60, false}, {75, 75, false},
                 {100, 100, false}, {101, 100, true}, {144, 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        platform::DisplayFaults faults;
        faults.desktop_refresh_hz = c.hz;
        platform::ScopedDisplayFaults injected(faults);
        WindowApp app(clock_);
        app.vblank_timing_enabled = true;
        app.make_window();
        EXPECT_EQ(app.refresh_rate.load(), c.refresh_rate);
        EXPECT_EQ(app.vblank_timing_dropped, c.dropped);
    }
}

// At the end: a 3D switch made during the run is stored, after asking when
// the 3D test had doubts; render targets that failed ask whether to keep 3D.
TEST_F(AppDisplay, TheEndStoresOrAsksAboutHardwareAcceleration) {
    constexpr const char* switched_on = "Hardware Acceleration was switched on during this session.\n";
    constexpr const char* not_working = "Hardware Acceleration may not have been working correctly";
    struct Case {
        const char* name;
        int is3d_before;       // -1: none stored
        const char* card_list; // vhw.dat: "radeon" leaves the test's card unknown (a warning)
        int switch_3d;         // -1: no switch; else the switch made during the run
        bool render_target_failed;
        std::vector<int> answers;  // 0 Yes, 1 No, in the order asked
        std::vector<const char*> asked;
        int is3d_after;  // -1: none stored
    };
    // A stored "Is3D" of 1 makes the 3D test run at the start (and the
    // stored value then goes); 0 or none leaves it out.
    const Case cases[] = {
        {"no switch", 0, "software\n", -1, false, {}, {}, 0},
        {"test ran, no switch", 1, "software\n", -1, false, {}, {}, -1},
        {"on, test recommends", 1, "software\n", 1, false, {}, {}, 1},
        {"on, no test", -1, "software\n", 1, false, {0}, {switched_on}, 1},
        {"on, test doubts, kept", 1, "radeon\n", 1, false, {0}, {switched_on}, 1},
        {"on, test doubts, not kept", 1, "radeon\n", 1, true, {1}, {switched_on}, -1},
        {"off, test doubts", 1, "radeon\n", 0, false, {}, {}, -1},
        {"render target failed, kept", 0, "software\n", -1, true, {0}, {not_working}, 0},
        {"render target failed, not kept", -1, "software\n", -1, true, {1}, {not_working}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.path("data"));
        dir_.write("vhw.dat", c.card_list);
        if (c.is3d_before >= 0) store_is3d(static_cast<std::uint32_t>(c.is3d_before));
        std::vector<std::string> asked;
        std::size_t answered = 0;
        auto previous = platform::set_choice_box_handler([&](const platform::ChoiceBoxRequest& r) {
            asked.push_back(r.caption + "|" + r.text);
            EXPECT_EQ(r.labels, (std::vector<std::string>{"Yes", "No"}));
            platform::ChoiceBoxAnswer answer;
            answer.index = answered < c.answers.size() ? c.answers[answered++] : 0;
            return answer;
        });
        {
            WindowApp app(clock_);
            app.display_name = "Varnok";
            app.make_window();
            if (c.switch_3d >= 0) {
                // A switch the other way first, so that the run's last one
                // is the case's.
                app.set_3d_mode(c.switch_3d == 0, true);
                app.set_3d_mode(c.switch_3d == 1, true);
                EXPECT_TRUE(app.main_display().changed_3d());
            }
            Lark::D3DInterface::set_render_target_failed(c.render_target_failed);
        }
        Lark::D3DInterface::set_render_target_failed(false);
        platform::set_choice_box_handler(previous);
        ASSERT_EQ(asked.size(), c.asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].rfind("Varnok Hardware Acceleration Confirmation|", 0), 0u) << asked[i];
            EXPECT_NE(asked[i].find(c.asked[i]), std::string::npos) << asked[i];
        }
        const std::optional<std::uint32_t> after = stored_is3d();
        if (c.is3d_after < 0) EXPECT_FALSE(after.has_value()) << *after;
        else EXPECT_EQ(after, std::optional<std::uint32_t>(static_cast<std::uint32_t>(c.is3d_after)));
    }
}

}  // namespace
