// The UI application: configuration files, the fixed step on the fake clock
// and the queued window input.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tovre/paths.h"
#include "framework/app/window_placement.h"
#include "framework/widgets/widget_manager.h"
#include "platform/fs.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/common/fake_clock.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/app/app_test_support.h"
#include "larkui/input_event.h"
#include "larkui/app.h"
#include "tovre/atomic_save.h"
#include "tovre/config/config_document.h"
#include "tovre/kept_files.h"
#include "larkui/property_holders.h"
#include "larkui/screen_stack.h"

namespace {

namespace msg = platform::msg;

// Counts its calculate steps.
class CountingScreens : public tovre::screens::ScreenSystem {
public:
    void on_calculating() override { ++steps; }
    int steps = 0;
};

class UiApp : public tovre::larkui::App {
public:
    UiApp(varnok_test::FakeClock& clock, std::string program, std::string user)
        : clock_(clock), program_(std::move(program)), user_(std::move(user)) {
        use_desktop_window = false;
        no_sound = true;
    }

    bool can_quit() override {
        ticked = true;
        return quit;
    }
    std::unique_ptr<tovre::screens::ScreenSystem> create_screen_system() override {
        auto s = std::make_unique<CountingScreens>();
        screens = s.get();
        return s;
    }
    bool request_close() override {
        ++close_requests;
        return allow_close;
    }
    void deliver_message(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
        delivered.push_back({m, w, screens ? screens->steps : -1, l});
    }
    void on_close_request() override { ++framework_closes; }
    // The frame a window manager put around the window, as the test says.
    WindowFrame main_window_frame() const override { return frame; }

    struct Delivered {
        std::uint32_t message;
        std::uint64_t wparam;
        int at_step;
        std::int64_t lparam;
    };

    varnok_test::FakeClock& clock_;
    std::string program_;
    std::string user_;
    CountingScreens* screens = nullptr;
    std::vector<Delivered> delivered;
    bool quit = false;
    // Set when a pass's tick asked can_quit; the sleeps after it.
    bool ticked = false;
    std::vector<int> slept_after_tick;
    bool allow_close = true;
    int close_requests = 0;
    int framework_closes = 0;
    WindowFrame frame;

protected:
    std::string program_folder() const override { return program_; }
    std::string user_config_path(const std::string& name) const override {
        return user_ + "config/" + name + "_user.cfg.xml";
    }
    void sleep_ms(int ms) override {
        if (ticked) slept_after_tick.push_back(ms);
        clock_.advance_ms(std::uint32_t(ms));
        clock_.advance_counter(std::uint64_t(ms));
    }
    void raise_main_priority(bool) override {}
    bool change_directory(const std::string&) override { return true; }
};

platform::WindowMessage message(std::uint32_t m, std::uint64_t w = 0, std::int64_t l = 0) {
    platform::WindowMessage out;
    out.message = m;
    out.wparam = w;
    out.lparam = l;
    return out;
}

class UiAppTest : public ::testing::Test {
protected:
    UiAppTest() {
        Lark::set_data_folder("");
        clock.set_ms(1000);
        clock.set_counter(1000);
    }
    ~UiAppTest() override { Lark::set_data_folder(""); }

    std::unique_ptr<UiApp> make_app() {
        return std::make_unique<UiApp>(clock, dir.path("prog") + "/", dir.path("user") + "/");
    }
    void advance(std::uint64_t ms) {
        clock.advance_counter(ms);
        clock.advance_ms(std::uint32_t(ms));
    }
    // Runs one tick after `ms` and answers how many steps it ran.
    int tick_after(UiApp& app, std::uint64_t ms) {
        advance(ms);
        const std::uint64_t before = app.steps_run();
        app.tick();
        return int(app.steps_run() - before);
    }
    void write_config(const std::string& relative, void (*fill)(tovre::larkui::ConfigDocument&)) {
        tovre::larkui::ConfigDocument doc;
        fill(doc);
        ASSERT_TRUE(tovre::save_file_atomically(dir.path(relative), doc.to_text()));
    }

    varnok_test::TempDir dir;
    app_test::ScopedEnv data_{"XDG_DATA_HOME", dir.path("data")};
    app_test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir.path()};
    varnok_test::FakeClock clock{1000};
    varnok_test::ScopedFakeClock scoped{clock};
};

