// Recording a scripted headless session of the shell on the fake clock and
// playing it back from the file: the widget input, the update count, the
// values read from outside and every presented frame are the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <vector>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_recorder.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/sound/sound_manager.h"
#include "framework/widgets/button_widget.h"
#include "framework/widgets/edit_widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/audio.h"
#include "platform/presenter.h"
#include "tovre/paths.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/random.h"

namespace {

using app_test::ScopedEnv;
using app_test::make_message;
using app_test::TestApp;
using platform::WindowMessage;
namespace msg = platform::msg;

// Messages handed out once the fake clock reaches their time.
class ScriptedSource : public platform::MessageSource {
public:
    ScriptedSource(varnok_test::FakeClock& clock, std::vector<std::pair<std::uint32_t, WindowMessage>> script)
        : clock_(clock), script_(std::move(script)) {}
    bool next_message(WindowMessage& out) override {
        if (next_ >= script_.size() || clock_.ticks_ms() < script_[next_].first) return false;
        out = script_[next_++].second;
        return true;
    }

private:
    varnok_test::FakeClock& clock_;
    std::vector<std::pair<std::uint32_t, WindowMessage>> script_;
    std::size_t next_ = 0;
};


std::uint64_t mix(std::uint64_t hash, std::uint64_t value) { return (hash ^ value) * 1099511628211ull; }

// An application whose widget tree keeps a state that every input, every
// update's random draw and a settings value read at update 120 change; each
// presented frame is that state's hash with the update count.
// (Input is taken in at the updates: a replay gives each update the same
// input, while the moments between two updates at which single messages were
// handled are not kept by the recording.)
struct SessionApp : TestApp {
    explicit SessionApp(varnok_test::FakeClock& c) : TestApp(c) {
        registry_key = "Tests\\DemoSession";
        product_name = "DemoSession";
        product_version = "1.0";
        start_loading_thread_wanted = false;
        no_sound = true;
        width = 320;
        height = 240;
    }
    void do_update() override {
        TestApp::do_update();
        // The input that arrived since the last update is taken in here, as
        // a game takes its input: the picture changes with the updates.
        for (; taken < tree.input.size(); ++taken) state = mix(state, std::hash<std::string>()(tree.input[taken]));
        state = mix(state, static_cast<std::uint64_t>(tovre::rand()));
        if (update_count == 120) {
            std::uint32_t type = 0;
            char bytes[16] = {};
            std::uint32_t size = sizeof bytes;
            setting_found = read_registry_value("Level", type, bytes, size);
            setting = std::string(bytes, setting_found ? size : 0);
            for (char c : setting) state = mix(state, static_cast<unsigned char>(c));
        }
    }
    // The picture: stripes whose colours and places come from the state.
    bool draw_frame() override {
        if (Lark::DDInterface* screen = display()) {
            Lark::Graphics g(screen->get_screen_image());
            std::uint64_t bits = mix(state, static_cast<std::uint64_t>(update_count));
            for (int stripe = 0; stripe < 8; ++stripe) {
                g.set_color(Lark::Color(static_cast<std::uint32_t>(bits >> (stripe * 3)) & 0xFFFFFF, 255));
                g.fill_rect(static_cast<int>((bits >> (stripe * 5)) % 200), stripe * 30, 120, 30);
            }
        }
        int before = present_count;
        bool drawn = TestApp::draw_frame();
        if (present_count > before && display()) frames.push_back(display()->presenter()->last_frame_hash());
        return drawn;
    }
    int message_box(const std::string& text, const std::string& caption, int) override {
        boxes.push_back(caption + ": " + text);
        return 1;
    }
    // Runs the loop's steps until the run ends.
    void run_steps() {
        bool updated = false;
        for (int guard = 0; guard < 200000 && !shutting_down(); ++guard) step(updated);
    }
    std::uint64_t state = 1469598103934665603ull;
    std::size_t taken = 0;
    std::vector<std::uint64_t> frames;
    std::vector<std::string> boxes;
    bool setting_found = false;
    std::string setting;
};

class DemoSession : public ::testing::Test {
protected:
    void SetUp() override {
        Lark::set_data_folder("");
        clock_.set_ms(1000);
    }
    void TearDown() override { Lark::set_data_folder(""); }

