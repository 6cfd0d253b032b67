// The program's desktop window over SDL2 (see window.h): made hidden,
// windowed or as a borderless window over the whole first display, with its
// title, its icon (the one set for every window as a window class's) and
// its place and size on the desktop. Lacks window classes (one icon stands
// for the class's), an invisible second window and non-client messages;
// the frame's sizes are known only once a window manager has framed the
// window.
#include "platform/window.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/presenter.h"
#include "platform/system.h"

namespace platform {

namespace {

SDL_Window* sdl_window_of(void* window) { return static_cast<SDL_Window*>(window); }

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

}  // namespace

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
    if (window_) SDL_DestroyWindow(sdl_window_of(window_));
    window_ = nullptr;
}

NativeWindow* Window::native() const { return reinterpret_cast<NativeWindow*>(window_); }

std::uint32_t Window::id() const { return window_ ? SDL_GetWindowID(sdl_window_of(window_)) : 0; }

void Window::show() {
    if (window_) SDL_ShowWindow(sdl_window_of(window_));
}

void Window::hide() {
    if (window_) SDL_HideWindow(sdl_window_of(window_));
}

void Window::raise() {
    if (!window_) return;
    if (SDL_GetWindowFlags(sdl_window_of(window_)) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdl_window_of(window_));
    SDL_RaiseWindow(sdl_window_of(window_));
}

void Window::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(sdl_window_of(window_), to_display_utf8(title).c_str());
}

bool Window::set_icon(const std::uint32_t* pixels, int width, int height) {
    if (!window_ || !pixels || width <= 0 || height <= 0) return false;
    // SDL copies the pixels; the surface only borrows them meanwhile.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return false;
    SDL_SetWindowIcon(sdl_window_of(window_), icon);
    SDL_FreeSurface(icon);
    return true;
}

void Window::position(int& x, int& y) const {
    x = y = 0;
    if (window_) SDL_GetWindowPosition(sdl_window_of(window_), &x, &y);
}

void Window::client_size(int& width, int& height) const { window_client_size(native(), width, height); }

void Window::border_sizes(int& top, int& left, int& bottom, int& right) const {
    top = left = bottom = right = 0;
    if (window_ && SDL_GetWindowBordersSize(sdl_window_of(window_), &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
}

void Window::move(int x, int y) {
    if (window_) SDL_SetWindowPosition(sdl_window_of(window_), x, y);
}

}  // namespace platform
