// The screen on which one game level is played. This build has no play view
// yet: the screen stands in for it. It logs the level it was made for
// ("Varnok.GameScreen" channel), shows the level's name on black, and for a
// campaign level (one with an address) pushes the level-loading screen over
// itself at its first step, with no renderers to prepare, as the play view
// does. A click on it fires the level-complete callback (as if the level
// was won and its dialog closed), Escape the level-end callback (as if the
// player went back to the campaign). Without a level address (the scenery
// behind a quest dialog) it only shows the name.
//
//   std::unique_ptr<GameScreen> screen = GameScreen::create(system, level);
//   screen->set_level_complete_callback([this] { on_level_complete(); });
//
// The session controller makes game screens (create_game_screen) and holds
// them while they are on the stack. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "gui/app/basic_screen.h"
#include "gui/play/level_info.h"

namespace tovre::varnok::gui {

class LevelLoadingScreen;

class GameScreen : public BasicScreen {
public:
    // A new game screen for the level, owned by the caller.
    static std::unique_ptr<GameScreen> create(ScreenSystem& system, std::shared_ptr<LevelInfo> level);

    GameScreen(ScreenSystem& system, std::shared_ptr<LevelInfo> level);
    ~GameScreen() override;

    // Fired after the player closed the level-complete dialog of a won level.
    void set_level_complete_callback(std::function<void()> callback);
    // Fired when the player goes back to the campaign from the level.
    void set_level_end_callback(std::function<void()> callback);
    // Fired when the player leaves a failed level; the screen has then
    // queued its own pop.
    void set_exit_callback(std::function<void()> callback);

    const std::shared_ptr<LevelInfo>& level() const;
    // The level-loading screen pushed at the first step (null before, and
    // for a level without an address).
    LevelLoadingScreen* level_loading_screen() const;

    void on_calculate() override;
    void on_select_press() override;
    void on_cancel_key() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
