// Scripted window messages through the window procedure and the queued
// message step.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/app/window_placement.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/profiler.h"
#include "platform/screen_saver.h"
#include "platform/window.h"
#include "tests/common/log_capture.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::make_message;
using app_test::TestApp;
using platform::WindowMessage;
using platform::WindowId;
namespace msg = platform::msg;


class WindowMessages : public ::testing::Test {
protected:
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(WindowMessages, TimersCoalesceAndNothingFollowsAClose) {
    TestApp app(clock_);
    app.window_procedure(make_message(msg::timer));
    app.window_procedure(make_message(msg::timer));  // coalesced with the one before
    app.window_procedure(make_message(msg::key_down, 'A'));
    app.window_procedure(make_message(msg::timer));  // the last one is a key: queued
    app.window_procedure(make_message(msg::display_change));
    app.window_procedure(make_message(msg::system_colour_change));  // one change at a time
    app.window_procedure(make_message(msg::close));
    app.window_procedure(make_message(msg::key_down, 'B'));
    app.window_procedure(make_message(msg::close));
    EXPECT_EQ(app.queued_message_count(), 5u);
    // Messages are handled one per call; the close ends the run.
    EXPECT_TRUE(app.process_queued_messages(true));
    EXPECT_FALSE(app.process_queued_messages(false));
    EXPECT_TRUE(app.shutting_down());
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"key 65"}));
}

TEST_F(WindowMessages, AltEnterSwitchesTheModeUnlessItIsForced) {
    TestApp app(clock_);
    ASSERT_TRUE(app.windowed());
    const auto alt_enter = [&app] {
        app.window_procedure(make_message(msg::system_key_down, platform::vk::enter));
        app.window_procedure(make_message(msg::system_key_up, platform::vk::enter));
        app.process_queued_messages(false);
    };
    alt_enter();
    EXPECT_FALSE(app.windowed());
    alt_enter();
    EXPECT_TRUE(app.windowed());
    // Held down, it repeats its press: the repeats switch nothing.
    app.window_procedure(make_message(msg::system_key_down, platform::vk::enter));
    for (int i = 0; i < 3; ++i)
        app.window_procedure(make_message(msg::system_key_down, platform::vk::enter, 1ll << 30));
    app.window_procedure(make_message(msg::system_key_up, platform::vk::enter));
    app.process_queued_messages(false);
    EXPECT_FALSE(app.windowed());
    alt_enter();
    EXPECT_TRUE(app.windowed());
    // Alt+Enter goes no further than the mode switch (its release neither);
    // a plain Enter is a key.
    app.window_procedure(make_message(msg::key_down, platform::vk::enter));
    app.process_queued_messages(false);
    EXPECT_TRUE(app.windowed());
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"key 13"}));
    // Maximising goes full screen.
    app.window_procedure(make_message(msg::size, platform::size_maximized));
    app.process_queued_messages(false);
    EXPECT_FALSE(app.windowed());
}

TEST_F(WindowMessages, AnApplicationAsLargeAsTheDesktopIsForcedFullScreen) {
    // The dummy video driver's desktop is 1024 x 768.
    TestApp app(clock_);
    app.use_desktop_window = true;
    app.width = 1024;
    app.height = 768;
    app.make_window();
    ASSERT_NE(app.main_window(), nullptr);
    EXPECT_TRUE(app.main_window()->is_open());
    EXPECT_FALSE(app.windowed());
    EXPECT_TRUE(app.forced_full_screen());
    EXPECT_TRUE(app.main_window()->full_screen());
    app.window_procedure(make_message(msg::system_key_down, platform::vk::enter));
    app.process_queued_messages(false);
    EXPECT_FALSE(app.windowed());
    app.set_windowed(true);
    EXPECT_FALSE(app.windowed());
}

