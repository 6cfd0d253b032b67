// The desktop window and its input over SDL2 (see window.h).
#include "platform/window.h"
#include "platform/display_faults.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <SDL.h>

#include "platform/clock.h"
#include "platform/presenter.h"
#include "platform/system.h"

namespace platform {

namespace {

SDL_Window* sdl(void* window) { return static_cast<SDL_Window*>(window); }

// The icon every window is made with (set_window_class_icon).
struct WindowClassIcon {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
};

WindowClassIcon& window_class_icon() {
    static WindowClassIcon icon;
    return icon;
}

// The displays a test set in place of the system's (empty: none).
std::vector<DesktopArea>& window_test_desktop_areas() {
    static std::vector<DesktopArea> areas;
    return areas;
}

}  // namespace

bool init_video(std::string& error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void quit_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem gone: SDL lets go of everything (its desktop bus
    // connection too).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

namespace {

// A desktop size injected for tests replaces the real one (the work area
// then is the whole desktop).
bool window_injected_desktop(ScreenRect& out) {
    const DisplayFaults* faults = display_faults();
    if (!faults || faults->desktop_width <= 0 || faults->desktop_height <= 0) return false;
    out = {0, 0, faults->desktop_width, faults->desktop_height};
    return true;
}

}  // namespace

bool usable_desktop_area(ScreenRect& out) {
    if (window_injected_desktop(out)) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    if (!window_test_desktop_areas().empty()) {
        out = window_test_desktop_areas().front().usable;
        return true;
    }
    SDL_Rect rect;
    if (SDL_GetDisplayUsableBounds(0, &rect) != 0 && SDL_GetDisplayBounds(0, &rect) != 0) return false;
    out = {rect.x, rect.y, rect.w, rect.h};
    return true;
}

bool desktop_bounds(ScreenRect& out) {
    if (window_injected_desktop(out)) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    if (!window_test_desktop_areas().empty()) {
        out = window_test_desktop_areas().front().bounds;
        return true;
    }
    SDL_Rect rect;
    if (SDL_GetDisplayBounds(0, &rect) != 0) return false;
    out = {rect.x, rect.y, rect.w, rect.h};
    return true;
}

std::vector<DesktopArea> desktop_areas() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    if (!window_test_desktop_areas().empty()) return window_test_desktop_areas();
    std::vector<DesktopArea> areas;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        areas.push_back({{bounds.x, bounds.y, bounds.w, bounds.h}, {usable.x, usable.y, usable.w, usable.h}});
    }
    return areas;
}

void set_desktop_areas_for_tests(std::vector<DesktopArea> areas) { window_test_desktop_areas() = std::move(areas); }

void set_window_class_icon(const std::uint32_t* pixels, int width, int height) {
    WindowClassIcon& icon = window_class_icon();
    if (!pixels || width <= 0 || height <= 0) {
        icon = {};
        return;
    }
    icon.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    icon.width = width;
    icon.height = height;
}

Window::~Window() { destroy(); }

bool Window::create(const std::string& title, int width, int height, int x, int y, bool full_screen) {
    destroy();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (full_screen) {
        // Full screen is a borderless window made over the whole display,
        // not only the desktop full-screen flag: that flag asks the window
        // manager for the display's size, and SDL takes the window to have
        // it from then on. Without a window manager nobody grants it, the
        // window keeps the size it was made with, and the frames (laid out
        // for the display) and the pointer would disagree with it.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        SDL_Rect display;
        if (SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
            x = display.x;
            y = display.y;
            width = display.w;
            height = display.h;
        } else {
            x = y = 0;
        }
    }
    std::string utf8 = to_display_utf8(title);
    SDL_Window* window = SDL_CreateWindow(utf8.c_str(), x, y, width, height, flags);
    if (!window) return false;
    window_ = window;
    full_screen_ = full_screen;
    const WindowClassIcon& icon = window_class_icon();
    if (!icon.pixels.empty()) set_icon(icon.pixels.data(), icon.width, icon.height);
    return true;
}

void Window::destroy() {
    if (window_) SDL_DestroyWindow(sdl(window_));
    window_ = nullptr;
}

NativeWindow* Window::native() const { return reinterpret_cast<NativeWindow*>(window_); }

std::uint32_t Window::id() const { return window_ ? SDL_GetWindowID(sdl(window_)) : 0; }

void Window::show() {
    if (window_) SDL_ShowWindow(sdl(window_));
}

void Window::hide() {
    if (window_) SDL_HideWindow(sdl(window_));
}

void Window::raise() {
    if (!window_) return;
    if (SDL_GetWindowFlags(sdl(window_)) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdl(window_));
    SDL_RaiseWindow(sdl(window_));
}

void Window::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(sdl(window_), to_display_utf8(title).c_str());
}

