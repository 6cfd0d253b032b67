// Input translation into window messages, text conversion, the clipboard,
// web addresses and the single-instance lock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/instance_lock.h"
#include "platform/presenter.h"
#include "platform/renderer.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tests/common/fake_clock.h"
#include "tests/common/temp_dir.h"

namespace {

using platform::WindowMessage;
namespace msg = platform::msg;

// USB HID scan codes, as SDL reports them.
constexpr int scan_a = 4;
constexpr int scan_c = 6;
constexpr int scan_d = 7;
constexpr int scan_v = 25;
constexpr int scan_x = 27;
constexpr int scan_y = 28;
constexpr int scan_z = 29;
constexpr int scan_1 = 30;
constexpr int scan_0 = 39;
constexpr int scan_return = 40;
constexpr int scan_escape = 41;
constexpr int scan_backspace = 42;
constexpr int scan_tab = 43;
constexpr int scan_f10 = 67;
constexpr int scan_left_ctrl = 224;
constexpr int scan_left_alt = 226;
constexpr int scan_q = 20;
constexpr int scan_w = 26;
constexpr int scan_semicolon = 51;

// Key codes (the keys' symbols), as SDL reports them: a key with a
// character has that character (a letter's in lower case), one without has
// its scan code with bit 30 set.
constexpr int key_return = '\r';
constexpr int key_escape = 0x1B;
constexpr int key_backspace = '\b';
constexpr int key_tab = '\t';
constexpr int keycode_of_scancode(int scancode) { return scancode | (1 << 30); }
constexpr int key_f10 = keycode_of_scancode(scan_f10);
constexpr int key_left_ctrl = keycode_of_scancode(scan_left_ctrl);
constexpr int key_left_alt = keycode_of_scancode(scan_left_alt);
// Letters of a Russian layout.
constexpr int key_cyrillic_ve = 0x432;  // at D
constexpr int key_cyrillic_ya = 0x44F;  // at Z

std::string describe(const std::vector<WindowMessage>& messages) {
    std::string out;
    for (const auto& m : messages) {
        char line[64];
        std::snprintf(line, sizeof line, "%04X:%llX ", m.message, static_cast<unsigned long long>(m.wparam));
        out += line;
    }
    return out;
}

TEST(InputTranslator, TypedCyrillicArrivesAsWindows1251Bytes) {
    platform::InputTranslator input;
    std::vector<WindowMessage> out;
    input.text("\xD0\xB6", false, 0, out);  // "ж" in UTF-8
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, msg::character);
    EXPECT_EQ(out[0].wparam, 0xE6u);
    out.clear();
    input.text("A\xD0\x81\xE2\x82\xAC\xF0\x9F\x98\x80", false, 0, out);  // A, Ё, €, an emoji
    EXPECT_EQ(describe(out), "0102:41 0102:A8 0102:88 0102:3F ");
}

TEST(InputTranslator, KeysGetVirtualKeyCodesAndSomeMakeCharacters) {
    struct Case {
        int scancode;
        int keycode;  // its symbol on a US keyboard
        bool alt;
        bool ctrl;
        std::string down;
    };
    const Case cases[] = {
        {scan_a, 'a', false, false, "0100:41 "},
        {scan_d, 'd', true, false, "0104:44 "},  // with Alt held: a system key
        {scan_1, '1', false, false, "0100:31 "},
        {scan_0, '0', false, false, "0100:30 "},
        {scan_return, key_return, false, false, "0100:D 0102:D "},
        {scan_return, key_return, true, false, "0104:D 0106:D "},  // Alt+Enter: a system character the shell eats
        {scan_escape, key_escape, false, false, "0100:1B 0102:1B "},
        {scan_backspace, key_backspace, false, false, "0100:8 0102:8 "},
        {scan_tab, key_tab, false, false, "0100:9 0102:9 "},
        {scan_f10, key_f10, false, false, "0104:79 "},
        {scan_left_alt, key_left_alt, false, false, "0104:12 "},
        // Ctrl with a letter: the key, then its control character.
        {scan_a, 'a', false, true, "0100:41 0102:1 "},
        {scan_c, 'c', false, true, "0100:43 0102:3 "},
        {scan_v, 'v', false, true, "0100:56 0102:16 "},
        {scan_x, 'x', false, true, "0100:58 0102:18 "},
        {scan_y, 'y', false, true, "0100:59 0102:19 "},
        {scan_z, 'z', false, true, "0100:5A 0102:1A "},
        {scan_v, 'v', true, true, "0104:56 "},  // Ctrl+Alt (AltGr): no character
        {scan_1, '1', false, true, "0100:31 "},  // no letter: no character
        {scan_left_ctrl, key_left_ctrl, false, true, "0100:11 "},
    };
    for (const auto& c : cases) {
        platform::InputTranslator input;
        std::vector<WindowMessage> out;
        input.key(true, {c.scancode, c.keycode}, false, c.alt, c.ctrl, 0, out);
        EXPECT_EQ(describe(out), c.down) << c.scancode << (c.ctrl ? " with Ctrl" : "");
        out.clear();
        input.key(false, {c.scancode, c.keycode}, false, c.alt, c.ctrl, 0, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0].message == msg::key_up || out[0].message == msg::system_key_up);
    }
}