// SDL keeps the desktop's screen saver off while video runs: a window lets
// it start again once loading is complete, full screen keeps it off, and so
// does the program when it is the saver itself.
TEST_F(WindowMessages, AWindowLetsTheDesktopSaverStartAndFullScreenDoesNot) {
    {
        TestApp app(clock_);
        app.use_desktop_window = true;
        app.width = 160;
        app.height = 120;
        app.make_window();
        ASSERT_TRUE(app.windowed());
        EXPECT_FALSE(platform::desktop_screen_saver_allowed());  // still loading
        app.complete_loading();
        EXPECT_TRUE(platform::desktop_screen_saver_allowed());
        app.set_windowed(false);
        EXPECT_FALSE(platform::desktop_screen_saver_allowed());
        app.set_windowed(true);
        EXPECT_TRUE(platform::desktop_screen_saver_allowed());
    }
    TestApp saver(clock_);
    saver.set_command_line_text("varnok -screensaver");
    saver.read_command_line();
    saver.use_desktop_window = true;
    saver.width = 160;
    saver.height = 120;
    saver.make_window();
    saver.complete_loading();
    ASSERT_TRUE(saver.windowed());
    EXPECT_FALSE(platform::desktop_screen_saver_allowed());
}

TEST_F(WindowMessages, LosingAndRegainingTheFocus) {
    TestApp app(clock_);
    app.window_procedure(make_message(msg::left_button_down, 1, platform::make_point_param(30, 40)));
    app.window_procedure(make_message(msg::activate_app, 0));
    app.process_queued_messages(false);
    EXPECT_FALSE(app.has_focus());
    EXPECT_EQ(app.mute_count(), 1);
    EXPECT_EQ(app.automatic_mute_count(), 1);
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"move 30,40", "press 1 30,40", "deactivated", "release all"}));
    // Minimised while inactive: no second mute for the focus.
    app.window_procedure(make_message(msg::size, platform::size_minimized));
    app.process_queued_messages(false);
    EXPECT_EQ(app.mute_count(), 2);  // minimising mutes once more
    app.window_procedure(make_message(msg::size, platform::size_restored));
    app.window_procedure(make_message(msg::activate_app, 1));
    app.process_queued_messages(false);
    EXPECT_TRUE(app.has_focus());
    EXPECT_EQ(app.mute_count(), 0);
    EXPECT_EQ(app.automatic_mute_count(), 0);
    EXPECT_EQ(app.tree.input.back(), "activated");
}

TEST_F(WindowMessages, TheMouseLeavingTheWindowIsToldToTheTree) {
    // A timer outside the run loop is skipped.
    {
        TestApp app(clock_);
        app.window_procedure(make_message(msg::mouse_move, 0, platform::make_point_param(5, 6)));
        app.window_procedure(make_message(msg::timer, 100, 0));
        app.process_queued_messages(false);
        EXPECT_TRUE(app.mouse_in_window());
        EXPECT_EQ(app.tree.input, (std::vector<std::string>{"move 5,6"}));
    }
    // In the loop: the mouse moves in, a timer finds it outside, then the
    // window is closed; one message arrives per pump (timers that arrive
    // together coalesce).
    struct Script : platform::MessageSource {
        bool next_message(WindowMessage& out) override {
            gave = !gave;
            if (!gave || next >= messages.size()) return false;
            out = messages[next++];
            return true;
        }
        bool gave = false;
        std::vector<WindowMessage> messages;
        std::size_t next = 0;
    } script;
    WindowMessage outside = make_message(msg::timer, 100, 0);
    outside.x = 900;
    outside.y = -3;
    script.messages = {make_message(msg::mouse_move, 0, platform::make_point_param(5, 6)), make_message(msg::timer, 100, 1), outside,
                       make_message(msg::close)};
    TestApp app(clock_);
    app.start_loading_thread_wanted = false;
    app.set_message_source(&script);
    app.run();
    EXPECT_FALSE(app.mouse_in_window());
    EXPECT_EQ(app.cursor_thread().mouse_x(), 5);
    EXPECT_EQ(app.cursor_thread().mouse_y(), 6);
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"move 5,6", "left 900,-3"}));
}

// The window's leave message: the pointer is outside at once (the tree is
// told where it was seen last); a second leave tells nothing more, and a
// mouse move brings it back.
TEST_F(WindowMessages, TheLeaveMessageTakesThePointerOutUntilItMovesIn) {
    TestApp app(clock_);
    app.window_procedure(make_message(msg::mouse_move, 0, platform::make_point_param(5, 6)));
    app.process_queued_messages(false);
    ASSERT_TRUE(app.mouse_in_window());
    WindowMessage leave = make_message(msg::mouse_leave);
    leave.x = 0;
    leave.y = 6;
    app.window_procedure(leave);
    app.process_queued_messages(false);
    EXPECT_FALSE(app.mouse_in_window());
    app.window_procedure(leave);
    app.process_queued_messages(false);
    EXPECT_FALSE(app.mouse_in_window());
    app.window_procedure(make_message(msg::mouse_move, 0, platform::make_point_param(7, 8)));
    app.process_queued_messages(false);
    EXPECT_TRUE(app.mouse_in_window());
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"move 5,6", "left 0,6", "move 7,8"}));
}

