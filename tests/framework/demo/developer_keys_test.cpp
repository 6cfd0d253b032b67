// The developer keys through the queued message step, and the playback keys
// of a demo through the window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_link.h"
#include "framework/demo/demo_recorder.h"
#include "framework/demo/developer_tools.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace vk = platform::vk;

// Virtual key codes of F3, F10 and F11; F8 (0x77) is written inline below.
constexpr int f3 = 0x72, f10 = 0x79, f11 = 0x7A;

// A key-down through the message step, with the modifiers held as the
// widget tree's key states say.
void press_key(TestApp& app, int key, std::initializer_list<int> held) {
    // The modifiers stay set across both the window procedure and the queued step, and are cleared
    // only afterwards.
    for (int h : held) app.tree.keys[h] = true;
    app.window_procedure(app_test::make_message(msg::key_down, static_cast<std::uint64_t>(key)));
    app.process_queued_messages(false);
    for (int h : held) app.tree.keys[h] = false;
}

// Replaces the developer actions with counters, so a test sees which action a key ran without
// files or dialogs.
struct KeysApp : TestApp {
    explicit KeysApp(varnok_test::FakeClock& c) : TestApp(c) {}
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
    void press(int key, std::initializer_list<int> held = {}) { press_key(*this, key, held); }
    // True only when the last input the widget tree saw is this key. The record is cleared each
    // time, so the next check sees only later presses.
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

// Each case uses a fresh app whose demo ends at final_count. '4' jumps back 12,000 updates, '9'
// jumps back 500, and '0' jumps to the end. A target below the int32 minimum is held at the
// minimum: lowest + 12,001 - 12,000 = lowest + 1, but lowest + 12,000 - 12,000 is already lowest.
TEST_F(DeveloperKeys, JumpKeysOfADemoEndingNearTheCountersLimitsStayInRange) {
    // A damaged demo's final update count: the keys 4 to 9 jump no further
    // back than the counter goes.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t final_count;
        char key;
        std::int32_t target;
    };
    const Case cases[] = {
        {lowest, '4', lowest},  {lowest, '9', lowest},       {lowest + 100, '9', lowest},
        {lowest + 12000, '4', lowest}, {lowest + 12001, '4', lowest + 1},
        {highest, '4', highest - 12000}, {highest, '9', highest - 500}, {highest, '0', highest},
    };
    for (const Case& c : cases) {
        KeysApp app(clock_);
        Lark::DemoFileContents contents;
        contents.final_update_count = c.final_count;
        // One byte of stream is enough to start playback.
        contents.stream = "\x01";
        app.demo().start_playing(contents);
        app.demo_link().set_playing(true);
        WindowMessage m;
        m.message = msg::character;
        // Playback keys arrive as character messages carrying the character code, not through the
        // queued key-down step.
        m.wparam = static_cast<unsigned char>(c.key);
        app.window_procedure(m);
        EXPECT_EQ(app.demo().jump_target, c.target) << "final count " << c.final_count << ", key " << c.key;
    }
}