bool Window::set_icon(const std::uint32_t* pixels, int width, int height) {
    if (!window_ || !pixels || width <= 0 || height <= 0) return false;
    // SDL copies the pixels; the surface only borrows them meanwhile.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return false;
    SDL_SetWindowIcon(sdl(window_), icon);
    SDL_FreeSurface(icon);
    return true;
}

void Window::position(int& x, int& y) const {
    x = y = 0;
    if (window_) SDL_GetWindowPosition(sdl(window_), &x, &y);
}

void Window::client_size(int& width, int& height) const { window_client_size(native(), width, height); }

void Window::border_sizes(int& top, int& left, int& bottom, int& right) const {
    top = left = bottom = right = 0;
    if (window_ && SDL_GetWindowBordersSize(sdl(window_), &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
}

void Window::move(int x, int y) {
    if (window_) SDL_SetWindowPosition(sdl(window_), x, y);
}

// ---- Input translation ----

int InputTranslator::virtual_key(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 0x61 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return 0x60;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return vk::enter;
        case SDL_SCANCODE_ESCAPE: return vk::escape;
        case SDL_SCANCODE_BACKSPACE: return vk::back;
        case SDL_SCANCODE_TAB: return vk::tab;
        case SDL_SCANCODE_SPACE: return 0x20;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return vk::shift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return vk::control;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return vk::alt;
        case SDL_SCANCODE_PAUSE: return 0x13;
        case SDL_SCANCODE_CAPSLOCK: return 0x14;
        case SDL_SCANCODE_PAGEUP: return 0x21;
        case SDL_SCANCODE_PAGEDOWN: return 0x22;
        case SDL_SCANCODE_END: return 0x23;
        case SDL_SCANCODE_HOME: return 0x24;
        case SDL_SCANCODE_LEFT: return 0x25;
        case SDL_SCANCODE_UP: return 0x26;
        case SDL_SCANCODE_RIGHT: return 0x27;
        case SDL_SCANCODE_DOWN: return 0x28;
        case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
        case SDL_SCANCODE_INSERT: return 0x2D;
        case SDL_SCANCODE_DELETE: return 0x2E;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
        case SDL_SCANCODE_KP_PLUS: return 0x6B;
        case SDL_SCANCODE_KP_MINUS: return 0x6D;
        case SDL_SCANCODE_KP_PERIOD: return 0x6E;
        case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
        case SDL_SCANCODE_SCROLLLOCK: return 0x91;
        case SDL_SCANCODE_SEMICOLON: return 0xBA;
        case SDL_SCANCODE_EQUALS: return 0xBB;
        case SDL_SCANCODE_COMMA: return 0xBC;
        case SDL_SCANCODE_MINUS: return 0xBD;
        case SDL_SCANCODE_PERIOD: return 0xBE;
        case SDL_SCANCODE_SLASH: return 0xBF;
        case SDL_SCANCODE_GRAVE: return 0xC0;
        case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
        case SDL_SCANCODE_BACKSLASH: return 0xDC;
        case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
        case SDL_SCANCODE_APOSTROPHE: return 0xDE;
        default: return 0;
    }
}

void InputTranslator::key(bool down, int scancode, bool repeat, bool alt_held, bool ctrl_held, std::uint32_t time,
                          std::vector<WindowMessage>& out) {
    int key = virtual_key(scancode);
    if (key == 0) return;
    repeat = repeat || (down && keys_[key]);
    keys_[key] = down;
    // Keys pressed with Alt held, Alt itself and F10 are system keys.
    bool system = alt_held || key == vk::alt || key == vk::f10;
    WindowMessage m;
    m.message = down ? (system ? msg::system_key_down : msg::key_down) : (system ? msg::system_key_up : msg::key_up);
    m.wparam = static_cast<std::uint64_t>(key);
    m.lparam = (repeat ? (1ll << 30) : 0) | (down ? 0 : (1ll << 31)) | (alt_held ? (1ll << 29) : 0) | 1;
    m.time = time;
    out.push_back(m);
    // The desktop makes characters of these keys; text input does not.
    if (down && (key == vk::enter || key == vk::tab || key == vk::back || key == vk::escape)) {
        WindowMessage c = m;
        c.message = system ? msg::system_character : msg::character;
        c.wparam = static_cast<std::uint64_t>(key);
        out.push_back(c);
    }
    // Ctrl with a letter makes its control character too (Ctrl+A 1 to
    // Ctrl+Z 26), whatever the layout; with Alt as well it makes none (that
    // is AltGr on many keyboards).
    if (down && ctrl_held && !alt_held && key >= 'A' && key <= 'Z') {
        WindowMessage c = m;
        c.message = msg::character;
        c.wparam = static_cast<std::uint64_t>(key - 'A' + 1);
        out.push_back(c);
    }
}

void InputTranslator::keys_held(const std::vector<int>& scancodes) {
    for (bool& k : keys_) k = false;
    for (int scancode : scancodes)
        if (int key = virtual_key(scancode)) keys_[key] = true;
}

void InputTranslator::text(const std::string& utf8, bool alt_held, std::uint32_t time,
                           std::vector<WindowMessage>& out) {
    for (char byte : utf8_to_cp1251(utf8)) {
        WindowMessage c;
        c.message = alt_held ? msg::system_character : msg::character;
        c.wparam = static_cast<unsigned char>(byte);
        c.lparam = 1;
        c.time = time;
        out.push_back(c);
    }
}

std::uint64_t InputTranslator::held_buttons() const {
    return (buttons_[1] ? 0x01u : 0u) | (buttons_[3] ? 0x02u : 0u) | (buttons_[2] ? 0x10u : 0u);
}

void InputTranslator::button(bool down, int button, int x, int y, std::uint32_t time,
                             std::vector<WindowMessage>& out) {
    if (button < 1 || button > 3) return;
    WindowMessage m;
    m.lparam = make_point_param(x, y);
    m.x = x;
    m.y = y;
    m.time = time;
    if (down) {
        bool is_double = !last_was_double_ && button == last_down_button_ &&
                         time - last_down_time_ <= static_cast<std::uint32_t>(double_click_time) &&
                         std::abs(x - last_down_x_) <= double_click_distance &&
                         std::abs(y - last_down_y_) <= double_click_distance;
        last_was_double_ = is_double;
        last_down_button_ = button;
        last_down_time_ = time;
        last_down_x_ = x;
        last_down_y_ = y;
        buttons_[button] = true;
        if (button == 1) m.message = is_double ? msg::left_button_double_click : msg::left_button_down;
        else if (button == 3) m.message = is_double ? msg::right_button_double_click : msg::right_button_down;
        else m.message = is_double ? msg::middle_button_double_click : msg::middle_button_down;
    } else {
        buttons_[button] = false;
        m.message = button == 1 ? msg::left_button_up : button == 3 ? msg::right_button_up : msg::middle_button_up;
    }
    m.wparam = held_buttons();
    out.push_back(m);
}

void InputTranslator::motion(int x, int y, std::uint32_t time, std::vector<WindowMessage>& out) {
    WindowMessage m;
    m.message = msg::mouse_move;
    m.wparam = held_buttons();
    m.lparam = make_point_param(x, y);
    m.x = x;
    m.y = y;
    m.time = time;
    out.push_back(m);
}

void InputTranslator::wheel(int steps, int x, int y, std::uint32_t time, std::vector<WindowMessage>& out) {
    if (steps == 0) return;
    WindowMessage m;
    m.message = msg::mouse_wheel;
    std::uint16_t delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(steps * 120));
    m.wparam = (static_cast<std::uint64_t>(delta) << 16) | held_buttons();
    m.lparam = make_point_param(x, y);
    m.x = x;
    m.y = y;
    m.time = time;
    out.push_back(m);
}

