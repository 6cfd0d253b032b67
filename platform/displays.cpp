// SDL's video and the desktop's displays (see window.h): starting and ending
// the video system, the primary display's whole and usable areas (panels
// left out) and every display's, a desktop size injected for tests
// (display_faults.h) or a list of displays set for tests in place of the
// system's. Lacks the displays' work areas as a desktop would report them
// where SDL cannot read them (the whole display stands for its usable part
// then) and any notice of displays added or removed while the program runs.
#include "platform/window.h"
#include "platform/display_faults.h"

#include <utility>
#include <vector>

#include <SDL.h>

namespace platform {

namespace {

// The displays a test set in place of the system's (empty: none).
std::vector<DesktopArea>& window_test_desktop_areas() {
    static std::vector<DesktopArea> areas;
    return areas;
}

// A desktop size injected for tests replaces the real one (the work area
// then is the whole desktop).
bool window_injected_desktop(ScreenRect& out) {
    const DisplayFaults* faults = display_faults();
    if (!faults || faults->desktop_width <= 0 || faults->desktop_height <= 0) return false;
    out = {0, 0, faults->desktop_width, faults->desktop_height};
    return true;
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

}  // namespace platform
