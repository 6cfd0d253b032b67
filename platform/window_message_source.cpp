// The window's message source over SDL's event queue (see window.h): SDL's
// events of the program's window turned into the framework's window
// messages one event at a time (the close request, activation, size, move,
// paint, the pointer leaving, keys, text, the mouse), then the hover once
// the pointer has rested, and a 10 ms timer telling whether the cursor is
// inside. The window system's connection is read at most once a
// millisecond. Lacks messages for other windows (SDL's events of other
// windows are dropped), non-client messages, display changes and the
// desktop's session end.
#include "platform/window.h"

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/clock.h"

namespace platform {

namespace {

// The window of an event that belongs to one (0 for the others).
std::uint32_t window_of_sdl_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        default: return 0;
    }
}

// The main loop asks several times per frame; reading the window system's
// connection each time costs system calls for nothing. Its events are read
// at most once a millisecond; what is queued already (events pushed by the
// program too) is taken every time.
void read_window_system_events(bool& pumped, std::uint32_t& last_pump) {
    if (const std::uint32_t tick = SDL_GetTicks(); !pumped || tick != last_pump) {
        SDL_PumpEvents();
        last_pump = tick;
        pumped = true;
    }
}

// The keys held as the window gets the keyboard (SDL's state, and its
// presses waiting in the queue read with the focus): SDL presses them again
// for the window (a window made anew while Alt+Enter is held gets Alt
// again), which are repeats.
std::vector<KeyOnBoard> keys_held_at_focus(std::uint32_t own_id) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    std::vector<KeyOnBoard> held;
    for (int scancode = 0; state && scancode < count; ++scancode)
        if (state[scancode]) held.push_back({scancode, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))});
    SDL_Event waiting[32];
    const int presses = SDL_PeepEvents(waiting, 32, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    for (int i = 0; i < presses; ++i) {
        const SDL_KeyboardEvent& press = waiting[i].key;
        if (press.windowID == own_id) held.push_back({press.keysym.scancode, press.keysym.sym});
    }
    return held;
}

// The message of an event of the program's window (none for the events
// that have none); the keyboard's arrival tells the translator the keys
// held, the pointer's leaving ends a hover request.
void window_event_messages(const SDL_WindowEvent& event, const Window& window, InputTranslator& translator,
                           HoverTracker& hover, std::uint32_t time, std::vector<WindowMessage>& out) {
    WindowMessage m;
    m.time = time;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: m.message = msg::close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            translator.keys_held(keys_held_at_focus(window.id()));
            m.message = msg::activate_app;
            m.wparam = 1;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m.message = msg::activate_app; m.wparam = 0; break;
        case SDL_WINDOWEVENT_MINIMIZED: m.message = msg::size; m.wparam = size_minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED: m.message = msg::size; m.wparam = size_maximized; break;
        case SDL_WINDOWEVENT_RESTORED: m.message = msg::size; m.wparam = size_restored; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The new client size. Maximising has its own message (it
            // switches to full screen), so only minimised is told.
            SDL_Window* sdl_window = reinterpret_cast<SDL_Window*>(window.native());
            const bool minimised = (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MINIMIZED) != 0;
            m.message = msg::size;
            m.wparam = minimised ? size_minimized : size_restored;
            m.lparam = make_point_param(event.data1, event.data2);
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
            m.message = msg::move;
            m.lparam = make_point_param(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED: m.message = msg::paint; break;
        case SDL_WINDOWEVENT_LEAVE: {
            // Where the pointer was last seen inside.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            m.message = msg::mouse_leave;
            m.x = x;
            m.y = y;
            hover.left();
            break;
        }
        default: break;
    }
    if (m.message) out.push_back(m);
}

// A key as SDL reports it (its place and its symbol in the layout), with
// Alt and Ctrl as they were held with it (the state now may be later: keys
// that come together are read together).
void key_event_messages(const SDL_KeyboardEvent& event, InputTranslator& translator, std::uint32_t time,
                        std::vector<WindowMessage>& out) {
    translator.key(event.type == SDL_KEYDOWN, {event.keysym.scancode, event.keysym.sym}, event.repeat != 0,
                   (event.keysym.mod & KMOD_ALT) != 0, (event.keysym.mod & KMOD_CTRL) != 0, time, out);
}

void button_event_messages(const SDL_MouseButtonEvent& event, InputTranslator& translator, std::uint32_t time,
                           std::vector<WindowMessage>& out) {
    const int button = event.button == SDL_BUTTON_LEFT     ? 1
                       : event.button == SDL_BUTTON_MIDDLE ? 2
                       : event.button == SDL_BUTTON_RIGHT  ? 3
                                                           : 0;
    translator.button(event.type == SDL_MOUSEBUTTONDOWN, button, event.x, event.y, time, out);
}

// The wheel turned where the pointer is now.
void wheel_event_messages(const SDL_MouseWheelEvent& event, InputTranslator& translator, std::uint32_t time,
                          std::vector<WindowMessage>& out) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    const int steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    translator.wheel(steps, x, y, time, out);
}

// The pointer has rested: the hover asked for, with the buttons held.
void add_hover_message_if_due(HoverTracker& hover, const InputTranslator& translator,
                              std::vector<WindowMessage>& out) {
    int x = 0, y = 0;
    if (!hover.due(platform::ticks_ms(), x, y)) return;
    WindowMessage m;
    m.message = msg::mouse_hover;
    m.wparam = translator.held_buttons();
    m.lparam = make_point_param(x, y);
    m.x = x;
    m.y = y;
    m.time = SDL_GetTicks();
    out.push_back(m);
}

// The 10 ms timer: whether the cursor is inside the client area.
void add_timer_message_if_due(bool& started, std::uint32_t& last, std::uint32_t own_id,
                              std::vector<WindowMessage>& out) {
    const std::uint32_t now = SDL_GetTicks();
    if (started && now - last < 10) return;
    started = true;
    last = now;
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

}  // namespace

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
    read_window_system_events(pumped_, last_pump_);
    // SDL's events one by one until one makes messages.
    const std::uint32_t own_id = window_.id();
    SDL_Event event;
    while (out.empty() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event.type != SDL_QUIT && window_of_sdl_event(event) != own_id) continue;
        const std::uint32_t time = SDL_GetTicks();
        switch (event.type) {
            case SDL_QUIT: {
                WindowMessage m;
                m.message = msg::close;
                m.time = time;
                out.push_back(m);
                break;
            }
            case SDL_WINDOWEVENT: window_event_messages(event.window, window_, translator_, hover_, time, out); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key_event_messages(event.key, translator_, time, out); break;
            case SDL_TEXTINPUT:
                translator_.text(event.text.text, (SDL_GetModState() & KMOD_ALT) != 0, time, out);
                break;
            case SDL_MOUSEMOTION:
                translator_.motion(event.motion.x, event.motion.y, time, out);
                note_pointer(event.motion.x, event.motion.y, platform::ticks_ms());
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: button_event_messages(event.button, translator_, time, out); break;
            case SDL_MOUSEWHEEL: wheel_event_messages(event.wheel, translator_, time, out); break;
            default: break;
        }
    }
    // The hover once SDL's queue is read (a move waiting there would have
    // started the hover time again), else the timer.
    if (out.empty()) add_hover_message_if_due(hover_, translator_, out);
    if (out.empty()) add_timer_message_if_due(timer_started_, last_timer_, own_id, out);
    for (auto& m : out) pending_.push_back(m);
}

}  // namespace platform