// ---- Hover tracking ----

void HoverTracker::request(std::uint32_t now) {
    armed_ = true;
    anchor_x_ = x_;
    anchor_y_ = y_;
    since_ = now;
}

void HoverTracker::moved(int x, int y, bool inside, std::uint32_t now) {
    x_ = x;
    y_ = y;
    inside_ = inside;
    if (armed_ && (std::abs(x - anchor_x_) > hover_width / 2 || std::abs(y - anchor_y_) > hover_height / 2)) {
        anchor_x_ = x;
        anchor_y_ = y;
        since_ = now;
    }
}

void HoverTracker::left() {
    inside_ = false;
    armed_ = false;
}

bool HoverTracker::due(std::uint32_t now, int& x, int& y) {
    if (!armed_ || !inside_ || ticks_elapsed(since_, now) < hover_time_ms) return false;
    armed_ = false;
    x = x_;
    y = y_;
    return true;
}

// ---- The SDL message source ----

void WindowMessageSource::track_hover() { hover_.request(platform::ticks_ms()); }

void WindowMessageSource::note_pointer(int x, int y, std::uint32_t now) {
    int width = 0, height = 0;
    window_.client_size(width, height);
    hover_.moved(x, y, x >= 0 && y >= 0 && x < width && y < height, now);
}

