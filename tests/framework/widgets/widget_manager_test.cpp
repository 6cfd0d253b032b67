// The widget manager: hover, press capture, focus, keys, the modal stack
// and the window mapping.
#include <gtest/gtest.h>

#include "tests/framework/widgets/widget_test_support.h"

namespace {

using widget_test::Log;
using widget_test::Probe;
using Lines = std::vector<std::string>;

struct ManagerTest : ::testing::Test {
    ManagerTest() { widget_test::size_manager(m); }
    ~ManagerTest() override { m.detach_all_children(false, true); }
    Log log;
    Lark::WidgetManager m{nullptr};
};

TEST_F(ManagerTest, PressDragAndReleaseStayWithThePressedWidget) {
    Probe a(&log, "a", 100, 100, 50, 50), b(&log, "b", 300, 100, 50, 50);
    m.attach_child(&a);
    m.attach_child(&b);
    log.take();
    m.dispatch_cursor_move(110, 110);
    m.dispatch_button_press(110, 110, 1);
    EXPECT_EQ(log.take(), (Lines{"a enter", "a down 10,10 b0 c1"}));
    EXPECT_TRUE(a.is_down);
    m.dispatch_cursor_move(140, 120);
    m.dispatch_cursor_move(310, 110);  // off a, over b: a leaves, b is not entered
    m.dispatch_cursor_move(320, 110);
    EXPECT_EQ(log.take(), (Lines{"a drag 40,20", "a drag 210,10", "a leave", "a drag 220,10"}));
    EXPECT_EQ(m.over_widget, nullptr);
    m.dispatch_button_release(320, 110, 1);
    // The release reaches a wherever the pointer is; then b is hovered.
    EXPECT_EQ(log.take(), (Lines{"a up 220,10 b0 c1", "b enter"}));
    EXPECT_FALSE(a.is_down);
    EXPECT_EQ(m.down_widget, nullptr);
    EXPECT_EQ(m.over_widget, &b);

    // Holding the left button on b, a right press over a goes to b, in b's
    // coordinates.
    m.dispatch_button_press(320, 110, 1);
    m.dispatch_cursor_move(120, 120);
    EXPECT_EQ(log.take(), (Lines{"b down 20,10 b0 c1", "b drag -180,20", "b leave"}));
    m.dispatch_button_press(120, 120, -1);
    m.dispatch_button_release(120, 120, -1);
    EXPECT_EQ(log.take(), (Lines{"a enter", "b down -180,20 b1 c1", "b up -180,20 b1 c1"}));
    EXPECT_EQ(m.down_widget, &b);  // the left button is still held
    // Back over the holder during the drag: it is entered again.
    m.dispatch_cursor_move(321, 111);
    EXPECT_EQ(log.take(), (Lines{"a leave", "b drag 21,11", "b enter"}));
    m.dispatch_button_release(321, 111, 1);
    m.dispatch_cursor_left_window(0, 0);
    EXPECT_EQ(log.take(), (Lines{"b up 21,11 b0 c1", "b leave"}));
    EXPECT_FALSE(m.pointer_in_window);
}

TEST_F(ManagerTest, ClickCodesBecomeButtonsAndClicks) {
    Probe a(&log, "a", 0, 0, 50, 50);
    m.attach_child(&a);
    const struct {
        int code;
        const char* down;
    } cases[] = {{1, "a down 5,5 b0 c1"}, {2, "a down 5,5 b0 c2"}, {-1, "a down 5,5 b1 c1"},
                 {-2, "a down 5,5 b1 c2"}, {3, "a down 5,5 b2 c1"}};
    for (const auto& c : cases) {
        log.take();
        m.dispatch_button_press(5, 5, c.code);
        m.dispatch_button_release(5, 5, c.code < 0 ? -1 : c.code == 3 ? 3 : 1);
        const Lines got = log.take();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[got.size() - 2], c.down) << c.code;
    }
}