TEST_F(DeveloperKeys, OffAtStartAndToggledWithCtrlAltD) {
    KeysApp app(clock_);
    EXPECT_FALSE(app.developer_keys());
    EXPECT_FALSE(app.developer_tools().overlay_on);
    app.press(f3);
    EXPECT_FALSE(app.developer_tools().overlay_on);
    EXPECT_TRUE(app.reached_widgets(f3));
    // Ctrl+D without Alt leaves the developer keys off.
    app.press('D', {vk::control});  // Alt is not held
    EXPECT_FALSE(app.developer_keys());
    app.press('D', {vk::control, vk::alt});
    EXPECT_TRUE(app.developer_keys());
    app.press(f11);
    EXPECT_EQ(app.screenshots, 1);
    // A key a developer action uses is not passed on to the widgets.
    EXPECT_FALSE(app.reached_widgets(f11));  // used up
    app.press('D', {vk::control, vk::alt});
    EXPECT_FALSE(app.developer_keys());
    app.press(f11);
    EXPECT_EQ(app.screenshots, 1);
    // With the developer keys off, F11 takes no screenshot and reaches the widgets.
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
    EXPECT_TRUE(app.developer_tools().overlay_on);
    EXPECT_EQ(app.developer_tools().overlay_mode, 0);
    EXPECT_TRUE(app.reached_widgets(f3));
    EXPECT_EQ(app.tree.dirty_marks, dirty + 1);
    app.press(f3);
    EXPECT_FALSE(app.developer_tools().overlay_on);
    app.press(f3, {vk::shift});
    EXPECT_TRUE(app.developer_tools().overlay_on);
    EXPECT_EQ(app.developer_tools().overlay_mode, 1);
    app.press(f3, {vk::shift});
    EXPECT_TRUE(app.developer_tools().overlay_on);
    EXPECT_EQ(app.developer_tools().overlay_mode, 0);
    app.tree.input.clear();

    // Ctrl+F10: a quarter speed and back; any other speed becomes 0.25.
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 0.25);
    EXPECT_FALSE(app.reached_widgets(f10));
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 1.0);
    // Any speed other than a quarter goes to a quarter, never back to 1.
    app.speed_multiplier = 1.5;
    app.press(f10, {vk::control});
    EXPECT_EQ(app.speed_multiplier, 0.25);

    // F10 runs one update and holds; Shift+F10 runs on.
    app.press(f10);
    EXPECT_EQ(app.frame_mode, 1);
    app.press(f10, {vk::shift});
    EXPECT_EQ(app.frame_mode, 0);

    // Shift+F11 runs the image dump instead of a screenshot.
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
    app.demo_link().set_playing(true);
    // From update 500, 'n' below jumps to 501 and single-steps.
    app.update_count = 500;
    auto type = [&app](char c) {
        WindowMessage m;
        m.message = msg::character;
        m.wparam = static_cast<unsigned char>(c);
        app.window_procedure(m);
    };
    // '+' multiplies the speed by 1.5, '-' multiplies it by two-thirds, and '=' resets it to 1.
    type('+');
    EXPECT_DOUBLE_EQ(app.speed_multiplier, 1.5);
    type('-');
    EXPECT_DOUBLE_EQ(app.speed_multiplier, 1.5 * 0.6666666666666666);
    type('=');
    EXPECT_EQ(app.speed_multiplier, 1.0);
    type('0');
    EXPECT_EQ(app.demo().jump_target, 100000);
    type('4');
    // 12,000 updates of 10 ms are 120 seconds; '9' goes back 500 updates, five seconds.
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
    // 'j' and 'L' each open their dialog once; the overrides count them.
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

#include "framework/crash/app_hooks.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/demo/developer_aids.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tovre/paths.h"
#include "platform/message_box.h"

