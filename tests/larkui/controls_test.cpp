/*
 * Tests for the Control base class. set_dimensions and set_position pass the proposed value to the
 * on_resizing and on_moving hooks, which may change it. They skip the change and the "-ed" hook
 * when the result equals the current value. Each Control keeps parent and child links both on
 * itself and on its Lark::Widget, and its weak handles report whether it is still alive. The
 * widget forwards pointer calls to the control's hooks, and shown and enabled state are stored on
 * the widget. Skin nodes and live property groups supply position and size, and negative sizes are
 * clamped to zero.
 */
#include "larkui/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/larkui/ui_test_support.h"
#include "larkui/property_files.h"

namespace {

using namespace tovre::larkui;

// A control that logs its hooks and paints itself in one colour.
class LogControl : public Control {
public:
    using Control::Control;
    // The proposed point comes by reference, so set_position must use whatever the hook leaves in
    // it. pin_x keeps the current x, and freeze keeps the whole current position.
    void on_moving(IntPoint& p) override {
        log.push_back("moving");
        if (pin_x) p.x = position().x;
        if (freeze) p = position();
    }
    void on_moved() override { log.push_back("moved"); }
    // A max_width of zero means no cap.
    void on_resizing(IntSize& s) override {
        log.push_back("resizing");
        if (max_width && s.width > max_width) s.width = max_width;
    }
    void on_resized() override { log.push_back("resized"); }
    void on_child_added() override { log.push_back("child"); }
    void on_mouse_move(int x, int y) override { log.push_back("move " + pt(x, y)); }
    void on_mouse_enter() override { log.push_back("enter"); }
    void on_mouse_leave() override { log.push_back("leave"); }
    void on_left_press(int x, int y) override { log.push_back("left " + pt(x, y)); }
    void on_left_release(int x, int y) override { log.push_back("left up " + pt(x, y)); }
    void on_left_double_press(int x, int y) override { log.push_back("left double " + pt(x, y)); }
    void on_right_press(int x, int y) override { log.push_back("right " + pt(x, y)); }
    void on_right_release(int x, int y) override { log.push_back("right up " + pt(x, y)); }
    void on_right_double_press(int x, int y) override { log.push_back("right double " + pt(x, y)); }
    // The control fills its whole area in its own coordinates, so a pixel's colour tells which
    // control painted it.
    void draw(Lark::Graphics& g) override {
        g.set_color(colour);
        g.fill_rect(0, 0, dimensions().width, dimensions().height);
    }

