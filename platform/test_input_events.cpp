// Input put into SDL's event queue for the program's window, as the window
// system would report it (see window.h): key presses and releases by scan
// code, with their symbol in the active layout or in another one, and the
// modifiers held, typed text, pointer moves and the pointer leaving. Tests
// drive the player's whole input path with them; nothing happens without
// video. Lacks mouse buttons and the wheel, and does not change SDL's own
// record of the keys and modifiers held.
#include "platform/window.h"

#include <cstring>
#include <string>

#include <SDL.h>

namespace platform {

void push_key_event(const Window& window, bool down, int scancode, HeldModifiers held) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    push_key_event(window, down, {scancode, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))}, held);
}

void push_key_event(const Window& window, bool down, KeyOnBoard key, HeldModifiers held) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = window.id();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(key.scancode);
    event.key.keysym.sym = key.keycode;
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
