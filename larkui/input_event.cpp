/*
 * Turns one window message at a time into stack-allocated events handed to the EventTarget,
 * keeping the shared Input's key flags and cursor position current. Nothing is translated while
 * the target reports pending actions. Mouse messages update the held flags before delivering, key
 * messages after, so handlers see a pressed button as held but a first key press as still up.
 * Cursor moves also feed the target's hover checks.
 */
#include "larkui/input_event.h"

#include "platform/messages.h"

namespace tovre::larkui {

Input::~Input() = default;
events::Event::~Event() = default;
EventTarget::~EventTarget() = default;

namespace {

// Bit 30 of a key message's lparam is the previous key state, so an auto-repeated press yields 1.
int repeat_bit(int64_t lparam) { return int((uint64_t(lparam) >> 30) & 1u); }

constexpr int kHeldLeft = Input::kHeldLeft, kHeldRight = Input::kHeldRight, kHeldMiddle = Input::kHeldMiddle;

}  // namespace

void translate_message(Input& input, EventTarget& target, uint32_t message, uint64_t wparam,
                       int64_t lparam) {
    namespace msg = platform::msg;
    // The Input is not updated either, so a release lost here is only corrected by the held flags
    // of a later mouse move.
    if (!target.no_pending_actions()) return;  // dropped, the Input included

    auto point = [&] {
        int x = platform::point_param_x(lparam);
        int y = platform::point_param_y(lparam);
        target.window_to_app_point(x, y);
        return std::pair<int, int>{x, y};
    };
    auto deliver = [&](events::Event&& event) { target.deliver_event(event); };

    switch (message) {
    case msg::nc_mouse_move: {
        const auto [x, y] = point();
        target.check_hover(x, y);
        break;
    }
    case msg::key_down:
    case msg::system_key_down: {
        const int key = int(wparam);
        // The flag is set after delivery: a handler of a first press reads the key as up, one of
        // an auto-repeat already as down.
        deliver(KeyPressEvent(input, key, repeat_bit(lparam)));
        input.set_key(key, true);
        break;
    }
    case msg::key_up:
    case msg::system_key_up: {
        const int key = int(wparam);
        deliver(KeyReleaseEvent(input, key));
        input.set_key(key, false);
        break;
    }
    case msg::character:
    case msg::system_character:
        // Only the low byte of wparam is kept as the character.
        deliver(CharEvent(input, uint8_t(wparam & 0xFFu), uint8_t(repeat_bit(lparam))));
        break;
    case msg::mouse_move: {
        // The move carries the held buttons (MK_ bits): a release the
        // window never saw is made good here.
        input.set_key(kHeldLeft, (wparam & 0x01u) != 0);
        input.set_key(kHeldRight, (wparam & 0x02u) != 0);
        input.set_key(kHeldMiddle, (wparam & 0x10u) != 0);
        const auto [x, y] = point();
        target.check_hover(x, y);
        // The delta is taken against the stored position, so the first move reports its position
        // minus (0, 0); from (100, 50) to (103, 48) it is (3, -2).
        const auto [old_x, old_y] = input.position();
        input.set_position(x, y);
        deliver(PositionEvent(input, {x - old_x, y - old_y}));
        break;
    }
    case msg::left_button_down:
        input.set_key(kHeldLeft, true);
        deliver(SelectPressEvent(input));
        break;
    case msg::left_button_up:
        input.set_key(kHeldLeft, false);
        deliver(SelectReleaseEvent(input));
        break;
    // A double click counts as a press followed by an open, with the held flag set before both.
    case msg::left_button_double_click:
        input.set_key(kHeldLeft, true);
        deliver(SelectPressEvent(input));
        deliver(OpenEvent_(input));
        break;
    case msg::right_button_down:
        input.set_key(kHeldRight, true);
        deliver(ContextPressEvent(input));
        break;
    case msg::right_button_up:
        input.set_key(kHeldRight, false);
        deliver(ContextReleaseEvent(input));
        break;
    case msg::right_button_double_click:
        input.set_key(kHeldRight, true);
        deliver(ContextPressEvent(input));
        deliver(ContextOpenEvent(input));
        break;
    case msg::middle_button_down:
        input.set_key(kHeldMiddle, true);
        deliver(MiddlePressEvent(input));
        break;
    case msg::middle_button_up:
        input.set_key(kHeldMiddle, false);
        deliver(MiddleReleaseEvent(input));
        break;
    case msg::mouse_wheel:
        // The high word of wparam is read as signed 16 bits: 0xFF88 gives -120, one notch toward
        // the user.
        deliver(WheelEvent(input, int(int16_t(uint16_t((wparam >> 16) & 0xFFFFu)))));
        break;
    case message_mouse_hover: {
        const auto [x, y] = point();
        target.hover_at(x, y);
        break;
    }
    default:
        break;  // dead characters, middle double click, application messages
    }
}

}  // namespace tovre::larkui
