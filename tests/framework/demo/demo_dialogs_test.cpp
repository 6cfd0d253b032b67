// The demo navigation dialogs with the toolkit's widgets, driven by scripted
// input while a demo plays.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_link.h"
#include "framework/demo/demo_navigation.h"
#include "framework/demo/demo_recorder.h"
#include "framework/widgets/dialog.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/desktop.h"
#include "platform/window.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::make_message;
using app_test::ScopedEnv;
using app_test::TestApp;
namespace msg = platform::msg;

// Hands out its messages one at a time; `on_empty` runs once when the list
// is used up (to look at the dialog the messages led to).
struct ScriptedInput : platform::MessageSource {
    bool next_message(platform::WindowMessage& out) override {
        if (next >= messages.size() && then) {
            // Once, when the messages are used up (the dialog is open then).
            auto more = std::move(then);
            then = nullptr;
            more(*this);
        }
        if (next >= messages.size()) return false;
        out = messages[next++];
        return true;
    }
    void type(const std::string& text) {
        for (char c : text) messages.push_back(make_message(msg::character, static_cast<unsigned char>(c)));
    }
    void key(int code) { messages.push_back(make_message(msg::key_down, static_cast<std::uint64_t>(code))); }
    void click(int x, int y, bool twice) {
        messages.push_back(make_message(msg::mouse_move, 0, platform::make_point_param(x, y)));
        messages.push_back(make_message(msg::left_button_down, 1, platform::make_point_param(x, y)));
        messages.push_back(make_message(msg::left_button_up, 0, platform::make_point_param(x, y)));
        if (twice) {
            messages.push_back(make_message(msg::left_button_double_click, 1, platform::make_point_param(x, y)));
            messages.push_back(make_message(msg::left_button_up, 0, platform::make_point_param(x, y)));
        }
    }
    std::vector<platform::WindowMessage> messages;
    std::size_t next = 0;
    std::function<void(ScriptedInput&)> then;
};

struct ViewerApp : TestApp {
    explicit ViewerApp(varnok_test::FakeClock& c) : TestApp(c), manager(this) {
        registry_key = "Tests\\DemoDialogs";
        width = 800;
        height = 600;
        manager.set_window_mapping({0, 0, 800, 600}, {0, 0, 800, 600});
        set_widget_tree(&manager);
        Lark::DemoFileContents contents;
        contents.final_update_count = 100000;  // 1000 seconds of 10 ms updates
        contents.markers = {{"intro", 500}, {"cellar", 91000}, {"tower", 95000}};
        contents.stream = std::string(1, '\0');
        demo().start_playing(contents);
        demo_link().set_playing(true);
        update_count = 2000;
    }
    ~ViewerApp() override { set_widget_tree(nullptr); }
    // The update count must not move while a dialog is open.
    void do_update() override {
        ++updates_run;
        TestApp::do_update();
    }
    Lark::WidgetManager manager;
    int updates_run = 0;
};

