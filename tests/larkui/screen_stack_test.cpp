/*
 * Tests for a screen stack whose system queues push, modal push and pop requests and applies them
 * only when calculate() runs, then calculates the enabled screens from the bottom of the stack up.
 * Every callback of the system and of each screen appends a tag to one shared Journal, so each
 * test compares the exact order of notifications. The fixture's step() runs one calculate over a
 * freshly cleared journal and returns what it recorded. Tests that look at the notifications
 * caused by queueing clear the journal themselves first.
 */
#include "larkui/screen_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tovre::screens::Screen;
using tovre::screens::ScreenSystem;

// Every notification of screens and system goes into one shared journal.
using Journal = std::vector<std::string>;

// Each override records a fixed "sys:" tag and does nothing else, so the system's events
// interleave visibly with the screens' events in the journal.
class RecordingSystem : public ScreenSystem {
public:
    explicit RecordingSystem(Journal& j) : log(j) {}
    void on_push_request(Screen*) override { log.push_back("sys:push_request"); }
    void on_push_modal_request(Screen*) override { log.push_back("sys:modal_request"); }
    void on_pop_request() override { log.push_back("sys:pop_request"); }
    void on_screen_pushed(Screen*) override { log.push_back("sys:pushed"); }
    void on_modal_screen_pushed(Screen*) override { log.push_back("sys:modal_pushed"); }
    void on_screen_popping() override { log.push_back("sys:popping"); }
    void on_calculating() override { log.push_back("sys:calculating"); }
    // Only a reference is held, so the journal must outlive the system.
    Journal& log;
};

class RecordingScreen : public Screen {
public:
    // Every entry is prefixed with name, so one journal can tell several screens apart.
    RecordingScreen(ScreenSystem& s, Journal& j, std::string n) : Screen(s), log(j), name(std::move(n)) {}
    void on_enabled() override { log.push_back(name + ":enabled"); }
    void on_disabled() override { log.push_back(name + ":disabled"); }
    void on_action_queued() override { log.push_back(name + ":action_queued"); }
    void on_activated() override {
        log.push_back(name + ":activated");
        // The hook runs after the entry is recorded, which lets a test queue requests from inside
        // the step that is applying requests.
        if (on_activate) on_activate();
    }
    void on_deactivated() override { log.push_back(name + ":deactivated"); }
    void on_queue_changed() override { log.push_back(name + ":queue_changed"); }
    void on_calculate() override {
        log.push_back(name + ":calculate");
        // Lets a test destroy a screen while the system is walking the stack to calculate.
        if (during_calculate) during_calculate();
    }
    Journal& log;
    std::string name;
    std::function<void()> on_activate;
    std::function<void()> during_calculate;
};

struct ScreenStack : ::testing::Test {
    Journal log;
    // Members initialise in declaration order, so log exists before system binds its reference to
    // it.
    RecordingSystem system{log};
    // Calculates once and returns what happened.
    Journal step() {
        // Clearing first means the returned copy holds only this step's notifications.
        log.clear();
        system.calculate();
        return log;
    }
};

TEST_F(ScreenStack, RequestsWaitForTheNextStepAndApplyInOrderBeforeAnyScreenCalculates) {
    RecordingScreen a(system, log, "a"), b(system, log, "b");
    system.queue_push_screen(&a);
    step();
    // The first step put a on the stack; clearing drops its notifications so only those caused by
    // queueing are compared.
    log.clear();
    system.queue_push_screen(&b);
    system.queue_pop_screen();
    // Nothing changed yet; the enabled top heard of both requests.
    EXPECT_EQ(system.top_screen(), &a);
    EXPECT_FALSE(system.no_pending_actions());
    EXPECT_TRUE(system.busy());
    EXPECT_TRUE(system.has_pending_pop());
    // Each request notifies the system first, then the enabled top with action_queued and
    // queue_changed.
    EXPECT_EQ(log, (Journal{"sys:push_request", "a:action_queued", "a:queue_changed", "sys:pop_request",
                            "a:action_queued", "a:queue_changed"}));
    // Both requests are applied in queue order before sys:calculating: a push disables and then
    // deactivates the screen below before activating and enabling the new top, and the pop
    // reverses this.
    EXPECT_EQ(step(), (Journal{"a:disabled", "a:deactivated", "sys:pushed", "b:activated", "b:enabled",
                               "b:disabled", "b:deactivated", "sys:popping", "a:activated", "a:enabled",
                               "sys:calculating", "a:calculate"}));
    EXPECT_EQ(system.top_screen(), &a);
    EXPECT_TRUE(system.no_pending_actions());
    EXPECT_FALSE(system.busy());
    EXPECT_FALSE(b.is_enabled());
}

TEST_F(ScreenStack, ModalPushKeepsTheScreenBelowCalculatingAndOnlyQueueChangedReachesAModalTop) {
    RecordingScreen a(system, log, "a"), m(system, log, "m");
    system.queue_push_screen(&a);
    system.queue_push_modal_screen(&m);
    step();
    EXPECT_TRUE(a.is_enabled());
    EXPECT_TRUE(m.is_enabled());
    EXPECT_TRUE(m.is_modal());
    EXPECT_TRUE(m.is_top());
    EXPECT_FALSE(a.is_top());
    // A modal push leaves a enabled, so both calculate, bottom first.
    EXPECT_EQ(step(), (Journal{"sys:calculating", "a:calculate", "m:calculate"}));

    log.clear();
    system.queue_pop_screen();
    // A modal top hears queue_changed but not action_queued.
    EXPECT_EQ(log, (Journal{"sys:pop_request", "m:queue_changed"}));
    // a was never disabled under the modal, so it is activated but gets no enabled notification.
    EXPECT_EQ(step(), (Journal{"m:disabled", "m:deactivated", "sys:popping", "a:activated", "sys:calculating",
                               "a:calculate"}));
    EXPECT_TRUE(m.is_modal()) << "the modal mark stays after the pop";
}

