// The developer keys through the queued message step, and the playback keys
// of a demo through the window procedure.
#include <gtest/gtest.h>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_recorder.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace vk = platform::vk;

constexpr int f3 = 0x72, f10 = 0x79, f11 = 0x7A;

struct KeysApp : TestApp {
    explicit KeysApp(varnok_test::FakeClock& c) : TestApp(c) {}
    using Lark::LarkAppBase::playing_;
    std::string save_screenshot() override {
        ++screenshots;
        return {};
    }
    std::string write_image_dump() override {
        ++dumps;
        return {};
    }
    void show_video_stats() override { ++stats; }
    int show_jump_to_time() override { return ++jump_dialogs; }
    int show_marker_list() override { return ++marker_dialogs; }
    // A key-down with the modifiers held as the widget tree's key states say.
    void press(int key, std::initializer_list<int> held = {}) {
        for (int h : held) tree.keys[h] = true;
        WindowMessage m;
        m.message = msg::key_down;
        m.wparam = static_cast<std::uint64_t>(key);
        window_procedure(m);
        process_queued_messages(false);
        for (int h : held) tree.keys[h] = false;
    }
    bool reached_widgets(int key) {
        std::string wanted = "key " + std::to_string(key);
        bool found = !tree.input.empty() && tree.input.back() == wanted;
        tree.input.clear();
        return found;
    }
    int screenshots = 0, dumps = 0, stats = 0, jump_dialogs = 0, marker_dialogs = 0;
};

class DeveloperKeys : public ::testing::Test {
protected:
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(DeveloperKeys, OffAtStartAndToggledWithCtrlAltD) {
    KeysApp app(clock_);
    EXPECT_FALSE(app.developer_keys());
    EXPECT_FALSE(app.overlay_on);
    app.press(f3);
    EXPECT_FALSE(app.overlay_on);
    EXPECT_TRUE(app.reached_widgets(f3));
    app.press('D', {vk::control});  // Alt is not held
    EXPECT_FALSE(app.developer_keys());
    app.press('D', {vk::control, vk::alt});
    EXPECT_TRUE(app.developer_keys());
    app.press(f11);
    EXPECT_EQ(app.screenshots, 1);
    EXPECT_FALSE(app.reached_widgets(f11));  // used up
    app.press('D', {vk::control, vk::alt});
    EXPECT_FALSE(app.developer_keys());
    app.press(f11);
    EXPECT_EQ(app.screenshots, 1);
    EXPECT_TRUE(app.reached_widgets(f11));
}

TEST_F(DeveloperKeys, TheKeyTable) {
    KeysApp app(clock_);
    app.press('D', {vk::control, vk::alt});
    ASSERT_TRUE(app.developer_keys());
    app.tree.input.clear();

    // F3 toggles the overlay (and still reaches the widgets); Shift+F3 cycles
    // the mode and leaves the overlay on.
    int dirty = app.tree.dirty_marks;
    app.press(f3);
    EXPECT_TRUE(app.overlay_on);
    EXPECT_EQ(app.overlay_mode, 0);
    EXPECT_TRUE(app.reached_widgets(f3));
    EXPECT_EQ(app.tree.dirty_marks, dirty + 1);
    app.press(f3);
    EXPECT_FALSE(app.overlay_on);
    app.press(f3, {vk::shift});
    EXPECT_TRUE(app.overlay_on);
    EXPECT_EQ(app.overlay_mode, 1);
    app.press(f3, {vk::shift});
    EXPECT_TRUE(app.overlay_on);
    EXPECT_EQ(app.overlay_mode, 0);
    app.tree.input.clear();

    // Ctrl+F10: a quarter speed and back; any other speed becomes 0.25.
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 0.25);
    EXPECT_FALSE(app.reached_widgets(f10));
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 1.0);
    app.speed_multiplier = 1.5;
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 0.25);

    // F10 runs one update and holds; Shift+F10 runs on.
    app.press(f10);
    EXPECT_EQ(app.frame_mode, 1);
    app.press(f10, {vk::shift});
    EXPECT_EQ(app.frame_mode, 0);

    app.press(f11, {vk::shift});
    EXPECT_EQ(app.dumps, 1);
    EXPECT_EQ(app.screenshots, 0);
    app.press(0x77);  // F8
    EXPECT_EQ(app.stats, 1);
    app.press('R');  // without Alt: nothing
    EXPECT_TRUE(app.reached_widgets('R'));
}

TEST_F(DeveloperKeys, PlaybackKeysSteerTheDemo) {
    KeysApp app(clock_);
    Lark::DemoFileContents contents;
    contents.final_update_count = 100000;
    contents.stream = "\x01";
    app.demo().start_playing(contents);
    app.playing_ = true;
    app.update_count = 500;
    auto type = [&app](char c) {
        WindowMessage m;
        m.message = msg::character;
        m.wparam = static_cast<unsigned char>(c);
        app.window_procedure(m);
    };
    type('+');
    EXPECT_DOUBLE_EQ(app.speed_multiplier, 1.5);
    type('-');
    EXPECT_DOUBLE_EQ(app.speed_multiplier, 1.5 * 0.6666666666666666);
    type('=');
    EXPECT_EQ(app.speed_multiplier, 1.0);
    type('0');
    EXPECT_EQ(app.demo().jump_target, 100000);
    type('4');
    EXPECT_EQ(app.demo().jump_target, 100000 - 12000);  // two minutes of 10 ms updates
    type('9');
    EXPECT_EQ(app.demo().jump_target, 100000 - 500);
    type('n');
    EXPECT_EQ(app.demo().jump_target, 501);
    EXPECT_TRUE(app.demo().single_step);
    type('P');
    EXPECT_TRUE(app.paused);
    type('p');
    EXPECT_FALSE(app.paused);
    type('m');
    EXPECT_TRUE(app.demo().fast_forward);
    type('j');
    type('L');
    EXPECT_EQ(app.jump_dialogs, 1);
    EXPECT_EQ(app.marker_dialogs, 1);

    // S: the volumes off, then back.
    app.set_music_volume(0.5);
    app.set_sfx_volume(0.25);
    type('s');
    EXPECT_EQ(app.get_music_volume(), 0.0);
    EXPECT_EQ(app.get_sfx_volume(), 0.0);
    type('S');
    EXPECT_EQ(app.get_music_volume(), 0.5);
    EXPECT_EQ(app.get_sfx_volume(), 0.25);

    // A key-down goes to the developer keys even while they are off.
    app.tree.keys[vk::control] = true;
    WindowMessage m;
    m.message = msg::key_down;
    m.wparam = f10;
    app.window_procedure(m);
    EXPECT_EQ(app.speed_multiplier, 0.25);
    // And nothing reaches the widgets while the demo plays.
    app.process_queued_messages(false);
    EXPECT_TRUE(app.tree.input.empty());
}

}  // namespace
