// Push buttons (clicks, hover fading) and the message box (layout, drag,
// results, and its place in the application shell).
#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "framework/widgets/dialog.h"
#include "tests/framework/app/app_test_support.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Records each button callback as a line, so a test can compare the whole sequence of events in
// order.
struct ButtonLog : Lark::ButtonListener {
    void on_button_pressed(int id) override { lines.push_back("pressed " + std::to_string(id)); }
    void on_button_pressed_clicks(int id, int clicks) override {
        lines.push_back("clicks " + std::to_string(clicks));
        // The base handler turns the click count into on_button_pressed, which is why "pressed"
        // follows "clicks" in the logs.
        ButtonListener::on_button_pressed_clicks(id, clicks);
    }
    void on_button_released(int id) override { lines.push_back("released " + std::to_string(id)); }
    void on_button_held(int id) override { lines.push_back("held " + std::to_string(id)); }
    void on_button_mouse_enter(int id) override { lines.push_back("enter " + std::to_string(id)); }
    void on_button_mouse_leave(int id) override { lines.push_back("leave " + std::to_string(id)); }
    // Returns the lines so far and empties the log, so each phase of a test checks only its own
    // events.
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }
    Lines lines;
};

// Records the dialog id and button id of each press and release that the dialog passes on.
struct DialogLog : Lark::DialogListener {
    void on_dialog_button_pressed(int d, int b) override {
        lines.push_back("pressed " + std::to_string(d) + " " + std::to_string(b));
    }
    void on_dialog_button_released(int d, int b) override {
        lines.push_back("released " + std::to_string(d) + " " + std::to_string(b));
    }
    Lines lines;
};

struct ButtonTest : ::testing::Test {
    // The button covers (100, 100) with size 80 x 24, so (110, 110) is inside it and (300, 300) is
    // outside.
    ButtonTest() {
        widget_test::size_manager(m);
        button.place(100, 100, 80, 24);
        m.attach_child(&button);
    }
    // Detaches the button before the members are destroyed; button is declared after m, so it is
    // destroyed first.
    ~ButtonTest() override { m.detach_all_children(false, true); }
    Lark::WidgetManager m{nullptr};
    ButtonLog log;
    Lark::ButtonWidget button{7, &log};
};

TEST_F(ButtonTest, AClickIsCompleteOnlyWhenReleasedOverTheButtonInAnActiveWindow) {
    m.dispatch_cursor_move(110, 110);
    m.dispatch_button_press(110, 110, 1);
    // Each update while the button is both pressed and hovered reports one hold.
    m.update_tree();
    m.update_tree();
    m.dispatch_button_release(110, 110, 1);
    EXPECT_EQ(log.take(), (Lines{"enter 7", "clicks 1", "pressed 7", "held 7", "held 7", "released 7"}));

    // Dragged off and released elsewhere: pressed but never released.
    m.dispatch_button_press(110, 110, 1);
    // Leaving while held logs "leave", and the release away from the button logs no "released".
    m.dispatch_cursor_move(300, 300);
    m.update_tree();  // not hovered: no hold
    m.dispatch_button_release(300, 300, 1);
    EXPECT_EQ(log.take(), (Lines{"clicks 1", "pressed 7", "leave 7"}));

    // Released while the window is inactive.
    m.dispatch_cursor_move(110, 110);
    m.dispatch_button_press(110, 110, 1);
    // Deactivation between press and release drops the release; the app is activated again
    // afterwards so the later phases count.
    m.dispatch_app_deactivated();
    m.dispatch_button_release(110, 110, 1);
    EXPECT_EQ(log.take(), (Lines{"enter 7", "clicks 1", "pressed 7"}));
    m.dispatch_app_activated();

    // A double click reports two clicks; the default maps it to a press.
    m.dispatch_button_press(110, 110, 2);
    m.dispatch_button_release(110, 110, 1);
    EXPECT_EQ(log.take(), (Lines{"clicks 2", "pressed 7", "released 7"}));
}

