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
#include <functional>
#include <memory>
#include <optional>

#include "framework/graphics/color.h"
#include "larkui/controls.h"
#include "larkui/ui_screen.h"

namespace Lark {
class ResourceManager;
class WidgetManager;
}  // namespace Lark

namespace tovre::larkui {
class App;
}

namespace tovre::varnok {
class CursorManager;
class SystemCursorSwitch;
namespace core {
class Profiles;
}
}  // namespace tovre::varnok

namespace tovre::varnok::gui {

class BasicScreen;
class ScreenFactory;
class SessionControllerBase;

class ScreenSystem : public larkui::ScreenSystem {
public:
    // `app` gives the fixed step (null: 10 ms, for tests); `profiles` is
    // handed to the session controller; `screens` builds the screens the
    // controller hands out (gui/session/game_screen_factory.h) and outlives
    // this system. None is owned.
    ScreenSystem(Lark::WidgetManager* widget_manager, Lark::ResourceManager* resource_manager,
                 core::Profiles* profiles, larkui::App* app, ScreenFactory& screens);
    ~ScreenSystem() override;

    // The current controller (the single-player controller in this game).
    std::shared_ptr<SessionControllerBase>& session_controller();
    ScreenFactory& screen_factory() const;
    CursorManager& cursor_manager();
    // The pointer position from the input state.
    larkui::IntPoint mouse_position();
    // Whether the pointer is over the window, as the application knows it
    // (a demo records and replays it); without an application (the screens
    // alone) it counts as over it.
    bool pointer_in_window() const;
    // The application's fixed step in milliseconds.
    std::uint64_t frame_time_ms() const;
    bool has_focus() const;
    // Written by the application's focus hooks.
    void set_inactive(bool inactive);
    // Set once, when a controller was first started.
    bool started() const;
    // Whether the notices for the player (tovre/player_notices.h) are shown
    // over the screens (gui/app/player_notice_presenter.h); off unless the
    // game application turns it on.
    void show_player_notices(bool on);
    // The notice dialog on screen now, or null.
    BasicScreen* shown_player_notice() const;
    // A notice is on screen or waits to be shown.
    bool player_notices_busy() const;
    // The game ends: the notices go over whatever screen is left, or over
    // none (gui/app/player_notice_presenter.h).
    void show_player_notices_at_end();
    // A notice's dialog pushed modally at once, held by the controller: the
    // presenter calls it at the step's start, so that nothing a screen
    // queues in the step comes between.
    void push_notice_now(const std::shared_ptr<BasicScreen>& dialog);

    void on_calculating() override;

    // The operating system's pointer rule (hidden over the client area while
    // the custom cursors are on). Where the pointer and the client rectangle
    // are read can be replaced (tests); by default they come from the
    // running application's window (no application: the pointer is unknown
    // and the system pointer keeps its state).
    SystemCursorSwitch& system_cursor();
    std::function<std::optional<larkui::IntPoint>()> system_pointer;
    std::function<Lark::IntRect()> client_rect;

    // The operating system's pointer is counted the way the desktop counts
    // show and hide calls: it is visible while the count is not negative.
    // The pointer rule, the logo screen (hide) and the loading screen (show)
    // all go through here, so their calls add up.
    void show_system_cursor(bool shown);
    int system_cursor_count() const;
    // The platform's call, made when the visibility changes (replaceable).
    std::function<void(bool)> set_system_cursor_visible;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
