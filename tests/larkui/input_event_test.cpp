/*
 * Checks that translate_message turns each platform window message into the right event objects,
 * delivers them to an EventTarget, and updates the shared Input's key flags and cursor position
 * along the way. RecordingTarget stands in for the window side. It maps window points to
 * application points by a fixed rule, claims each event it receives, and logs one Seen per
 * delivery, along with the order of hover checks and events. The fixture builds the target over
 * the same Input that translate_message updates, so a handler can read a key's flag in the middle
 * of a delivery. Further tests cover signed coordinates, repeat bits, wheel and character
 * decoding, and dropping every message while requests are pending.
 */
#include "larkui/input_event.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "platform/messages.h"

namespace {

using namespace tovre::larkui;
namespace msg = platform::msg;

// What one delivery looked like from a handler's seat.
struct Seen {
    // The dynamic type of the delivered event, compared with the typeid lists in the tests.
    std::type_index type;
    std::pair<int, int> position{0, 0};
    // Records whether the event arrived unclaimed, before this handler claims it.
    bool consumer_was_null = true;
    // The -1 defaults mark fields that this kind of event did not fill.
    int key = -1;
    int repeat = -1;
    bool key_flag = false;  // the Input's flag of `key` during the delivery
    int wheel = 0;
    std::pair<int, int> delta{0, 0};
    int character = -1;
};

class RecordingTarget : public EventTarget {
public:
    explicit RecordingTarget(Input& input) : input_(input) {}

    // While this returns false, translate_message drops messages (see the pending test).
    bool no_pending_actions() const override { return !pending; }
    // The window shows the application at half size, moved by (10, 20).
    void window_to_app_point(int& x, int& y) const override {
        // E.g. the window point (60, 70) becomes ((60-10)*2, (70-20)*2) = (100, 100).
        x = (x - 10) * 2;
        y = (y - 20) * 2;
    }
    void deliver_event(events::Event& event) override {
        Seen s{typeid(event)};
        s.consumer_was_null = event.consumer() == nullptr;
        // Every handler claims the event, as a consuming control would.
        event.set_consumer(reinterpret_cast<Control*>(this));
        // The casts are not exclusive: a move's PositionEvent is also a CursorEvent, so it records
        // both a position and a delta.
        if (auto* c = dynamic_cast<CursorEvent*>(&event)) s.position = c->position();
        if (auto* k = dynamic_cast<KeyEvent*>(&event)) {
            s.key = k->key();
            s.repeat = k->repeat();
            s.key_flag = input_.key(k->key());
        }
        if (auto* w = dynamic_cast<WheelEvent*>(&event)) s.wheel = w->delta();
        if (auto* p = dynamic_cast<PositionEvent*>(&event)) s.delta = p->delta();
        if (auto* ch = dynamic_cast<CharEvent*>(&event)) {
            s.character = ch->character();
            s.repeat = ch->repeat();
        }
        seen.push_back(s);
        order.push_back("event");
    }
    // Receives application coordinates, e.g. a move at (15, 25) is checked at (10, 10).
    void check_hover(int x, int y) override {
        hover_checks.push_back({x, y});
        order.push_back("check");
    }
    void hover_at(int x, int y) override { hovers.push_back({x, y}); }

    bool pending = false;
    std::vector<Seen> seen;
    std::vector<std::string> order;
    std::vector<std::pair<int, int>> hover_checks;
    std::vector<std::pair<int, int>> hovers;

private:
    Input& input_;
};

class InputEventTest : public ::testing::Test {
protected:
    // Unused parameters default to zero, so a message sent without a point carries window (0, 0).
    void send(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
        translate_message(input, target, message, wparam, lparam);
    }
    std::vector<std::type_index> types() const {
        std::vector<std::type_index> out;
        for (const auto& s : target.seen) out.push_back(s.type);
        return out;
    }