// A press of a key that is down already is a repeat (bit 30), as the
// desktop tells it: SDL's own repeats, and the presses SDL makes again for
// a window that gets the keyboard while keys are held (a window made anew
// on Alt+Enter, the keys still down).
TEST(InputTranslator, APressOfAKeyThatIsDownIsARepeat) {
    platform::InputTranslator input;
    std::vector<WindowMessage> out;
    const auto press = [&](bool down, bool sdl_repeat = false) {
        input.key(down, {scan_return, key_return}, sdl_repeat, true, false, 0, out);
    };
    press(true);
    press(true);        // pressed again, never let go
    press(true, true);  // SDL's repeat
    press(false);
    press(true);        // pressed anew
    input.keys_held({{scan_return, key_return}, {scan_left_alt, key_left_alt}});  // a new window got the keyboard
    press(true);
    input.keys_held({});
    press(false);       // the release went to the old window: nothing held now
    press(true);
    std::string repeats;
    for (const WindowMessage& m : out)
        if (m.message == msg::system_key_down) repeats += (m.lparam & (1ll << 30)) ? '1' : '0';
    EXPECT_EQ(repeats, "011010");
}

// A letter is the letter its key shows in the active layout, wherever the
// key lies: on a French (AZERTY) keyboard Ctrl+Z is the key at a US
// keyboard's W, on a German (QWERTZ) one the key at its Y. A key whose
// symbol is no Latin letter (a Russian layout's letters, the French digit
// row's signs) is known by its place, as on a US keyboard.
TEST(InputTranslator, LettersGoByTheirSymbolInTheLayoutOtherKeysByTheirPlace) {
    struct Case {
        const char* what;
        int scancode;
        int keycode;
        bool alt;
        bool ctrl;
        std::string messages;  // the press, then the release
    };
    const Case cases[] = {
        {"AZERTY A", scan_q, 'a', false, false, "0100:41 0101:41 "},
        {"AZERTY Q", scan_a, 'q', false, false, "0100:51 0101:51 "},
        {"AZERTY Ctrl+Z", scan_w, 'z', false, true, "0100:5A 0102:1A 0101:5A "},
        {"AZERTY Ctrl+W", scan_z, 'w', false, true, "0100:57 0102:17 0101:57 "},
        {"AZERTY Ctrl+A", scan_q, 'a', false, true, "0100:41 0102:1 0101:41 "},
        {"AZERTY M", scan_semicolon, 'm', false, false, "0100:4D 0101:4D "},
        {"AZERTY Ctrl+Alt+D", scan_d, 'd', true, true, "0104:44 0105:44 "},
        {"AZERTY 1 (&)", scan_1, '&', false, false, "0100:31 0101:31 "},
        {"QWERTZ Ctrl+Z", scan_y, 'z', false, true, "0100:5A 0102:1A 0101:5A "},
        {"QWERTZ Ctrl+Y", scan_z, 'y', false, true, "0100:59 0102:19 0101:59 "},
        {"Russian Ctrl+Z", scan_z, key_cyrillic_ya, false, true, "0100:5A 0102:1A 0101:5A "},
        {"Russian Ctrl+Alt+D", scan_d, key_cyrillic_ve, true, true, "0104:44 0105:44 "},
    };
    for (const Case& c : cases) {
        platform::InputTranslator input;
        std::vector<WindowMessage> out;
        input.key(true, {c.scancode, c.keycode}, false, c.alt, c.ctrl, 0, out);
        input.key(false, {c.scancode, c.keycode}, false, c.alt, c.ctrl, 0, out);
        EXPECT_EQ(describe(out), c.messages) << c.what;
    }

    // A key held as a window gets the keyboard counts by its letter too: its
    // press again is a repeat.
    platform::InputTranslator input;
    std::vector<WindowMessage> out;
    input.keys_held({{scan_w, 'z'}, {scan_left_ctrl, key_left_ctrl}});
    input.key(true, {scan_w, 'z'}, false, false, true, 0, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].wparam, std::uint64_t('Z'));
    EXPECT_NE(out[0].lparam & (1ll << 30), 0) << "not a repeat";
}