TEST_F(ButtonTest, TheHoverImageFadesOutOverTenUpdatesOrAtOnce) {
    Lark::MemoryImage over;
    over.create(4, 4);
    button.over_image = &over;
    // After leaving, alpha starts at 1 and falls by 0.1 per update: 0.1 after 9 updates, 0 after
    // 10.
    button.over_alpha_fade_out = 0.1;
    m.dispatch_cursor_move(110, 110);
    m.dispatch_cursor_move(300, 300);
    EXPECT_DOUBLE_EQ(button.over_alpha, 1.0);
    for (int i = 0; i < 9; ++i) m.update_tree();
    EXPECT_NEAR(button.over_alpha, 0.1, 1e-9);
    m.update_tree();
    EXPECT_NEAR(button.over_alpha, 0.0, 1e-9);
    // More updates keep it at exactly 0 and never go below.
    for (int i = 0; i < 3; ++i) m.update_tree();
    EXPECT_EQ(button.over_alpha, 0.0);

    // With no fade-out the hover look vanishes at once on leaving. Fade-in 0.25 raises alpha per
    // update after entering, so two updates give 0.5.
    button.over_alpha_fade_out = 0;
    button.over_alpha_fade_in = 0.25;
    m.dispatch_cursor_move(110, 110);
    m.update_tree();
    m.update_tree();
    EXPECT_DOUBLE_EQ(button.over_alpha, 0.5);
    m.dispatch_cursor_move(300, 300);
    EXPECT_EQ(button.over_alpha, 0.0);
}

TEST(Dialog, ButtonsShareTheBottomOfTheDialog) {
    const struct {
        int mode;
        const char* yes;
        const char* no;
    } cases[] = {{1, "YES", "NO"}, {2, "OK", "CANCEL"}};
    for (const auto& c : cases) {
        Lark::Dialog d(nullptr, nullptr, 3, false, "Header", "Lines", "", c.mode);
        d.place(100, 50, 400, 200);
        ASSERT_TRUE(d.yes_button && d.no_button);
        EXPECT_EQ(d.yes_button->label, c.yes);
        EXPECT_EQ(d.no_button->label, c.no);
        // Buttons sit 24 in from the sides and the bottom: x = 100 + 24 = 124 and y = 50 + 200 -
        // 24 - 24 = 202. Each takes half of the 352 inner width less an 8 gap: (352 - 8) / 2 =
        // 172.
        EXPECT_EQ(d.yes_button->get_rect(), Lark::IntRect(124, 50 + 200 - 24 - 24, 172, 24));
        EXPECT_EQ(d.no_button->get_rect(), Lark::IntRect(124 + 172 + 8, 202, 172, 24));
        // The first button has id 1000 and the second 1001, and these ids become the dialog's
        // result.
        EXPECT_EQ(d.yes_button->id, 1000);
        EXPECT_EQ(d.no_button->id, 1001);
    }
    // Mode 3 gives one button, labelled with the footer text and spanning the whole inner width,
    // 400 - 48 = 352. Mode 0 gives no buttons.
    Lark::Dialog one(nullptr, nullptr, 3, false, "", "Lines", "Close", 3);
    one.place(0, 0, 400, 200);
    ASSERT_TRUE(one.yes_button);
    EXPECT_FALSE(one.no_button);
    EXPECT_EQ(one.yes_button->label, "Close");
    EXPECT_EQ(one.yes_button->get_rect(), Lark::IntRect(24, 152, 352, 24));
    Lark::Dialog none(nullptr, nullptr, 3, false, "", "Lines", "", 0);
    EXPECT_FALSE(none.yes_button);
}

TEST(Dialog, DraggingStopsEightPixelsBeyondTheEdges) {
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    Lark::Dialog d(nullptr, nullptr, 3, false, "Header", "Lines", "", 0);
    d.place(100, 100, 300, 200);
    m.attach_child(&d);
    m.dispatch_button_press(150, 150, 1);
    // A press on the dialog starts a drag and sets cursor kind 2.
    EXPECT_EQ(m.cursor_kind(), 2);
    // The dialog follows the cursor but may hang at most 8 pixels past an edge. A move far right
    // stops it at x 508, and a move far up-left stops it at (-8, -8).
    m.dispatch_cursor_move(900, 150);
    EXPECT_EQ(d.x, 508);
    EXPECT_EQ(d.y, 100);
    m.dispatch_cursor_move(-500, -500);
    EXPECT_EQ(d.x, -8);
    EXPECT_EQ(d.y, -8);
    // The grab point was clamped inside the dialog: moving back by 10 moves it by 10.
    const int gx = d.drag_offset_x;
    m.dispatch_cursor_move(-8 + gx + 10, -8 + d.drag_offset_y);
    EXPECT_EQ(d.x, 2);
    m.dispatch_button_release(0, 0, 1);
    EXPECT_FALSE(d.dragging);
    EXPECT_EQ(m.cursor_kind(), 0);
    m.detach_child(&d);
}

