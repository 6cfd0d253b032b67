// Command-line switches, the screen-saver filter and the error file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/message_box.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { Lark::set_data_folder(""); }
    void TearDown() override { Lark::set_data_folder(""); }

    varnok_test::TempDir dir_;
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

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
    for (const auto& c : cases) {
        Recorder app(clock_);
        app.set_command_line_text(c.line);
        app.read_command_line();
        EXPECT_TRUE(app.command_line_parsed());
        EXPECT_EQ(app.pairs, c.pairs) << c.line;
    }
}

TEST_F(CommandLine, ProgramArgumentsBecomeTheSameText) {
    const char* argv[] = {"/opt/my game/varnok", "-demofile=my demo.dmo", "-record"};
    Recorder app(clock_);
    app.set_command_line(3, argv);
    app.read_command_line();
    EXPECT_EQ(app.pairs, (std::vector<std::string>{"-demofile|my demo.dmo", "-record|"}));
}

TEST_F(CommandLine, EverySwitchOfTheTable) {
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
        dir_.write("larkapp1.dmo", "");
        Lark::set_data_folder(c.line.rfind("-demofile", 0) == 0 ? "/data/" : "");
        TestApp app(clock_);
        app.working_directory.clear();
        app.set_command_line_text("varnok " + c.line);
        app.read_command_line();
        EXPECT_EQ(app.playing(), c.playing) << c.line;
        EXPECT_EQ(app.recording(), c.recording) << c.line;
        EXPECT_EQ(app.screen_saver_mode(), c.saver) << c.line;
        EXPECT_EQ(app.crash_switch(), c.crash) << c.line;
        EXPECT_EQ(app.demo_file_name(), c.demo) << c.line;
        EXPECT_EQ(app.working_directory, c.working) << c.line;
        EXPECT_EQ(!dir_.exists("larkapp1.dmo"), c.oldest_deleted) << c.line;
    }
}

TEST_F(CommandLine, DemoNumbersInAnEmptyFolder) {
    EXPECT_EQ(Lark::get_demo_file_number("larkapp", 5, true), 0);
    TestApp app(clock_);
    app.set_command_line_text("varnok -recnum=3");
    app.read_command_line();
    EXPECT_EQ(app.demo_file_name(), "larkapp1.dmo");
}

TEST_F(CommandLine, AnUnknownSwitchIsAFatalErrorWithANonZeroExitCode) {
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
    ASSERT_TRUE(app.screen_saver_mode());
    auto move = [&](int x, int y) {
        app.window_procedure({platform::WindowId::main, platform::msg::mouse_move, 0, platform::make_point_param(x, y)});
    };
    move(10, 10);  // the rest position
    move(11, 10);
    move(12, 10);
    move(12, 10);  // no move
    move(13, 10);
    EXPECT_EQ(app.queued_message_count(), 0u);
    move(14, 10);  // the fourth move ends the saver
    ASSERT_EQ(app.queued_message_count(), 1u);
    app.process_queued_messages(false);
    EXPECT_TRUE(app.shutting_down());

    struct Case {
        std::uint32_t message;
        std::uint64_t wparam;
        bool ends;
    };
    const Case cases[] = {
        {platform::msg::key_down, 'A', true},
        {platform::msg::left_button_down, 0, true},
        {platform::msg::activate_app, 1, false},
        {platform::msg::activate_app, 0, true},
        {platform::msg::system_command, platform::command_screen_save, false},
        {platform::msg::key_up, 'A', false},
    };
    for (const auto& c : cases) {
        TestApp saver(clock_);
        saver.set_command_line_text("varnok -screensaver");
        saver.read_command_line();
        saver.window_procedure({platform::WindowId::main, c.message, c.wparam, 0});
        saver.process_queued_messages(false);
        EXPECT_EQ(saver.shutting_down(), c.ends) << c.message;
    }
}

TEST_F(CommandLine, ScreenSaverModeWritesBoxesToTheErrorFile) {
    Lark::set_data_folder(dir_.path());
    TestApp app(clock_);
    app.set_command_line_text("varnok -screensaver");
    app.read_command_line();
    EXPECT_EQ(app.message_box("first", "caption", 0), 1);
    app.show_fatal_error("second");
    std::string text = dir_.read("ScrError.txt");
    EXPECT_EQ(text.rfind("first ", 0), 0u) << text;
    EXPECT_NE(text.find("\nsecond "), std::string::npos) << text;
    // A new run empties the file first.
    TestApp next(clock_);
    next.log_error_to_file("third");
    EXPECT_EQ(dir_.read("ScrError.txt").rfind("third ", 0), 0u);
    // The system is never reported idle.
    next.check_screen_saver_idle(123456);
    EXPECT_FALSE(next.screen_saver_idle());
}

}  // namespace