    // The scripted session: about 3.2 seconds of mouse, keys, characters and
    // the wheel, then the window is closed.
    std::vector<std::pair<std::uint32_t, WindowMessage>> script() const {
        std::vector<std::pair<std::uint32_t, WindowMessage>> s;
        std::uint32_t t = 1010;
        int x = 10, y = 10;
        for (int i = 0; i < 40; ++i) {
            x += (i % 5) * 9 - 7;
            y += (i % 3) * 13 - 5;
            s.push_back({t, make_message(msg::mouse_move, 0, platform::make_point_param(x, y))});
            if (i % 6 == 2) {
                s.push_back({t, make_message(msg::left_button_down, 1, platform::make_point_param(x, y))});
                s.push_back({t + 30, make_message(msg::left_button_up, 0, platform::make_point_param(x, y))});
            }
            if (i % 9 == 4) s.push_back({t + 5, make_message(msg::right_button_double_click, 2, platform::make_point_param(x, y))});
            t += 37;
        }
        for (int i = 0; i < 12; ++i) {
            s.push_back({t, make_message(msg::key_down, 'A' + i)});
            s.push_back({t, make_message(msg::character, 'a' + i)});
            s.push_back({t + 20, make_message(msg::key_up, 'A' + i)});
            t += 53;
        }
        s.push_back({t, make_message(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(-240)) << 16)});
        s.push_back({t + 300, make_message(msg::mouse_wheel, 120ull << 16)});
        s.push_back({t + 1000, make_message(msg::close)});
        std::stable_sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return s;
    }

    // Records the scripted session into the demo file `path`; answers the
    // input the widget tree got and the number of updates.
    std::pair<std::vector<std::string>, int> record_session(const std::string& path) {
        SessionApp app(clock_);
        ScriptedSource source(clock_, script());
        app.set_message_source(&source);
        start(app, "-record -demofile=" + path);
        app.run_steps();
        app.set_message_source(nullptr);
        return {app.tree.input, app.update_count};
    }

    void write_setting(const std::string& value) {
        SessionApp app(clock_);
        app.write_registry_string("Level", value);
    }

    void start(TestApp& app, const std::string& switches) {
        app.set_command_line_text("varnok " + switches);
        app.init();
        // Frames go to the headless display, whose presenter hashes them.
        app.set_frame_output(nullptr);
        ASSERT_EQ(app.init_display_on(nullptr), 0);
        app.start_loading_thread();
        app.wait_for_loading_thread();
    }

    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(DemoSession, ARecordedSessionPlaysBackUpdateForUpdate) {
    // Three older demos: -recnum=3 deletes the first and records the fourth.
    // (The application's data folder: the user's data folder and the product.)
    for (int n : {1, 2, 3}) dir_.write("data/DemoSession/larkapp" + std::to_string(n) + ".dmo", "old");
    write_setting("forest");

    std::vector<std::string> recorded_input;
    std::vector<std::uint64_t> recorded_frames;
    int recorded_updates = 0;
    std::uint32_t recorded_seed = 0;
    {
        SessionApp app(clock_);
        ScriptedSource source(clock_, script());
        app.set_message_source(&source);
        start(app, "-recnum=3");
        EXPECT_TRUE(app.recording());
        EXPECT_EQ(app.demo_file_name(), dir_.path("data/DemoSession/larkapp4.dmo"));
        recorded_seed = app.random_seed();
        app.run_steps();
        app.set_message_source(nullptr);
        recorded_input = app.tree.input;
        recorded_frames = app.frames;
        recorded_updates = app.update_count;
        EXPECT_TRUE(app.setting_found);
        EXPECT_EQ(app.setting, "forest");
    }
    EXPECT_FALSE(dir_.exists("data/DemoSession/larkapp1.dmo"));
    ASSERT_TRUE(dir_.exists("data/DemoSession/larkapp4.dmo"));
    EXPECT_GT(recorded_updates, 300);
    EXPECT_GT(recorded_input.size(), 100u);
    EXPECT_GT(recorded_frames.size(), 100u);
    EXPECT_GT(std::set<std::uint64_t>(recorded_frames.begin(), recorded_frames.end()).size(), 100u);

    // The world changed since: another setting, another time (another seed
    // were it not for the demo).
    write_setting("desert");
    clock_.advance_ms(77777);

    SessionApp player(clock_);
    start(player, "-playnum=1");
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.demo_file_name(), dir_.path("data/DemoSession/larkapp4.dmo"));
    EXPECT_EQ(player.random_seed(), recorded_seed);
    player.run_steps();
    EXPECT_TRUE(player.boxes.empty()) << player.boxes.front();
    EXPECT_EQ(player.setting, "forest");
    EXPECT_EQ(player.update_count, recorded_updates);
    EXPECT_EQ(player.tree.input, recorded_input);
    EXPECT_EQ(player.frames.size(), recorded_frames.size());
    for (std::size_t i = 0; i < std::min(player.frames.size(), recorded_frames.size()); ++i)
        ASSERT_EQ(player.frames[i], recorded_frames[i]) << "frame " << i;
    EXPECT_FALSE(player.demo().failed());
}

