// Clipboard and browser over SDL2.
#include "platform/desktop.h"

#include <SDL.h>

#include "platform/system.h"

namespace platform {

bool set_clipboard_text(const std::string& text) {
    // Without SDL video running there is no clipboard to reach, so the call fails early.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(to_display_utf8(text).c_str()) == 0;
}

std::string get_clipboard_text() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return {};
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return {};
    // Bound the UTF-8 first (a windows-1251 byte takes at most 3 bytes of
    // UTF-8 here), then the converted text.
    std::size_t length = 0;
    while (length < clipboard_text_limit * 4 && utf8[length]) ++length;
    std::string bounded(utf8, length);
    SDL_free(utf8);
    std::string text = utf8_to_cp1251(bounded);
    // Conversion can still yield more than the limit, so the text is cut to clipboard_text_limit
    // bytes.
    if (text.size() > clipboard_text_limit) text.resize(clipboard_text_limit);
    return text;
}

bool is_openable_url(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    std::size_t rest;
    if (lower.rfind("https://", 0) == 0) rest = 8;
    else if (lower.rfind("http://", 0) == 0) rest = 7;
    else return false;
    // A bare scheme with nothing after it, or an address over 2048 bytes, is refused.
    if (url.size() <= rest || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F || c >= 0x80) return false;
    return true;
}

bool open_url(const std::string& url) {
    if (!is_openable_url(url)) return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace platform