    Input input;
    RecordingTarget target{input};
};

// Each message carries 'A' and window point (30, 40); an empty list means the message yields no
// event. Among all these messages, only message_mouse_hover reaches hover_at, so exactly one hover
// is logged.
TEST_F(InputEventTest, EachMessageGivesItsEvents) {
    using T = std::type_index;
    struct Case {
        uint32_t message;
        std::vector<T> events;
    };
    const Case cases[] = {
        {msg::key_down, {T(typeid(KeyPressEvent))}},
        {msg::system_key_down, {T(typeid(KeyPressEvent))}},
        {msg::key_up, {T(typeid(KeyReleaseEvent))}},
        {msg::system_key_up, {T(typeid(KeyReleaseEvent))}},
        {msg::character, {T(typeid(CharEvent))}},
        {msg::system_character, {T(typeid(CharEvent))}},
        {msg::mouse_move, {T(typeid(PositionEvent))}},
        {msg::left_button_down, {T(typeid(SelectPressEvent))}},
        {msg::left_button_up, {T(typeid(SelectReleaseEvent))}},
        {msg::left_button_double_click, {T(typeid(SelectPressEvent)), T(typeid(OpenEvent_))}},
        {msg::right_button_down, {T(typeid(ContextPressEvent))}},
        {msg::right_button_up, {T(typeid(ContextReleaseEvent))}},
        {msg::right_button_double_click,
         {T(typeid(ContextPressEvent)), T(typeid(ContextOpenEvent))}},
        {msg::middle_button_down, {T(typeid(MiddlePressEvent))}},
        {msg::middle_button_up, {T(typeid(MiddleReleaseEvent))}},
        {msg::mouse_wheel, {T(typeid(WheelEvent))}},
        {msg::nc_mouse_move, {}},
        {message_mouse_hover, {}},
        {0x103, {}},
        {0x107, {}},
        {0x108, {}},
        {msg::middle_button_double_click, {}},
        {msg::application, {}},
        {msg::application + 5, {}},
    };
    for (const auto& c : cases) {
        // Cleared per case so that types() reflects a single message.
        target.seen.clear();
        send(c.message, 'A', platform::make_point_param(30, 40));
        EXPECT_EQ(types(), c.events) << std::hex << c.message;
    }
    EXPECT_EQ(target.hovers.size(), 1u);
}

TEST_F(InputEventTest, DoubleClickIsTwoDeliveriesEachWithItsOwnConsumer) {
    send(msg::left_button_double_click);
    ASSERT_EQ(target.seen.size(), 2u);
    // The first delivery claimed its event; the second event starts unclaimed.
    EXPECT_TRUE(target.seen[0].consumer_was_null);
    EXPECT_TRUE(target.seen[1].consumer_was_null);
    send(msg::left_button_up);
    EXPECT_EQ(target.seen.back().type, std::type_index(typeid(SelectReleaseEvent)));
}

// Buttons ignore their own point and report the last translated move, so the first press, sent
// before any move, reports (0, 0).
TEST_F(InputEventTest, ButtonsReportTheLastTranslatedMove) {
    send(msg::left_button_down, 0, platform::make_point_param(300, 300));
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].position, (std::pair{0, 0})) << "no move translated yet";

    send(msg::mouse_move, 0, platform::make_point_param(60, 70));
    send(msg::right_button_down, 0, platform::make_point_param(1, 1));
    ASSERT_EQ(target.seen.size(), 3u);
    EXPECT_EQ(target.seen[1].position, (std::pair{100, 100})) << "mapped to the application";
    // The first move's delta is measured from the starting (0, 0): (100, 100) - (0, 0).
    EXPECT_EQ(target.seen[1].delta, (std::pair{100, 100}));
    EXPECT_EQ(target.seen[2].position, (std::pair{100, 100}));
    EXPECT_EQ(input.position(), (std::pair{100, 100}));

    // Coordinates are signed 16-bit: left of and above the window.
    send(msg::mouse_move, 0, platform::make_point_param(-5, 15));
    EXPECT_EQ(input.position(), (std::pair{-30, -10}));
    EXPECT_EQ(target.seen.back().delta, (std::pair{-130, -110}));
}

