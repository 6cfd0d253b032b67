// The developer keys and what they reach (switched on and off with
// Ctrl+Alt+D): the overlay in the frame's corner (F3 shows it, Shift+F3
// cycles its mode), the section profiler (F2), 3D on and off and the video
// statistics (Shift+F8, F8), the speed and single-step controls (F10),
// screenshots and the image dump (F11, Shift+F11), and the tunable-constant
// reload (Alt+R).
//
// The application owns one (LarkAppBase::developer_tools()) and wires it:
// its message step hands the keys over (LarkAppBase::debug_key_down), its
// draw draws the overlay while it is on. The keys reach the aids through
// the application's own operations (save_screenshot, write_image_dump,
// show_video_stats, reload_tunable_constants), which an application may
// replace; the bodies here are what they do by default.
#pragma once

#include <memory>
#include <string>

namespace Lark {

class DeveloperOverlay;
class LarkAppBase;

class DeveloperTools {
public:
    explicit DeveloperTools(LarkAppBase& app);
    ~DeveloperTools();
    DeveloperTools(const DeveloperTools&) = delete;
    DeveloperTools& operator=(const DeveloperTools&) = delete;

    // The overlay is drawn over every frame while it is on; its mode: 0
    // frame rate, 1 mouse position.
    bool overlay_on = false;
    int overlay_mode = 0;
    // Made at its first use.
    DeveloperOverlay& overlay();
    // Its images go (before the display they were made for).
    void drop_overlay();

    // A developer key pressed (the virtual-key code); true when the key was
    // used up.
    bool key_down(int key);
    // The overlay step of a drawn frame: the overlay images are brought up
    // to date and drawn into the screen image (when there is one).
    void draw_overlay();
    // The screen as a PNG in the user's folder; the path, empty when none.
    std::string save_screenshot();
    // Every image of the application with an HTML page in the user's folder.
    std::string write_image_dump();
    void show_video_stats();
    // The tunable constants re-read from their source files; true when
    // something changed.
    bool reload_tunable_constants();

private:
    LarkAppBase& app_;
    std::unique_ptr<DeveloperOverlay> overlay_;
};

}  // namespace Lark