TEST(InputTranslator, DoubleClicksNeedTheSameButtonSoonAndClose) {
    struct Case {
        int button;
        std::uint32_t gap;
        int dx;
        std::uint32_t second;
    };
    const Case cases[] = {
        {1, 200, 0, msg::left_button_double_click},
        {3, 500, 4, msg::right_button_double_click},
        {1, 501, 0, msg::left_button_down},  // too late
        {1, 100, 5, msg::left_button_down},  // too far
        {2, 100, 0, msg::middle_button_double_click},
    };
    for (const auto& c : cases) {
        platform::InputTranslator input;
        std::vector<WindowMessage> out;
        input.button(true, c.button, 10, 10, 1000, out);
        input.button(false, c.button, 10, 10, 1010, out);
        input.button(true, c.button, 10 + c.dx, 10, 1000 + c.gap, out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[2].message, c.second) << c.button << " " << c.gap << " " << c.dx;
        EXPECT_EQ(platform::point_param_x(out[2].lparam), 10 + c.dx);
    }
    // A third click starts a new pair.
    platform::InputTranslator input;
    std::vector<WindowMessage> out;
    for (int i = 0; i < 3; ++i) input.button(true, 1, 0, 0, 100 * i, out);
    EXPECT_EQ(describe(out), "0201:1 0203:1 0201:1 ");
    // A button held while another goes up shows in wparam.
    out.clear();
    input.button(true, 3, 0, 0, 5000, out);
    input.button(false, 1, 0, 0, 5001, out);
    EXPECT_EQ(out[1].message, msg::left_button_up);
    EXPECT_EQ(out[1].wparam, 0x02u);
}

TEST(InputTranslator, TheWheelCountsInUnitsOf120) {
    platform::InputTranslator input;
    std::vector<WindowMessage> out;
    input.wheel(1, 3, 4, 0, out);
    input.wheel(-2, -3, 4, 0, out);
    input.wheel(0, 0, 0, 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(static_cast<std::int16_t>(out[0].wparam >> 16), 120);
    EXPECT_EQ(static_cast<std::int16_t>(out[1].wparam >> 16), -240);
    EXPECT_EQ(platform::point_param_x(out[1].lparam), -3);
    EXPECT_EQ(platform::point_param_y(out[1].lparam), 4);
}

TEST(TextConversion, Windows1251RoundTripsThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c != 0x98) all += static_cast<char>(c);  // 0x98 is unassigned
    EXPECT_EQ(platform::utf8_to_cp1251(platform::cp1251_to_utf8(all)), all);
    EXPECT_EQ(platform::utf8_to_cp1251("\xD0"), "?");  // cut short
    EXPECT_EQ(platform::utf8_to_cp1251("\xC0\x80x"), "??x");
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(platform::init_video(error)) << error;
    }
};

TEST_F(Desktop, ClipboardKeepsCyrillicTextAndIsBounded) {
    const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2, world";  // "Привет, world" in windows-1251
    ASSERT_TRUE(platform::set_clipboard_text(text));
    EXPECT_EQ(platform::get_clipboard_text(), text);
    ASSERT_TRUE(platform::set_clipboard_text(std::string(platform::clipboard_text_limit + 100, '\xE6')));
    EXPECT_EQ(platform::get_clipboard_text().size(), platform::clipboard_text_limit);
}