namespace {

using app_test::ScopedEnv;

// An application with the headless display as its frame output.
struct ScreenApp : TestApp {
    // The product name becomes the folder under XDG_DATA_HOME, giving data/KeysTest. Sound and the
    // loading thread are off so init needs neither.
    explicit ScreenApp(varnok_test::FakeClock& c) : TestApp(c) {
        product_name = "KeysTest";
        width = 160;
        height = 120;
        no_sound = true;
        start_loading_thread_wanted = false;
    }
    void press(int key, std::initializer_list<int> held = {}) { press_key(*this, key, held); }
};

class DeveloperAidsInTheApp : public ::testing::Test {
protected:
    // The data folder is reset before and after each test, so folders follow the environment set
    // below.
    void SetUp() override { Lark::set_data_folder(""); }
    void TearDown() override { Lark::set_data_folder(""); }
    varnok_test::TempDir dir_;
    // Data files land under the temporary folder's data/ directory.
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(DeveloperAidsInTheApp, TheOverlayIsDrawnIntoTheFrameAndAScreenshotIsThatFrame) {
    ScreenApp app(clock_);
    app.set_command_line_text("varnok");
    app.init();
    // With no frame output, init_display_on(nullptr) returns 0 on success.
    app.set_frame_output(nullptr);
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    Lark::DDImage* screen = app.display()->get_screen_image();
    {
        Lark::Graphics g(screen);
        g.set_color(Lark::Color(255, 0, 0));
        g.fill_rect(0, 0, 160, 120);
    }
    app.press('D', {vk::control, vk::alt});
    app.press(f3);
    ASSERT_TRUE(app.developer_tools().overlay_on);
    // Advancing the clock lets the frame rate logic run its first measurement.
    clock_.advance_ms(50);
    app.draw_frame();

    Lark::MemoryImage frame(*screen);
    const std::uint32_t* bits = frame.get_bits();
    ASSERT_NE(bits, nullptr);
    // The overlay: 50 wide, 10 pixels from the right and bottom edges.
    const int overlay_height = app.developer_tools().overlay().overlay_image()->get_height();
    // The overlay's top-left corner: 160 - 50 - 10 = 100 across, and 120 - height - 10 down.
    const int left = 160 - 50 - 10, top = 120 - overlay_height - 10;
    // Masking keeps the top five bits of each channel, so the red checks match even if the screen
    // stores fewer bits.
    EXPECT_EQ(bits[5 * 160 + 5] & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(bits[(top + overlay_height - 1) * 160 + left + 49] & 0xFFFFFF, 0u);  // the black box
    EXPECT_EQ(bits[(top + overlay_height) * 160 + left] & 0xF8F8F8, 0xF80000u);     // below it
    int lit = 0;
    for (int y = top; y < top + overlay_height; ++y)
        for (int x = left; x < left + 50; ++x) lit += (bits[y * 160 + x] & 0xFF00) != 0;
    EXPECT_GT(lit, 5) << "the text \"FPS: 0\" in white";

    // The screenshot must equal the drawn frame, overlay included, at the sampled pixels.
    app.press(f11);
    const std::string shot = dir_.path("data/KeysTest/_screenshots/image1.png");
    ImageLib::ImagePtr png = ImageLib::ReadPngFile(shot);
    ASSERT_TRUE(png) << shot;
    ASSERT_EQ(png->width, 160);
    ASSERT_EQ(png->height, 120);
    for (int i : {0, 5 * 160 + 5, (top + 2) * 160 + left + 3, 119 * 160 + 159})
        EXPECT_EQ(png->pixels[static_cast<std::size_t>(i)] & 0xFFFFFF, bits[i] & 0xFFFFFF) << i;
    // The next screenshot follows the largest number, so it is image2.
    app.press(f11);
    EXPECT_TRUE(dir_.exists("data/KeysTest/_screenshots/image2.png"));

    // Shift+F11: the dump of every image, the screen image among them.
    app.press(f11, {vk::shift});
    std::string page = dir_.read("data/KeysTest/_dump/imagelist.html");
    EXPECT_NE(page.find("Total Image Allocation: "), std::string::npos);
    EXPECT_NE(page.find("160 x 120<BR>"), std::string::npos);
    EXPECT_TRUE(dir_.exists("data/KeysTest/_dump/img0000.png"));
    EXPECT_TRUE(dir_.exists("data/KeysTest/_dump/thumb0000.jpg"));
}

// Shift+F8 switches 3D on and off and says so; F8's statistics and the
// image dump count the renderer's textures.
TEST_F(DeveloperAidsInTheApp, ShiftF8SwitchesThreeDAndTheTexturesAreCounted) {
    std::vector<std::string> boxes;
    // Each message box is recorded as "caption: text" and answered OK, so no dialog waits.
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
        boxes.push_back(request.caption + ": " + request.text);
        return platform::MessageBoxAnswer::ok;
    });
    ScreenApp app(clock_);
    app.set_command_line_text("varnok");
    app.init();
    app.set_frame_output(nullptr);
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    ASSERT_FALSE(app.display()->is_3d());
    app.press('D', {vk::control, vk::alt});
    app.tree.input.clear();

