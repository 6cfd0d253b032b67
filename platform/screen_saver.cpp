// The desktop's screen saver over X11 and SDL (see screen_saver.h).
#include "platform/screen_saver.h"

#include <cstring>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {

// The X server's answers, over a connection opened on first use. A server
// that cannot be reached is not tried again.
class X11ScreenSaver : public DesktopScreenSaver {
public:
    ~X11ScreenSaver() override {
        if (info_) XFree(info_);
        if (display_) XCloseDisplay(display_);
    }

    ScreenSaverSettings settings() override {
        ScreenSaverSettings out;
        Display* d = connection();
        if (!d) return out;
        int timeout = 0, interval = 0, prefer_blanking = 0, allow_exposures = 0;
        XGetScreenSaver(d, &timeout, &interval, &prefer_blanking, &allow_exposures);
        out.timeout_seconds = timeout > 0 ? timeout : 0;
        out.active = timeout > 0;
        return out;
    }

    bool running() override { return query() && info_->state == ScreenSaverOn; }

    bool idle_ms(std::uint32_t& ms) override {
        if (!query()) return false;
        ms = static_cast<std::uint32_t>(info_->idle);
        return true;
    }

private:
    // Only while SDL's video runs on X11: a test on the dummy driver must
    // not see the developer's own desktop.
    Display* connection() {
        if (display_) return display_;
        if (tried_) return nullptr;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
        tried_ = true;
        display_ = XOpenDisplay(nullptr);
        if (!display_) return nullptr;
        int event_base = 0, error_base = 0;
        if (XScreenSaverQueryExtension(display_, &event_base, &error_base)) info_ = XScreenSaverAllocInfo();
        return display_;
    }

    bool query() {
        Display* d = connection();
        return d && info_ && XScreenSaverQueryInfo(d, DefaultRootWindow(d), info_) != 0;
    }

    Display* display_ = nullptr;
    XScreenSaverInfo* info_ = nullptr;
    bool tried_ = false;
};

DesktopScreenSaver* replacement = nullptr;

}  // namespace

DesktopScreenSaver& desktop_screen_saver() {
    static X11ScreenSaver desktop;
    return replacement ? *replacement : desktop;
}

void set_desktop_screen_saver(DesktopScreenSaver* service) { replacement = service; }

void allow_desktop_screen_saver(bool allow) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (allow) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

bool desktop_screen_saver_allowed() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsScreenSaverEnabled(); }

}  // namespace platform