TEST_F(DemoSession, TheViewersJumpsPlayTheRecordedInputOnTheWay) {
    const std::string path = dir_.path("jump.dmo");
    const auto [recorded_input, recorded_updates] = record_session(path);
    ASSERT_GT(recorded_input.size(), 100u);
    // One step forward ("n"), then a jump to the end ("0"): every update on
    // the way takes its recorded input, and the run ends as recorded.
    for (const char* keys : {"0", "n0"}) {
        SCOPED_TRACE(keys);
        SessionApp player(clock_);
        start(player, "-play -demofile=" + path);
        bool updated = false;
        for (const char* k = keys; *k; ++k) {
            player.window_procedure(make_message(msg::character, static_cast<unsigned char>(*k)));
            for (int i = 0; i < 20; ++i) player.step(updated);
        }
        player.run_steps();
        EXPECT_FALSE(player.demo().failed()) << player.demo().error();
        EXPECT_EQ(player.update_count, recorded_updates);
        EXPECT_EQ(player.tree.input, recorded_input);
    }
}

// A jump plays its updates muted; a sound that an update on the way starts
// is stopped before the sound comes back at the jump's end, and the playback
// runs on from there to the recording's end.
TEST_F(DemoSession, SoundsStartedDuringAJumpStopWhenItEnds) {
    const std::string path = dir_.path("jump.dmo");
    const auto [recorded_input, recorded_updates] = record_session(path);
    ASSERT_GT(recorded_updates, 200);
    // One second of a looping sound.
    dir_.write("hum.wav", app_test::test_wave_file(8000));

    struct JumpApp : SessionApp {
        using SessionApp::SessionApp;
        void do_update() override {
            SessionApp::do_update();
            if (update_count == 100) {
                hum = get_sound_manager()->get_sound_instance(7);
                if (hum) hum->play(true, false);
                muted_at_start = is_muted();
            }
        }
        Lark::SoundInstance* hum = nullptr;
        bool muted_at_start = false;
    };
    platform::audio::Mixer mixer;
    JumpApp player(clock_);
    start(player, "-play -demofile=" + path);
    player.set_sound_manager(std::make_unique<Lark::DSoundManager>(&mixer, false));
    ASSERT_TRUE(player.get_sound_manager()->load_sound(7, "hum"));
    player.demo().jump_target = 150;
    bool updated = false;
    for (int guard = 0; guard < 10000 && (player.update_count < 150 || player.demo().muted_for_jump); ++guard)
        player.step(updated);
    ASSERT_GE(player.update_count, 150);
    ASSERT_NE(player.hum, nullptr);
    EXPECT_TRUE(player.muted_at_start);
    EXPECT_FALSE(player.is_muted());
    EXPECT_FALSE(player.hum->is_playing());
    // The playback goes on past the jump's end, update by update with the
    // recorded input, and ends where the recording ended.
    EXPECT_TRUE(player.demo().replaying()) << player.demo().error();
    const int at_jump_end = player.update_count;
    for (int guard = 0; guard < 1000 && player.update_count < at_jump_end + 10; ++guard) player.step(updated);
    EXPECT_GE(player.update_count, at_jump_end + 10);
    EXPECT_TRUE(player.demo().replaying()) << player.demo().error();
    player.run_steps();
    EXPECT_FALSE(player.demo().failed()) << player.demo().error();
    EXPECT_EQ(player.update_count, recorded_updates);
    EXPECT_EQ(player.tree.input, recorded_input);
}