    // Shift+F8 (0x77) turns 3D on and reports it in a message box.
    app.press(0x77, {vk::shift});
    EXPECT_TRUE(app.display()->is_3d());
    EXPECT_TRUE(app.display()->d3d()->is_initialised());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Mode Switch: 3D-Mode: ON");
    // Used up: the widgets never see the key.
    EXPECT_EQ(std::count(app.tree.input.begin(), app.tree.input.end(), "key 119"), 0);

    // A picture drawn through the renderer gets a texture of 32-bit texels.
    Lark::MemoryImage picture;
    picture.create(64, 32);
    // A 64 x 32 picture needs at least 64 x 32 x 4 = 8,192 bytes in 32-bit texels. The KB figure
    // is the integer quotient: 8,192 / 1,024 = 8.
    ASSERT_TRUE(app.display()->d3d()->ensure_image_texture(&picture));
    const Lark::ImageTexturePieces* record = Lark::D3DInterface::record_of(&picture);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->format, Lark::TEXTURE_FORMAT_ARGB8888);
    ASSERT_GE(record->texture_bytes, 64 * 32 * 4);
    const std::string kb = std::to_string(record->texture_bytes / 1024);
    // F8's statistics box counts this one A8R8G8B8 texture and no R5G6B5 ones.
    app.press(0x77);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Video Stats: 3D-Mode is On (3D is Unsupported on this system)\r\n", 0), 0u) << boxes[1];
    EXPECT_NE(boxes[1].find("Texture Memory: " + kb + " KB\r\n"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[1].find("A8R8G8B8: 1 - " + kb + " KB\r\n"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[1].find("R5G6B5: 0 - 0 KB\r\n"), std::string::npos) << boxes[1];
    app.press(f11, {vk::shift});
    EXPECT_NE(dir_.read("data/KeysTest/_dump/imagelist.html").find("Texture<BR>A8R8G8B8<BR>"), std::string::npos);

    // Shift+F8 again turns 3D off with a third box.
    app.press(0x77, {vk::shift});
    EXPECT_FALSE(app.display()->is_3d());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2], "Mode Switch: 3D-Mode: OFF");
    // The recording handler is removed so later tests are unaffected.
    platform::set_message_box_handler({});
}

TEST_F(DeveloperAidsInTheApp, TheCrashReporterWritesTheRecordingThroughTheApplication) {
    std::string path = dir_.path("crash.dmo");
    ScreenApp app(clock_);
    app.product_version = "2.0";
    // -record with -demofile starts a recording to that path, which the crash hooks report back.
    app.set_command_line_text("varnok -record -demofile=" + path);
    app.init();
    Lark::ApplicationHooks* hooks = Lark::application_hooks();
    ASSERT_NE(hooks, nullptr);
    ASSERT_TRUE(hooks->demo_recording());
    EXPECT_EQ(hooks->demo_file_path(), path);
    app.update_count = 20;
    // The hooks write through the application: an update delta up to update 20, then bits into the
    // demo buffer, then the file, then the recording stops.
    hooks->demo_write_update_delta();
    hooks->demo_buffer()->write_bits(0, 1);
    hooks->demo_buffer()->write_bits(31, 5);
    hooks->write_demo_file();
    hooks->stop_demo();
    // Stopping through the hooks also ends the application's own recording.
    EXPECT_FALSE(app.recording());
    EXPECT_FALSE(hooks->demo_recording());

    Lark::DemoFileContents contents;
    std::string error;
    ASSERT_TRUE(Lark::parse_demo_file(dir_.read("crash.dmo"), "2.0", contents, error)) << error;
    EXPECT_EQ(contents.final_update_count, 20);
    // The file keeps the application's random seed, so playback can repeat the run.
    EXPECT_EQ(contents.seed, app.random_seed());
    // Filler (15), then the end record at 20: delta 5, code 31.
    ASSERT_EQ(contents.stream.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(contents.stream[0]), 0xEFu);
    EXPECT_EQ(static_cast<unsigned char>(contents.stream[1]), 0x97u);
    EXPECT_EQ(static_cast<unsigned char>(contents.stream[2]), 0x0Fu);
}

}  // namespace
