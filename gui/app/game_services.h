// What the game's screens ask of the running game application, behind a
// small interface so that a screen needs no more than this to be built and
// tested. GameApp installs itself while it lives; with none installed (in
// tests) every call does nothing.
#pragma once

#include <string>

namespace tovre::varnok::gui {

// Where the application's pause flag is kept (the game application; the main
// loop sleeps while it is set).
class PauseFlagSink {
public:
    virtual ~PauseFlagSink() = default;
    virtual void set_pause_screen_shown(int shown) = 0;
};

class GameServices : public PauseFlagSink {
public:
    ~GameServices() override = default;
    // Loads and starts a playlist unless it is the one loaded already.
    virtual void start_playlist(const std::string& file_name, bool random) = 0;
    virtual void stop_music() = 0;
    // Reloads and switches on the game's cursors.
    virtual void apply_custom_cursors() = 0;
    // The close confirmation's accept: the program ends.
    virtual void on_close_confirmed() = 0;
    // Writes the user configuration now (through a temporary file and a
    // rename), as the end of the program does: a program that ends the
    // wrong way keeps what the player set.
    virtual void save_user_config() = 0;
    // Writes the statistics now (through a temporary file and a rename), as
    // the end of the program does: a program killed later keeps them.
    virtual void save_stats() = 0;
};

// The installed services, or null.
GameServices* game_services();
// Installs (or with null removes) the services; returns the previous ones.
GameServices* install_game_services(GameServices* services);

}  // namespace tovre::varnok::gui
