// The screen on which one game level is played. The session controller
// makes it for a level of the campaign (create_game_screen), the campaign
// screen sets its callbacks and pushes it. Its first step prepares
// the level (the desktop then shows the level-loading screen over it);
// every later step drives the desktop. It opens the pause dialog when the
// window loses the focus, and the break, options and mission-failed dialogs
// when the desktop asks, pausing the level under each and resuming it on
// the way back.
//
//   auto screen = GameScreen::create(system, std::make_shared<LevelInfo>(id, name));
//   screen->set_level_complete_callback([&] { next_action(); });
//   controller.push_screen(screen);
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "gui/app/basic_screen.h"
#include "gui/play/level_info.h"

namespace tovre::varnok::gui {

class GameDesktop;

class GameScreen : public BasicScreen {
public:
    static std::shared_ptr<GameScreen> create(ScreenSystem& system, const std::shared_ptr<LevelInfo>& info);

    GameScreen(ScreenSystem& system, const std::shared_ptr<LevelInfo>& info);
    // Stops every level-loading worker the controller holds, then autosaves
    // a running campaign level.
    ~GameScreen() override;

    // When the level is won, before the level-complete dialog shows (the
    // campaign records the win there).
    void set_level_won_callback(std::function<void()> callback);
    // After the player closed the level-complete dialog.
    void set_level_complete_callback(std::function<void()> callback);
    // The interface's campaign button (after the autosave).
    void set_level_end_callback(std::function<void()> callback);
    // When the player leaves a failed level.
    void set_exit_callback(std::function<void()> callback);

    GameDesktop& desktop();
    bool started() const;

    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    // The close confirmation pauses the level under it.
    CloseRequest close_request() const override { return CloseRequest::ask_paused; }
    void pause_play() override;
    void resume_play() override;
    // The program ends: a running level is saved now, while a failed save
    // can still be told.
    void on_quit_confirmed() override;

    void open_pause_screen();
    void open_game_break_screen();
    void open_mission_failed_screen();

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
