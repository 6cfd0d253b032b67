// The desktop's screen saver: how it is set (its time-out and whether it is
// switched on at all), whether it shows now, and how long keyboard and
// mouse have been left alone anywhere on the desktop; and whether the
// program lets it start while the program's windows show.
//
// On X11 the X server answers over a connection of its own: the core
// screen-saver settings (time-out 0 means switched off), and the
// MIT-SCREEN-SAVER extension for the saver's state and the idle time.
// It is asked only while SDL's video runs on the "x11" driver. Anywhere
// else (headless, the dummy driver, Wayland without X) nothing answers:
// the saver counts as switched off and the idle time is unknown.
//
// SDL switches the saver off when video starts; allow_desktop_screen_saver
// switches it back on (or off again). Main thread only.
#pragma once

#include <cstdint>

namespace platform {

struct ScreenSaverSettings {
    bool active = false;      // a saver is switched on
    int timeout_seconds = 0;  // after this much idle time it starts
};

class DesktopScreenSaver {
public:
    virtual ~DesktopScreenSaver() = default;
    virtual ScreenSaverSettings settings() = 0;
    // The saver shows now.
    virtual bool running() = 0;
    // Milliseconds since the last keyboard or mouse input on the desktop;
    // false when the desktop does not say.
    virtual bool idle_ms(std::uint32_t& ms) = 0;
};

// The service in use: the desktop's, or the one a test put in its place.
DesktopScreenSaver& desktop_screen_saver();
// Puts a service in place of the desktop's (null: the desktop's again).
void set_desktop_screen_saver(DesktopScreenSaver* service);

// Lets the desktop's saver start while video runs (true) or keeps it off.
// Nothing happens before video starts.
void allow_desktop_screen_saver(bool allow);
// What SDL says: the desktop's saver may start (false before video starts).
bool desktop_screen_saver_allowed();

}  // namespace platform
