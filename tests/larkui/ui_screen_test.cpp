/*
 * Tests the screen system: how queued pushes and pops attach and detach each screen's shade and
 * root widgets, how modal screens are shaded, centred and layered, and how input messages are
 * delivered to controls and turned into screen notifications. Requests are queued and applied in
 * calculate, and messages that arrive while a request waits are dropped. A logging screen, a probe
 * control and a counting effect record what the system calls and in which order, and take()
 * empties the log so each check sees only the calls since the last one. Later tests cover push
 * effects, which step once per painted frame, the screen image, the wait cursor, and where
 * tooltips are placed and when they close.
 */
#include "larkui/ui_screen.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/statics.h"
#include "larkui/tooltip.h"

namespace {

using namespace tovre::larkui;
namespace msg = platform::msg;
using Strings = std::vector<std::string>;

// A screen that logs its notifications.
class LogScreen : public BasicScreen {
public:
    // The log is held by reference, so it must outlive the screen; each notification appends the
    // screen's name and the event.
    LogScreen(ScreenSystem& s, const std::string& path, Strings& log, std::string name)
        : BasicScreen(s, path), log_(log), name_(std::move(name)) {}
    void on_calculate() override {
        // Keeps the base calculate and only adds the log entry, so the log shows the order in
        // which screens are calculated.
        BasicScreen::on_calculate();
        log_.push_back(name_ + " calculate");
    }
    void on_accept_key() override { log_.push_back(name_ + " accept"); }
    void on_cancel_key() override { log_.push_back(name_ + " cancel"); }
    void on_select_press() override { log_.push_back(name_ + " select"); }
    void on_popped() override { log_.push_back(name_ + " popped"); }
    void on_push_effect_finished() override { log_.push_back(name_ + " effect done"); }
    // Null unless a test sets effect, so by default a screen has no push effect.
    PushScreenEffect* create_push_effect() override { return effect; }
    // Draws a 2 x 2 square of (0, 200, 0) at (1, 1), which the screen image test reads back as
    // 0xFF00C800.
    void on_screen_control_draw(Lark::Graphics& g) override {
        g.set_color(Lark::Color(0, 200, 0));
        g.fill_rect(1, 1, 2, 2);
    }

    PushScreenEffect* effect = nullptr;

private:
    Strings& log_;
    std::string name_;
};

// A control that logs what it is offered; it may consume, die or queue.
class Probe : public Control {
public:
    // Every probe starts 10 x 10; its name is its log entry, and consume decides what handle_event
    // reports.
    Probe(Control* parent, Strings& log, std::string name, bool consume = false)
        : Control(parent, ""), log_(log), name_(std::move(name)), consume_(consume) {
        set_dimensions({10, 10});
    }
    // Setting wants to false makes the probe decline, and delivery then skips it.
    void wants_event(EventResult& r, events::Event&) override { r.set(wants); }
    void handle_event(EventResult& r, events::Event& e) override {
        // Logs whether an earlier control already consumed this event, then runs the test's hook
        // before reporting whether this probe consumes it.
        log_.push_back(name_ + (e.consumer() ? " (taken)" : ""));
        if (on_handle) on_handle();
        r.set(consume_);
    }
    void tooltip(boost::shared_ptr<Tooltip>& out) override { out = tip; }

