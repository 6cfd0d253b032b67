// The screen that hosts one mini-game. It is made from a type text ("gears",
// "pipe", "puzzle", "glide") and a node path of
// the mini-game settings file (levels folder + "/mini_games.xml"), for a
// campaign level action of kind mini-game or for a running level's request.
// The caller sets the callbacks and pushes it as a modal screen:
//
//   std::shared_ptr<MiniGameScreen> screen(create_minigame_screen(system, "pipe", "demo_pipe_1"));
//   screen->set_on_complete([this] { next_action(); });  // after the notice of a solved game
//   screen->set_on_close([this] { ... });                // the close button
//   controller.push_modal_screen(screen);
//
// Each step the screen steps the game (its play time, and the campaign play
// time of the current player, grow every step, paused or not), pauses it
// while another screen covers it and resumes it on top, pauses it with the
// pause screen on focus loss or the space key, and sets the pointer that
// the game asks for. It draws the background of its skin node ("menu/" +
// the node's "screen_skin_name"), the game and the frame, with the close
// button in the top-right corner. For the glide game it also draws a
// progress bar that moves towards the share of the elements removed (its
// place "position" in the common skin, its motion "speed_max", "accel" and
// "back_accel_path" in the language skin, both at the skin node +
// "/progress"), completes the game only once the bar is full, and when no
// move is left pauses the game under a notice whose close deals a new board.
// A solved game reports game action 15 and
// shows the completion notice (with the texts of its row of the table of
// mini-games; on the node "menu/" + the screen node's "notice" when it has
// one, else "menu/LevelCompleteScreen"); its continue pops the notice and the
// screen, then runs on-complete. The close button runs on-close, then pops
// the screen. With "game/@auto_mission_complete" false a solved game stays;
// with "debug/@cheating" the key C completes the game at once (once), and
// for the gears game E and P switch its edit mode on and off, G shows or
// hides the tooth outlines and S writes the points file "gears_points.xml"
// into the current folder.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class ImageSpot;
class ImageTextPushButton;
class MiniGameBase;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class MiniGameScreen : public BasicScreen {
public:
    // Raises "Could not load: " + path when the settings file cannot be
    // read, "Incorrect mini-game type: " + type for an unknown type, and
    // what the game's settings or pictures raise.
    MiniGameScreen(ScreenSystem& system, const std::string& skin_node, const std::string& type,
                   const std::string& node);
    // A screen over a game of that type made and created by the caller (a
    // game of the tests' own, for one).
    MiniGameScreen(ScreenSystem& system, const std::string& skin_node, const std::string& type,
                   std::unique_ptr<larkui::MiniGameBase> game);
    ~MiniGameScreen() override;

    void on_activated() override;
    void on_calculate() override;
    void on_popped() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    void set_on_complete(std::function<void()> callback);
    void set_on_close(std::function<void()> callback);
    // Run whenever the screen has been popped.
    void set_on_popped(std::function<void()> callback);

    larkui::MiniGameBase* game() const;
    const std::string& type() const;
    // The skin node of the completion notice's texts.
    const std::string& completion_node() const;
    larkui::ImageTextPushButton& close_button() const;
    // The glide game's bar: the progress it shows (0 to 1) and its spot.
    float progress() const;
    const larkui::ImageSpot& progress_spot() const;

    // The completion flow (once per screen): game action 15, the notice,
    // its sound.
    void complete();
    // The close button's flow: on-close, then one pop.
    void close();

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

// The mini-game settings file: core::levels_folder() + "/mini_games.xml".
std::string minigame_settings_path();

// A new screen for the mini-game (the caller owns it): its skin node is
// "menu/" + the node's "screen_skin_name" ("menu/" without one). Raises as
// the constructor does; then no screen is made.
MiniGameScreen* create_minigame_screen(ScreenSystem& system, const std::string& type, const std::string& node);

}  // namespace tovre::varnok::gui
