// The screen factory: the bodies of what the session controller asks of the
// screens (gui/app/screen_factory.h) and of the game's opening sequence.
// This is the one room of gui/ that knows every screen; the rooms below
// reach the screens of the rooms above them only through the controller.
#include "gui/session/game_screen_factory.h"

#include <utility>

#include "framework/resource/resource_manager.h"
#include "gui/app/cursors.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/campaign/campaign_screen.h"
#include "gui/campaign/comics_screen.h"
#include "gui/dialogs/dialogs.h"
#include "gui/editor/editor_interface.h"
#include "gui/menus/best_results_screen.h"
#include "gui/menus/game_mode_screen.h"
#include "gui/menus/loading_screen.h"
#include "gui/menus/logo_screen.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/menus/options_screen.h"
#include "gui/menus/player_screens.h"
#include "gui/play/game_screen.h"
#include "gui/tutor/tutor.h"

namespace tovre::varnok::gui {

namespace {

// Each slot method hands the slot id and its constructor arguments to controller.replace_slot and
// returns the screen it gives back. Game, comics and notice screens are built fresh on each call
// instead. The opening runs in sequence: the logo, then the loading screen, then the main menu,
// each step started by the previous screen's callback.
class GameScreenFactory final : public ScreenFactory {
public:
    // ------------------------------------------------------------ the slots

    LoadingScreen* loading_screen(SessionControllerBase& controller, const std::string& node, int flag) override {
        // The skin node and flag are forwarded unchanged to the loading screen.
        return controller.replace_slot<LoadingScreen>(ScreenSlot::loading, node, flag);
    }

    MainMenuScreen* main_menu_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<MainMenuScreen>(ScreenSlot::main_menu);
    }

    NewPlayerScreen* new_player_screen(SessionControllerBase& controller, int cancel_allowed) override {
        // Any non-zero cancel_allowed lets the player cancel the new-player screen.
        return controller.replace_slot<NewPlayerScreen>(ScreenSlot::new_player, cancel_allowed != 0);
    }

    SelectPlayerScreen* select_player_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<SelectPlayerScreen>(ScreenSlot::select_player);
    }