    bool wants = true;
    std::function<void()> on_handle;
    boost::shared_ptr<Tooltip> tip;

private:
    Strings& log_;
    std::string name_;
    bool consume_;
};

// Steps a fixed number of times, counting.
class CountingEffect : public PushScreenEffect {
public:
    // steps is how many times step() runs before it reports the end.
    CountingEffect(BasicScreen& s, int steps) : PushScreenEffect(s), left_(steps) {}
    void start() override { ++starts; }
    bool step() override {
        ++steps;
        // With 2 steps the first call returns true (1 > 0) and the second returns false, which
        // ends the effect.
        return --left_ > 0;
    }
    int starts = 0;
    int steps = 0;

private:
    int left_;
};

class UiScreens : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A 12 x 12 frame image for the tip node, whose 4-pixel borders leave a 4 x 4 centre.
        tga("tip.tga", 12, 12, [](int, int) { return 0xFF102030u; });
        make_skin(R"(<main position="0; 0" dimensions="800; 600"/><dialog dimensions="200; 100"/>
                     <tip><border left="4" top="4" right="4" bottom="4"/></tip>)",
                  "", R"(<Image id="menu/tip" path="tip"/>)");
    }
    // The key code travels as the message's first parameter, with no flags in the second.
    void key(int code) { screens.process_message(msg::key_down, uint64_t(code), 0); }
    void move(int x, int y) { screens.process_message(msg::mouse_move, 0, platform::make_point_param(x, y)); }
    void hover(int x, int y) {
        screens.process_message(message_mouse_hover, 0, platform::make_point_param(x, y));
    }
    // Copies the widget manager's top-level children in their stored order.
    std::vector<Lark::Widget*> top_level() const {
        return {widgets.children.begin(), widgets.children.end()};
    }
    // Swapping hands back everything logged so far and leaves the log empty for the next check.
    Strings take() {
        Strings out;
        out.swap(log);
        return out;
    }

    // Declared in the derived fixture, so the widgets and manager it is given are already built.
    ScreenSystem screens{&widgets, manager.get()};
    Strings log;
};

TEST_F(UiScreens, PushAttachesShadeAndRootAndPopDetachesThem) {
    LogScreen main(screens, "menu/main", log, "main");
    EXPECT_EQ(main.size(), (IntSize{800, 600}));
    EXPECT_EQ(main.shade(), 128.0f / 255.0f);
    screens.queue_push_screen(&main);
    screens.calculate();
    // A push adds the shade first and the root over it.
    EXPECT_EQ(top_level(), (std::vector<Lark::Widget*>{main.shade_control().widget(), main.control().widget()}));
    EXPECT_FALSE(main.shade_control().is_shown()) << "a plain screen shows no shade";
    EXPECT_TRUE(main.control().is_on_top_screen());
    EXPECT_EQ(main.control().widget()->flags_mod.add, 0x3F);

    screens.queue_pop_screen();
    screens.calculate();
    EXPECT_TRUE(widgets.children.empty());
    // A pop notifies the screen after its last calculate.
    EXPECT_EQ(take(), (Strings{"main calculate", "main popped"}));
}

TEST_F(UiScreens, ModalScreensShadeAndBothCalculate) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    LogScreen first(screens, "menu/dialog", log, "first");
    // The shade depends on how many modal screens are on the stack when a screen is built: none
    // gives 128 here.
    EXPECT_EQ(first.shade(), 128.0f / 255.0f);
    screens.queue_push_modal_screen(&first);
    screens.calculate();
    EXPECT_EQ(screens.modal_count(), 1);
    // Built while one modal screen is on the stack, so its shade image holds alpha 64.
    LogScreen second(screens, "menu/dialog", log, "second");
    EXPECT_EQ(second.shade_image().get_bits()[0], 64u << 24) << "the second shade is 64";
    EXPECT_EQ(first.shade_image().get_bits()[0], 128u << 24);
    screens.queue_push_modal_screen(&second);
    take();
    screens.calculate();
    EXPECT_EQ(take(), (Strings{"main calculate", "first calculate", "second calculate"}));
    EXPECT_TRUE(first.shade_control().is_shown());
    EXPECT_TRUE(second.shade_control().is_shown());
    // Centred: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(first.control().position(), (IntPoint{300, 250})) << "modal roots are centred";
    EXPECT_FALSE(main.control().is_on_top_screen());
    EXPECT_TRUE(second.control().is_on_top_screen());

    // Enter reaches every root; only the top one turns it into accept, and
    // the top root is the first consumer.
    Probe spy(&main.control(), log, "main child");
    key(13);
    EXPECT_EQ(take(), (Strings{"second accept", "main child (taken)"}));

    screens.queue_pop_screen();
    screens.calculate();
    EXPECT_EQ(screens.modal_count(), 1);
    EXPECT_FALSE(widgets.has_child(second.shade_control().widget()));
    take();
    // After the pop, first is the top screen, so Esc becomes its cancel.
    key(27);
    EXPECT_EQ(take(), (Strings{"first cancel", "main child (taken)"}));
}

