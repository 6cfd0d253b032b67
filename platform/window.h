// The desktop window of the program and the input that reaches it: an SDL
// window (windowed, or desktop full screen) with the program's icon, the
// desktop's displays and their usable areas, and a message source that
// turns SDL events into the framework's window messages (messages.h): keys
// with virtual-key codes, characters as windows-1251 bytes (Ctrl with a
// letter also makes the control character, letter - 64, as the desktop's
// key translation does: SDL's text input carries none), mouse moves,
// buttons with synthesised double clicks, the wheel in units of 120,
// activation, minimise/restore/maximise, move, paint and close, the pointer
// leaving the window (coming back in is a mouse move, as SDL reports the
// pointer's place on entry), the pointer resting (hover, once per request,
// as the desktop's mouse tracking gives it), and a 10 ms timer message
// telling whether the cursor is inside. Lacks window classes (one icon
// stands for the class's), an invisible second window and non-client
// messages; the double-click time (500 ms) and distance (4 pixels) and the
// hover time (400 ms) and rectangle (4 x 4 pixels) are the usual desktop
// defaults, as the desktop's own are not available here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/native_window.h"

namespace platform {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Starts SDL's video; false (with the reason) when no display can be used.
bool init_video(std::string& error);
// Ends SDL's video (after the last window went).
void quit_video();
// The part of the primary display not covered by panels; false without
// video.
bool usable_desktop_area(ScreenRect& out);
// The whole primary display (the desktop); false without video.
bool desktop_bounds(ScreenRect& out);

// One display of the desktop: its whole area, and the part of it not
// covered by panels.
struct DesktopArea {
    ScreenRect bounds;
    ScreenRect usable;
};
// Every display, the primary one first; empty without video.
std::vector<DesktopArea> desktop_areas();
// For tests: the displays that desktop_areas (and the primary display's
// queries above) report from now on, while video runs, instead of the
// system's; an empty list gives the system's back.
void set_desktop_areas_for_tests(std::vector<DesktopArea> areas);

// The icon of the program's windows, as a window class's: every window
// made from now on shows it on the desktop (title bar, task list). width x
// height pixels of 0xAARRGGBB, rows top to bottom (copied); none: no icon.
void set_window_class_icon(const std::uint32_t* pixels, int width, int height);

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window hidden: a client area of width x height at (x, y)
    // of the desktop, or full screen: a borderless window over the whole
    // first display (width, height, x and y are then not used), in desktop
    // full screen. The title is windows-1251.
    bool create(const std::string& title, int width, int height, int x, int y, bool full_screen);
    void destroy();
    bool is_open() const { return window_ != nullptr; }

    // The handle for the platform's display code.
    NativeWindow* native() const;
    std::uint32_t id() const;

    void show();
    void hide();
    void raise();
    void set_title(const std::string& title);
    // The picture the desktop shows for the window (title bar, task list):
    // width x height pixels of 0xAARRGGBB, rows top to bottom. False when
    // the window does not take it.
    bool set_icon(const std::uint32_t* pixels, int width, int height);
    bool full_screen() const { return full_screen_; }
    // Position of the client area on the desktop.
    void position(int& x, int& y) const;
    void client_size(int& width, int& height) const;
    // Sizes of the frame around the client area (0 when unknown: a window
    // manager frames a window only once it is shown).
    void border_sizes(int& top, int& left, int& bottom, int& right) const;
    // Moves the client area to (x, y) of the desktop. A window not framed
    // yet (its frame sizes unknown) is placed as a whole: a window manager
    // puts the frame's top-left corner there when it shows the window.
    void move(int x, int y);

private:
    void* window_ = nullptr;
    bool full_screen_ = false;
};

// A key as SDL reports it: its place on the keyboard (the USB HID scan
// code) and its symbol in the active layout (SDL's key code: a letter's is
// the lower-case letter).
struct KeyOnBoard {
    int scancode = 0;
    int keycode = 0;
};

// Turns input into window messages; pure (no SDL), so it can be tested.
class InputTranslator {
public:
    // A key (see virtual_key). A letter pressed with Ctrl (and without Alt)
    // is followed by its control character (Ctrl+C 3, Ctrl+V 22, Ctrl+Z
    // 26). A press of a key that is down already (SDL's repeat, or its
    // press again to a window that just got the keyboard) is a repeat, as
    // the desktop tells it (bit 30 of lparam).
    void key(bool down, KeyOnBoard key, bool repeat, bool alt_held, bool ctrl_held, std::uint32_t time,
             std::vector<WindowMessage>& out);
    // The keys held now, when the window got the keyboard.
    void keys_held(const std::vector<KeyOnBoard>& keys);
    // Text typed, in UTF-8: one character message per windows-1251 byte.
    void text(const std::string& utf8, bool alt_held, std::uint32_t time, std::vector<WindowMessage>& out);
    // button: 1 left, 2 middle, 3 right (SDL's numbering).
    void button(bool down, int button, int x, int y, std::uint32_t time, std::vector<WindowMessage>& out);
    void motion(int x, int y, std::uint32_t time, std::vector<WindowMessage>& out);
    // steps: wheel notches, positive away from the user.
    void wheel(int steps, int x, int y, std::uint32_t time, std::vector<WindowMessage>& out);