class DemoDialogs : public ::testing::Test {
protected:
    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(DemoDialogs, JumpToTimeTakesATimeLeftAndOffersItAgain) {
    {
        ViewerApp app(clock_);
        ScriptedInput input;
        input.type("1:30");
        input.key(13);
        app.set_message_source(&input);
        EXPECT_EQ(app.show_jump_to_time(), 1);
        // 91 seconds before the end.
        EXPECT_EQ(app.demo().jump_target, 100000 - 9100);
        EXPECT_EQ(app.updates_run, 0);
        EXPECT_EQ(app.get_dialog(0x7D31), nullptr);
        app.set_message_source(nullptr);
    }
    {
        // The next opening offers "1:30" again, all selected: typing
        // replaces it; Cancel changes nothing.
        ViewerApp app(clock_);
        ScriptedInput input;
        app.set_message_source(&input);
        std::string kept;
        ASSERT_TRUE(app.read_setting_unrecorded(Lark::demo_jump_time_setting, kept));
        EXPECT_EQ(kept, "1:30");
        input.type("0");
        input.key(13);
        EXPECT_EQ(app.show_jump_to_time(), 1);
        EXPECT_EQ(app.demo().jump_target, 100000 - 100);  // one second before the end
        app.set_message_source(nullptr);
    }
}

// The viewer's paste into "Jump To Time" takes the clipboard's text and a
// copy there fills it: that input is the viewer's, no part of the demo, and
// the playback goes on (it would stop on a paste record the demo does not
// hold).
TEST_F(DemoDialogs, TheViewersCopyAndPasteInJumpToTimeUseTheClipboard) {
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    std::string error;
    ASSERT_TRUE(platform::init_video(error)) << error;
    ASSERT_TRUE(platform::set_clipboard_text("1:"));
    {
        ViewerApp app(clock_);
        ScriptedInput input;
        const auto with = [&input](int modifier, int key, int character) {
            input.key(modifier);
            input.key(key);
            if (character) input.messages.push_back(make_message(msg::character, std::uint64_t(character)));
            input.messages.push_back(make_message(msg::key_up, std::uint64_t(key)));
            input.messages.push_back(make_message(msg::key_up, std::uint64_t(modifier)));
        };
        with(platform::vk::control, 'V', 22);
        input.type("30");
        with(platform::vk::shift, 0x24, 0);  // Shift+Home: all of it
        with(platform::vk::control, 'C', 3);
        input.key(13);
        app.set_message_source(&input);
        EXPECT_EQ(app.show_jump_to_time(), 1);
        EXPECT_EQ(app.demo().jump_target, 100000 - 9100);
        EXPECT_FALSE(app.demo().failed()) << app.demo().error();
        app.set_message_source(nullptr);
    }
    EXPECT_EQ(platform::get_clipboard_text(), "1:30");
    platform::quit_video();
}

TEST_F(DemoDialogs, CancelLeavesTheJumpTargetAlone) {
    ViewerApp app(clock_);
    ScriptedInput input;
    input.type("5");
    // The Cancel button is looked up once the dialog is open, after the
    // typed text.
    input.then = [&app](ScriptedInput& more) {
        auto* dialog = dynamic_cast<Lark::Dialog*>(app.get_dialog(0x7D31));
        if (!dialog || !dialog->no_button) return;
        const Lark::IntRect r = dialog->no_button->get_rect();
        more.click(r.x + 5, r.y + 5, false);
    };
    app.set_message_source(&input);
    app.demo().jump_target = 1234;
    EXPECT_EQ(app.show_jump_to_time(), 2);
    EXPECT_EQ(app.demo().jump_target, 1234);
    std::string kept;
    EXPECT_FALSE(app.read_setting_unrecorded(Lark::demo_jump_time_setting, kept));
    app.set_message_source(nullptr);
}

TEST_F(DemoDialogs, TheMarkerListShowsTheMarkersAheadAndADoubleClickJumps) {
    ViewerApp app(clock_);
    ScriptedInput input;
    std::vector<std::string> lines;
    input.then = [&app, &lines](ScriptedInput& more) {
        auto* dialog = dynamic_cast<Lark::Dialog*>(app.get_dialog(0x7D30));
        if (!dialog || dialog->children.empty()) return;
        auto* list = dynamic_cast<Lark::ListWidget*>(dialog->children.front());
        if (!list) return;
        for (int i = 0; i < list->line_count(); ++i) lines.push_back(list->line_text(i));
        // The second line: one line height below the first.
        const Lark::WidgetPoint at = list->absolute_position();
        const int line_height = list->optimal_height() / std::max(1, list->line_count());
        more.click(at.x + 10, at.y + line_height + line_height / 2, true);
    };
    app.set_message_source(&input);
    EXPECT_EQ(app.show_marker_list(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"cellar (00:01:30)", "tower (00:00:50)"}));
    EXPECT_EQ(app.demo().jump_target, 95000);
    EXPECT_EQ(app.updates_run, 0);
    EXPECT_EQ(app.get_dialog(0x7D30), nullptr);
    app.set_message_source(nullptr);
}

TEST_F(DemoDialogs, ThePlaybackKeysOpenThem) {
    ViewerApp app(clock_);
    ScriptedInput input;
    input.type("j");  // opens the jump dialog; "2" and Enter go into it
    input.type("2");
    input.key(13);
    app.set_message_source(&input);
    bool updated = false;
    app.step(updated);
    EXPECT_EQ(app.demo().jump_target, 100000 - 300);
    app.set_message_source(nullptr);
}

}  // namespace