    static std::string pt(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // Swapping the log out means each check sees only the hooks called since the previous take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    bool pin_x = false;
    bool freeze = false;
    int max_width = 0;
    Lark::Color colour{255, 0, 0};
};

using Strings = std::vector<std::string>;

TEST(Control, SetDimensionsClampsAndAsksFirst) {
    LogControl c;
    // A width of -5 is clamped to 0. The hooks still run because 0 x 10 differs from the starting
    // size.
    c.set_dimensions({-5, 10});
    EXPECT_EQ(c.dimensions(), (IntSize{0, 10}));
    EXPECT_EQ(c.take(), (Strings{"resizing", "resized"}));

    c.set_dimensions({0, 10});
    // The clamp to 0 happens before the hook is asked. The result equals the current 0 x 10, so
    // not even "resizing" is logged.
    c.set_dimensions({-3, 10});  // clamps to the current size
    EXPECT_TRUE(c.take().empty());

    c.max_width = 50;
    c.set_dimensions({80, 10});
    EXPECT_EQ(c.dimensions(), (IntSize{50, 10}));
    c.take();
    // The hook caps 60 to 50, which is the current width. The question is asked but "resized" is
    // not logged.
    c.set_dimensions({60, 10});  // changed back to the current size: nothing more
    EXPECT_EQ(c.take(), (Strings{"resizing"}));
    EXPECT_EQ(c.dimensions(), (IntSize{50, 10}));
}

TEST(Control, SetPositionAsksFirstAndSkipsNoMove) {
    LogControl c;
    // The default position is (0, 0), so setting it again calls no hooks.
    c.set_position({0, 0});
    EXPECT_TRUE(c.take().empty());
    c.set_position({7, -3});
    EXPECT_EQ(c.position(), (IntPoint{7, -3}));
    EXPECT_EQ(c.take(), (Strings{"moving", "moved"}));

    c.freeze = true;
    // freeze puts the current position back into the proposal, so only "moving" is logged.
    c.set_position({20, 20});
    EXPECT_EQ(c.position(), (IntPoint{7, -3}));
    EXPECT_EQ(c.take(), (Strings{"moving"}));

    c.freeze = false;
    c.pin_x = true;
    // pin_x keeps x at 7 and accepts the new y of 30.
    c.set_position({30, 30});
    EXPECT_EQ(c.position(), (IntPoint{7, 30}));
}

// The absolute position is the parent's (10, 20) plus the child's (5, 5), giving (15, 25). A 30 x
// 20 area covers x 15..44 and y 25..44, so 45 on either axis is outside.
TEST(Control, ContainsPointExcludesRightAndBottomEdges) {
    Control parent;
    parent.set_position({10, 20});
    parent.set_dimensions({100, 100});
    Control child(&parent, "");
    child.set_position({5, 5});
    child.set_dimensions({30, 20});
    ASSERT_EQ(child.absolute_position(), (IntPoint{15, 25}));
    struct Case {
        IntPoint p;
        bool inside;
    };
    const Case cases[] = {
        {{15, 25}, true},  {{44, 44}, true},  {{45, 30}, false}, {{30, 45}, false},
        {{14, 30}, false}, {{30, 24}, false}, {{45, 45}, false}, {{44, 25}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(child.contains_point(c.p), c.inside) << c.p.x << "," << c.p.y;

    // A control with no dimensions set has size 0 x 0.
    Control empty(&parent, "");
    EXPECT_FALSE(empty.contains_point(empty.absolute_position())) << "a 0 x 0 control holds no point";
}

TEST(Control, TreeLinksAndLifetimes) {
    LogControl a, b;
    // Constructing with a parent links the child and calls the parent's on_child_added.
    auto child = std::make_unique<LogControl>(&a, "");
    EXPECT_EQ(child->parent(), &a);
    EXPECT_EQ(a.take(), (Strings{"child"}));
    ASSERT_EQ(a.widget()->children.size(), 1u);

    // Moving to another parent takes it from the first.
    b.add_child(*child);
    EXPECT_EQ(child->parent(), &b);
    EXPECT_TRUE(a.widget()->children.empty());
    EXPECT_EQ(b.widget()->children.back(), child->widget());

    // A later child goes on top of the earlier one.
    LogControl second(&b, "");
    EXPECT_EQ(b.widget()->children.back(), second.widget());

    // remove_from_parent returns the child's widget and clears both parent links.
    EXPECT_EQ(child->remove_from_parent(), child->widget());
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(b.widget()->children.size(), 1u);

    // Destroying a parent leaves its children alive and unlinked.
    auto parent = std::make_unique<LogControl>();
    parent->add_child(*child);
    Control::WeakHandle parent_handle = parent->weak_handle();
    Control::WeakHandle child_handle = child->weak_handle();
    EXPECT_EQ(parent_handle.get(), parent.get());
    // Destroying the parent kills its handle but not the child. The child's control and widget
    // parent links both become null.
    parent.reset();
    EXPECT_FALSE(parent_handle.alive());
    EXPECT_EQ(parent_handle.get(), nullptr);
    EXPECT_TRUE(child_handle.alive());
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->widget()->parent, nullptr);
    // Copies of a handle share the record; it outlives the control.
    Control::WeakHandle copy = child_handle;
    child.reset();
    EXPECT_FALSE(copy.alive());
    EXPECT_FALSE(child_handle.alive());
}

TEST(Control, PointerHooksReachTheControl) {
    LogControl c;
    Lark::Widget& w = *c.widget();
    struct Case {
        bool down;
        int button, clicks;
        Strings expected;
    };
    // Button 0 maps to the left hooks and button 1 to the right hooks. One click means a press and
    // two clicks a double press. Button 2 and three clicks reach no hook, and releases reach a
    // hook only with one click.
    const Case cases[] = {
        {true, 0, 1, {"left 1,2"}},         {true, 0, 2, {"left double 1,2"}},
        {true, 1, 1, {"right 1,2"}},        {true, 1, 2, {"right double 1,2"}},
        {true, 2, 1, {}},                   {true, 0, 3, {}},
        {false, 0, 1, {"left up 1,2"}},     {false, 1, 1, {"right up 1,2"}},
        {false, 0, 2, {}},                  {false, 2, 1, {}},
    };
    for (const auto& k : cases) {
        if (k.down)
            w.on_button_down(1, 2, k.button, k.clicks);
        else
            w.on_button_up(1, 2, k.button, k.clicks);
        EXPECT_EQ(c.take(), k.expected) << k.down << " " << k.button << " " << k.clicks;
    }
    w.on_pointer_enter();
    w.on_pointer_move(3, 4);
    w.on_pointer_leave();
    w.on_wheel(120);  // not forwarded: wheels come as events
    EXPECT_EQ(c.take(), (Strings{"enter", "move 3,4", "leave"}));
}

// The result starts as true for each call, so these checks show that the base Control overwrites
// it with false.
TEST(Control, EventsAreRefusedAndShownEnabledAreWidgetState) {
    Control c;
    Input input;
    SelectPressEvent press(input);
    EventResult r;
    r.set(true);
    c.wants_event(r, press);
    EXPECT_FALSE(r.get());
    r.set(true);
    c.handle_event(r, press);
    EXPECT_FALSE(r.get());
    boost::shared_ptr<Tooltip> tip;
    c.tooltip(tip);
    EXPECT_FALSE(tip);
    EXPECT_FALSE(c.is_tunable());

    // hide and disable write to the widget's visible and disabled flags, which the control's
    // getters report.
    c.hide();
    EXPECT_FALSE(c.is_shown());
    EXPECT_FALSE(c.widget()->visible);
    c.disable();
    EXPECT_FALSE(c.is_enabled());
    EXPECT_TRUE(c.widget()->disabled);
    c.set_enabled(true);
    c.set_shown(true);
    EXPECT_TRUE(c.is_enabled() && c.is_shown());
    EXPECT_FALSE(c.is_on_top_screen()) << "not under any screen";
}

class ControlSkin : public ui_test::UiFixture {};

TEST_F(ControlSkin, GeometryFromTheSkinAndDrawingTheTree) {
    // The inner node's width of -4 is clamped to 0, like a set_dimensions call.
    make_skin(R"(<panel position="10; 20" dimensions="30; 15"><inner position="5; 5" dimensions="-4; 3"/></panel>)");
    LogControl panel("menu/panel");
    EXPECT_EQ(panel.skin_path(), "menu/panel");
    EXPECT_EQ(panel.position(), (IntPoint{10, 20}));
    EXPECT_EQ(panel.dimensions(), (IntSize{30, 15}));
    LogControl inner(&panel, "menu/panel/inner");
    EXPECT_EQ(inner.dimensions(), (IntSize{0, 3})) << "negative skin sizes clamp too";
    inner.set_dimensions({4, 3});
    inner.colour = Lark::Color(0, 0, 255);

    // draw_to paints the control and its subtree, even while the control
    // sits in no drawn tree.
    Lark::MemoryImage image;
    // The last two arguments place the panel at (2, 1) in the image. Its 30 x 15 area fills x
    // 2..31 and y 1..15, and inner, at offset (5, 5) with size 4 x 3, fills x 7..10 and y 6..8.
    render(panel, image, 40, 25, 2, 1);
    EXPECT_EQ(at(image, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(at(image, 31, 15), 0xFFFF0000u);
    EXPECT_EQ(at(image, 32, 15), 0u);
    EXPECT_EQ(at(image, 7, 6), 0xFF0000FFu);
    EXPECT_EQ(at(image, 10, 8), 0xFF0000FFu);
    EXPECT_EQ(at(image, 11, 8), 0xFFFF0000u);

    // A hidden control draws nothing.
    panel.hide();
    Lark::MemoryImage hidden;
    render(panel, hidden, 40, 25, 2, 1);
    EXPECT_EQ(at(hidden, 2, 1), 0u);

    // Attached to the widget manager, the manager paints it from its skin
    // position.
    panel.set_shown(true);
    // Once attached, the manager paints the panel at its own position (10, 20), with inner at (15,
    // 25).
    widgets.attach_child(panel.widget());
    Lark::MemoryImage screen;
    fill(screen, 800, 600, 0);
    widgets.target_image = &screen;
    widgets.paint_widgets();
    EXPECT_EQ(at(screen, 10, 20), 0xFFFF0000u);
    EXPECT_EQ(at(screen, 15, 25), 0xFF0000FFu);
    EXPECT_EQ(at(screen, 9, 20), 0u);
    // The target is cleared so the manager keeps no pointer to the local image after the test.
    widgets.target_image = nullptr;
}

TEST_F(ControlSkin, LivePropertiesMoveAndResizeTheControl) {
    LarkUiPropertyManager properties;
    // The destructor unregisters the manager even when an ASSERT returns early.
    struct Registered {
        explicit Registered(LarkUiPropertyManager* m) { register_language_property_manager(m); }
        ~Registered() { register_language_property_manager(nullptr); }
    } registered(&properties);
    make_skin(R"(<box position="1; 2" dimensions="3; 4"/><shared position="1; 2" multi_instances="true"/>)");
    {
        LogControl box("menu/box");
        auto group = properties.find_group("menu/box");
        ASSERT_TRUE(group);
        auto position = group->find_property("position");
        ASSERT_TRUE(position);
        EXPECT_EQ(position->value(), "1; 2");
        // Setting the property moves the control at once. The dimensions value "-7; 9" is clamped
        // to 0 x 9.
        position->set_value("40; 50");
        EXPECT_EQ(box.position(), (IntPoint{40, 50}));
        group->find_property("dimensions")->set_value("-7; 9");
        EXPECT_EQ(box.dimensions(), (IntSize{0, 9}));

        // A control of a node shared by several controls is not tuned.
        LogControl shared("menu/shared");
        EXPECT_EQ(shared.position(), (IntPoint{1, 2}));
        auto shared_group = properties.find_group("menu/shared");
        ASSERT_TRUE(shared_group);
        if (auto p = shared_group->find_property("position")) p->set_value("70; 80");
        EXPECT_EQ(shared.position(), (IntPoint{1, 2}));
    }
}

}  // namespace