// The same with the toolkit's widgets: a button and an edit field that hover,
// press, take the focus and text, painted into the display by the widget
// manager.
struct WidgetSessionApp : TestApp, Lark::ButtonListener {
    explicit WidgetSessionApp(varnok_test::FakeClock& c)
        : TestApp(c), manager(this), button(1, this), edit(2, nullptr) {
        product_name = "DemoSession";
        product_version = "1.0";
        start_loading_thread_wanted = false;
        no_sound = true;
        width = 320;
        height = 240;
        manager.set_window_mapping({0, 0, 320, 240}, {0, 0, 320, 240});
        set_widget_tree(&manager);
        button.label = "Press";
        button.place(20, 20, 100, 30);
        edit.place(20, 80, 200, 24);
        manager.attach_child(&button);
        manager.attach_child(&edit);
    }
    ~WidgetSessionApp() override {
        manager.detach_child(&button);
        manager.detach_child(&edit);
        set_widget_tree(nullptr);
    }
    void on_button_pressed(int32_t id) override { presses.push_back("pressed " + std::to_string(id) + " at " + std::to_string(update_count)); }
    void on_button_released(int32_t id) override { presses.push_back("released " + std::to_string(id) + " at " + std::to_string(update_count)); }
    bool draw_frame() override {
        int before = present_count;
        bool drawn = TestApp::draw_frame();
        if (present_count > before && display()) frames.push_back(display()->presenter()->last_frame_hash());
        return drawn;
    }
    void run_steps() {
        bool updated = false;
        for (int guard = 0; guard < 200000 && !shutting_down(); ++guard) step(updated);
    }
    Lark::WidgetManager manager;
    Lark::ButtonWidget button;
    Lark::EditWidget edit;
    std::vector<std::string> presses;
    std::vector<std::uint64_t> frames;
};

TEST_F(DemoSession, AToolkitSessionPlaysBackWithTheSameFrames) {
    std::vector<std::pair<std::uint32_t, WindowMessage>> s;
    auto at = [](int x, int y) { return platform::make_point_param(x, y); };
    std::uint32_t t = 1020;
    for (int i = 0; i < 12; ++i, t += 41) s.push_back({t, make_message(msg::mouse_move, 0, at(5 + i * 6, 10 + i * 3))});
    for (int i = 0; i < 3; ++i, t += 250) {
        s.push_back({t, make_message(msg::left_button_down, 1, at(60, 35))});
        s.push_back({t + 90, make_message(msg::left_button_up, 0, at(60, 35))});
    }
    s.push_back({t, make_message(msg::mouse_move, 0, at(100, 90))});
    s.push_back({t + 40, make_message(msg::left_button_down, 1, at(100, 90))});
    s.push_back({t + 80, make_message(msg::left_button_up, 0, at(100, 90))});
    t += 200;
    for (char c : std::string("level 7")) {
        s.push_back({t, make_message(msg::character, static_cast<unsigned char>(c))});
        t += 67;
    }
    s.push_back({t, make_message(msg::key_down, 8)});  // backspace
    s.push_back({t + 1000, make_message(msg::close)});

    std::vector<std::string> presses;
    std::vector<std::uint64_t> frames;
    std::string text;
    int updates = 0;
    const std::string path = dir_.path("widgets.dmo");
    {
        WidgetSessionApp app(clock_);
        ScriptedSource source(clock_, s);
        app.set_message_source(&source);
        start(app, "-record -demofile=" + path);
        app.run_steps();
        app.set_message_source(nullptr);
        presses = app.presses;
        frames = app.frames;
        text = app.edit.text;
        updates = app.update_count;
    }
    EXPECT_EQ(text, "level ");
    EXPECT_EQ(presses.size(), 6u);
    EXPECT_GT(updates, 250);
    EXPECT_GT(std::set<std::uint64_t>(frames.begin(), frames.end()).size(), 5u);

    WidgetSessionApp player(clock_);
    start(player, "-play -demofile=" + path);
    player.run_steps();
    EXPECT_FALSE(player.demo().failed()) << player.demo().error();
    EXPECT_EQ(player.edit.text, text);
    EXPECT_EQ(player.presses, presses);
    EXPECT_EQ(player.update_count, updates);
    EXPECT_EQ(player.frames.size(), frames.size());
    for (std::size_t i = 0; i < std::min(player.frames.size(), frames.size()); ++i)
        ASSERT_EQ(player.frames[i], frames[i]) << "frame " << i;
}

