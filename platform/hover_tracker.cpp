// The desktop's hover tracking on the pointer's reports (see window.h): a
// request armed where the pointer is, the time started again by a move out
// of the hover rectangle, one hover due once the pointer has rested inside
// the client area for the hover time, the request ended by the pointer
// leaving. Pure: the time comes from the caller. Lacks the desktop's own
// hover time and rectangle (400 ms and 4 x 4 pixels, the usual defaults,
// stand for them) and hover outside the client area.
#include "platform/window.h"

#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"

namespace platform {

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

}  // namespace platform