TEST_F(ScreenStack, PlainPushDisablesTheScreenBelowSoOnlyEnabledScreensCalculate) {
    RecordingScreen a(system, log, "a"), b(system, log, "b");
    system.queue_push_screen(&a);
    system.queue_push_screen(&b);
    step();
    EXPECT_FALSE(a.is_enabled());
    EXPECT_EQ(step(), (Journal{"sys:calculating", "b:calculate"}));
    // A disabled screen enabled by hand calculates again.
    a.set_enabled(true);
    EXPECT_EQ(step(), (Journal{"sys:calculating", "a:calculate", "b:calculate"}));
}

TEST_F(ScreenStack, ARequestQueuedWhileApplyingIsAppliedInTheSameStep) {
    RecordingScreen a(system, log, "a"), b(system, log, "b");
    // The modal push is queued from a's activation, while the push of a is being applied.
    a.on_activate = [&] { system.queue_push_modal_screen(&b); };
    system.queue_push_screen(&a);
    step();
    EXPECT_EQ(system.top_screen(), &b);
    EXPECT_TRUE(system.no_pending_actions());
}

TEST_F(ScreenStack, PushingAScreenAlreadyOnTheStackMovesItToTheTop) {
    RecordingScreen a(system, log, "a"), b(system, log, "b");
    system.queue_push_screen(&a);
    system.queue_push_screen(&b);
    // The repeated push moves a to the top instead of adding a second entry, so the stack holds
    // two screens, and b below is disabled.
    system.queue_push_screen(&a);
    step();
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&b, &a}));
    EXPECT_TRUE(a.is_enabled());
    EXPECT_FALSE(b.is_enabled());
}

TEST_F(ScreenStack, DestroyingTheEnabledTopQueuesExactlyOnePop) {
    RecordingScreen a(system, log, "a");
    auto b = std::make_unique<RecordingScreen>(system, log, "b");
    system.queue_push_screen(&a);
    system.queue_push_screen(b.get());
    step();
    // Destroying the top leaves a null entry in its place and queues one pop.
    b.reset();
    // The entry is null at once; one pop waits.
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, nullptr}));
    EXPECT_TRUE(system.has_pending_pop());
    // Popping a null entry calls no screen hooks; only the system's popping and a's return are
    // recorded.
    EXPECT_EQ(step(), (Journal{"sys:popping", "a:activated", "a:enabled", "sys:calculating", "a:calculate"}));
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST_F(ScreenStack, DestroyingTheTopWithAPopPendingQueuesNoSecondPop) {
    RecordingScreen a(system, log, "a");
    auto b = std::make_unique<RecordingScreen>(system, log, "b");
    system.queue_push_screen(&a);
    system.queue_push_screen(b.get());
    step();
    system.queue_pop_screen();  // the screen queues its own pop, then goes
    // A pop is already pending, so the destruction adds none; a second pop would also remove a.
    b.reset();
    step();
    // Had two pops been queued, a would be gone too.
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST_F(ScreenStack, ADestroyedMiddleScreenIsPoppedTogetherWithTheScreenAboveIt) {
    RecordingScreen a(system, log, "a"), c(system, log, "c");
    auto b = std::make_unique<RecordingScreen>(system, log, "b");
    system.queue_push_screen(&a);
    system.queue_push_screen(b.get());
    system.queue_push_modal_screen(&c);
    step();
    // b is below the top, so its entry becomes null and nothing is queued.
    b.reset();
    EXPECT_TRUE(system.no_pending_actions()) << "a screen below the top queues nothing";
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, nullptr, &c}));
    // One pop removes c and the null entry under it, leaving a as an enabled top.
    system.queue_pop_screen();
    step();
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
    EXPECT_TRUE(a.is_enabled());
}

TEST_F(ScreenStack, DestroyingAScreenDuringCalculateNeverBreaksTheWalk) {
    RecordingScreen a(system, log, "a");
    auto m = std::make_unique<RecordingScreen>(system, log, "m");
    // a's calculation destroys m, which sits above a and has not calculated yet.
    a.during_calculate = [&] { m.reset(); };
    system.queue_push_screen(&a);
    system.queue_push_modal_screen(m.get());
    const Journal first = step();
    // a calculated and destroyed m (which queued its pop); m never calculated.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2], "a:calculate");
    // m's destruction queued its pop, so the request is the last entry, and m's calculate never
    // ran.
    EXPECT_EQ(first.back(), "sys:pop_request");
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, nullptr}));
    EXPECT_TRUE(system.has_pending_pop());
    step();
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST_F(ScreenStack, AnEmptyStepOnlyCallsTheSystemHook) {
    // With no screens, a step records only the system hook and nothing fails.
    EXPECT_EQ(step(), (Journal{"sys:calculating"}));
    EXPECT_TRUE(system.is_empty());
    EXPECT_EQ(system.top_screen(), nullptr);
    system.queue_pop_screen();  // popping an empty stack is harmless
    EXPECT_EQ(step(), (Journal{"sys:calculating"}));
}

TEST_F(ScreenStack, EnablingReportsOnlyChanges) {
    RecordingScreen a(system, log, "a");
    // A new screen records nothing when set disabled, so it starts disabled.
    a.set_enabled(false);
    a.disable();
    EXPECT_TRUE(log.empty());
    a.set_enabled(true);
    a.set_enabled(true);
    a.disable();
    EXPECT_EQ(log, (Journal{"a:enabled", "a:disabled"}));
}

}  // namespace