bool WindowMessageSource::next_message(WindowMessage& out) {
    if (pending_.empty()) pump();
    if (pending_.empty()) return false;
    out = pending_.front();
    pending_.pop_front();
    return true;
}

void WindowMessageSource::pump() {
    std::vector<WindowMessage> out;
    const std::uint32_t own_id = window_.id();
    SDL_Event event;
    // The main loop asks several times per frame; reading the window
    // system's connection each time costs system calls for nothing. Its
    // events are read at most once a millisecond; what is queued already
    // (events pushed by the program too) is taken every time.
    if (const std::uint32_t tick = SDL_GetTicks(); !pumped_ || tick != last_pump_) {
        SDL_PumpEvents();
        last_pump_ = tick;
        pumped_ = true;
    }
    while (out.empty() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        std::uint32_t time = SDL_GetTicks();
        bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
        switch (event.type) {
            case SDL_QUIT: {
                WindowMessage m;
                m.message = msg::close;
                m.time = time;
                out.push_back(m);
                break;
            }
            case SDL_WINDOWEVENT: {
                if (event.window.windowID != own_id) break;
                WindowMessage m;
                m.time = time;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: m.message = msg::close; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: {
                        // The keys held as the window gets the keyboard
                        // (SDL's state, and its presses waiting in the queue
                        // read with the focus): SDL presses them again for
                        // the window (a window made anew while Alt+Enter is
                        // held gets Alt again), which are repeats.
                        int count = 0;
                        const Uint8* state = SDL_GetKeyboardState(&count);
                        std::vector<int> held;
                        for (int scancode = 0; state && scancode < count; ++scancode)
                            if (state[scancode]) held.push_back(scancode);
                        SDL_Event waiting[32];
                        const int presses = SDL_PeepEvents(waiting, 32, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
                        for (int i = 0; i < presses; ++i)
                            if (waiting[i].key.windowID == own_id) held.push_back(waiting[i].key.keysym.scancode);
                        translator_.keys_held(held);
                        m.message = msg::activate_app;
                        m.wparam = 1;
                        break;
                    }
                    case SDL_WINDOWEVENT_FOCUS_LOST: m.message = msg::activate_app; m.wparam = 0; break;
                    case SDL_WINDOWEVENT_MINIMIZED: m.message = msg::size; m.wparam = size_minimized; break;
                    case SDL_WINDOWEVENT_MAXIMIZED: m.message = msg::size; m.wparam = size_maximized; break;
                    case SDL_WINDOWEVENT_RESTORED: m.message = msg::size; m.wparam = size_restored; break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        // The new client size. Maximising has its own message
                        // (it switches to full screen), so only minimised is told.
                        const bool minimised = (SDL_GetWindowFlags(sdl(window_.native())) & SDL_WINDOW_MINIMIZED) != 0;
                        m.message = msg::size;
                        m.wparam = minimised ? size_minimized : size_restored;
                        m.lparam = make_point_param(event.window.data1, event.window.data2);
                        break;
                    }
                    case SDL_WINDOWEVENT_MOVED:
                        m.message = msg::move;
                        m.lparam = make_point_param(event.window.data1, event.window.data2);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: m.message = msg::paint; break;
                    case SDL_WINDOWEVENT_LEAVE: {
                        // Where the pointer was last seen inside.
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        m.message = msg::mouse_leave;
                        m.x = x;
                        m.y = y;
                        hover_.left();
                        break;
                    }
                    default: break;
                }
                if (m.message) out.push_back(m);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (event.key.windowID != own_id) break;
                // Alt as it was held with this key (the state now may be later:
                // keys that come together are read together).
                translator_.key(event.type == SDL_KEYDOWN, event.key.keysym.scancode, event.key.repeat != 0,
                                (event.key.keysym.mod & KMOD_ALT) != 0, (event.key.keysym.mod & KMOD_CTRL) != 0,
                                time, out);
                break;
            case SDL_TEXTINPUT:
                if (event.text.windowID != own_id) break;
                translator_.text(event.text.text, alt, time, out);
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.windowID != own_id) break;
                translator_.motion(event.motion.x, event.motion.y, time, out);
                note_pointer(event.motion.x, event.motion.y, platform::ticks_ms());
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.windowID != own_id) break;
                int button = event.button.button == SDL_BUTTON_LEFT     ? 1
                             : event.button.button == SDL_BUTTON_MIDDLE ? 2
                             : event.button.button == SDL_BUTTON_RIGHT  ? 3
                                                                        : 0;
                translator_.button(event.type == SDL_MOUSEBUTTONDOWN, button, event.button.x, event.button.y, time,
                                   out);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (event.wheel.windowID != own_id) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                translator_.wheel(steps, x, y, time, out);
                break;
            }
            default:
                break;
        }
    }
    // The pointer has rested: the hover asked for, once SDL's queue is read
    // (a move waiting there would have started the hover time again).
    if (int x = 0, y = 0; out.empty() && hover_.due(platform::ticks_ms(), x, y)) {
        WindowMessage m;
        m.message = msg::mouse_hover;
        m.wparam = translator_.held_buttons();
        m.lparam = make_point_param(x, y);
        m.x = x;
        m.y = y;
        m.time = SDL_GetTicks();
        out.push_back(m);
    }
    // The 10 ms timer: whether the cursor is inside the client area.
    std::uint32_t now = SDL_GetTicks();
    if (out.empty() && (!timer_started_ || now - last_timer_ >= 10)) {
        timer_started_ = true;
        last_timer_ = now;
        WindowMessage m;
        m.message = msg::timer;
        m.wparam = 100;
        m.time = now;
        SDL_Window* focus = SDL_GetMouseFocus();
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        m.x = x;
        m.y = y;
        m.lparam = (focus && SDL_GetWindowID(focus) == own_id) ? 1 : 0;
        out.push_back(m);
    }
    for (auto& m : out) pending_.push_back(m);
}