TEST(Dialog, ReleasedButtonsBecomeTheResult) {
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    DialogLog listener;
    Lark::Dialog d(nullptr, nullptr, 42, true, "Header", "Lines", "", 2);
    d.dialog_listener = &listener;
    d.place(200, 100, 400, 200);
    m.attach_child(&d);
    // The buttons are attached to the manager beside the dialog, not as its children.
    EXPECT_TRUE(m.has_child(d.yes_button.get()));  // siblings, not children
    // Until a button is released, the result is -1 and result_value holds no_result.
    EXPECT_EQ(d.result(), -1);
    EXPECT_EQ(d.result_value, Lark::Dialog::no_result);
    const Lark::IntRect no = d.no_button->get_rect();
    m.dispatch_cursor_move(no.x + 5, no.y + 5);
    m.dispatch_button_press(no.x + 5, no.y + 5, 1);
    m.dispatch_button_release(no.x + 5, no.y + 5, 1);
    // The listener gets dialog id 42 with button id 1001 for both the press and the release.
    EXPECT_EQ(listener.lines, (Lines{"pressed 42 1001", "released 42 1001"}));
    EXPECT_EQ(d.result(), 1001);
    // Colours 3 and 4 of the dialog are the buttons' text colours.
    d.set_color(3, Lark::Color(1, 2, 3));
    EXPECT_EQ(d.yes_button->color(0), Lark::Color(1, 2, 3));
    EXPECT_EQ(d.no_button->color(0), Lark::Color(1, 2, 3));
    // Brought to the front, the dialog takes its buttons along.
    widget_test::Log log;
    widget_test::Probe other(&log, "other", 0, 0, 10, 10);
    m.attach_child(&other);
    // Bringing the dialog to the front moves its buttons to just after it, ahead of the other
    // probe.
    m.bring_to_front(&d);
    EXPECT_EQ(std::vector<Lark::Widget*>(m.children.begin(), m.children.end()),
              (std::vector<Lark::Widget*>{&other, &d, d.yes_button.get(), d.no_button.get()}));
    m.detach_child(&other);
    // Detaching the dialog removes its buttons too, which leaves the manager empty.
    m.detach_child(&d);
    EXPECT_FALSE(m.has_child(d.yes_button.get()));
    EXPECT_TRUE(m.children.empty());
}

TEST(Dialog, ADialogWithoutButtonImageChangesOnlyItsOwnColours) {
    Lark::Dialog plain(nullptr, nullptr, 1, false, "", "", "", 2);
    // Without a button image the button text colour is black. With one it is white, and
    // button_height takes the image's height, 20, in place of 24.
    EXPECT_EQ(plain.color(3), Lark::Color(0, 0, 0));
    EXPECT_EQ(plain.yes_button->color(0), Lark::Color(0, 0, 0));
    Lark::MemoryImage button_image;
    button_image.create(30, 20);
    Lark::Dialog skinned(nullptr, &button_image, 2, false, "", "", "", 2);
    EXPECT_EQ(skinned.color(3), Lark::Color(255, 255, 255));
    EXPECT_EQ(skinned.yes_button->color(0), Lark::Color(255, 255, 255));
    EXPECT_EQ(skinned.button_height, 20);
}