TEST_F(Desktop, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=c", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"-http://a", false},
        {"", false},
        {"ftp://example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::is_openable_url(c.url), c.openable) << c.url;
    EXPECT_FALSE(platform::open_url("file:///etc/passwd"));
}

TEST_F(Desktop, AWindowIsMadeHiddenWithItsClientSize) {
    platform::Window window;
    ASSERT_TRUE(window.create("\xC2\xE0\xF0\xED\xEE\xEA", 800, 600, 10, 20, false));
    EXPECT_NE(window.native(), nullptr);
    int width = 0, height = 0;
    window.client_size(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    platform::ScreenRect work;
    EXPECT_TRUE(platform::usable_desktop_area(work));
    EXPECT_GT(work.width, 0);
    window.destroy();
    EXPECT_EQ(window.native(), nullptr);
}

TEST_F(Desktop, ANewClientSizeArrivesAsASizeMessage) {
    platform::Window window;
    ASSERT_TRUE(window.create("resize", 800, 600, 10, 20, false));
    platform::WindowMessageSource source(window);
    platform::WindowMessage m;
    for (int i = 0; i < 100 && source.next_message(m); ++i) {
    }  // what the creation queued
    platform::place_window_client(window.native(), 10, 20, 1000, 480);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) {
        if (!source.next_message(m)) continue;
        if (m.message != platform::msg::size) continue;
        seen = true;
        EXPECT_EQ(m.wparam, platform::size_restored);
        EXPECT_EQ(platform::point_param_x(m.lparam), 1000);
        EXPECT_EQ(platform::point_param_y(m.lparam), 480);
    }
    EXPECT_TRUE(seen) << "no size message";
    int width = 0, height = 0;
    window.client_size(width, height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 480);
}

// What the window's source gives for what waits in SDL's queue, without
// its timer messages.
std::vector<WindowMessage> drain(platform::WindowMessageSource& source) {
    std::vector<WindowMessage> out;
    WindowMessage m;
    for (int i = 0; i < 1000 && source.next_message(m); ++i)
        if (m.message != msg::timer) out.push_back(m);
    return out;
}

// Keys as SDL reports them reach the framework with the characters the
// desktop's key translation makes: Ctrl+V is V's key and character 22.
TEST_F(Desktop, CtrlWithALetterFromSdlsQueueMakesItsControlCharacter) {
    platform::Window window;
    ASSERT_TRUE(window.create("keys", 200, 150, 10, 20, false));
    platform::WindowMessageSource source(window);
    drain(source);
    const platform::HeldModifiers ctrl{true, false, false}, none{};
    platform::push_key_event(window, true, scan_left_ctrl, ctrl);
    platform::push_key_event(window, true, scan_v, ctrl);
    platform::push_key_event(window, false, scan_v, ctrl);
    platform::push_key_event(window, false, scan_left_ctrl, none);
    platform::push_key_event(window, true, scan_v, none);
    platform::push_text_event(window, "v");
    EXPECT_EQ(describe(drain(source)), "0100:11 0100:56 0102:16 0101:56 0101:11 0100:56 0102:76 ");
}

// Keys of other layouts as SDL reports them (a place, and the symbol the
// layout gives it) reach the framework by their letters: Ctrl+Z of a
// French keyboard (at a US keyboard's W) and of a German one (at its Y) is
// Z with character 26; a Russian letter goes by its place.
TEST_F(Desktop, KeysOfOtherLayoutsFromSdlsQueueGoByTheirLetters) {
    platform::Window window;
    ASSERT_TRUE(window.create("layouts", 200, 150, 10, 20, false));
    platform::WindowMessageSource source(window);
    drain(source);
    struct Case {
        const char* layout;
        platform::KeyOnBoard key;
        std::string messages;
    };
    const Case cases[] = {
        {"AZERTY", {scan_w, 'z'}, "0100:11 0100:5A 0102:1A 0101:5A 0101:11 "},
        {"AZERTY", {scan_z, 'w'}, "0100:11 0100:57 0102:17 0101:57 0101:11 "},
        {"QWERTZ", {scan_y, 'z'}, "0100:11 0100:5A 0102:1A 0101:5A 0101:11 "},
        {"QWERTZ", {scan_z, 'y'}, "0100:11 0100:59 0102:19 0101:59 0101:11 "},
        {"Russian", {scan_z, key_cyrillic_ya}, "0100:11 0100:5A 0102:1A 0101:5A 0101:11 "},
    };
    const platform::HeldModifiers ctrl{true, false, false}, none{};
    for (const Case& c : cases) {
        platform::push_key_event(window, true, {scan_left_ctrl, key_left_ctrl}, ctrl);
        platform::push_key_event(window, true, c.key, ctrl);
        platform::push_key_event(window, false, c.key, ctrl);
        platform::push_key_event(window, false, {scan_left_ctrl, key_left_ctrl}, none);
        EXPECT_EQ(describe(drain(source)), c.messages) << c.layout << " " << c.key.keycode;
    }
}

// The pointer resting in the window gives one hover message per request,
// after the hover time: a move within the hover rectangle keeps the time
// running, one out of it starts it again, and a pointer outside the window
// (or one that left it) gives none.
TEST_F(Desktop, ThePointerRestingGivesOneHoverMessagePerRequest) {
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    clock.set_ms(1000);
    platform::Window window;
    ASSERT_TRUE(window.create("hover", 200, 150, 10, 20, false));
    platform::WindowMessageSource source(window);
    drain(source);
    // The hovers the source gives after `ms` more milliseconds, as "x,y ".
    const auto hovers_after = [&](std::uint32_t ms) {
        clock.advance_ms(ms);
        std::string seen;
        for (const WindowMessage& m : drain(source))
            if (m.message == msg::mouse_hover)
                seen += std::to_string(platform::point_param_x(m.lparam)) + "," +
                        std::to_string(platform::point_param_y(m.lparam)) + " ";
        return seen;
    };
    const auto move = [&](int x, int y) {
        platform::push_pointer_motion(window, x, y);
        return hovers_after(0);
    };

    EXPECT_EQ(move(50, 40), "");
    EXPECT_EQ(hovers_after(1000), "") << "nobody asked";
    source.track_hover();
    EXPECT_EQ(hovers_after(399), "");
    EXPECT_EQ(hovers_after(1), "50,40 ");
    EXPECT_EQ(hovers_after(1000), "") << "one per request";

    source.track_hover();
    EXPECT_EQ(hovers_after(200), "");
    EXPECT_EQ(move(52, 38), "") << "within the hover rectangle";
    EXPECT_EQ(hovers_after(200), "52,38 ");

    source.track_hover();
    EXPECT_EQ(hovers_after(200), "");
    EXPECT_EQ(move(55, 38), "") << "out of the hover rectangle: the time starts again";
    EXPECT_EQ(hovers_after(399), "");
    EXPECT_EQ(hovers_after(1), "55,38 ");

    // A pointer that left gives none, also when asked again outside.
    source.track_hover();
    platform::push_pointer_left(window);
    EXPECT_EQ(hovers_after(1000), "");
    source.track_hover();
    EXPECT_EQ(hovers_after(1000), "");
    // Held outside the window (a drag that went out): none.
    EXPECT_EQ(move(250, 40), "");
    source.track_hover();
    EXPECT_EQ(hovers_after(1000), "");
    // Back in: the next request is answered.
    EXPECT_EQ(move(20, 30), "");
    source.track_hover();
    EXPECT_EQ(hovers_after(400), "20,30 ");
}

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstReleases) {
    varnok_test::TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    platform::InstanceLock first, second;
    EXPECT_EQ(first.acquire("Game/../Mutex"), platform::InstanceLock::Result::acquired);
    EXPECT_EQ(first.path().rfind('/'), dir.path().size());  // no folder taken from the name
    EXPECT_EQ(second.acquire("Game/../Mutex"), platform::InstanceLock::Result::held_elsewhere);
    EXPECT_GT(second.holder_process_id(), 1);
    first.release();
    EXPECT_EQ(second.acquire("Game/../Mutex"), platform::InstanceLock::Result::acquired);
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The lock on a folder (the user's data folder): made with the folder when
// missing, a second holder refused whatever its runtime folder; the holder's
// number is told only to a start on the holder's own host (on another one it
// names some other process).
TEST(InstanceLock, ALockInAFolderIsOneForEveryRuntimeFolder) {
    varnok_test::TempDir dir;
    platform::InstanceLock first, second;
    ::setenv("XDG_RUNTIME_DIR", dir.path("run1").c_str(), 1);
    EXPECT_EQ(first.acquire_in_folder(dir.path("data/Game"), "GameMutex"), platform::InstanceLock::Result::acquired);
    EXPECT_EQ(first.path(), dir.path("data/Game/GameMutex.lock"));
    ::setenv("XDG_RUNTIME_DIR", dir.path("run2").c_str(), 1);
    EXPECT_EQ(second.acquire_in_folder(dir.path("data/Game/"), "GameMutex"),
              platform::InstanceLock::Result::held_elsewhere);
    const std::string holder = dir.read("data/Game/GameMutex.lock");
    EXPECT_GT(second.holder_process_id(), 1);
    EXPECT_EQ(second.holder_process_id(), std::stol(holder)) << holder;
    dir.write("data/Game/GameMutex.lock", holder.substr(0, holder.find('\n') + 1) + "another-host\n");
    EXPECT_EQ(second.holder_process_id(), 0);
    first.release();
    EXPECT_EQ(second.acquire_in_folder(dir.path("data/Game"), "GameMutex"), platform::InstanceLock::Result::acquired);
    ::unsetenv("XDG_RUNTIME_DIR");
}

// On a real X display without a window manager (the CTest entry
// present_under_xvfb runs this with SDL's X11 driver): a full-screen window,
// made for a smaller size, covers the whole screen as the X server holds it
// (nobody else would stretch it there), and the frame presented fills it:
// each corner shows the frame's corner, whichever way the frames take.
TEST(PresenterUnderXvfb, AFullScreenWindowCoversTheScreenAndTheFrameFillsIt) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    std::string error;
    ASSERT_TRUE(platform::init_video(error)) << error;
    ASSERT_EQ(platform::Renderer::video_driver_name(), "x11");
    platform::DesktopMode desktop;
    ASSERT_TRUE(platform::query_desktop_mode(nullptr, desktop));
    // A frame of the screen's aspect, a quarter of its size, in four
    // coloured quarters.
    const int32_t w = desktop.width / 4, h = desktop.height / 4;
    ASSERT_GT(w, 2);
    const uint32_t quarters[2][2] = {{0xFF0000u, 0x00FF00u}, {0x0000FFu, 0xFFFFFFu}};
    std::vector<uint32_t> frame(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) frame[size_t(y) * size_t(w) + size_t(x)] = quarters[y * 2 / h][x * 2 / w];
    for (const platform::PresentPath path : {platform::PresentPath::surface, platform::PresentPath::renderer}) {
        platform::Window window;
        ASSERT_TRUE(window.create("full", w, h, 0, 0, true));
        window.show();
        int client_w = 0, client_h = 0;
        window.client_size(client_w, client_h);
        EXPECT_EQ(client_w, desktop.width);
        EXPECT_EQ(client_h, desktop.height);
        platform::Presenter presenter(window.native(), path);
        ASSERT_FALSE(presenter.is_headless());
        ASSERT_TRUE(presenter.present(frame.data(), w, h, w * 4, platform::PresentRect{0, 0, w, h}, w, h));
        std::vector<uint32_t> out;
        int32_t out_w = 0, out_h = 0;
        ASSERT_TRUE(presenter.read_output(out, out_w, out_h)) << presenter.path_name();
        ASSERT_EQ(out_w, desktop.width) << presenter.path_name();
        ASSERT_EQ(out_h, desktop.height) << presenter.path_name();
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx) {
                const int32_t x = qx ? out_w - 1 : 0, y = qy ? out_h - 1 : 0;
                EXPECT_EQ(out[size_t(y) * size_t(out_w) + size_t(x)], quarters[qy][qx])
                    << presenter.path_name() << " at " << x << "," << y;
            }
    }
}

}  // namespace