// An application whose display asks for the 3D test.
struct TestingApp : SessionApp {
    explicit TestingApp(varnok_test::FakeClock& c) : SessionApp(c) {}
    Lark::DisplaySettings display_settings() override {
        Lark::DisplaySettings settings = SessionApp::display_settings();
        settings.test_3d = true;
        return settings;
    }
};

TEST_F(DemoSession, TheSettingsReadsAndThe3DTestOfTheDisplayAreReplayed) {
    const std::string path = dir_.path("display.dmo");
    {
        TestingApp app(clock_);
        start(app, "-record -demofile=" + path);
    }
    Lark::DemoFileContents contents;
    std::string error;
    ASSERT_TRUE(Lark::parse_demo_file(dir_.read("display.dmo"), "1.0", contents, error)) << error;
    // The first records: the "Is3D" read (code 11), then the test's failure
    // and warning texts and its new-verdict flag (three code 18 records).
    int updates = 0;
    Lark::DemoRecorder reader(updates);
    reader.start_playing(contents);
    std::vector<int> codes;
    for (int i = 0; i < 4 && reader.read_record_header(); ++i) {
        codes.push_back(reader.record_code());
        reader.consume_record();
        Lark::Buffer& stream = reader.stream();
        // Skip the body: a settings read's found bit, type, size and bytes;
        // a data block's size and bytes.
        if (reader.record_code() == Lark::demo_record::settings_read) {
            if (!stream.read_bits(1, false)) continue;
            stream.read_long();
        }
        const int size = stream.read_long();
        for (int b = 0; b < size; ++b) stream.read_byte();
    }
    EXPECT_EQ(codes, (std::vector<int>{11, 18, 18, 18}));

    // Played back, the display takes the recorded outcome in step.
    TestingApp player(clock_);
    start(player, "-play -demofile=" + path);
    EXPECT_FALSE(player.demo().failed()) << player.demo().error();
    EXPECT_TRUE(player.boxes.empty());
}

