// Input as window messages (see window.h): keys with the desktop's
// virtual-key codes (letters by their symbol in the active layout, the
// other keys by their place on the keyboard) and the characters the
// desktop's key translation adds (Enter, Tab, Backspace, Escape, and Ctrl
// with a letter), typed text as windows-1251 character messages, mouse
// moves, buttons with double clicks made from time and distance, and the
// wheel in units of 120. Pure: no SDL call, so tests feed it directly.
// Lacks the desktop's own double-click time and distance (the usual
// defaults stand for them), the layout's own virtual keys for punctuation
// (those keys are known by their place on a US keyboard), the scan code
// and extended-key bit in a key message's parameter, and the X buttons.
#include "platform/window.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/system.h"

namespace platform {

int InputTranslator::virtual_key(KeyOnBoard key) {
    if (key.keycode >= SDLK_a && key.keycode <= SDLK_z) return 'A' + (key.keycode - SDLK_a);
    const int scancode = key.scancode;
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

void InputTranslator::key(bool down, KeyOnBoard on_board, bool repeat, bool alt_held, bool ctrl_held,
                          std::uint32_t time, std::vector<WindowMessage>& out) {
    int key = virtual_key(on_board);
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

void InputTranslator::keys_held(const std::vector<KeyOnBoard>& keys) {
    for (bool& k : keys_) k = false;
    for (KeyOnBoard on_board : keys)
        if (int key = virtual_key(on_board)) keys_[key] = true;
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

}  // namespace platform