TEST(UiAppStep, TheStepIsTheTruncatedMillisecondsPlusOne) {
    struct Case {
        float dt;
        std::uint64_t ms;
    };
    for (const Case& c : {Case{0.032f, 33}, Case{0.01f, 10}, Case{0.0f, 1}, Case{0.1f, 101}, Case{-0.5f, 1}})
        EXPECT_EQ(tovre::larkui::step_from_seconds(c.dt), c.ms) << c.dt;
}

// The frame goes to the middle of the desktop whatever its place before;
// halves round toward zero, also for a frame larger than the desktop. A
// desktop need not start at the origin (a second display, or a primary
// one to the right of another).
TEST(UiAppWindow, AFrameIsCentredOnTheDesktop) {
    struct Case {
        platform::ScreenRect desktop;
        platform::ScreenRect frame;
        int x, y;
    };
    const platform::ScreenRect desktop{0, 0, 1024, 768};
    const Case cases[] = {
        {desktop, {0, 0, 800, 600}, 112, 84},
        {desktop, {300, -40, 802, 621}, 111, 73},
        {desktop, {112, 84, 801, 621}, 111, 73},
        {desktop, {10, 10, 1224, 869}, -100, -50},
        {desktop, {0, 0, 1225, 869}, -100, -50},
        {{1920, 0, 1920, 1080}, {64, 64, 800, 600}, 2480, 240},
        {{-1280, -200, 1280, 1024}, {5, 5, 801, 600}, -1280 + 239, -200 + 212},
    };
    for (const Case& c : cases) {
        const platform::ScreenRect centred = Lark::centred_on_desktop(c.desktop, c.frame);
        EXPECT_EQ(centred.x, c.x) << c.desktop.x << ": " << c.frame.x << "," << c.frame.width;
        EXPECT_EQ(centred.y, c.y) << c.desktop.y << ": " << c.frame.y << "," << c.frame.height;
        EXPECT_EQ(centred.width, c.frame.width);
        EXPECT_EQ(centred.height, c.frame.height);
    }
}

