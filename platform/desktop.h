// Desktop services: the clipboard's text and opening a web page in the
// user's browser. Text crosses the boundary as windows-1251 inside and UTF-8
// outside. Over SDL2 (SDL_SetClipboardText, SDL_OpenURL); needs SDL's video
// to be started for the clipboard. Lacks other clipboard formats.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The longest clipboard text taken in (bytes of windows-1251 text).
constexpr std::size_t clipboard_text_limit = 64 * 1024;

// Puts windows-1251 text on the clipboard; false when it cannot.
bool set_clipboard_text(const std::string& text);
// The clipboard's text as windows-1251, cut to clipboard_text_limit bytes;
// empty when there is none.
std::string get_clipboard_text();

// True for an absolute http or https address without blanks or control
// characters; only such addresses are ever opened.
bool is_openable_url(const std::string& url);
// Asks the desktop to open the address in the browser; false when the
// address is refused or the desktop cannot open it.
bool open_url(const std::string& url);

}  // namespace platform