TEST_F(ManagerTest, ADisabledWidgetIsNeverHoveredOrPressed) {
    Probe under(&log, "under", 0, 0, 200, 200), top(&log, "top", 50, 50, 50, 50);
    m.attach_child(&under);
    m.attach_child(&top);
    top.set_input_disabled(true);
    log.take();
    m.dispatch_cursor_move(60, 60);
    m.dispatch_button_press(60, 60, 1);
    m.dispatch_button_release(60, 60, 1);
    EXPECT_TRUE(log.take().empty());  // the press falls to nothing, not to the widget below
    EXPECT_EQ(m.over_widget, nullptr);
    // Enabling it under the pointer starts its hover.
    top.set_input_disabled(false);
    EXPECT_EQ(log.take(), (Lines{"top enter"}));
    // Disabling the hovered and pressed widget ends both.
    m.dispatch_button_press(60, 60, 1);
    log.take();
    top.set_input_disabled(true);
    EXPECT_EQ(log.take(), (Lines{"top leave", "top up 10,10 b0 c1"}));
    EXPECT_EQ(m.down_widget, nullptr);
    EXPECT_EQ(m.over_widget, nullptr);
    m.dispatch_button_release(60, 60, 1);

    // A child is compared with the pointer at its place on the screen: one
    // at (0, 0) inside a parent far away does not start a hover at (5, 5).
    Probe holder(&log, "holder", 300, 300, 50, 50), child(&log, "child", 0, 0, 10, 10);
    m.attach_child(&holder);
    child.set_input_disabled(true);
    holder.attach_child(&child);
    m.dispatch_cursor_move(5, 5);
    m.dispatch_cursor_left_window(5, 5);  // and no hover starts while the pointer is outside
    log.take();
    child.set_input_disabled(false);
    EXPECT_EQ(m.over_widget, nullptr);
    EXPECT_TRUE(log.take().empty());
    holder.detach_child(&child);
}

TEST_F(ManagerTest, ModalPushEndsHoverPressAndFocusBelowAndPopRestoresTheFocus) {
    Probe field(&log, "field", 0, 0, 100, 100), dialog(&log, "dialog", 200, 200, 100, 100);
    Probe button(&log, "button", 10, 10, 20, 20);
    field.wants_focus_flag = true;
    button.wants_focus_flag = true;
    m.attach_child(&field);
    m.dispatch_button_press(10, 10, 1);
    log.take();
    EXPECT_EQ(m.focus_widget, &field);
    m.attach_child(&dialog);
    dialog.attach_child(&button);
    m.push_modal_widget(static_cast<Lark::Widget*>(&dialog));
    EXPECT_EQ(log.take(), (Lines{"field leave", "field up 10,10 b0 c1", "field focus_out"}));
    EXPECT_EQ(m.focus_widget, nullptr);
    // Below the modal widget, nothing takes the mouse; the modal one does.
    Lark::WidgetPoint local;
    EXPECT_EQ(m.widget_at(10, 10, local), nullptr);
    EXPECT_EQ(m.widget_at(215, 215, local), &button);
    m.pop_modal_widget(static_cast<Lark::Widget*>(&dialog));
    EXPECT_EQ(log.take(), (Lines{"field focus_in"}));
    EXPECT_EQ(m.focus_widget, &field);
    EXPECT_EQ(m.widget_at(10, 10, local), &field);

    // When something else took the focus meanwhile, popping keeps it.
    m.push_modal_widget(static_cast<Lark::Widget*>(&dialog));
    m.set_focus(&button);
    log.take();
    m.pop_modal_widget(static_cast<Lark::Widget*>(&dialog));
    EXPECT_EQ(m.focus_widget, &button);
    EXPECT_TRUE(log.take().empty());
    dialog.detach_child(&button);
}

TEST_F(ManagerTest, ModalLevelsWhoseWidgetsLeftTheTreeArePoppedTogether) {
    Probe field(&log, "field", 0, 0, 50, 50), outer(&log, "outer", 100, 0, 50, 50), inner(&log, "inner", 200, 0, 50, 50);
    m.attach_child(&field);
    m.set_focus(&field);
    m.attach_child(&outer);
    m.push_modal_widget(static_cast<Lark::Widget*>(&outer));
    m.attach_child(&inner);
    m.push_modal_widget(static_cast<Lark::Widget*>(&inner));
    m.detach_child(&outer);  // the base inner saved is gone
    m.pop_modal_widget(static_cast<Lark::Widget*>(&inner));
    EXPECT_TRUE(m.modal_stack.empty());
    EXPECT_EQ(m.base_modal_widget, nullptr);
    EXPECT_EQ(m.focus_widget, &field);
    // A pop of a widget that is not the newest does nothing.
    m.push_modal_widget(static_cast<Lark::Widget*>(&inner));
    m.pop_modal_widget(static_cast<Lark::Widget*>(&field));
    EXPECT_EQ(m.modal_stack.size(), 1u);
}

TEST_F(ManagerTest, CtrlTabNeverReachesTheFocusWidget) {
    Probe focus(&log, "focus", 0, 0, 10, 10), tabber(&log, "tabber", 20, 0, 10, 10);
    m.attach_child(&focus);
    m.attach_child(&tabber);
    m.set_focus(&focus);
    log.take();
    m.dispatch_key_press(17);
    m.dispatch_key_press(9);
    m.dispatch_char(9);
    m.dispatch_key_release(9);
    m.dispatch_key_release(17);
    EXPECT_EQ(log.take(), (Lines{"focus key_down 17", "focus key_down 9", "focus key_up 17"}));
    m.ctrl_tab_widget = &tabber;
    m.dispatch_key_press(17);
    m.dispatch_char(9);
    m.dispatch_key_release(17);
    m.dispatch_char(9);  // without Ctrl a Tab character is an ordinary one
    EXPECT_EQ(log.take(), (Lines{"focus key_down 17", "tabber char 9", "focus key_up 17", "focus char 9"}));
}