TEST(Dialog, PreferredHeightAddsItsPieces) {
    Lark::Dialog d(nullptr, nullptr, 1, false, "", "", "", 0);
    // 48 is the content insets alone; a row of buttons adds its 24 height and an 8 gap.
    EXPECT_EQ(d.preferred_height(400), 48);  // the content insets only
    Lark::Dialog with_button(nullptr, nullptr, 1, false, "", "", "", 2);
    EXPECT_EQ(with_button.preferred_height(400), 48 + 24 + 8);
    Lark::Dialog full(nullptr, nullptr, 1, false, "Header", "Some lines", "Footer", 2);
    // This first call builds the default fonts, which the expected sum below then reads.
    const int got = full.preferred_height(400);  // makes the default fonts
    const int header = full.header_font->get_height() - full.header_font->get_ascent_padding();
    Lark::Graphics g(nullptr);
    g.set_font(full.lines_font.get());
    // Lines wrap to the width less the 48 of insets and 4 more.
    const int lines = g.wrapped_text_height(400 - 48 - 4, "Some lines", full.lines_font->get_line_spacing());
    EXPECT_GT(lines, 0);
    // The sum is: insets, header height without its ascent padding, a gap of 10, the wrapped
    // lines, 8, one footer line at the header font's spacing, 8, the button row, and 8.
    EXPECT_EQ(got, 48 + header + 10 + lines + 8 + full.header_font->get_line_spacing() + 8 + 24 + 8);
}

// The shell's message box is the toolkit's dialog.
struct ReportingApp : app_test::TestApp {
    using TestApp::TestApp;
    // Records the button events that the application receives from its message boxes.
    void on_button_pressed(int id) override { events.push_back("app pressed " + std::to_string(id)); }
    void on_button_released(int id) override { events.push_back("app released " + std::to_string(id)); }
    Lines events;
};

TEST(Dialog, TheShellShowsItsMessageBoxesThroughTheWidgetManager) {
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    ReportingApp app(clock);
    app.width = 800;
    app.height = 600;
    Lark::WidgetManager m(&app);
    widget_test::size_manager(m);
    app.set_widget_tree(&m);
    widget_test::Log log;
    widget_test::Probe below(&log, "below", 0, 0, 800, 600);
    below.wants_focus_flag = true;
    m.attach_child(&below);
    m.set_focus(&below);

    // do_dialog places the box, makes it the base modal widget and clears the focus. An x of 200
    // centres its 400 width in the 800-wide app.
    auto* box = dynamic_cast<Lark::Dialog*>(app.do_dialog(5, true, "Question", "Go on?", "", 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_rect(), Lark::IntRect(200, 120, 400, box->preferred_height(400)));
    EXPECT_TRUE(m.has_child(box));
    EXPECT_EQ(m.base_modal_widget, box);
    EXPECT_EQ(m.focus_widget, nullptr);
    // Below the box nothing takes the mouse.
    Lark::WidgetPoint local;
    // While the modal box is shown, the widget below it is not found for mouse input.
    EXPECT_EQ(m.widget_at(10, 10, local), nullptr);

    const Lark::IntRect yes = box->yes_button->get_rect();
    m.dispatch_cursor_move(yes.x + 3, yes.y + 3);
    m.dispatch_button_press(yes.x + 3, yes.y + 3, 1);
    m.dispatch_button_release(yes.x + 3, yes.y + 3, 1);
    // The application hears the yes button as 2000 plus the dialog id, so 2005, while the box's
    // own result is 1000.
    EXPECT_EQ(app.events, (Lines{"app pressed 2005", "app released 2005"}));
    EXPECT_EQ(box->result(), 1000);

    // Killing the box detaches it with its buttons, ends modality and gives the focus back to the
    // widget that had it before.
    EXPECT_TRUE(app.kill_dialog_by_id(5));
    EXPECT_FALSE(m.has_child(box));
    EXPECT_EQ(m.base_modal_widget, nullptr);
    EXPECT_EQ(m.focus_widget, &below);  // the focus before the box comes back
    EXPECT_EQ(m.children.size(), 1u);
    m.detach_child(&below);
    app.set_widget_tree(nullptr);
}

}  // namespace

