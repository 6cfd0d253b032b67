// The logo screen: the publisher's and the developer's logo pictures
// ("data//logo//publisher", "publisher2", "developer"; a missing one is
// skipped) fade in and out one after another; a click or a key skips the
// rest, and "debug/@skip_logo" skips them all. When it is done and on top it
// queues its own pop and calls the completion callback.
//
// There is at most one logo screen at a time: it lives from
// create_logo_screen to delete_logo_screen. Main thread only.
#pragma once

#include <functional>

namespace tovre::larkui {
class LogoFaderScreen;
}

namespace tovre::varnok::gui {

class ScreenSystem;

// Builds the logo screen (a previous one is deleted) and queues a plain push
// of it. The operating system's pointer is hidden while the logos show (the
// loading screen shows it again when it closes).
void create_logo_screen(ScreenSystem& system, std::function<void()> on_complete);
// Deletes the logo screen, when there is one.
void delete_logo_screen();
// The logo screen, or null.
larkui::LogoFaderScreen* logo_screen();

}  // namespace tovre::varnok::gui