TEST_F(UiScreens, OnlyUnclaimedKeysAndPressesReachTheTopScreen) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    take();
    Probe text_box(&main.control(), log, "box", true);
    key(13);
    // A consuming child keeps Enter from becoming an accept.
    EXPECT_EQ(take(), (Strings{"box"})) << "Enter taken by a text box does not accept";

    // Once hidden, the box gets no events, so the keys reach the screen.
    text_box.hide();
    key(13);
    // Bit 30 of the second parameter marks an auto-repeat, and it still produces a second accept.
    screens.process_message(msg::key_down, 13, int64_t(1) << 30);  // auto-repeat
    key(27);
    key('A');
    screens.process_message(msg::left_button_down, 0, 0);
    screens.process_message(msg::right_button_down, 0, 0);
    // Six messages give four entries: 'A' and the right button produce nothing.
    EXPECT_EQ(take(), (Strings{"main accept", "main accept", "main cancel", "main select"}));
}

TEST_F(UiScreens, DeliveryOrderConsumerAndSkippedControls) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    take();
    Control& root = main.control();
    Probe back(&root, log, "back");
    Probe front(&root, log, "front", true);
    Probe inner(&front, log, "inner");
    Probe hidden(&root, log, "hidden", true);
    Probe under_hidden(&hidden, log, "under hidden", true);
    Probe refuser(&root, log, "refuser", true);
    hidden.hide();
    // A control that declines in wants_event is skipped, although it would consume.
    refuser.wants = false;

    // Records the consumer the event carries when it reaches this child of back, and never
    // consumes.
    struct Recorder : Control {
        Recorder(Control* p, Control** seen) : Control(p, ""), seen_(seen) {}
        void wants_event(EventResult& r, events::Event&) override { r.set(true); }
        void handle_event(EventResult& r, events::Event& e) override {
            *seen_ = e.consumer();
            r.set(false);
        }
        Control** seen_;
    };
    Control* consumer_seen = nullptr;
    Recorder recorder(&back, &consumer_seen);

    // Expected path: refuser declines, hidden and its child are skipped, inner and then front
    // (which consumes) are reached, then the recorder under back, then back itself, seeing front
    // as the consumer.
    screens.process_message(msg::middle_button_down, 0, 0);
    // Children before parents, front-most first; the root last.
    EXPECT_EQ(take(), (Strings{"inner", "front", "back (taken)"}));
    EXPECT_EQ(consumer_seen, &front) << "the first consumer is recorded";

    // A disabled control is skipped with its subtree.
    front.disable();
    // Disabling front also removes inner, which leaves back as the only logged probe.
    screens.process_message(msg::middle_button_down, 0, 0);
    EXPECT_EQ(take(), (Strings{"back"}));
}

TEST_F(UiScreens, ControlDestroyedDuringDeliveryIsSkipped) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    take();
    auto doomed = std::make_unique<Probe>(&main.control(), log, "doomed");
    // killer, created later, is reached before doomed and destroys it in its handler; the
    // destroyed probe is then left out of delivery.
    Probe killer(&main.control(), log, "killer");
    killer.on_handle = [&] { doomed.reset(); };
    screens.process_message(msg::left_button_up, 0, 0);
    EXPECT_EQ(take(), (Strings{"killer"}));
    // No event stays current once processing returns.
    EXPECT_EQ(screens.current_event(), nullptr);
}

TEST_F(UiScreens, MessagesAfterAQueuedRequestAreDropped) {
    LogScreen main(screens, "menu/main", log, "main");
    LogScreen other(screens, "menu/main", log, "other");
    screens.queue_push_screen(&main);
    screens.calculate();
    take();
    Probe pusher(&main.control(), log, "pusher");
    // A request queued from inside a handler makes the system drop every later message until the
    // next calculate.
    pusher.on_handle = [&] { screens.queue_push_screen(&other); };
    key('W');
    EXPECT_TRUE(screens.input().key('W'));
    screens.process_message(msg::key_up, 'W', 0);
    move(50, 60);
    EXPECT_EQ(take(), (Strings{"pusher"}));
    EXPECT_TRUE(screens.input().key('W')) << "the dropped release leaves the key down";
    // The dropped move leaves the pointer position where it started, at (0, 0).
    EXPECT_EQ(screens.input().position(), (std::pair{0, 0}));
    screens.calculate();
    // calculate applies the waiting push and leaves nothing queued.
    EXPECT_TRUE(screens.no_pending_actions());
}

