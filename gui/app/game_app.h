// The game application: the UI layer's application with the game's
// identity (company, product, version, folders), its start-up (settings,
// screen mode, resource root, property files, skins and the "Init"
// resources, object data, volumes, music), the game's screen system, the
// close confirmation, the background music playlist and the statistics
// file. It is the only application object; screens reach what they need
// of it through gui::game_services() (installed while it lives), and the
// rest through game_app().
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/app/game_services.h"
#include "larkui/app.h"

namespace Lark {
class WidgetManager;
}

namespace tovre::larkui {
class MusicPlaylist;
}

namespace tovre::varnok {

namespace core {
class Profiles;
}
namespace gui {
class ScreenFactory;
class ScreenSystem;
}  // namespace gui

class GameApp : public larkui::App, public gui::GameServices {
public:
    // `screens` builds the game's screens (gui/session/game_screen_factory.h)
    // and outlives the application.
    explicit GameApp(gui::ScreenFactory& screens);
    // Saves the statistics, deletes the screen system, the primary skin,
    // the playlist and the profiles store (which saves the profiles).
    ~GameApp() override;

    void init() override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    // Draws the game's cursor over the finished frame, then presents it.
    void present_frame() override;
    bool run_until_update() override;
    // Once the game ends (the close confirmed, or every screen gone): the
    // players, statistics, settings, the program's own settings (with the
    // answers to the questions about 3D) and the layout files are saved
    // first, and a failure is told before the window closes; then true once
    // no notice is on screen or waits.
    bool can_quit() override;
    // The end's saves of a run that ends otherwise (see game_app.cpp).
    void on_shutdown() override;
    std::unique_ptr<screens::ScreenSystem> create_screen_system() override;
    // True closes at once (no screen system, the loading screen on top, or
    // the game ending already); otherwise the close confirmation is shown
    // (unless it already is).
    bool request_close() override;
    void deliver_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) override;
    // 3D as "screen/@acceleration_3d" asks, with the 3D test.
    Lark::DisplaySettings display_settings() override;
    // After the first display start: a failed 3D test switches
    // "screen/@acceleration_3d" off.
    void after_display_init() override;

    void stop_music() override;
    void set_pause_screen_shown(int shown) override;
    int pause_screen_shown() const;
    // Reloads and switches on the game's cursors, and the framework's
    // per-kind cursor pictures by "screen/@custom_cursors".
    void apply_custom_cursors() override;
    void start_playlist(const std::string& file_name, bool random) override;
    // The close confirmation's accept: quit, after stopping level loading.
    void on_close_confirmed() override;
    void save_user_config() override;
    bool quit_confirmed() const;
    // Writes the statistics file (at a level's end and at exit); a failure
    // is logged and told to the player.
    void save_stats() override;
    void load_stats();

    core::Profiles& profiles();
    // Null before init made it.
    gui::ScreenSystem* game_screen_system() const;
    // What builds the game's screens (and words its dialogs).
    gui::ScreenFactory& screen_factory() const;
    larkui::MusicPlaylist& music_playlist();
    Lark::WidgetManager& widget_manager();

private:
    void save_at_end();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

// The running game application (null when none).
GameApp* game_app();

// The exit code of a run that ended in order but left failures for the
// player (a save that failed, a damaged file) that no window could show any
// more, as after a termination signal: they went to stderr instead.
constexpr int exit_told_on_stderr = 2;

// The program's entry: 0 after a normal end, exit_told_on_stderr (above),
// -1 (as the exit status 255) when an error ended the run.
int run_application(int argc, char** argv, gui::ScreenFactory& screens);
// The same with an application of the caller's making (a test program's
// own GameApp; a benchmark that times the start runs a game that reports its
// first menu frame).
int run_application(int argc, char** argv, const std::function<std::unique_ptr<GameApp>()>& make_app);

}  // namespace tovre::varnok