    OptionsScreen* options_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<OptionsScreen>(ScreenSlot::options);
    }

    ConfirmRemovePlayerScreen* confirm_remove_player_screen(SessionControllerBase& controller,
                                                            const std::string& player_name) override {
        return controller.replace_slot<ConfirmRemovePlayerScreen>(ScreenSlot::confirm_remove_player, player_name);
    }

    GameBreakScreen* game_break_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<GameBreakScreen>(ScreenSlot::game_break);
    }

    GamePauseScreen* game_pause_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<GamePauseScreen>(ScreenSlot::game_pause);
    }

    MissionFailedScreen* mission_failed_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<MissionFailedScreen>(ScreenSlot::mission_failed);
    }

    LoseLifeScreen* lose_life_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<LoseLifeScreen>(ScreenSlot::lose_life);
    }

    BestResultsScreen* best_results_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<BestResultsScreen>(ScreenSlot::best_results);
    }

    CampaignScreen* campaign_screen(SessionControllerBase& controller, bool resume, bool second) override {
        return controller.replace_slot<CampaignScreen>(ScreenSlot::campaign, resume, second);
    }

    ContinueSavedGameScreen* continue_saved_game_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<ContinueSavedGameScreen>(ScreenSlot::continue_saved_game);
    }

    ConfirmRemoveResultsScreen* confirm_remove_results_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<ConfirmRemoveResultsScreen>(ScreenSlot::confirm_remove_results);
    }

    ConfirmCloseGameScreen* confirm_close_game_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<ConfirmCloseGameScreen>(ScreenSlot::confirm_close_game);
    }

    SelectGameModeScreen* select_game_mode_screen(SessionControllerBase& controller) override {
        return controller.replace_slot<SelectGameModeScreen>(ScreenSlot::select_game_mode);
    }

    std::shared_ptr<GameScreen> create_game_screen(SessionControllerBase& controller,
                                                   const std::shared_ptr<LevelInfo>& info) override {
        // A new game screen is built on every call rather than kept in a slot.
        auto screen = GameScreen::create(controller.screen_system(), info);
        // The controller's held_screens also holds the screen, besides the caller's copy.
        controller.held_screens().push_back(screen);
        return screen;
    }

    // ------------------------------------------------------------ flows

    void show_campaign_screen(SessionControllerBase& controller, bool resume, bool second) override {
        // Fetched through the controller's own campaign_screen and queued on the screen system.
        controller.screen_system().queue_push_screen(controller.campaign_screen(resume, second));
    }

    void show_comics_screen(SessionControllerBase& controller, const std::string& folder, const std::string& node,
                            std::function<void()> on_finished) override {
        std::shared_ptr<ComicsScreen> comics =
            create_comics_screen(controller.screen_system(), folder, node, std::move(on_finished));
        // Pushed through the controller, not queued on the screen system as the campaign screen
        // is.
        controller.push_screen(comics);
    }

    BasicScreen* close_game_question(SessionControllerBase& controller, std::function<void()> accept,
                                     std::function<void()> cancel) override {
        ConfirmCloseGameScreen* dialog = controller.confirm_close_game_screen();
        // The accept callback is always replaced.
        dialog->set_dialog_result_callback(std::move(accept));
        // An empty cancel callback leaves the dialog's current cancel callback in place.
        if (cancel) dialog->set_cancel_callback(std::move(cancel));
        return dialog;
    }

    std::shared_ptr<BasicScreen> create_notice_screen(SessionControllerBase& controller,
                                                      const tovre::PlayerNotice& notice) override {
        // A new notice screen is made on each call; it does not use a slot.
        return std::make_shared<PlayerNoticeScreen>(controller.screen_system(), notice);
    }
    std::string notice_words(const tovre::PlayerNotice& notice) override {
        return PlayerNoticeScreen::body_of(notice, true);
    }

    // ------------------------------------------------------------ attached parts

    std::unique_ptr<PlayEditor> create_level_editor(SessionControllerBase&, GameDesktop& desktop) override {
        // The controller is not used; the editor is built on the desktop alone.
        return std::make_unique<EditorInterface>(desktop);
    }

    std::unique_ptr<ScreenTutor> create_tutor(SessionControllerBase& controller, GameDesktop* desktop,
                                              MiniGameScreen* mini_game_screen) override {
        return std::make_unique<Tutor>(controller, desktop, mini_game_screen);
    }

    // ------------------------------------------------------------ the opening

    void run_opening(SessionControllerBase& controller) override {
        // The callback captures this and the controller by reference. The factory is the
        // function-local static below, and the controller must stay alive until the logo calls
        // back.
        create_logo_screen(controller.screen_system(), [this, &controller] { show_loading_after_logo(controller); });
    }

    // Called from show_main_menu_after_loading, so the logo screen is deleted only after loading
    // completes.
    void end_opening() override { delete_logo_screen(); }

    void decode_start_pictures_ahead(Lark::ResourceManager& resources) override {
        // Decodes ahead of time the pictures of the cursors, the loading screen, the "Common"
        // group and the main menu.
        CursorManager::decode_pictures_ahead();
        LoadingScreen::decode_pictures_ahead("menu/loading");
        resources.decode_group_ahead("Common");
        MainMenuScreen::decode_pictures_ahead();
    }

private:
    // The opening's steps (the logo and loading screens call them after
    // queueing their own pops).
    void show_loading_after_logo(SessionControllerBase& controller) {
        // The loading screen is taken from its slot, with node "menu/loading" and flag 1.
        LoadingScreen* loading = controller.loading_screen("menu/loading", 1);
        // Completion of loading starts the next step of the opening.
        loading->set_complete_callback([this, &controller] { show_main_menu_after_loading(controller); });
        controller.screen_system().queue_push_screen(loading);
    }

    void show_main_menu_after_loading(SessionControllerBase& controller) {
        end_opening();
        controller.screen_system().queue_push_screen(controller.main_menu_screen());
    }
};

}  // namespace

ScreenFactory& game_screen_factory() {
    // Built on the first call; every later call returns the same factory.
    static GameScreenFactory factory;
    return factory;
}

}  // namespace tovre::varnok::gui