// A move runs check_hover and then delivers its event; a non-client move only checks; a hover only
// calls hover_at, with window (11, 21) mapped to (2, 2).
TEST_F(InputEventTest, MoveChecksTheTooltipBeforeItsEvent) {
    send(msg::mouse_move, 0, platform::make_point_param(15, 25));
    send(msg::nc_mouse_move, 0, platform::make_point_param(20, 30));
    send(message_mouse_hover, 0, platform::make_point_param(11, 21));
    EXPECT_EQ(target.order, (std::vector<std::string>{"check", "event", "check"}));
    EXPECT_EQ(target.hover_checks, (std::vector<std::pair<int, int>>{{10, 10}, {20, 20}}));
    EXPECT_EQ(target.hovers, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(input.position(), (std::pair{10, 10})) << "neither NC move nor hover moves the cursor";
}

TEST_F(InputEventTest, KeyFlagsChangeAfterDeliveryAndRepeatIsBit30) {
    // Bit 30 of lparam is the repeat input: 0 for the first press and 1 for the held repeat.
    const int64_t repeat = int64_t(1) << 30;
    send(msg::key_down, 'Q', 0);
    send(msg::key_down, 'Q', repeat | 1);
    send(msg::key_up, 'Q', repeat | (int64_t(1) << 31));
    ASSERT_EQ(target.seen.size(), 3u);
    EXPECT_FALSE(target.seen[0].key_flag) << "a press handler still sees the key up";
    EXPECT_EQ(target.seen[0].repeat, 0);
    EXPECT_TRUE(target.seen[1].key_flag);
    EXPECT_EQ(target.seen[1].repeat, 1);
    EXPECT_TRUE(target.seen[2].key_flag) << "a release handler still sees the key down";
    EXPECT_EQ(target.seen[2].repeat, 0);
    EXPECT_FALSE(input.key('Q'));
    // Codes beyond the flag table are delivered but not stored.
    send(msg::key_down, 0x1234, 0);
    EXPECT_EQ(target.seen.back().key, 0x1234);
    EXPECT_FALSE(input.key(0x1234));
}

TEST_F(InputEventTest, CharacterIsTheLowByte) {
    send(msg::character, 0x1E9, int64_t(1) << 30);  // high bits dropped: 0xE9
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].character, 0xE9);
    EXPECT_EQ(target.seen[0].repeat, 1);
}

TEST_F(InputEventTest, WheelDeltaIsTheSignedHighWord) {
    // The high word 0xFF88 is read back as signed -120; the low word is ignored.
    const uint64_t down = uint64_t(uint16_t(-120)) << 16 | 0x0008;  // low word: key state
    send(msg::mouse_wheel, down);
    send(msg::mouse_wheel, uint64_t(240) << 16);
    ASSERT_EQ(target.seen.size(), 2u);
    EXPECT_EQ(target.seen[0].wheel, -120);
    EXPECT_EQ(target.seen[1].wheel, 240);
}

TEST_F(InputEventTest, MessagesWhileRequestsArePendingAreDroppedWithoutAnyEffect) {
    send(msg::mouse_move, 0, platform::make_point_param(20, 30));
    send(msg::key_down, 'W');
    target.seen.clear();
    target.hover_checks.clear();

    // While requests are pending, nothing is delivered, and neither the key flags nor the cursor
    // position change.
    target.pending = true;
    send(msg::key_up, 'W');
    send(msg::key_down, 'E');
    send(msg::mouse_move, 0, platform::make_point_param(100, 100));
    send(msg::nc_mouse_move, 0, platform::make_point_param(100, 100));
    send(message_mouse_hover, 0, platform::make_point_param(100, 100));
    send(msg::left_button_double_click);
    EXPECT_TRUE(target.seen.empty());
    EXPECT_TRUE(target.hover_checks.empty());
    EXPECT_TRUE(target.hovers.empty());
    EXPECT_TRUE(input.key('W')) << "the key flag of a dropped release stays set";
    EXPECT_FALSE(input.key('E'));
    EXPECT_EQ(input.position(), (std::pair{20, 20}));

    target.pending = false;
    // After the pending state clears, the press reports (20, 20), the mapped point of the last
    // accepted move from window (20, 30).
    send(msg::left_button_down);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].position, (std::pair{20, 20}));
}

// assign copies the value: clearing `a` afterwards leaves `b` set.
TEST(EventResult, ClearSetAssign) {
    EventResult a, b;
    EXPECT_FALSE(a.get());
    a.set(true);
    EXPECT_TRUE(static_cast<bool>(a));
    b.assign(a);
    EXPECT_TRUE(b.get());
    a.clear();
    EXPECT_FALSE(a.get());
    EXPECT_TRUE(b.get());
}

}  // namespace