TEST_F(WindowMessages, InputReachesTheTreeInApplicationTerms) {
    TestApp app(clock_);
    const WindowMessage script[] = {
        make_message(msg::mouse_move, 0, platform::make_point_param(-2, 7)),
        make_message(msg::left_button_double_click, 1, platform::make_point_param(1, 2)),
        make_message(msg::right_button_down, 2, platform::make_point_param(1, 2)),
        make_message(msg::right_button_up, 0, platform::make_point_param(1, 2)),
        make_message(msg::middle_button_down, 0x10, platform::make_point_param(3, 4)),
        make_message(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(-240)) << 16,
             platform::make_point_param(3, 4)),
        make_message(msg::character, 0xE6),
        make_message(msg::key_up, 'Q'),
    };
    for (const auto& m : script) app.window_procedure(m);
    app.process_queued_messages(false);
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"move -2,7", "move 1,2", "press 2 1,2", "move 1,2",
                                                        "press -1 1,2", "move 1,2", "release -1 1,2", "move 3,4",
                                                        "press 3 3,4", "wheel -2", "char 230", "keyup 81"}));
}

// Ctrl+Alt+D switches the developer keys on and off, each time with the
// desktop's click (played when its file is there; where it is not, the
// application's own click through the sound manager, and the log says so
// once, without the desktop's path) and a line in the log; Ctrl+D alone is
// an ordinary key.
TEST_F(WindowMessages, CtrlAltDTogglesTheDeveloperKeysWithAClick) {
    varnok_test::TempDir dir;
    // A second of sound: still playing when the test looks.
    dir.write("click.wav", app_test::test_wave_file(8000));
    dir.write("own_click.wav", app_test::test_wave_file(8000));

    struct Case {
        bool file_there;
        const char* fallback;  // the application's own click (null: none)
        bool ctrl, alt;
        bool developer_keys, click_playing;
        std::uint32_t own_plays;  // of the application's click, per press
        const char* logged;
    };
    const Case cases[] = {
        {true, "own_click", true, false, false, false, 0, nullptr},  // Ctrl+D: a key like any other
        {true, "own_click", true, true, true, true, 0, "Developer keys on"},
        {false, "own_click", true, true, true, false, 1, "is not on this system: the click"},
        {false, "missing_click", true, true, true, false, 0, "is not on this system: no click is played"},
        {false, nullptr, true, true, true, false, 0, "is not on this system: no click is played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "Ctrl+D");
        varnok_test::LogCapture log;
        TestApp app(clock_);
        app.no_sound = false;
        app.init_sound();
        auto* sounds = dynamic_cast<Lark::DSoundManager*>(app.get_sound_manager());
        ASSERT_NE(sounds, nullptr);
        app.menu_command_click().sound = c.file_there ? dir.path("click") : dir.path("missing");
        if (c.fallback) app.menu_command_click().fallback_sound = dir.path(c.fallback);
        const auto own_plays = [&] {
            const int id = c.fallback ? sounds->find_sound_id(dir.path(c.fallback)) : -1;
            return id >= 0 ? sounds->play_count(id) : 0u;
        };
        app.tree.keys[platform::vk::control] = c.ctrl;
        app.tree.keys[platform::vk::alt] = c.alt;
        app.window_procedure(make_message(c.alt ? msg::system_key_down : msg::key_down, 'D'));
        app.process_queued_messages(false);
        EXPECT_EQ(app.developer_keys(), c.developer_keys);
        EXPECT_EQ(app.menu_command_playing(), c.click_playing);
        EXPECT_EQ(own_plays(), c.own_plays);
        if (c.logged) EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        else EXPECT_EQ(log.text().find("Developer keys"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("Windows XP"), std::string::npos) << log.text();
        // Pressed again: off, and the click again (told once).
        if (!c.developer_keys) continue;
        app.window_procedure(make_message(msg::system_key_down, 'D'));
        app.process_queued_messages(false);
        EXPECT_FALSE(app.developer_keys());
        EXPECT_EQ(app.menu_command_playing(), c.click_playing);
        EXPECT_EQ(own_plays(), 2 * c.own_plays);
        EXPECT_NE(log.text().find("Developer keys off"), std::string::npos) << log.text();
        const std::size_t told = log.text().find("is not on this system");
        if (told != std::string::npos) {
            EXPECT_EQ(log.text().find("is not on this system", told + 1), std::string::npos) << log.text();
        }
    }
    TestApp app(clock_);
    EXPECT_TRUE(app.eat_system_char(13));
    EXPECT_TRUE(app.eat_system_char('r'));
    EXPECT_FALSE(app.eat_system_char('x'));
}

TEST_F(WindowMessages, ThePreferredPositionIsKeptInsideTheWorkArea) {
    const platform::ScreenRect work{100, 30, 1600, 1000};
    struct Case {
        int preferred_x, preferred_y, x, y;
    };
    const Case cases[] = {
        {-5000, -5000, 104, 34},
        {500, 300, 500, 300},
        {1500, 900, 1700 - 806 - 4, 1030 - 628 - 4},
        {-1, -1, 100 + (1600 - 806) / 2, 30 + static_cast<int>((1000 - 628) * 0.382)},  // never placed
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        Lark::place_window(work, 806, 628, c.preferred_x, c.preferred_y, x, y);
        EXPECT_EQ(x, c.x) << c.preferred_x;
        EXPECT_EQ(y, c.y) << c.preferred_y;
    }
}

// The desktop a window goes on is the one its preferred frame's middle lies
// on (the primary one when none, or never placed); inside it the framework
// keeps the preferred position within the usable area, and an application
// that centres its window centres the frame on that desktop, whatever the
// desktop's origin.
TEST(WindowPlacement, AWindowGoesOnTheDesktopItsPreferredPositionLiesOn) {
    const platform::DesktopArea left{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const platform::DesktopArea right{{1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}};
    struct Case {
        const char* what;
        std::vector<platform::DesktopArea> desktops;
        bool centred;
        int preferred_x, preferred_y;
        int x, y;
    };
    const Case cases[] = {
        {"centred on a desktop to the right of the origin", {right}, true, -1, -1, 1920 + (1920 - 806) / 2,
         (1080 - 628) / 2},
        {"centred on the second desktop", {left, right}, true, 2100, 200, 1920 + (1920 - 806) / 2, (1080 - 628) / 2},
        {"centred on the first desktop", {left, right}, true, 100, 100, (1920 - 806) / 2, (1080 - 628) / 2},
        {"never placed: the primary desktop", {right, left}, true, -1, -1, 1920 + (1920 - 806) / 2,
         (1080 - 628) / 2},
        {"on no desktop: the primary one", {left, right}, true, -5000, -5000, (1920 - 806) / 2, (1080 - 628) / 2},
        {"the frame's middle decides", {left, right}, true, 1700, 100, 1920 + (1920 - 806) / 2, (1080 - 628) / 2},
        {"kept where it was", {left, right}, false, 2100, 200, 2100, 200},
        {"kept inside the second desktop", {left, right}, false, 3300, 430, 3840 - 806 - 4, 1040 - 628 - 4},
        {"never placed, not centred", {right}, false, -1, -1, 1920 + (1920 - 806) / 2,
         static_cast<int>((1040 - 628) * 0.382)},
        {"no desktop known", {}, true, -1, -1, 4, 4},
    };
    for (const Case& c : cases) {
        Lark::WindowPlacement placement;
        placement.set_centred(c.centred);
        placement.set_preferred_x(c.preferred_x);
        placement.set_preferred_y(c.preferred_y);
        const platform::ScreenRect frame = placement.frame_place(c.desktops, 806, 628);
        EXPECT_EQ(frame.x, c.x) << c.what;
        EXPECT_EQ(frame.y, c.y) << c.what;
        EXPECT_EQ(frame.width, 806) << c.what;
        EXPECT_EQ(frame.height, 628) << c.what;
    }
}

// The frame a window manager put around the main window, as the test says.
class FramedApp : public TestApp {
public:
    using TestApp::TestApp;
    void set_frame(int top, int left, int bottom, int right) { frame_ = {top, left, bottom, right}; }

protected:
    WindowFrame main_window_frame() const override { return frame_; }

private:
    WindowFrame frame_;
};

// A move tells where the client area went; the preferred position (the
// window's normal position) is its frame's corner.
TEST_F(WindowMessages, AMoveKeepsTheFramesCornerAsThePreferredPosition) {
    FramedApp app(clock_);
    app.set_frame(20, 1, 1, 1);
    app.window_procedure(make_message(msg::move, 0, platform::make_point_param(113, 104)));
    app.process_queued_messages(false);
    EXPECT_EQ(app.preferred_x(), 112);
    EXPECT_EQ(app.preferred_y(), 84);
}

// A window manager frames a new window once it is shown, its frame's
// corner where the window was placed: the first window is placed again
// with its frame's size; the next one (not framed yet either) is placed
// with that frame at once and stays where the window manager puts it.
TEST_F(WindowMessages, AWindowIsPlacedWithTheFrameItGetsAndTheNextOneWithTheSame) {
    FramedApp app(clock_);
    app.use_desktop_window = true;
    app.width = 160;
    app.height = 120;
    app.make_window();
    ASSERT_TRUE(app.windowed());
    platform::ScreenRect work;
    ASSERT_TRUE(platform::usable_desktop_area(work));
    int x = 0, y = 0, client_x = 0, client_y = 0;
    Lark::place_window(work, 160, 120, -1, -1, x, y);
    app.main_window()->position(client_x, client_y);
    EXPECT_EQ(client_x, x);
    EXPECT_EQ(client_y, y);

    // Framed: the frame's corner where the window was placed.
    const auto frame_it = [&app](int corner_x, int corner_y) {
        app.set_frame(20, 1, 1, 1);
        app.main_window()->move(corner_x + 1, corner_y + 20);
        app.window_procedure(make_message(msg::move, 0, platform::make_point_param(corner_x + 1, corner_y + 20)));
    };
    frame_it(x, y);
    int framed_x = 0, framed_y = 0;
    Lark::place_window(work, 162, 141, -1, -1, framed_x, framed_y);
    ASSERT_NE(std::make_pair(framed_x, framed_y), std::make_pair(x, y));
    app.main_window()->position(client_x, client_y);
    EXPECT_EQ(client_x, framed_x + 1);
    EXPECT_EQ(client_y, framed_y + 20);

    // Full screen and back: the new window goes where the framed one went.
    app.set_windowed(false);
    app.set_frame(0, 0, 0, 0);
    app.set_windowed(true);
    app.main_window()->position(client_x, client_y);
    EXPECT_EQ(client_x, framed_x);
    EXPECT_EQ(client_y, framed_y);
    frame_it(framed_x, framed_y);
    app.main_window()->position(client_x, client_y);
    EXPECT_EQ(client_x, framed_x + 1);
    EXPECT_EQ(client_y, framed_y + 20);
}

TEST_F(WindowMessages, UpdatesAndDrawsAreProfiledSections) {
    TestApp app(clock_);
    Lark::SectionProfiler& profiler = Lark::section_profiler();
    profiler.start();
    app.run_update();
    app.run_update();
    app.draw_frame();
    profiler.stop();
    const auto& sections = profiler.sections();
    ASSERT_EQ(sections.count("Update"), 1u);
    ASSERT_EQ(sections.count("Draw"), 1u);
    EXPECT_EQ(sections.at("Update").call_count, 2);
    EXPECT_EQ(sections.at("Draw").call_count, 1);
    profiler.start(true);
}

TEST_F(WindowMessages, AltF4IsACloseRequest) {
    TestApp app(clock_);
    app.window_procedure(make_message(msg::system_key_down, platform::vk::f4));  // F4 without Alt
    app.process_queued_messages(false);
    EXPECT_FALSE(app.shutting_down());
    app.window_procedure(make_message(msg::system_key_down, platform::vk::alt));
    app.window_procedure(make_message(msg::system_key_down, platform::vk::f4));
    app.process_queued_messages(false);
    EXPECT_TRUE(app.shutting_down());
}

}  // namespace
