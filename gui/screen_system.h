// The game's screen system: the UI layer's screen system plus the session
// controller that drives the game's screens, the custom cursors and the
// system pointer's visibility. It starts the controller at its first step,
// updates it every step, feeds the cursor manager the pointer position and
// switches it with "screen/@custom_cursors" (read every step, so that the
// options take effect at once).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "tovre/larkui/controls.h"
#include "tovre/larkui/ui_screen.h"

namespace Lark {
class ResourceManager;
class WidgetManager;
}  // namespace Lark

namespace tovre::larkui {
class App;
}

namespace tovre::varnok {
class CursorManager;
namespace core {
class Profiles;
}
}  // namespace tovre::varnok

namespace tovre::varnok::gui {

class SessionControllerBase;

class ScreenSystem : public larkui::ScreenSystem {
public:
    // `app` gives the fixed step (null: 10 ms, for tests); `profiles` is
    // handed to the session controller. Neither is owned.
    ScreenSystem(Lark::WidgetManager* widget_manager, Lark::ResourceManager* resource_manager,
                 core::Profiles* profiles, larkui::App* app);
    ~ScreenSystem() override;

    // The current controller (the single-player controller in this game).
    std::shared_ptr<SessionControllerBase>& session_controller();
    CursorManager& cursor_manager();
    // The pointer position from the input state.
    larkui::IntPoint mouse_position();
    // The application's fixed step in milliseconds.
    std::uint64_t frame_time_ms() const;
    bool has_focus() const;
    // Written by the application's focus hooks.
    void set_inactive(bool inactive);
    // Set once, when a controller was first started.
    bool started() const;

    void on_calculating() override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
