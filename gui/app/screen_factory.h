// What the session controller asks of the screens. Every screen it hands
// out, every flow that leads to one and every part it attaches to a screen
// belongs to a room above gui/app/, so the controller reaches them only
// through this interface: its getters and flows call the function of the
// same name here, with the controller itself as the first argument. The
// implementation is the screen factory of gui/session/ (the one room that
// knows every screen, gui/session/game_screen_factory.h); whoever makes the
// screen system (the game application, a test's fixture, a tool) hands it
// over.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Lark {
class ResourceManager;
}

namespace tovre {
struct PlayerNotice;
}

namespace tovre::varnok::gui {

class BasicScreen;
class SessionControllerBase;
class LoadingScreen;
class MainMenuScreen;
class NewPlayerScreen;
class SelectPlayerScreen;
class OptionsScreen;
class ConfirmRemovePlayerScreen;
class GameBreakScreen;
class GamePauseScreen;
class MissionFailedScreen;
class LoseLifeScreen;
class BestResultsScreen;
class CampaignScreen;
class ContinueSavedGameScreen;
class ConfirmRemoveResultsScreen;
class ConfirmCloseGameScreen;
class SelectGameModeScreen;
class GameScreen;
class GameDesktop;
class PlayEditor;
class ScreenTutor;
class MiniGameScreen;
struct LevelInfo;

class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;

    // The slot screens: each builds a fresh screen into its slot
    // (SessionControllerBase::replace_slot) and returns it, not pushed.
    virtual LoadingScreen* loading_screen(SessionControllerBase& controller, const std::string& node, int flag) = 0;
    virtual MainMenuScreen* main_menu_screen(SessionControllerBase& controller) = 0;
    virtual NewPlayerScreen* new_player_screen(SessionControllerBase& controller, int cancel_allowed) = 0;
    virtual SelectPlayerScreen* select_player_screen(SessionControllerBase& controller) = 0;
    virtual OptionsScreen* options_screen(SessionControllerBase& controller) = 0;
    virtual ConfirmRemovePlayerScreen* confirm_remove_player_screen(SessionControllerBase& controller,
                                                                    const std::string& player_name) = 0;
    virtual GameBreakScreen* game_break_screen(SessionControllerBase& controller) = 0;
    virtual GamePauseScreen* game_pause_screen(SessionControllerBase& controller) = 0;
    virtual MissionFailedScreen* mission_failed_screen(SessionControllerBase& controller) = 0;
    virtual LoseLifeScreen* lose_life_screen(SessionControllerBase& controller) = 0;
    virtual BestResultsScreen* best_results_screen(SessionControllerBase& controller) = 0;
    virtual CampaignScreen* campaign_screen(SessionControllerBase& controller, bool resume, bool second) = 0;
    virtual ContinueSavedGameScreen* continue_saved_game_screen(SessionControllerBase& controller) = 0;
    virtual ConfirmRemoveResultsScreen* confirm_remove_results_screen(SessionControllerBase& controller) = 0;
    virtual ConfirmCloseGameScreen* confirm_close_game_screen(SessionControllerBase& controller) = 0;
    virtual SelectGameModeScreen* select_game_mode_screen(SessionControllerBase& controller) = 0;
    // A game screen for the level, held by the controller (not pushed).
    virtual std::shared_ptr<GameScreen> create_game_screen(SessionControllerBase& controller,
                                                           const std::shared_ptr<LevelInfo>& info) = 0;

    // The flows (SessionControllerBase says what each does).
    virtual void show_campaign_screen(SessionControllerBase& controller, bool resume, bool second) = 0;
    virtual void show_comics_screen(SessionControllerBase& controller, const std::string& folder,
                                    const std::string& node, std::function<void()> on_finished) = 0;
    virtual BasicScreen* close_game_question(SessionControllerBase& controller, std::function<void()> accept,
                                             std::function<void()> cancel) = 0;
    virtual std::shared_ptr<BasicScreen> create_notice_screen(SessionControllerBase& controller,
                                                              const tovre::PlayerNotice& notice) = 0;
    // What happened, as the notice's dialog words it, in one paragraph: for
    // where no dialog can show the notice any more (standard error at the
    // end). Needs no controller; without the primary skin, only the data.
    virtual std::string notice_words(const tovre::PlayerNotice& notice) = 0;

    // The parts that attach to a screen.
    virtual std::unique_ptr<PlayEditor> create_level_editor(SessionControllerBase& controller,
                                                            GameDesktop& desktop) = 0;
    virtual std::unique_ptr<ScreenTutor> create_tutor(SessionControllerBase& controller, GameDesktop* desktop,
                                                      MiniGameScreen* mini_game_screen) = 0;

    // The game's opening: the logos, then the loading screen, then the
    // main menu, each queued on the controller's screen system once the one
    // before is done.
    virtual void run_opening(SessionControllerBase& controller) = 0;
    // The opening's logo screen is deleted (it may still exist when the
    // controller goes).
    virtual void end_opening() = 0;
    // Asks for the pictures of the start (cursors, loading screen, the
    // "Common" group, main menu; skipped logos are not read) to be decoded
    // on worker threads while the start goes on.
    virtual void decode_start_pictures_ahead(Lark::ResourceManager& resources) = 0;
};

}  // namespace tovre::varnok::gui