// The UI application opens its window centred on the desktop it is on (the
// framework alone would put it at 0.382 of the free height): the primary
// one, or the one its stored position lies on; the frame a window manager
// gives it is counted.
TEST_F(UiAppTest, TheWindowOpensCentredOnTheDesktopItIsOn) {
    const platform::DesktopArea left{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const platform::DesktopArea right{{1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}};
    struct Case {
        const char* what;
        std::vector<platform::DesktopArea> desktops;
        int preferred_x, preferred_y;
        bool framed;
        int x, y;  // the client area's
    };
    const Case cases[] = {
        {"one desktop at the origin", {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}}, -1, -1, false, 112, 84},
        {"one desktop right of the origin", {right}, -1, -1, false, 2480, 240},
        {"framed", {right}, -1, -1, true, 2480, 249},
        {"the stored position on the second desktop", {left, right}, 2500, 300, false, 2480, 240},
        {"the stored position on the first desktop", {left, right}, 1000, 300, true, 560, 249},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::set_desktop_areas_for_tests(c.desktops);
        auto app = make_app();
        app->use_desktop_window = true;
        app->width = 800;
        app->height = 600;
        app->window_placement().set_preferred_x(c.preferred_x);
        app->window_placement().set_preferred_y(c.preferred_y);
        if (c.framed) app->frame = {20, 1, 1, 1};
        app->make_window();
        ASSERT_NE(app->main_window(), nullptr);
        ASSERT_TRUE(app->windowed());
        int x = 0, y = 0;
        app->main_window()->position(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    platform::set_desktop_areas_for_tests({});
}

TEST_F(UiAppTest, AFirstRunCopiesTheShippedUserDefaultsIntoTheUserFolder) {
    write_config("prog/config/config_user.cfg.xml",
                 [](tovre::larkui::ConfigDocument& d) { d.set_int("sound/@volume", 77); });
    auto app = make_app();
    app->init();
    EXPECT_EQ(app->app_config_file(), dir.path("prog/config/config.cfg.xml"));
    ASSERT_EQ(app->user_config_file(), dir.path("user/config/config_user.cfg.xml"));
    ASSERT_TRUE(dir.exists("user/config/config_user.cfg.xml"));
    tovre::larkui::ConfigDocument copy;
    ASSERT_TRUE(copy.load(app->user_config_file()));
    EXPECT_EQ(copy.get_int("sound/@volume", 0), 77);
    // The application file is never written (the program's folder stays
    // as it is); its missing keys take their defaults.
    EXPECT_FALSE(dir.exists("prog/config/config.cfg.xml"));
    EXPECT_EQ(tovre::larkui::app_config().get_string("app/@dt", ""), "0.032");
    EXPECT_EQ(app->step_ms(), 33u);
    ASSERT_NE(app->screen_system(), nullptr);
    // The user's own file wins over the shipped one from then on.
    tovre::larkui::user_config().set_int("sound/@volume", 12);
    app.reset();  // saves the user file
    auto again = make_app();
    again->init();
    EXPECT_EQ(tovre::larkui::user_config().get_int("sound/@volume", 0), 12);
}

TEST_F(UiAppTest, ADamagedUserFileIsKeptAsideAndTheShippedDefaultsTakeItsPlace) {
    write_config("prog/config/config_user.cfg.xml",
                 [](tovre::larkui::ConfigDocument& d) { d.set_int("sound/@volume", 77); });
    const std::string damaged[] = {
        "<root><sound volume=\"12\"/><screen full_screen=\"true\"",  // cut off inside an element
        "<root><sound volume=\"12\"/></music></root>",                // a wrong end tag
        std::string("\x00\x01\xff\xfe garbage", 12),
        "",                                                             // emptied
    };
    // Each damage is kept under a name of its own: an earlier copy stays.
    const char* const copies[] = {".bad", ".bad-2", ".bad-3", ".bad-4"};
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        const std::string& bytes = damaged[i];
        SCOPED_TRACE(bytes);
        dir.write("user/config/config_user.cfg.xml", bytes);
        tovre::larkui::user_config().clear();
        varnok_test::LogCapture log;
        auto app = make_app();
        app->init();
        EXPECT_EQ(tovre::larkui::user_config().get_int("sound/@volume", 0), 77);
        for (std::size_t earlier = 0; earlier <= i; ++earlier)
            EXPECT_EQ(dir.read(std::string("user/config/config_user.cfg.xml") + copies[earlier]), damaged[earlier]);
        EXPECT_NE(log.text().find("was kept as"), std::string::npos) << log.text();
        app.reset();
        tovre::larkui::ConfigDocument saved;
        ASSERT_TRUE(saved.load(dir.path("user/config/config_user.cfg.xml")));
        EXPECT_EQ(saved.get_int("sound/@volume", 0), 77);
    }
    // A sound file is read as it is: nothing is kept aside.
    write_config("user/config/config_user.cfg.xml",
                 [](tovre::larkui::ConfigDocument& d) { d.set_int("sound/@volume", 5); });
    for (const char* copy : copies) std::remove(dir.path(std::string("user/config/config_user.cfg.xml") + copy).c_str());
    tovre::larkui::user_config().clear();
    auto app = make_app();
    app->init();
    EXPECT_EQ(tovre::larkui::user_config().get_int("sound/@volume", 0), 5);
    EXPECT_FALSE(dir.exists("user/config/config_user.cfg.xml.bad"));
}

// A damaged user file that cannot be kept aside (the folder refuses the
// rename) is never written over: the run takes the shipped settings and
// keeps nothing of its own.
TEST_F(UiAppTest, ADamagedUserFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    write_config("prog/config/config_user.cfg.xml",
                 [](tovre::larkui::ConfigDocument& d) { d.set_int("sound/@volume", 77); });
    const std::string damaged = "<root><sound volume=\"12\"/><screen full_screen=\"true\"";
    dir.write("user/config/config_user.cfg.xml", damaged);
    tovre::larkui::user_config().clear();
    varnok_test::LogCapture log;
    auto app = make_app();
    platform::fs::inject_fault(platform::fs::FaultOp::rename, 13 /* EACCES */);
    app->init();
    platform::fs::clear_faults();
    EXPECT_EQ(tovre::larkui::user_config().get_int("sound/@volume", 0), 77);
    EXPECT_TRUE(tovre::KeptFile(tovre::larkui::user_config_file_kind, app->user_config_file()).guarded());
    EXPECT_NE(log.text().find("could not be kept aside; it is not used"), std::string::npos) << log.text();
    tovre::larkui::user_config().set_int("sound/@volume", 5);
    EXPECT_FALSE(app->write_user_config());
    app.reset();
    EXPECT_EQ(dir.read("user/config/config_user.cfg.xml"), damaged);
    EXPECT_FALSE(dir.exists("user/config/config_user.cfg.xml.bad"));
}

TEST_F(UiAppTest, ASettingsFileCutShortTakesTheShippedValuesForItsMissingKeys) {
    // Shipped: windowed, 3D off, quiet sound. The player's own file differs
    // in every key.
    write_config("prog/config/config_user.cfg.xml", [](tovre::larkui::ConfigDocument& d) {
        d.set_int("music/@volume", 33);
        d.set_bool("screen/@full_screen", false);
        d.set_bool("screen/@acceleration_3d", false);
        d.set_int("sound/@volume", 77);
    });
    write_config("user/config/config_user.cfg.xml", [](tovre::larkui::ConfigDocument& d) {
        d.set_int("music/@volume", 20);
        d.set_bool("screen/@full_screen", true);
        d.set_bool("screen/@acceleration_3d", true);
        d.set_int("sound/@volume", 90);
    });
    const std::string whole = dir.read("user/config/config_user.cfg.xml");
    // Cut after the music's element: the rest is missing, what is there reads.
    const std::size_t cut = whole.find("/>") + 2;
    ASSERT_NE(whole.find("music"), std::string::npos);
    ASSERT_LT(whole.find("music"), cut);
    dir.write("user/config/config_user.cfg.xml", whole.substr(0, cut));
    tovre::larkui::user_config().clear();
    auto app = make_app();
    app->init();
    const tovre::larkui::ConfigDocument& user = tovre::larkui::user_config();
    EXPECT_EQ(user.get_int("music/@volume", 0), 20);  // the player's own
    EXPECT_EQ(user.get_string("screen/@full_screen", "(none)"), "false");
    EXPECT_EQ(user.get_string("screen/@acceleration_3d", "(none)"), "false");
    EXPECT_EQ(user.get_int("sound/@volume", 0), 77);
    EXPECT_FALSE(dir.exists("user/config/config_user.cfg.xml.bad"));
    // Saved back whole at once.
    tovre::larkui::ConfigDocument saved;
    ASSERT_TRUE(saved.load(dir.path("user/config/config_user.cfg.xml")));
    EXPECT_EQ(saved.get_int("music/@volume", 0), 20);
    EXPECT_EQ(saved.get_int("sound/@volume", 0), 77);
    EXPECT_EQ(saved.get_string("screen/@full_screen", "(none)"), "false");
}

TEST_F(UiAppTest, FixedStepsBankTimeAndCatchUpAtMostFiveSteps) {
    auto app = make_app();
    app->init();
    ASSERT_EQ(app->step_ms(), 33u);
    EXPECT_EQ(tick_after(*app, 33), 1);
    EXPECT_EQ(app->screens->steps, 1);
    // 20 ms bank nothing; 13 ms later the whole 33 ms are banked: one step.
    EXPECT_EQ(tick_after(*app, 20), 0);
    EXPECT_EQ(app->accumulator_ms(), 0u);
    EXPECT_EQ(tick_after(*app, 13), 1);
    EXPECT_EQ(app->accumulator_ms(), 0u);
    // A 2 s stall runs five steps; the rest of the stall is lost.
    EXPECT_EQ(tick_after(*app, 2000), 5);
    EXPECT_EQ(app->accumulator_ms(), 0u);
    EXPECT_EQ(tick_after(*app, 33), 1);
    // 50 ms run one step and keep 17 ms for the next.
    EXPECT_EQ(tick_after(*app, 50), 1);
    EXPECT_EQ(app->accumulator_ms(), 17u);
    EXPECT_EQ(tick_after(*app, 16), 1);
    EXPECT_EQ(app->screens->steps, 10);
    // The application ends when it may.
    app->quit = true;
    app->tick();
    EXPECT_TRUE(app->shutting_down());
}

TEST_F(UiAppTest, QueuedInputReachesTheFirstStepOfATickAndHoverIsNeverQueued) {
    auto app = make_app();
    // Before the screen system exists nothing is queued.
    app->window_procedure(message(msg::mouse_move, 0, platform::make_point_param(1, 2)));
    EXPECT_TRUE(app->input_queue().empty());
    app->init();
    tick_after(*app, 33);
    const int before = app->screens->steps;

    app->window_procedure(message(msg::mouse_move, 0, platform::make_point_param(5, 6)));
    app->window_procedure(message(msg::left_button_down, 1, platform::make_point_param(5, 6)));
    app->window_procedure(message(msg::key_down, 'A'));
    app->window_procedure(message(msg::nc_mouse_move));
    app->window_procedure(message(msg::application + 3, 9));
    app->window_procedure(message(msg::timer));  // not input: not queued
    app->window_procedure(message(tovre::larkui::message_mouse_hover, 0, 7));
    // The hover went straight to the screens.
    ASSERT_EQ(app->delivered.size(), 1u);
    EXPECT_EQ(app->delivered[0].message, tovre::larkui::message_mouse_hover);
    EXPECT_EQ(app->input_queue().size(), 5u);

    EXPECT_EQ(tick_after(*app, 66), 2);
    ASSERT_EQ(app->delivered.size(), 6u);
    const std::vector<std::uint32_t> order = {msg::mouse_move, msg::left_button_down, msg::key_down,
                                              msg::nc_mouse_move, msg::application + 3};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(app->delivered[i + 1].message, order[i]);
        // All before the first step's calculation; the second step found none.
        EXPECT_EQ(app->delivered[i + 1].at_step, before);
    }
    EXPECT_TRUE(app->input_queue().empty());
}