// ---- Cursors ----

namespace {

// 32 x 32 pictures of the two hand cursors: 'X' outline (black), '.' fill
// (white), anything else transparent.
const char* const pointing_hand[32] = {
    "          XX                    ", "         X..X                   ", "         X..X                   ",
    "         X..X                   ", "         X..X                   ", "         X..XXX                 ",
    "         X..X..XXX              ", "         X..X..X..XX            ", "      XX X..X..X..X.X           ",
    "     X..XX........X.X          ", "     X...X..........X           ", "      X.............X           ",
    "      X.............X           ", "       X............X           ", "       X...........X            ",
    "        X..........X            ", "        X.........X             ", "         X........X             ",
    "         X........X             ", "         XXXXXXXXXX             ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};
const char* const open_hand[32] = {
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "               XX               ",
    "           XX X..X XX           ", "          X..XX..XX..X          ", "          X..XX..XX..X X        ",
    "          X..XX..XX..XX.X       ", "        XXX..XX..XX..XX.X       ", "       X..X..XX..XX..X..X       ",
    "       X..X.....X...X...X       ", "        X.X.............X       ", "        X...............X       ",
    "         X..............X       ", "         X.............X        ", "          X............X        ",
    "          X...........X         ", "           X..........X         ", "           X..........X         ",
    "           XXXXXXXXXXXX         ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};

SDL_Cursor* make_image_cursor(const char* const picture[32], int hot_x, int hot_y) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < 32; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        const std::size_t length = std::strlen(picture[y]);
        for (int x = 0; x < 32; ++x) {
            char c = static_cast<std::size_t>(x) < length ? picture[y][x] : ' ';
            row[x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0x00000000u;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    return cursor;
}

}  // namespace

void set_system_cursor(int kind) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    static SDL_Cursor* cursors[13] = {};
    if (kind == 11 || kind == 12) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (kind < 0 || kind > 10) kind = 0;
    if (!cursors[kind]) {
        switch (kind) {
            case 1: cursors[kind] = make_image_cursor(pointing_hand, 11, 4); break;
            case 2: cursors[kind] = make_image_cursor(open_hand, 15, 10); break;
            case 3: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM); break;
            case 4: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO); break;
            case 5: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL); break;
            case 6: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW); break;
            case 7: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS); break;
            case 8: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE); break;
            case 9: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE); break;
            case 10: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT); break;
            default: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW); break;
        }
    }
    if (cursors[kind]) SDL_SetCursor(cursors[kind]);
    SDL_ShowCursor(SDL_ENABLE);
}

void capture_mouse(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

// ---- Input put into SDL's queue ----

void push_key_event(const Window& window, bool down, int scancode, HeldModifiers held) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = window.id();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = static_cast<Uint16>((held.ctrl ? KMOD_LCTRL : 0) | (held.alt ? KMOD_LALT : 0) |
                                               (held.shift ? KMOD_LSHIFT : 0));
    SDL_PushEvent(&event);
}

void push_text_event(const Window& window, const std::string& utf8) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = window.id();
    std::strncpy(event.text.text, utf8.c_str(), sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void push_pointer_motion(const Window& window, int x, int y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.windowID = window.id();
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void push_pointer_left(const Window& window) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = window.id();
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&event);
}

}  // namespace platform
