// The main window's place on the desktop (see window_placement.h).
#include "framework/app/window_placement.h"

#include <algorithm>
#include <cstdint>

#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel placement_log("Lark.Window", tovre::log_information);

// Half-open test: the area's left and top edges count as inside, its right and bottom edges as
// outside; the sums are taken in 64 bits so that x plus width cannot overflow an int.
bool placement_holds(const platform::ScreenRect& area, std::int64_t x, std::int64_t y) {
    return x >= area.x && y >= area.y && x < std::int64_t(area.x) + area.width &&
           y < std::int64_t(area.y) + area.height;
}

}  // namespace

// A preferred corner of -1,-1 means no place yet: centred across, and 0.382 of the free height
// down (usable area 1920x1040 at 0,0 with an 800x600 frame gives 560,168). Any other corner is
// kept 4 pixels inside the area, the right and bottom limits applied last, so they win when the
// frame is larger than the area.
void place_window(const platform::ScreenRect& work, int outer_width, int outer_height, int preferred_x,
                  int preferred_y, int& x, int& y) {
    if (preferred_x == -1 && preferred_y == -1) {
        x = work.x + (work.width - outer_width) / 2;
        y = work.y + static_cast<int>((work.height - outer_height) * 0.382);
        return;
    }
    x = std::max(preferred_x, work.x + 4);
    y = std::max(preferred_y, work.y + 4);
    if (x + outer_width >= work.x + work.width - 4) x = work.x + work.width - outer_width - 4;
    if (y + outer_height >= work.y + work.height - 4) y = work.y + work.height - outer_height - 4;
}

platform::ScreenRect centred_on_desktop(const platform::ScreenRect& desktop, const platform::ScreenRect& frame) {
    platform::ScreenRect centred = frame;
    // Taken in 64 bits; the result lies left of or above the desktop when the frame is larger than
    // it.
    centred.x = static_cast<int>(desktop.x + (std::int64_t(desktop.width) - frame.width) / 2);
    centred.y = static_cast<int>(desktop.y + (std::int64_t(desktop.height) - frame.height) / 2);
    return centred;
}

platform::ScreenRect WindowPlacement::frame_place(const std::vector<platform::DesktopArea>& desktops,
                                                  int outer_width, int outer_height) const {
    platform::DesktopArea desktop;
    if (desktops.empty()) {
        // With no desktop known, an area 8 pixels larger than the frame at the origin; an unplaced
        // frame then lands at 4,3.
        desktop.bounds = desktop.usable = {0, 0, outer_width + 8, outer_height + 8};
    } else {
        // The desktop the preferred frame's middle lies on; the primary one
        // when it lies on none (or the window was never placed).
        desktop = desktops.front();
        if (placed()) {
            // The middle of the frame at its preferred corner, with the outer size being placed
            // now.
            const std::int64_t middle_x = std::int64_t(preferred_x_) + outer_width / 2;
            const std::int64_t middle_y = std::int64_t(preferred_y_) + outer_height / 2;
            for (const platform::DesktopArea& area : desktops) {
                if (placement_holds(area.bounds, middle_x, middle_y)) {
                    desktop = area;
                    break;
                }
            }
        }
    }
    platform::ScreenRect frame{0, 0, outer_width, outer_height};
    place_window(desktop.usable, outer_width, outer_height, preferred_x_, preferred_y_, frame.x, frame.y);
    // Centring overrides the place just found and uses the whole desktop, not its usable part.
    if (centred_) frame = centred_on_desktop(desktop.bounds, frame);
    return frame;
}

void WindowPlacement::place_new(platform::Window& window, int width, int height, const WindowFrame& own) {
    // Without a frame of its own, the size is estimated from the frame that the last settle saw.
    const WindowFrame frame = own == WindowFrame{} ? known_frame_ : own;
    const platform::ScreenRect place = frame_place(platform::desktop_areas(), width + frame.left + frame.right,
                                                   height + frame.top + frame.bottom);
    window.move(place.x + own.left, place.y + own.top);
    // Left pending so that settle() places it again once the real frame is known.
    pending_ = true;
}

bool WindowPlacement::settle(platform::Window& window, int width, int height, const WindowFrame& frame) {
    if (!pending_ || !window.is_open()) return false;
    // The pending state is kept, so a later framed move still settles the window.
    if (frame == WindowFrame{}) return false;  // not framed (yet)
    pending_ = false;
    known_frame_ = frame;
    const platform::ScreenRect place = frame_place(platform::desktop_areas(), width + frame.left + frame.right,
                                                   height + frame.top + frame.bottom);
    int client_x = 0, client_y = 0;
    window.position(client_x, client_y);
    // Already where the real frame puts it: no move and no log line.
    if (client_x == place.x + frame.left && client_y == place.y + frame.top) return false;
    placement_log.entry() << "The window is framed " << frame.left << "," << frame.top << "," << frame.right << ","
                          << frame.bottom << ": placed again" << std::endl;
    window.move(place.x + frame.left, place.y + frame.top);
    return true;
}

void WindowPlacement::note_moved(int client_x, int client_y, const WindowFrame& frame) {
    // The client corner less the frame gives the frame's corner: client 110,130 with a left frame
    // of 8 and a top of 30 gives 102,100.
    preferred_x_ = client_x - frame.left;
    preferred_y_ = client_y - frame.top;
}

}  // namespace Lark
