// Where the application's main window goes on the desktop in a window, and
// the position it keeps for the next one. The framework places a new window
// at the preferred position (the frame's corner where the window last
// stood, kept inside the usable area of the desktop it lies on), or, never
// placed, across the middle and at 0.382 of the free height of the primary
// desktop; an application that wants it centred (the UI layer's) has the
// frame moved to the middle of the desktop it was placed on, whatever that
// desktop's origin. Sizes and places count the window manager's frame
// around the client area.
#pragma once

#include <vector>

namespace platform {
struct DesktopArea;
struct ScreenRect;
class Window;
}  // namespace platform

namespace Lark {

// The decoration around a window's client area, as the window manager
// reports it (none before it framed the window, and none without a window
// manager).
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const WindowFrame&) const = default;
};

class WindowPlacement {
public:
    // The preferred position: the frame's corner; (-1, -1) means never
    // placed.
    int preferred_x() const { return preferred_x_; }
    int preferred_y() const { return preferred_y_; }
    void set_preferred_x(int x) { preferred_x_ = x; }
    void set_preferred_y(int y) { preferred_y_ = y; }
    bool placed() const { return !(preferred_x_ == -1 && preferred_y_ == -1); }

    // The frame is centred on the desktop it is placed on (off: the
    // framework's own placing alone).
    void set_centred(bool on) { centred_ = on; }
    bool centred() const { return centred_; }

    // Where the frame of the outer size goes among the desktops (the
    // primary first; none: a desktop just large enough).
    platform::ScreenRect frame_place(const std::vector<platform::DesktopArea>& desktops, int outer_width,
                                     int outer_height) const;

    // Places a new window of the client size: with the frame it has (none
    // until a window manager framed it, which happens once it is shown) or,
    // when it has none, the one the last window got; the whole of it goes
    // where frame_place says (a window not framed yet is placed by its
    // frame's corner).
    void place_new(platform::Window& window, int width, int height, const WindowFrame& own);
    // A move of the window after place_new: once it is framed, it is placed
    // again when it does not stand where its frame's size puts it. True
    // when it was moved.
    bool settle(platform::Window& window, int width, int height, const WindowFrame& frame);
    // No placing left to settle (the window went, or is full screen).
    void forget_pending() { pending_ = false; }
    // The window's client area stands at (x, y): its frame's corner is the
    // preferred position from now on.
    void note_moved(int client_x, int client_y, const WindowFrame& frame);

private:
    int preferred_x_ = -1;
    int preferred_y_ = -1;
    bool centred_ = false;
    // The last frame a window manager gave a window (a new one is placed
    // with it).
    WindowFrame known_frame_;
    bool pending_ = false;
};

// Where a windowed main window of the outer size goes in the work area: the
// preferred position kept at least 4 pixels inside the area's edges, or,
// when never placed (-1, -1), centred across and at 0.382 of the free
// height down.
void place_window(const platform::ScreenRect& work, int outer_width, int outer_height, int preferred_x,
                  int preferred_y, int& x, int& y);

// The frame (x, y, width, height on the desktop) moved to the middle of the
// desktop, its size unchanged: left := desktop left + (desktop width -
// width) / 2, likewise top (halves rounded toward zero).
platform::ScreenRect centred_on_desktop(const platform::ScreenRect& desktop, const platform::ScreenRect& frame);

}  // namespace Lark