TEST_F(ManagerTest, TabMovesTheFocusAlongTheLinks) {
    Probe a(&log, "a"), b(&log, "b");
    m.attach_child(&a);
    m.attach_child(&b);
    a.tab_next = &b;
    b.tab_prev = &a;
    m.set_focus(&a);
    m.dispatch_key_press(9);
    EXPECT_EQ(m.focus_widget, &b);
    m.dispatch_key_release(9);
    m.dispatch_key_press(16);
    m.dispatch_key_press(9);
    EXPECT_EQ(m.focus_widget, &a);
    m.dispatch_key_press(9);  // a has no previous: the focus stays
    EXPECT_EQ(m.focus_widget, &a);
}

TEST_F(ManagerTest, DeactivationReleasesHeldKeysInAscendingOrder) {
    Probe focus(&log, "focus");
    m.attach_child(&focus);
    m.set_focus(&focus);
    m.dispatch_key_press('A');
    m.dispatch_key_press(16);
    m.dispatch_key_press(17);
    m.dispatch_key_press(9);
    m.dispatch_button_press(500, 500, 1);
    log.take();
    m.dispatch_app_deactivated();
    m.dispatch_app_deactivated();  // once only
    EXPECT_EQ(log.take(), (Lines{"focus key_up 16", "focus key_up 17", "focus key_up 65", "focus focus_out"}));
    EXPECT_FALSE(m.key_down('A'));
    EXPECT_EQ(m.actual_down_buttons, 0);
    // Focus taken while inactive is not told until activation.
    Probe other(&log, "other");
    m.attach_child(&other);
    m.set_focus(&other);
    EXPECT_EQ(log.take(), (Lines{"focus focus_out"}));  // the new one hears nothing yet
    m.dispatch_app_activated();
    m.dispatch_app_activated();
    EXPECT_EQ(log.take(), (Lines{"other focus_in"}));
}

TEST_F(ManagerTest, WheelGoesToTheFocusAndInputIsStamped) {
    Probe focus(&log, "focus");
    m.attach_child(&focus);
    m.set_focus(&focus);
    m.update_tree();
    m.update_tree();
    m.dispatch_wheel(-3);
    EXPECT_EQ(log.take().back(), "focus wheel -3");
    EXPECT_EQ(m.last_input_update, 2);
}

TEST(WidgetManager, WindowPointsMapToApplicationPoints) {
    Lark::WidgetManager m(nullptr);
    const struct {
        Lark::AppRect source, dest;
        int wx, wy, ax, ay, width, height;
    } cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, 400, 240, 400, 240, 800, 600},
        {{80, 0, 640, 480}, {0, 0, 800, 600}, 400, 240, 400, 300, 800, 600},
        {{0, 0, 1600, 1200}, {10, 20, 800, 600}, 3, 3, 11, 21, 820, 640},
    };
    for (const auto& c : cases) {
        m.set_window_mapping(c.source, c.dest);
        int x = c.wx, y = c.wy;
        m.window_to_app_point(x, y);
        EXPECT_EQ(x, c.ax);
        EXPECT_EQ(y, c.ay);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
    }
}

TEST_F(ManagerTest, PopupsGoAwayOnAPressOutsideAndDetachingForgetsEverything) {
    Probe popup(&log, "popup", 10, 10, 20, 20), field(&log, "field", 100, 100, 20, 20);
    m.set_popup_widget(&popup);
    m.attach_child(&field);
    m.dispatch_button_press(15, 15, 1);
    m.dispatch_button_release(15, 15, 1);
    EXPECT_TRUE(m.has_child(&popup));
    m.dispatch_button_press(105, 105, 1);
    EXPECT_FALSE(m.has_child(&popup));
    EXPECT_EQ(m.popup_widget, nullptr);
    m.set_focus(&field);
    m.ctrl_tab_widget = &field;
    log.take();
    m.detach_child(&field);
    EXPECT_EQ(log.take(), (Lines{"field leave", "field up 5,5 b0 c1", "field focus_out"}));
    EXPECT_EQ(m.over_widget, nullptr);
    EXPECT_EQ(m.down_widget, nullptr);
    EXPECT_EQ(m.focus_widget, nullptr);
    EXPECT_EQ(m.ctrl_tab_widget, nullptr);
    EXPECT_EQ(field.manager, nullptr);
}

}  // namespace
