// The window's messages for the real pointer on an X display without a
// window manager (the CTest entry window_events_under_xvfb runs these with
// SDL's X11 driver; xdotool moves the pointer).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/renderer.h"
#include "platform/window.h"

namespace {

namespace msg = platform::msg;

// Puts the real pointer at (x, y) of the screen.
bool pointer_to(int x, int y) {
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
    return std::system(command.c_str()) == 0;
}

// The first message the window gives within 20 s that the test takes.
std::optional<platform::WindowMessage> wait_for(platform::WindowMessageSource& source,
                                                const std::function<bool(const platform::WindowMessage&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform::WindowMessage m;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!source.next_message(m)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (wanted(m)) return m;
    }
    return std::nullopt;
}

bool is_move(const platform::WindowMessage& m) { return m.message == msg::mouse_move; }

// The pointer that leaves gives a leave message, with the place where the
// window saw it last (its edge); coming back gives a mouse move, also when
// it comes back on the very point where it was seen last.
TEST(WindowEventsUnderXvfb, ThePointerLeavingAndComingBackAreMessages) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    std::string error;
    ASSERT_TRUE(platform::init_video(error)) << error;
    ASSERT_EQ(platform::Renderer::video_driver_name(), "x11");
    platform::Window window;
    ASSERT_TRUE(window.create("events", 200, 150, 100, 100, false));
    window.show();
    platform::WindowMessageSource source(window);
    int x = 0, y = 0;
    window.position(x, y);
    ASSERT_EQ(x, 100);
    ASSERT_EQ(y, 100);

    ASSERT_TRUE(pointer_to(150, 150));
    std::optional<platform::WindowMessage> in = wait_for(source, is_move);
    ASSERT_TRUE(in) << "no mouse move inside";
    EXPECT_EQ(platform::point_param_x(in->lparam), 50);
    EXPECT_EQ(platform::point_param_y(in->lparam), 50);

    // Out to the left: last seen on the left edge.
    ASSERT_TRUE(pointer_to(40, 150));
    std::optional<platform::WindowMessage> left =
        wait_for(source, [](const platform::WindowMessage& m) { return m.message == msg::mouse_leave; });
    ASSERT_TRUE(left) << "no leave message";
    EXPECT_EQ(left->window, platform::WindowId::main);
    EXPECT_EQ(left->x, 0);
    EXPECT_EQ(left->y, 50);

    // Back in on that same edge point.
    ASSERT_TRUE(pointer_to(100, 150));
    std::optional<platform::WindowMessage> back = wait_for(source, is_move);
    ASSERT_TRUE(back) << "no mouse move when the pointer came back";
    EXPECT_EQ(platform::point_param_x(back->lparam), 0);
    EXPECT_EQ(platform::point_param_y(back->lparam), 50);
    window.destroy();
    platform::quit_video();
}

// Alt+Enter typed at once (the four key events are all there before the
// window reads the first) is Enter with Alt held: the key that switches the
// screen mode.
TEST(WindowEventsUnderXvfb, AltEnterTypedAtOnceIsEnterWithAltHeld) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    std::string error;
    ASSERT_TRUE(platform::init_video(error)) << error;
    platform::Window window;
    ASSERT_TRUE(window.create("keys", 200, 150, 100, 100, false));
    window.show();
    platform::WindowMessageSource source(window);
    // The window has the keyboard once it is active.
    ASSERT_TRUE(wait_for(source, [](const platform::WindowMessage& m) {
        return m.message == msg::activate_app && m.wparam != 0;
    })) << "the window never became active";
    ASSERT_EQ(std::system("xdotool key alt+Return"), 0);
    std::optional<platform::WindowMessage> enter = wait_for(source, [](const platform::WindowMessage& m) {
        return (m.message == msg::key_down || m.message == msg::system_key_down) &&
               m.wparam == std::uint64_t(platform::vk::enter);
    });
    ASSERT_TRUE(enter) << "no Enter";
    EXPECT_EQ(enter->message, msg::system_key_down);
    EXPECT_NE(enter->lparam & (1ll << 29), 0) << "Alt held";
    window.destroy();
    platform::quit_video();
}

// Letters typed on the X server's keyboard in other layouts (set with
// setxkbmap; xdotool presses the key that holds the symbol) reach the
// window by the letter the layout gives the key: Ctrl+Z on a French and a
// German keyboard is Z (with character 26) though the key lies elsewhere
// than on a US one; a Russian letter goes by its place (the key of Z).
TEST(WindowEventsUnderXvfb, LettersFollowTheKeyboardLayout) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    struct Case {
        const char* layout;
        const char* keys;  // xdotool's names
        int letter;
    };
    const Case cases[] = {
        {"fr", "ctrl+z", 'Z'}, {"fr", "ctrl+w", 'W'}, {"fr", "ctrl+a", 'A'},
        {"de", "ctrl+z", 'Z'}, {"de", "ctrl+y", 'Y'}, {"ru", "ctrl+Cyrillic_ya", 'Z'},
    };
    // The US layout again whatever happens (the other tests of the display
    // type on it).
    struct UsLayoutAtTheEnd {
        ~UsLayoutAtTheEnd() { std::system("setxkbmap us"); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.keys);
        ASSERT_EQ(std::system((std::string("setxkbmap ") + c.layout).c_str()), 0);
        std::string error;
        ASSERT_TRUE(platform::init_video(error)) << error;
        platform::Window window;
        ASSERT_TRUE(window.create("layout", 200, 150, 100, 100, false));
        window.show();
        platform::WindowMessageSource source(window);
        ASSERT_TRUE(wait_for(source, [](const platform::WindowMessage& m) {
            return m.message == msg::activate_app && m.wparam != 0;
        })) << "the window never became active";
        ASSERT_EQ(std::system((std::string("xdotool key ") + c.keys).c_str()), 0);
        std::optional<platform::WindowMessage> key = wait_for(source, [](const platform::WindowMessage& m) {
            return m.message == msg::key_down && m.wparam != std::uint64_t(platform::vk::control);
        });
        ASSERT_TRUE(key) << "no key";
        EXPECT_EQ(key->wparam, std::uint64_t(c.letter));
        std::optional<platform::WindowMessage> character =
            wait_for(source, [](const platform::WindowMessage& m) { return m.message == msg::character; });
        ASSERT_TRUE(character) << "no control character";
        EXPECT_EQ(character->wparam, std::uint64_t(c.letter - 'A' + 1));
        window.destroy();
        platform::quit_video();
    }
}

}  // namespace
