// Input events of the maker's UI layer. Window messages are turned into small
// event objects once per fixed step and offered to the controls, which answer
// through an EventResult. Events live on the stack of the translating code and
// are gone once delivered: no control may keep a pointer to one.
//
// Cursor events carry no coordinates of their own: they read the cursor
// position from the shared Input, so a button event sees the position of the
// last mouse move translated before it ((0, 0) when there was none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tovre::larkui {

class Control;

// The input state the events read: the last cursor position in application
// coordinates and one held flag per virtual-key code (the mouse buttons under
// their own codes, VK_LBUTTON, VK_RBUTTON and VK_MBUTTON). Written only by
// the message translation.
class Input {
public:
    static constexpr int kHeldLeft = 1, kHeldRight = 2, kHeldMiddle = 4;
    // A mouse button is held down.
    bool any_button() const { return key(kHeldLeft) || key(kHeldRight) || key(kHeldMiddle); }

    Input() = default;
    virtual ~Input();

    std::pair<int, int> position() const { return {x_, y_}; }
    void set_position(int x, int y) {
        x_ = x;
        y_ = y;
    }
    // Codes outside 0..255 have no flag: they read as up and are not stored.
    bool key(int code) const { return code >= 0 && code < 256 && keys_[std::size_t(code)]; }
    void set_key(int code, bool down) {
        if (code >= 0 && code < 256) keys_[std::size_t(code)] = down;
    }

private:
    int x_ = 0;
    int y_ = 0;
    std::array<bool, 256> keys_{};
};

// A control's answer when asked whether it wants an event, and whether it
// consumed it.
class EventResult {
public:
    void clear() { value_ = false; }
    void set(bool value) { value_ = value; }
    void assign(const EventResult& other) { value_ = other.value_; }
    bool get() const { return value_; }
    explicit operator bool() const { return value_; }

private:
    bool value_ = false;
};

namespace events {

class Event {
public:
    virtual ~Event();
    // The first control that reported the event consumed during delivery;
    // null until then. Handlers running later read it to learn that somebody
    // else took the event.
    Control* consumer() const { return consumer_; }
    void set_consumer(Control* control) { consumer_ = control; }

private:
    Control* consumer_ = nullptr;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

}  // namespace events

// Holds the screen system's Input for the concrete events.
class BasicEvent {
public:
    explicit BasicEvent(Input& input) : input_(&input) {}
    Input& input() const { return *input_; }

private:
    Input* input_;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
public:
    explicit CursorEvent(Input& input) : BasicEvent(input) {}
    std::pair<int, int> position() const { return input().position(); }
};

// Left button down.
class SelectPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Left button up.
class SelectReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Left double click (delivered after its SelectPressEvent).
class OpenEvent_ : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right button down, up and double click.
class ContextPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextOpenEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Middle button down and up.
class MiddlePressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};

// The signed wheel movement as the window reports it (120 per notch).
class WheelEvent : public CursorEvent {
public:
    WheelEvent(Input& input, int delta) : CursorEvent(input), delta_(delta) {}
    int delta() const { return delta_; }

private:
    int delta_;
};

// The cursor moved; delta is the new position minus the previous one (the
// Input already holds the new position).
class PositionEvent : public CursorEvent {
public:
    PositionEvent(Input& input, std::pair<int, int> delta) : CursorEvent(input), delta_(delta) {}
    std::pair<int, int> delta() const { return delta_; }

private:
    std::pair<int, int> delta_;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
public:
    explicit KeyboardEvent(Input& input) : BasicEvent(input) {}
};

class KeyEvent : public KeyboardEvent {
public:
    KeyEvent(Input& input, int key, int repeat) : KeyboardEvent(input), key_(key), repeat_(repeat) {}
    int key() const { return key_; }
    // 1 for an auto-repeated press.
    int repeat() const { return repeat_; }

private:
    int key_;
    int repeat_;
};

class KeyPressEvent : public KeyEvent {
public:
    KeyPressEvent(Input& input, int key, int repeat) : KeyEvent(input, key, repeat) {}
};

class KeyReleaseEvent : public KeyEvent {
public:
    KeyReleaseEvent(Input& input, int key) : KeyEvent(input, key, 0) {}
};

// One character byte (windows-1251).
class CharEvent : public KeyboardEvent {
public:
    CharEvent(Input& input, uint8_t character, uint8_t repeat)
        : KeyboardEvent(input), character_(character), repeat_(repeat) {}
    uint8_t character() const { return character_; }
    uint8_t repeat() const { return repeat_; }

private:
    uint8_t character_;
    uint8_t repeat_;
};

// What the translation needs of the screen system that runs it.
class EventTarget {
public:
    virtual ~EventTarget();
    // False while screen requests wait to be applied: messages are dropped.
    virtual bool no_pending_actions() const = 0;
    // Window coordinates to application coordinates.
    virtual void window_to_app_point(int& x, int& y) const = 0;
    virtual void deliver_event(events::Event& event) = 0;
    // The cursor moved to (x, y): a shown tooltip it left closes.
    virtual void check_hover(int x, int y) = 0;
    // The cursor rests at (x, y): look up a tooltip there.
    virtual void hover_at(int x, int y) = 0;
};

// The cursor rests: asked of the window after its hover time.
constexpr uint32_t message_mouse_hover = 0x2A1;

// Turns one window message into events delivered to the target, updating the
// Input as the message says. Messages of no interest are ignored.
void translate_message(Input& input, EventTarget& target, uint32_t message, uint64_t wparam,
                       int64_t lparam);

}  // namespace tovre::larkui
