// Command-line switches, the screen-saver filter and the error file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/message_box.h"
#include "platform/screen_saver.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;

// Each test runs in its own temporary folder on the fake clock. Members are built in declaration
// order, so the folder exists before it becomes the current folder, and the clock exists before it
// is installed; destruction runs in reverse, so both are put back before the folder goes away.
class CommandLine : public ::testing::Test {
protected:
    // The data folder is global state and some tests set it ("/data/" or the temporary folder), so
    // every test starts and ends with it empty.
    void SetUp() override { Lark::set_data_folder(""); }
    void TearDown() override { Lark::set_data_folder(""); }

    varnok_test::TempDir dir_;
    // Relative names the application uses, such as "larkapp1.dmo" or "ScrError.txt", resolve into
    // dir_ because of this.
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

// Records every switch the parser hands over as "name|value", with an empty value for a bare
// switch, then forwards it so the base still acts on it.
struct Recorder : TestApp {
    using TestApp::TestApp;
    void handle_switch(const std::string& name, const std::string& value) override {
        pairs.push_back(name + "|" + value);
        TestApp::handle_switch(name, value);
    }
    std::vector<std::string> pairs;
};

TEST_F(CommandLine, TheTextIsSplitIntoSwitchesAndValues) {
    struct Case {
        std::string line;
        std::vector<std::string> pairs;
    };
    // The first token, quoted or not, is the program and never reaches handle_switch; quotes
    // around a value or around a whole switch are removed and keep the blanks inside; an unclosed
    // quote still counts as parsed but yields no switch.
    const Case cases[] = {
        {"varnok", {}},
        {"varnok ", {}},
        {"\"/opt/my game/varnok\"", {}},
        {"\"/opt/my game/varnok -play", {}},  // no closing quote: nothing is parsed
        {"\"/opt/my game/varnok\" -play", {"-play|"}},
        {"varnok -play  -record", {"-play|", "-record|"}},  // two blanks make no empty switch
        {"varnok -demofile=\"my demo.dmo\" -record", {"-demofile|my demo.dmo", "-record|"}},
        {"varnok \"-demofile=a b.dmo\" -screensaver", {"-demofile|a b.dmo", "-screensaver|"}},
        {"varnok -changedir=/srv/game", {"-changedir|/srv/game"}},
    };
    // A fresh Recorder per case keeps pairs from piling up across lines.
    for (const auto& c : cases) {
        Recorder app(clock_);
        app.set_command_line_text(c.line);
        app.read_command_line();
        EXPECT_TRUE(app.command_line_parsed());
        EXPECT_EQ(app.pairs, c.pairs) << c.line;
    }
}

// The program path and a value both contain blanks, yet joining argv gives the same pairs as the
// quoted text form, with argv[0] dropped.
TEST_F(CommandLine, ProgramArgumentsBecomeTheSameText) {
    const char* argv[] = {"/opt/my game/varnok", "-demofile=my demo.dmo", "-record"};
    Recorder app(clock_);
    app.set_command_line(3, argv);
    app.read_command_line();
    EXPECT_EQ(app.pairs, (std::vector<std::string>{"-demofile|my demo.dmo", "-record|"}));
}

TEST_F(CommandLine, EverySwitchOfTheTable) {
    // Six numbered demos (1 to 5 and 7) count; "larkappx.dmo" has no number and "other9.dmo"
    // another prefix, so neither counts. Recording takes one above the highest, larkapp8.dmo; with
    // -recnum=0 or a non-number the limit is 5, and six found reaches it, so the oldest,
    // larkapp1.dmo, is deleted, while -recnum=10 deletes nothing.
    for (int n : {1, 2, 3, 4, 5, 7}) dir_.write("larkapp" + std::to_string(n) + ".dmo", "");
    dir_.write("larkappx.dmo", "");
    dir_.write("other9.dmo", "");
    struct Case {
        std::string line;
        bool playing, recording, saver, crash;
        std::string demo, working;
        bool oldest_deleted;
    };
    const Case cases[] = {
        {"-play", true, false, false, false, "larkapp.dmo", "", false},
        {"-record", false, true, false, false, "larkapp.dmo", "", false},
        {"-play -record", false, true, false, false, "larkapp.dmo", "", false},
        {"-recnum=10", false, true, false, false, "larkapp8.dmo", "", false},   // 6 found < 10
        {"-recnum=0", false, true, false, false, "larkapp8.dmo", "", true},     // 0 means 5
        {"-recnum=junk", false, true, false, false, "larkapp8.dmo", "", true},  // not a number: 5
        {"-playnum=0", true, false, false, false, "larkapp7.dmo", "", false},   // the highest
        {"-playnum=1", true, false, false, false, "larkapp7.dmo", "", false},
        {"-playnum=3", true, false, false, false, "larkapp5.dmo", "", false},
        {"-demofile=x.dmo", false, false, false, false, "/data/x.dmo", "", false},
        {"-demofile=/abs/x.dmo", false, false, false, false, "/abs/x.dmo", "", false},
        {"-demofile=c:x.dmo", false, false, false, false, "c:x.dmo", "", false},
        {"-screensaver", false, false, true, false, "larkapp.dmo", "", false},
        {"-crash", false, false, false, true, "larkapp.dmo", "", false},
        {"-changedir=/srv/g", false, false, false, false, "larkapp.dmo", "/srv/g", false},
    };
    for (const auto& c : cases) {
        // Written again each case because the cases that delete the oldest demo remove it.
        dir_.write("larkapp1.dmo", "");
        // Only the -demofile cases get a data folder: a relative name is prefixed with "/data/",
        // while "/abs/x.dmo" and "c:x.dmo" are kept as given.
        Lark::set_data_folder(c.line.rfind("-demofile", 0) == 0 ? "/data/" : "");
        TestApp app(clock_);
        // Left empty so that only -changedir fills it.
        app.working_directory.clear();
        app.set_command_line_text("varnok " + c.line);
        app.read_command_line();
        EXPECT_EQ(app.playing(), c.playing) << c.line;
        EXPECT_EQ(app.recording(), c.recording) << c.line;
        EXPECT_EQ(app.screen_saver().mode(), c.saver) << c.line;
        EXPECT_EQ(app.crash_switch(), c.crash) << c.line;
        EXPECT_EQ(app.demo_file_name(), c.demo) << c.line;
        EXPECT_EQ(app.working_directory, c.working) << c.line;
        EXPECT_EQ(!dir_.exists("larkapp1.dmo"), c.oldest_deleted) << c.line;
    }
}

TEST_F(CommandLine, DemoNumbersInAnEmptyFolder) {
    // With no demo in the folder the highest number is 0, so recording starts at larkapp1.dmo
    // whatever the -recnum limit.
    EXPECT_EQ(Lark::get_demo_file_number("larkapp", 5, true), 0);
    TestApp app(clock_);
    app.set_command_line_text("varnok -recnum=3");
    app.read_command_line();
    EXPECT_EQ(app.demo_file_name(), "larkapp1.dmo");
}

TEST_F(CommandLine, AnUnknownSwitchIsAFatalErrorWithANonZeroExitCode) {
    // EXPECT_EXIT runs the block in a child process; the handler prints caption and text to stderr
    // for the pattern to match.
    EXPECT_EXIT(
        {
            platform::set_message_box_handler([](const platform::MessageBoxRequest& request) {
                std::fprintf(stderr, "box: %s / %s\n", request.caption.c_str(), request.text.c_str());
                return platform::MessageBoxAnswer::ok;
            });
            TestApp app(clock_);
            app.set_command_line_text("varnok -play -Play");
            app.read_command_line();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "box: FATAL ERROR / Invalid command line parameter: -Play");
}

TEST_F(CommandLine, ScreenSaverModeEndsOnInputButToleratesThreeMoves) {
    TestApp app(clock_);
    app.set_command_line_text("varnok -screensaver");
    app.read_command_line();
    ASSERT_TRUE(app.screen_saver().mode());
    auto move = [&](int x, int y) {
        app.window_procedure({platform::WindowId::main, platform::msg::mouse_move, 0, platform::make_point_param(x, y)});
    };
    // The first move only sets the rest position; after it three moves are tolerated, and a repeat
    // of the last position does not count.
    move(10, 10);  // the rest position
    move(11, 10);
    move(12, 10);
    move(12, 10);  // no move
    move(13, 10);
    EXPECT_EQ(app.queued_message_count(), 0u);
    move(14, 10);  // the fourth move ends the saver
    // The fourth move queues one message, and processing it shuts the application down.
    ASSERT_EQ(app.queued_message_count(), 1u);
    app.process_queued_messages(false);
    EXPECT_TRUE(app.shutting_down());

    struct Case {
        std::uint32_t message;
        std::uint64_t wparam;
        bool ends;
    };
    // Key and button presses end the saver; activate_app ends it only on deactivation (wparam 0);
    // the saver's own system command and a key release do not.
    const Case cases[] = {
        {platform::msg::key_down, 'A', true},
        {platform::msg::left_button_down, 0, true},
        {platform::msg::activate_app, 1, false},
        {platform::msg::activate_app, 0, true},
        {platform::msg::system_command, platform::command_screen_save, false},
        {platform::msg::key_up, 'A', false},
    };
    for (const auto& c : cases) {
        // A fresh application per case, so one case's shutdown cannot carry over.
        TestApp saver(clock_);
        saver.set_command_line_text("varnok -screensaver");
        saver.read_command_line();
        saver.window_procedure({platform::WindowId::main, c.message, c.wparam, 0});
        saver.process_queued_messages(false);
        EXPECT_EQ(saver.shutting_down(), c.ends) << c.message;
    }
}

TEST_F(CommandLine, ScreenSaverModeWritesBoxesToTheErrorFile) {
    // Points the data folder at the temporary folder so ScrError.txt is written there.
    Lark::set_data_folder(dir_.path());
    TestApp app(clock_);
    app.set_command_line_text("varnok -screensaver");
    app.read_command_line();
    // In saver mode a message box writes its text to the file, followed by a blank, and returns 1;
    // the fatal error is appended on a new line.
    EXPECT_EQ(app.message_box("first", "caption", 0), 1);
    app.show_fatal_error("second");
    std::string text = dir_.read("ScrError.txt");
    EXPECT_EQ(text.rfind("first ", 0), 0u) << text;
    EXPECT_NE(text.find("\nsecond "), std::string::npos) << text;
    // A new run empties the file first.
    TestApp next(clock_);
    next.log_error_to_file("third");
    EXPECT_EQ(dir_.read("ScrError.txt").rfind("third ", 0), 0u);
}

TEST_F(CommandLine, ScreenSaverModeShowsNoPointer) {
    // Redirects the user data folder into the temporary folder before init creates anything.
    app_test::ScopedEnv data("XDG_DATA_HOME", dir_.path("data"));
    TestApp app(clock_);
    app.set_command_line_text("varnok -screensaver");
    app.init();
    EXPECT_EQ(app.get_cursor(), 11);
    TestApp plain(clock_);
    plain.init();
    EXPECT_EQ(plain.get_cursor(), 0);
}

// The desktop's screen saver as a test sets it up.
struct FakeSaver : platform::DesktopScreenSaver {
    platform::ScreenSaverSettings settings() override {
        ++asked;
        return set;
    }
    bool running() override { return shows; }
    // Reporting false makes the application fall back to the time of its own last input.
    bool idle_ms(std::uint32_t& ms) override {
        ms = idle;
        return idle_known;
    }
    platform::ScreenSaverSettings set;
    bool shows = false;
    bool idle_known = true;
    std::uint32_t idle = 0;
    // Counts settings queries; the idle test relies on them being spaced out.
    int asked = 0;
};

class ScreenSaverIdle : public CommandLine {
protected:
    void SetUp() override {
        CommandLine::SetUp();
        // At 50000 ms the time since tick 0 is far past any time-out, so "no input since tick 0"
        // means idle.
        clock_.set_ms(50000);
        platform::set_desktop_screen_saver(&saver_);
    }
    void TearDown() override {
        // Uninstalled before saver_ is destroyed, since the installed pointer refers to the
        // fixture member.
        platform::set_desktop_screen_saver(nullptr);
        CommandLine::TearDown();
    }
    FakeSaver saver_;
};

TEST_F(ScreenSaverIdle, TheTimeOutIsTheSaversLessTwoSecondsAndAtLeastOne) {
    struct Case {
        int seconds;
        std::uint32_t ms;
    };
    // The time-out is the saver's seconds times 1000 less 2000, never below 1000: 60 gives 58000,
    // 600 gives 598000, and 1, 2 and 3 all give 1000.
    for (const Case c : {Case{60, 58000}, Case{2, 1000}, Case{1, 1000}, Case{3, 1000}, Case{600, 598000}}) {
        saver_.set = {true, c.seconds};
        TestApp app(clock_);
        app.check_screen_saver_idle(clock_.ticks_ms());
        EXPECT_EQ(app.screen_saver().timeout_ms(), c.ms) << c.seconds;
    }
}

// Idle beyond the time-out stops updates, paints and presentations; input
// (anywhere on the desktop) brings them back, unless the saver shows by
// then; a saver switched off clears the idle state at the next query.
TEST_F(ScreenSaverIdle, IdleStopsTheLoopUntilInputOrASaverSwitchedOff) {
    // Two seconds makes a 1000 ms time-out.
    saver_.set = {true, 2};
    TestApp app(clock_);
    app.loading_thread().set_complete(true);
    struct Step {
        std::uint32_t advance_ms;  // before the check
        std::uint32_t idle_ms;
        bool shows;
        bool active;
        bool idle_after;
    };
    const Step steps[] = {
        {0, 500, false, true, false},     // below the 1000 ms time-out
        {1000, 1500, false, true, true},  // beyond it
        {1000, 10, true, true, true},     // input, but the saver shows: still idle
        {1000, 10, false, true, false},   // input, no saver: running again
        {1000, 1500, false, true, true},  // idle again
        {1000, 2500, false, false, true}, // switched off: not asked again yet
        {9000, 3500, false, false, false},// asked again after ten seconds: cleared
        {1000, 60000, false, false, false},
    };
    // Settings are asked at 50000 ms and again only ten seconds later, so the switched-off saver
    // at 55000 ms is unseen and idle stays; at 64000 ms it is seen and idle clears, and at 65000
    // ms it is not asked again, giving two queries.
    for (const Step& s : steps) {
        clock_.advance_ms(s.advance_ms);
        saver_.idle = s.idle_ms;
        saver_.shows = s.shows;
        saver_.set.active = s.active;
        const int marks = app.tree.dirty_marks;
        const bool was = app.screen_saver().idle();
        app.check_screen_saver_idle(clock_.ticks_ms());
        EXPECT_EQ(app.screen_saver().idle(), s.idle_after) << s.idle_ms;
        // Waking up repaints everything.
        EXPECT_EQ(app.tree.dirty_marks - marks, was && !s.idle_after && s.active ? 1 : 0) << s.idle_ms;
        app.log.clear();
        EXPECT_EQ(app.run_update(), !s.idle_after);
        // Forces a due draw so the log depends only on the idle state: "UD" when running, empty
        // when idle.
        app.updated_since_draw = true;
        app.next_draw_time = clock_.ticks_ms();
        app.draw_frame();
        EXPECT_EQ(app.log, s.idle_after ? "" : "UD") << s.idle_ms;
    }
    EXPECT_EQ(saver_.asked, 2);
}

// Without the desktop's idle time the program's own input counts; full
// screen and the saver mode itself never go idle.
TEST_F(ScreenSaverIdle, OwnInputFullScreenAndSaverMode) {
    saver_.set = {true, 2};
    // Without the desktop's idle time the application's own input is used.
    saver_.idle_known = false;
    {
        TestApp app(clock_);
        app.check_screen_saver_idle(clock_.ticks_ms());  // no input since tick 0
        EXPECT_TRUE(app.screen_saver().idle());
    }
    {
        TestApp app(clock_);
        // Full screen never goes idle, whatever the time since input.
        app.set_windowed_wanted(false);
        app.check_screen_saver_idle(clock_.ticks_ms());
        EXPECT_FALSE(app.screen_saver().idle());
    }
    {
        TestApp app(clock_);
        app.set_command_line_text("varnok -screensaver");
        app.read_command_line();
        app.check_screen_saver_idle(clock_.ticks_ms());
        EXPECT_FALSE(app.screen_saver().idle());
    }
    // No desktop saver at all (the default service outside an X desktop).
    platform::set_desktop_screen_saver(nullptr);
    TestApp app(clock_);
    app.check_screen_saver_idle(clock_.ticks_ms());
    EXPECT_FALSE(app.screen_saver().idle());
}

}  // namespace