TEST_F(UiScreens, PushEffectHidesTheScreenUntilItEndsAfterDrawnFrames) {
    LogScreen main(screens, "menu/main", log, "main");
    // Two steps, so the effect ends on the second painted frame.
    CountingEffect effect(main, 2);
    main.effect = &effect;
    screens.queue_push_screen(&main);
    screens.calculate();
    EXPECT_EQ(effect.starts, 1);
    EXPECT_TRUE(effect.running);
    EXPECT_FALSE(main.control().is_shown());
    // While the effect runs, its own widget is the last of the top-level widgets.
    EXPECT_EQ(top_level().back(), main.effect_control().widget());

    // The running transition takes every event first and consumes it.
    take();
    key(13);
    EXPECT_EQ(take(), Strings{}) << "the hidden root gets nothing";

    // No drawn frame: no step.
    screens.calculate();
    screens.calculate();
    EXPECT_EQ(effect.steps, 0);

    Lark::MemoryImage frame;
    fill(frame, 800, 600, 0);
    widgets.target_image = &frame;
    // Painting a frame is what lets the next calculate step once.
    widgets.paint_widgets();
    screens.calculate();
    EXPECT_EQ(effect.steps, 1);
    EXPECT_FALSE(main.control().is_shown()) << "still going";
    screens.calculate();
    EXPECT_EQ(effect.steps, 1) << "one step per drawn frame";
    widgets.paint_widgets();
    screens.calculate();
    EXPECT_EQ(effect.steps, 2);
    // The second step returned false, so the effect ends: the root is shown, the effect widget is
    // removed and the screen is notified.
    EXPECT_FALSE(effect.running);
    EXPECT_TRUE(main.control().is_shown());
    EXPECT_EQ(main.running_effect(), nullptr);
    EXPECT_FALSE(widgets.has_child(main.effect_control().widget()));
    EXPECT_NE(std::find(log.begin(), log.end(), "main effect done"), log.end());
    widgets.target_image = nullptr;
}

TEST_F(UiScreens, DisablingCutsTheEffectShort) {
    LogScreen main(screens, "menu/main", log, "main");
    LogScreen dialog(screens, "menu/dialog", log, "dialog");
    // Ten steps, more than the test ever paints, so the effect is still running when the cover
    // arrives.
    CountingEffect effect(dialog, 10);
    dialog.effect = &effect;
    screens.queue_push_screen(&main);
    screens.calculate();
    screens.queue_push_modal_screen(&dialog);
    screens.calculate();
    EXPECT_FALSE(dialog.control().is_shown());
    EXPECT_FALSE(dialog.shade_control().is_shown()) << "the shade waits for the effect too";

    LogScreen cover(screens, "menu/main", log, "cover");
    screens.queue_push_screen(&cover);
    screens.calculate();  // a plain push disables the dialog
    // Disabling stops the effect at once and shows the root, but the shade of the disabled modal
    // stays hidden.
    EXPECT_FALSE(effect.running);
    EXPECT_EQ(dialog.running_effect(), nullptr);
    EXPECT_TRUE(dialog.control().is_shown());
    EXPECT_FALSE(dialog.shade_control().is_shown());
    EXPECT_EQ(dialog.control().widget()->flags_mod.remove, 0x3F);
}

TEST_F(UiScreens, ScreenImageShowsTheRootAndKeepsItsVisibility) {
    LogScreen dialog(screens, "menu/dialog", log, "dialog");
    // Hidden on purpose: the image must still show the root, and the hidden state must survive the
    // call.
    dialog.hide_control();
    // create_screen_image returns an image the caller owns, sized to the screen's 200 x 100.
    std::unique_ptr<Lark::MemoryImage> image(create_screen_image(dialog));
    ASSERT_EQ(image->get_width(), 200);
    ASSERT_EQ(image->get_height(), 100);
    EXPECT_EQ(at(*image, 1, 1), 0xFF00C800u);
    // Pixel (0, 0) lies outside the drawn square and stays 0.
    EXPECT_EQ(at(*image, 0, 0), 0u);
    EXPECT_FALSE(dialog.control().is_shown());
}