    // The virtual-key code of a key (0 when it has none). A key whose
    // symbol in the layout is a Latin letter is that letter, wherever it
    // lies (as the desktop's virtual keys follow the layout for letters: on
    // a French keyboard Ctrl+Z is the key marked Z, where a US one has W);
    // every other key, a letter of another script among them (a Russian
    // layout's), is known by its place, as on a US keyboard.
    static int virtual_key(KeyOnBoard key);

    int double_click_time = 500;
    int double_click_distance = 4;

    // The mouse flags of the buttons held (left 1, right 2, middle 0x10).
    std::uint64_t held_buttons() const;

private:
    int last_down_button_ = 0;
    std::uint32_t last_down_time_ = 0;
    int last_down_x_ = 0;
    int last_down_y_ = 0;
    bool last_was_double_ = false;
    bool buttons_[4] = {};
    // By virtual-key code: down.
    bool keys_[256] = {};
};

// The desktop's hover tracking, on the pointer's reports; pure (no SDL).
// A request arms it where the pointer is; once the pointer has rested
// inside the client area for the hover time, within the hover rectangle
// round that place (a move out of it starts the time again from there),
// one hover is due and the request is used up. The pointer leaving the
// window ends the request.
class HoverTracker {
public:
    static constexpr std::uint32_t hover_time_ms = 400;
    static constexpr int hover_width = 4;
    static constexpr int hover_height = 4;

    void request(std::uint32_t now);
    // The pointer seen at (x, y) of the client area; `inside`: within it.
    void moved(int x, int y, bool inside, std::uint32_t now);
    void left();
    // True once when a hover is due at `now`, with where the pointer rests.
    bool due(std::uint32_t now, int& x, int& y);
    bool armed() const { return armed_; }

private:
    bool armed_ = false;
    bool inside_ = false;
    int x_ = 0, y_ = 0;              // the pointer
    int anchor_x_ = 0, anchor_y_ = 0;  // the middle of the hover rectangle
    std::uint32_t since_ = 0;
};

// Message source over SDL's event queue for one window.
class WindowMessageSource : public MessageSource {
public:
    explicit WindowMessageSource(Window& window) : window_(window) {}
    bool next_message(WindowMessage& out) override;

    InputTranslator& translator() { return translator_; }
    // Asks for a hover message (msg::mouse_hover) once the pointer rests in
    // the client area for the hover time; each request gives at most one.
    void track_hover();

private:
    void pump();
    void note_pointer(int x, int y, std::uint32_t now);

    Window& window_;
    InputTranslator translator_;
    HoverTracker hover_;
    std::deque<WindowMessage> pending_;
    std::uint32_t last_timer_ = 0;
    bool timer_started_ = false;
    // When SDL last read the window system's events (milliseconds).
    std::uint32_t last_pump_ = 0;
    bool pumped_ = false;
};

// Cursor kinds as the framework numbers them: 0 arrow, 1 hand, 2 dragging,
// 3 text, 4 no entry, 5 size all, 6 size NE-SW, 7 size N-S, 8 size NW-SE,
// 9 size W-E, 10 wait, 11 none, 12 custom image (none from the system).
void set_system_cursor(int kind);

// Keeps mouse input coming to the window while a button is held outside it
// (nothing without video).
void capture_mouse(bool on);

// Input as the window system reports it, put into SDL's event queue for the
// window (tests drive the player's whole input path with it; nothing
// without video). Keys by USB HID scan code, with the symbol the active
// layout gives them, or the symbol given (a key of another layout); the
// modifiers held with them are told (SDL's own record of the held
// modifiers is not changed).
struct HeldModifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};
void push_key_event(const Window& window, bool down, int scancode, HeldModifiers held);
void push_key_event(const Window& window, bool down, KeyOnBoard key, HeldModifiers held);
// Typed text, in UTF-8.
void push_text_event(const Window& window, const std::string& utf8);
void push_pointer_motion(const Window& window, int x, int y);
void push_pointer_left(const Window& window);

}  // namespace platform
