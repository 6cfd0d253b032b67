// Failure injection for the display services (tests): a desktop of another
// size, colour depth or refresh rate than the real one, display-mode changes
// refused, accelerated renderers refused or failing to draw triangles, video
// memory used up. The program
// never injects anything; with nothing injected every service reports the
// real system. Set on the main thread while no other thread makes surfaces.
#pragma once

#include <cstdint>

namespace platform {

struct DisplayFaults {
    // The desktop as query_desktop_mode, usable_desktop_area and
    // desktop_bounds report it (also without video running); a size of 0
    // or a value below 0 keeps the real one. The colour depth is the one
    // a window's surfaces are made with (another depth than the desktop's
    // has no known layout: the depth's usual one); a full screen's display
    // mode (change_display_mode) is refused by refuse_display_mode alone.
    int32_t desktop_width = 0;
    int32_t desktop_height = 0;
    int32_t desktop_bits_per_pixel = -1;
    int32_t desktop_refresh_hz = -1;
    // change_display_mode answers false.
    bool refuse_display_mode = false;
    // Renderer::create_on_surface fails.
    bool refuse_renderer = false;
    // Renderer::draw_triangles fails (with something to draw).
    bool refuse_triangles = false;
    // Surface::create of a video-memory surface fails (out of video memory).
    bool refuse_video_memory = false;
};

void inject_display_faults(const DisplayFaults& faults);
void clear_display_faults();
// The faults injected, or null.
const DisplayFaults* display_faults();

// Injects faults for the life of the object, then clears them.
class ScopedDisplayFaults {
public:
    explicit ScopedDisplayFaults(const DisplayFaults& faults) { inject_display_faults(faults); }
    ~ScopedDisplayFaults() { clear_display_faults(); }
    ScopedDisplayFaults(const ScopedDisplayFaults&) = delete;
    ScopedDisplayFaults& operator=(const ScopedDisplayFaults&) = delete;
};

}  // namespace platform