namespace {

// A message source that hands out one message per pump.
struct ScriptedInput : platform::MessageSource {
    // Flips gave on each call, so every other call returns false and each pump ends after one
    // message.
    bool next_message(platform::WindowMessage& out) override {
        gave = !gave;
        if (!gave || next >= messages.size()) return false;
        out = messages[next++];
        return true;
    }
    void click(int x, int y) {
        for (std::uint32_t code : {platform::msg::mouse_move, platform::msg::left_button_down, platform::msg::left_button_up}) {
            platform::WindowMessage m;
            m.message = code;
            // wparam is 1 only for the button-down message.
            m.wparam = code == platform::msg::left_button_down ? 1 : 0;
            m.lparam = platform::make_point_param(x, y);
            messages.push_back(m);
        }
    }
    bool gave = false;
    std::vector<platform::WindowMessage> messages;
    std::size_t next = 0;
};

TEST(Dialog, WaitingRunsTheApplicationUntilAButtonIsReleased) {
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    ReportingApp app(clock);
    app.width = 800;
    app.height = 600;
    app.start_loading_thread_wanted = false;
    Lark::WidgetManager m(&app);
    widget_test::size_manager(m);
    app.set_widget_tree(&m);
    auto* box = dynamic_cast<Lark::Dialog*>(app.do_dialog(6, true, "Sure?", "", "", 2));
    ASSERT_NE(box, nullptr);
    const Lark::IntRect cancel = box->no_button->get_rect();
    ScriptedInput input;
    input.click(cancel.x + 5, cancel.y + 5);
    app.set_message_source(&input);
    // wait_result pumps the scripted messages until a button is released and returns its id, 1001
    // for cancel. The app hears cancel as 3000 plus the dialog id, 6.
    EXPECT_EQ(box->wait_result(true), 1001);
    EXPECT_EQ(app.get_dialog(6), nullptr);  // removed by the wait
    EXPECT_TRUE(m.children.empty());
    EXPECT_EQ(app.events, (Lines{"app pressed 3006", "app released 3006"}));
    app.set_message_source(nullptr);
    app.set_widget_tree(nullptr);
}

}  // namespace

namespace {

TEST_F(ButtonTest, ASpriteSheetGivesTheLookOfEachState) {
    Lark::MemoryImage sheet;
    sheet.create(30, 10);
    uint32_t* px = sheet.get_bits();
    // The sheet has three cells, each 10 pixels wide: red for normal, green for hover and blue for
    // pressed.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) px[y * 30 + x] = x < 10 ? 0xFFFF0000u : x < 20 ? 0xFF00FF00u : 0xFF0000FFu;
    sheet.bits_changed();
    sheet.commit_bits();
    button.button_image = &sheet;
    button.normal_rect = Lark::IntRect(0, 0, 10, 10);
    button.over_rect = Lark::IntRect(10, 0, 10, 10);
    button.down_rect = Lark::IntRect(20, 0, 10, 10);
    // Paints the button into a cleared 10 x 10 image and returns the pixel at (5, 5).
    auto look = [&] {
        Lark::MemoryImage target;
        target.create(10, 10);
        target.clear();
        Lark::Graphics g(&target);
        button.paint(g);
        return target.get_bits()[5 * 10 + 5];
    };
    // Which cell shows: the channel that is (nearly) full.
    auto cell = [&](uint32_t p) {
        const uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 250 && gr < 5 && b < 5) return "red";
        if (gr > 250 && r < 5 && b < 5) return "green";
        if (b > 250 && r < 5 && gr < 5) return "blue";
        return "mixed";
    };
    EXPECT_STREQ(cell(look()), "red");
    m.dispatch_cursor_move(110, 110);
    EXPECT_STREQ(cell(look()), "green");
    // Hovering shows the over cell, and a press shows the down cell.
    m.dispatch_button_press(110, 110, 1);
    EXPECT_STREQ(cell(look()), "blue");
    // Inverted: pressed shows the normal look (here the hovered one) and
    // the resting button the pressed look.
    button.inverted = true;
    EXPECT_STREQ(cell(look()), "green");
    m.dispatch_button_release(110, 110, 1);
    m.dispatch_cursor_move(300, 300);
    EXPECT_STREQ(cell(look()), "blue");
    button.inverted = false;
    // Half faded: the over look is drawn at half strength over the normal one.
    button.over_alpha = 0.5;
    const uint32_t mixed = look();
    EXPECT_GT((mixed >> 8) & 0xFF, 100u);
    EXPECT_GT((mixed >> 16) & 0xFF, 100u);
}

}  // namespace