// Alt+Enter switches the screen mode and nothing else: neither the key,
// nor its character, nor its Enter's release (with Alt still held or not)
// is queued for the screens; a plain Enter is. Keys held while the window
// is made anew are pressed again for the new one: that switches nothing.
TEST_F(UiAppTest, AltEnterOnlySwitchesTheScreenMode) {
    auto app = make_app();
    app->init();
    ASSERT_TRUE(app->windowed());
    constexpr std::int64_t repeat = std::int64_t(1) << 30;
    struct Step {
        std::uint32_t message;
        int key;
        std::int64_t lparam;
        bool queued;
        bool windowed;  // after the step
    };
    const int alt = platform::vk::alt, enter = platform::vk::enter;
    const Step steps[] = {
        {msg::system_key_down, alt, 0, true, true},
        {msg::system_key_down, enter, 0, false, false},
        {msg::system_character, enter, 0, false, false},
        {msg::system_key_up, enter, 0, false, false},
        {msg::system_key_up, alt, 0, true, false},
        // Alt let go first: the Enter's release is a plain one.
        {msg::system_key_down, alt, 0, true, false},
        {msg::system_key_down, enter, 0, false, true},
        {msg::system_key_up, alt, 0, true, true},
        {msg::key_up, enter, 0, false, true},
        {msg::key_down, enter, 0, true, true},
        {msg::character, enter, 0, true, true},
        {msg::key_up, enter, 0, true, true},
        // Held while the window is made anew: pressed again for the new
        // window (Alt as the repeat it is, Enter as a new press).
        {msg::system_key_down, alt, 0, true, true},
        {msg::system_key_down, enter, 0, false, false},
        {msg::system_key_down, alt, repeat, true, false},
        {msg::system_key_down, enter, 0, false, false},
        {msg::system_key_down, enter, repeat, false, false},
        {msg::system_key_up, enter, 0, false, false},
        {msg::system_key_up, alt, 0, true, false},
        // Let go over the window before it was made anew (the releases
        // never came): Alt pressed anew, and Alt+Enter switches again.
        {msg::system_key_down, alt, 0, true, false},
        {msg::system_key_down, enter, 0, false, true},
        {msg::system_key_down, alt, 0, true, true},
        {msg::system_key_down, enter, 0, false, false},
        {msg::system_key_up, enter, 0, false, false},
        {msg::system_key_up, alt, 0, true, false},
        // A plain Enter after a lost release keeps its own.
        {msg::system_key_down, alt, 0, true, false},
        {msg::system_key_down, enter, 0, false, true},
        {msg::key_down, enter, 0, true, true},
        {msg::key_up, enter, 0, true, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        const std::size_t before = app->input_queue().size();
        app->window_procedure(message(step.message, std::uint64_t(step.key), step.lparam));
        app->process_queued_messages(false);
        EXPECT_EQ(app->input_queue().size(), before + (step.queued ? 1 : 0)) << "step " << i;
        EXPECT_EQ(app->windowed(), step.windowed) << "step " << i;
    }
}

// The window's hover: asked for when the window is made, and again after
// every mouse move and after the pointer left; it goes to the screens at
// once.
TEST_F(UiAppTest, EachRestOfThePointerGivesTheScreensAHover) {
    app_test::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    auto app = make_app();
    app->init();
    app->use_desktop_window = true;
    app->width = 160;
    app->height = 120;
    app->make_window();
    ASSERT_NE(app->main_window(), nullptr);
    // The hovers delivered after `ms` more milliseconds (the window's
    // messages pumped as the loop pumps them), as "x,y ".
    std::size_t seen = 0;
    const auto hovers_after = [&](std::uint32_t ms) {
        advance(ms);
        app->frame_state = 0;
        bool updated = false;
        app->step(updated);
        std::string out;
        for (; seen < app->delivered.size(); ++seen) {
            const auto& d = app->delivered[seen];
            if (d.message == tovre::larkui::message_mouse_hover)
                out += std::to_string(platform::point_param_x(d.lparam)) + "," +
                       std::to_string(platform::point_param_y(d.lparam)) + " ";
        }
        return out;
    };
    platform::push_pointer_motion(*app->main_window(), 30, 40);
    EXPECT_EQ(hovers_after(0), "");
    EXPECT_EQ(hovers_after(400), "30,40 ");
    EXPECT_EQ(hovers_after(1000), "") << "one rest, one hover";
    // A move of a pixel asks again: the hover time starts anew.
    platform::push_pointer_motion(*app->main_window(), 31, 40);
    EXPECT_EQ(hovers_after(0), "");
    EXPECT_EQ(hovers_after(399), "");
    EXPECT_EQ(hovers_after(1), "31,40 ");
    // Out and back in.
    platform::push_pointer_left(*app->main_window());
    EXPECT_EQ(hovers_after(1000), "");
    platform::push_pointer_motion(*app->main_window(), 60, 50);
    EXPECT_EQ(hovers_after(0), "");
    EXPECT_EQ(hovers_after(400), "60,50 ");
    // The hover was never queued.
    for (const auto& queued : app->input_queue()) EXPECT_NE(queued.message, tovre::larkui::message_mouse_hover);
}

// While a demo records, the window's hover (timed by the clock, which a
// replay does not repeat) is left out: the hover comes when no mouse move
// was handed over for the hover time counted in updates, at the last
// place handed over, once per rest.
TEST_F(UiAppTest, WhileADemoRecordsTheHoverIsCountedInUpdates) {
    auto app = make_app();
    app->set_command_line_text("varnok -record -demofile=" + dir.path("hover.dmo"));
    app->init();
    ASSERT_TRUE(app->recording());
    const auto hovers = [&] {
        int n = 0;
        for (const auto& d : app->delivered) n += d.message == tovre::larkui::message_mouse_hover;
        return n;
    };
    app->window_procedure(message(tovre::larkui::message_mouse_hover, 0, platform::make_point_param(1, 1)));
    EXPECT_EQ(hovers(), 0) << "the window's own hover";
    app->window_procedure(message(msg::mouse_move, 0, platform::make_point_param(25, 35)));
    app->process_queued_messages(false);
    ASSERT_TRUE(app->mouse_in_window());
    const int updates = int(platform::HoverTracker::hover_time_ms) / app->frame_period;
    for (int i = 1; i < updates; ++i) app->do_update();
    EXPECT_EQ(hovers(), 0);
    app->do_update();
    ASSERT_EQ(hovers(), 1);
    EXPECT_EQ(app->delivered.back().lparam, platform::make_point_param(25, 35));
    for (int i = 0; i < 3 * updates; ++i) app->do_update();
    EXPECT_EQ(hovers(), 1) << "one rest, one hover";
}

TEST_F(UiAppTest, OnlyAWindowInactiveForOverFiveSecondsSleepsAfterEachPass) {
    auto app = make_app();
    app->init();
    struct Pass {
        const char* what;
        int active;          // 1 or 0: the window (de)activated first; -1: as it was
        std::uint64_t after; // ms before the pass
        bool sleeps;         // the pass ends with a sleep of 10 ms
    };
    const Pass passes[] = {
        {"active after a long start", -1, 6000, false},
        {"active", -1, 33, false},
        {"just left", 0, 33, false},
        {"inactive for 4 s", -1, 4000, false},
        {"inactive for over 5 s", -1, 1100, true},
        {"still inactive", -1, 33, true},
        {"active again", 1, 33, false},
        {"active a while", -1, 6000, false},
        {"left again", 0, 33, false},
    };
    for (const Pass& p : passes) {
        if (p.active >= 0) app->window_procedure(message(msg::activate_app, std::uint64_t(p.active)));
        advance(p.after);
        app->ticked = false;
        app->slept_after_tick.clear();
        ASSERT_TRUE(app->run_until_update()) << p.what;
        ASSERT_TRUE(app->ticked) << p.what;
        EXPECT_EQ(app->slept_after_tick, p.sleeps ? std::vector<int>{10} : std::vector<int>{}) << p.what;
    }
}

TEST_F(UiAppTest, ARefusedCloseStaysInTheWrapper) {
    auto app = make_app();
    app->init();
    app->allow_close = false;
    app->window_procedure(message(msg::close));
    EXPECT_EQ(app->close_requests, 1);
    EXPECT_EQ(app->framework_closes, 0);
    EXPECT_EQ(app->queued_message_count(), 0u);
    // A close with another wParam is not asked about and goes on.
    app->window_procedure(message(msg::close, 1));
    EXPECT_EQ(app->close_requests, 1);
    EXPECT_EQ(app->framework_closes, 1);
}

TEST_F(UiAppTest, AnAllowedCloseReachesTheFramework) {
    auto app = make_app();
    app->init();
    app->window_procedure(message(msg::close));
    EXPECT_EQ(app->close_requests, 1);
    EXPECT_EQ(app->framework_closes, 1);
}

TEST_F(UiAppTest, CtrlHTogglesTheHoldersOverlayOnlyWhenItIsOn) {
    {
        auto app = make_app();
        app->init();
        EXPECT_EQ(tovre::larkui::visual_holders_manager(), nullptr);
        app->window_procedure(message(msg::key_down, 0x11));
        app->window_procedure(message(msg::key_down, 'H'));
        EXPECT_FALSE(app->holders().is_shown());
    }
    write_config("prog/config/config.cfg.xml",
                 [](tovre::larkui::ConfigDocument& d) { d.set_bool("app/@use_visual_property_holders", true); });
    auto app = make_app();
    app->init();
    EXPECT_EQ(tovre::larkui::visual_holders_manager(), &app->holders());
    Lark::WidgetManager widgets(app.get());
    app->set_widget_tree(&widgets);
    app->window_procedure(message(msg::key_down, 0x11));
    app->window_procedure(message(msg::key_down, 'H'));
    EXPECT_TRUE(app->holders().is_shown());
    EXPECT_EQ(app->holders().widget().width, app->width);
    // While the overlay is shown no input is queued for the screens.
    const std::size_t queued = app->input_queue().size();
    app->window_procedure(message(msg::mouse_move, 0, platform::make_point_param(3, 3)));
    app->window_procedure(message(tovre::larkui::message_mouse_hover));
    EXPECT_EQ(app->input_queue().size(), queued);
    EXPECT_TRUE(app->delivered.empty());
    app->window_procedure(message(msg::key_down, 'H'));
    EXPECT_FALSE(app->holders().is_shown());
    app->set_widget_tree(nullptr);
    varnok_test::LogCapture capture;
    // F9: the property window is absent; said once, never retried.
    app->window_procedure(message(msg::key_down, 120));
    app->window_procedure(message(msg::key_down, 120));
    const std::string text = capture.text();
    EXPECT_NE(text.find("property_wnd"), std::string::npos) << text;
    EXPECT_EQ(text.find("property_wnd"), text.rfind("property_wnd"));
}

}  // namespace