// Whatever the clipboard holds, a paste while a demo records gets the empty
// text that the demo keeps for it, as its replay does: both runs type the
// same name and show the same frames, and the demo holds nothing of the
// clipboard. (Without a demo the same input pastes the clipboard.) Alt+Enter
// on the way only switches the screen mode: the field never gets an Enter,
// and the demo holds no Enter.
TEST_F(DemoSession, APasteWhileADemoRecordsPastesWhatItsReplayPastes) {
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    std::string error;
    ASSERT_TRUE(platform::init_video(error)) << error;
    ASSERT_TRUE(platform::set_clipboard_text("my secret"));
    std::vector<std::pair<std::uint32_t, WindowMessage>> s;
    std::uint32_t t = 1020;
    const auto add = [&](std::uint32_t message, std::uint64_t wparam, std::int64_t lparam = 0) {
        s.push_back({t, make_message(message, wparam, lparam)});
        t += 47;
    };
    add(msg::mouse_move, 0, platform::make_point_param(100, 90));
    add(msg::left_button_down, 1, platform::make_point_param(100, 90));
    add(msg::left_button_up, 0, platform::make_point_param(100, 90));
    for (char c : std::string("ab")) add(msg::character, static_cast<unsigned char>(c));
    add(msg::key_down, platform::vk::control);
    add(msg::key_down, 'V');
    add(msg::character, 22);
    add(msg::key_up, 'V');
    add(msg::key_up, platform::vk::control);
    add(msg::system_key_down, platform::vk::alt);
    add(msg::system_key_down, platform::vk::enter);
    add(msg::system_character, platform::vk::enter);
    add(msg::system_key_up, platform::vk::enter);
    add(msg::system_key_up, platform::vk::alt);
    add(msg::character, 'c');
    t += 1000;
    add(msg::close, 0);

    struct Entered : Lark::EditListener {
        void on_edit_enter(int32_t, const std::string& text) override { texts.push_back(text); }
        std::vector<std::string> texts;
    };
    struct Run {
        std::string text;
        std::vector<std::string> entered;
        std::vector<std::uint64_t> frames;
        bool windowed = true;
    };
    const auto run = [&](const std::string& switches, bool scripted) {
        Run out;
        WidgetSessionApp app(clock_);
        Entered entered;
        app.edit.listener = &entered;
        ScriptedSource source(clock_, s);
        if (scripted) app.set_message_source(&source);
        start(app, switches);
        app.run_steps();
        app.set_message_source(nullptr);
        out.text = app.edit.text;
        out.entered = entered.texts;
        out.frames = app.frames;
        out.windowed = app.windowed();
        app.edit.listener = nullptr;
        return out;
    };
    const std::string path = dir_.path("paste.dmo");
    const Run plain = run("", true);
    EXPECT_EQ(plain.text, "abmy secretc");
    const Run recorded = run("-record -demofile=" + path, true);
    EXPECT_EQ(recorded.text, "abc");
    EXPECT_EQ(dir_.read("paste.dmo").find("secret"), std::string::npos);
    const Run replayed = run("-play -demofile=" + path, false);
    EXPECT_EQ(replayed.text, "abc");
    EXPECT_EQ(replayed.frames, recorded.frames);
    for (const Run* r : {&plain, &recorded, &replayed}) EXPECT_TRUE(r->entered.empty()) << r->entered.front();
    EXPECT_FALSE(plain.windowed) << "Alt+Enter switched to full screen";
    platform::quit_video();
}

TEST_F(DemoSession, DamagedDemosStopPlaybackWithAMessage) {
    // A recording whose stream is then cut inside a data record.
    std::string path = dir_.path("cut.dmo");
    {
        SessionApp app(clock_);
        start(app, "-record -demofile=" + path);
        std::string text(100, 'x');
        app.demo_sync_string(text);
    }
    Lark::DemoFileContents contents;
    std::string error;
    ASSERT_TRUE(Lark::parse_demo_file(dir_.read("cut.dmo"), "1.0", contents, error)) << error;
    contents.stream.resize(contents.stream.size() - 40);
    dir_.write("cut.dmo", Lark::format_demo_file(contents));

    SessionApp player(clock_);
    start(player, "-play -demofile=" + path);
    std::string text = "live";
    player.demo_sync_string(text);
    EXPECT_EQ(text, "live");
    ASSERT_EQ(player.boxes.size(), 1u);
    EXPECT_NE(player.boxes[0].find("Demo Playback: Demo playback stopped"), std::string::npos) << player.boxes[0];
    // The program holds its last frame: no update runs any more.
    EXPECT_FALSE(player.run_update());
}

TEST_F(DemoSession, ADemoThatCannotBePlayedIsAFatalError) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    dir_.write("garbage.dmo", "not a demo at all");
    dir_.write("other.dmo", std::string("\x78\xEF\xBE\x42\x02\0\0\0\0\0\0\0\x03\0" "2.5", 17));
    const Case cases[] = {
        {"missing.dmo", "box: FATAL ERROR / Demo file not found: "},
        {"garbage.dmo", "box: FATAL ERROR / Invalid demo file."},
        {"other.dmo", "box: FATAL ERROR / This demo file appears to be for '2.5'"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                platform::set_message_box_handler([](const platform::MessageBoxRequest& request) {
                    std::fprintf(stderr, "box: %s / %s\n", request.caption.c_str(), request.text.c_str());
                    return platform::MessageBoxAnswer::ok;
                });
                TestApp app(clock_);
                app.product_version = "1.0";
                app.set_command_line_text("varnok -play -demofile=" + dir_.path(c.bytes));
                app.init();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