TEST_F(UiScreens, WaitCursorRemembersTheCursor) {
    screens.set_cursor(3);
    EXPECT_EQ(screens.get_cursor(), 3);
    // After set_wait_cursor(false) the manager's cursor kind is 11, and after
    // set_wait_cursor(true) get_cursor still returns the remembered 3.
    screens.set_wait_cursor(false);
    EXPECT_EQ(widgets.cursor_kind(), 11);
    screens.set_wait_cursor(true);
    EXPECT_EQ(screens.get_cursor(), 3);
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    EXPECT_EQ(screens.get_cursor(), 0) << "an activated screen resets the cursor";
}

TEST_F(UiScreens, TooltipsShowPlaceAndClose) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    ASSERT_NE(Skin::primary()->find_image("menu/tip"), nullptr);

    Probe left(&main.control(), log, "left");
    left.set_position({0, 0});
    left.set_dimensions({40, 40});
    Probe right(&main.control(), log, "right");
    right.set_position({780, 300});
    right.set_dimensions({20, 20});
    auto tip = boost::make_shared<Tooltip>("menu/tip");
    // A 60 x 30 tooltip shared by both probes.
    tip->set_dimensions({60, 30});
    left.tip = tip;
    right.tip = tip;

    // Hovering inside left shows its tip as the popup widget.
    hover(20, 10);
    ASSERT_EQ(screens.shown_tooltip(), tip);
    EXPECT_EQ(widgets.popup_widget, tip->widget());
    EXPECT_EQ(tip->position(), (IntPoint{0, 0})) << "kept inside the left and top edges";

    move(25, 15);  // still inside the tooltip
    EXPECT_EQ(screens.shown_tooltip(), tip);
    // The tip covers rows 0 to 29, so y 31 is outside it.
    move(25, 31);  // below it: closed
    EXPECT_FALSE(screens.shown_tooltip());
    EXPECT_EQ(widgets.popup_widget, nullptr);

    // Over right the tip ends at 800 - 60 = 740, and its bottom, 282 + 30 = 312, lies 2 below the
    // cursor's 310.
    hover(790, 310);
    EXPECT_EQ(tip->position(), (IntPoint{740, 282})) << "ends at the right edge, bottom 2 below";
    hover(100, 100);  // no tooltip here
    EXPECT_FALSE(screens.shown_tooltip());

    hover(790, 310);
    // A move outside the client area also closes the tooltip.
    screens.process_message(msg::nc_mouse_move, 0, platform::make_point_param(0, 599));
    EXPECT_FALSE(screens.shown_tooltip());
}

TEST_F(UiScreens, NoTooltipUnderAModalScreenOrWhileRequestsWait) {
    LogScreen main(screens, "menu/main", log, "main");
    screens.queue_push_screen(&main);
    screens.calculate();
    Probe button(&main.control(), log, "button");
    button.set_position({10, 500});
    button.set_dimensions({50, 50});
    button.tip = boost::make_shared<Tooltip>("menu/tip");
    // A 20 x 10 tip for the 50 x 50 button at (10, 500).
    button.tip->set_dimensions({20, 10});

    LogScreen other(screens, "menu/dialog", log, "other");
    // The push is only queued, so the hover that follows is dropped.
    screens.queue_push_screen(&other);
    hover(20, 510);
    EXPECT_FALSE(screens.shown_tooltip()) << "requests wait: the hover is dropped";
    screens.calculate();
    screens.queue_pop_screen();
    screens.calculate();

    hover(20, 510);
    EXPECT_TRUE(screens.shown_tooltip());
    // Moving away closes the tip before the modal check.
    move(300, 300);

    LogScreen dialog(screens, "menu/dialog", log, "dialog");
    // With a modal dialog over main, hovering main's button shows no tooltip.
    screens.queue_push_modal_screen(&dialog);
    screens.calculate();
    hover(20, 510);
    EXPECT_FALSE(screens.shown_tooltip());
}

}  // namespace
