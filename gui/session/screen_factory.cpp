// The screen factory: the bodies of the session controller's screen
// getters and of the game's opening sequence. This is the one room of gui/
// that knows every screen; the rooms below reach the screens of the rooms
// above them only through the controller (gui/app/session_controller.h).
#include <utility>

#include "Core/session.h"
#include "framework/resource/resource_manager.h"
#include "gui/app/cursors.h"
#include "gui/app/images_cache.h"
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
#include "logic/data/objs_data_reader.h"

namespace tovre::varnok::gui {

// ------------------------------------------------------------ the slots

LoadingScreen* SessionControllerBase::loading_screen(const std::string& node, int flag) {
    // Each slot getter passes its ScreenSlot key and any constructor arguments to replace_slot and
    // returns the raw pointer it yields. The destructor's comment has the base clear the slots
    // only after the session is gone.
    return replace_slot<LoadingScreen>(ScreenSlot::loading, node, flag);
}

MainMenuScreen* SessionControllerBase::main_menu_screen() { return replace_slot<MainMenuScreen>(ScreenSlot::main_menu); }

NewPlayerScreen* SessionControllerBase::new_player_screen(int cancel_allowed) {
    // The int flag becomes a bool: any non-zero value allows cancelling, so 2 or -1 behave like 1.
    return replace_slot<NewPlayerScreen>(ScreenSlot::new_player, cancel_allowed != 0);
}

SelectPlayerScreen* SessionControllerBase::select_player_screen() {
    return replace_slot<SelectPlayerScreen>(ScreenSlot::select_player);
}

OptionsScreen* SessionControllerBase::options_screen() { return replace_slot<OptionsScreen>(ScreenSlot::options); }

ConfirmRemovePlayerScreen* SessionControllerBase::confirm_remove_player_screen(const std::string& player_name) {
    return replace_slot<ConfirmRemovePlayerScreen>(ScreenSlot::confirm_remove_player, player_name);
}

GameBreakScreen* SessionControllerBase::game_break_screen() { return replace_slot<GameBreakScreen>(ScreenSlot::game_break); }

GamePauseScreen* SessionControllerBase::game_pause_screen() { return replace_slot<GamePauseScreen>(ScreenSlot::game_pause); }

MissionFailedScreen* SessionControllerBase::mission_failed_screen() {
    return replace_slot<MissionFailedScreen>(ScreenSlot::mission_failed);
}

LoseLifeScreen* SessionControllerBase::lose_life_screen() { return replace_slot<LoseLifeScreen>(ScreenSlot::lose_life); }

BestResultsScreen* SessionControllerBase::best_results_screen() {
    return replace_slot<BestResultsScreen>(ScreenSlot::best_results);
}

CampaignScreen* SessionControllerBase::campaign_screen(bool resume, bool second) {
    return replace_slot<CampaignScreen>(ScreenSlot::campaign, resume, second);
}

ContinueSavedGameScreen* SessionControllerBase::continue_saved_game_screen() {
    return replace_slot<ContinueSavedGameScreen>(ScreenSlot::continue_saved_game);
}

ConfirmRemoveResultsScreen* SessionControllerBase::confirm_remove_results_screen() {
    return replace_slot<ConfirmRemoveResultsScreen>(ScreenSlot::confirm_remove_results);
}

ConfirmCloseGameScreen* SessionControllerBase::confirm_close_game_screen() {
    return replace_slot<ConfirmCloseGameScreen>(ScreenSlot::confirm_close_game);
}

SelectGameModeScreen* SessionControllerBase::select_game_mode_screen() {
    return replace_slot<SelectGameModeScreen>(ScreenSlot::select_game_mode);
}

// Unlike the slot screens, a game screen is made through GameScreen::create and also stored in
// held_screens, so the controller keeps a shared owner beside the one returned; the destructor
// releases these after the session.
std::shared_ptr<GameScreen> SessionControllerBase::create_game_screen(const std::shared_ptr<LevelInfo>& info) {
    auto screen = GameScreen::create(screen_system(), info);
    held_screens().push_back(screen);
    return screen;
}

// ------------------------------------------------------------ flows

void SessionControllerBase::show_campaign_screen(bool resume, bool second) {
    // The campaign screen comes from its slot with the same resume and second flags and is queued
    // on the screen system, while show_comics_screen below goes through push_screen instead.
    screen_system().queue_push_screen(campaign_screen(resume, second));
}

void SessionControllerBase::show_comics_screen(const std::string& folder, const std::string& node,
                                               std::function<void()> on_finished) {
    // on_finished is moved into the comics screen; this function keeps no copy of it.
    std::shared_ptr<ComicsScreen> comics = create_comics_screen(screen_system(), folder, node, std::move(on_finished));
    push_screen(comics);
}

BasicScreen* SessionControllerBase::close_game_question(std::function<void()> accept, std::function<void()> cancel) {
    // The dialog is taken from its slot but not pushed: the caller gets it back as a BasicScreen
    // and decides when to show it.
    ConfirmCloseGameScreen* dialog = confirm_close_game_screen();
    dialog->set_dialog_result_callback(std::move(accept));
    // An empty cancel leaves the dialog's cancel callback as it already was instead of setting an
    // empty one.
    if (cancel) dialog->set_cancel_callback(std::move(cancel));
    return dialog;
}

std::shared_ptr<BasicScreen> SessionControllerBase::create_notice_screen(const tovre::PlayerNotice& notice) {
    // Each call makes a new notice screen with no slot behind it; the returned shared pointer is
    // its only owner here.
    return std::make_shared<PlayerNoticeScreen>(screen_system(), notice);
}

std::string SessionControllerBase::notice_words(const tovre::PlayerNotice& notice) {
    return PlayerNoticeScreen::body_of(notice, true);
}

// ------------------------------------------------------------ attached parts

std::unique_ptr<PlayEditor> SessionControllerBase::create_level_editor(GameDesktop& desktop) {
    return std::make_unique<EditorInterface>(desktop);
}

std::unique_ptr<ScreenTutor> SessionControllerBase::create_tutor(GameDesktop* desktop, MiniGameScreen* mini_game_screen) {
    // The tutor gets this controller, and Tutor::session reads the session back through it, so the
    // controller must outlive the tutor.
    return std::make_unique<Tutor>(*this, desktop, mini_game_screen);
}

// ------------------------------------------------------------ SingleSessionController

SingleSessionController::SingleSessionController(ScreenSystem& system, core::Profiles* profiles)
    : SessionControllerBase(system, profiles), own_session_(std::make_unique<core::SingleSession>(profiles)) {
    // The base is pointed at the session this controller owns; the destructor undoes this before
    // freeing it.
    set_session(own_session_.get());
    // A function-local static: one provider shared by every controller and living to program exit,
    // so the pointer handed to the reader stays valid after the controller is gone.
    static core::SkinImageProvider object_images;
    own_session_->objs_data_reader().set_image_provider(&object_images);
}

SingleSessionController::~SingleSessionController() {
    // The session goes first, then the held screens and the slots (base).
    set_session(nullptr);
    // Cleared before the reset so the base never holds a pointer to a freed session.
    own_session_.reset();
    // Also run here so the logo goes even when the start sequence never reached
    // show_main_menu_after_loading.
    delete_logo_screen();
}

void SingleSessionController::decode_start_pictures_ahead(Lark::ResourceManager& resources) {
    // Decodes ahead the pictures of the start sequence's screens: the cursors, the loading screen
    // at the same "menu/loading" node used in show_loading_after_logo, the "Common" resource group
    // and the main menu.
    CursorManager::decode_pictures_ahead();
    LoadingScreen::decode_pictures_ahead("menu/loading");
    resources.decode_group_ahead("Common");
    MainMenuScreen::decode_pictures_ahead();
}

void SingleSessionController::start() {
    // Start sequence: the logo, then on its callback the loading screen, then on the loading's
    // complete callback the main menu. Each step is chained by a callback capturing this, so the
    // controller must stay alive until the main menu is queued.
    create_logo_screen(screen_system(), [this] { show_loading_after_logo(); });
}

void SingleSessionController::show_loading_after_logo() {
    // The loading slot is refilled with node "menu/loading" and flag 1, and its completion is
    // chained to the main menu before it is queued.
    LoadingScreen* loading = loading_screen("menu/loading", 1);
    loading->set_complete_callback([this] { show_main_menu_after_loading(); });
    screen_system().queue_push_screen(loading);
}

void SingleSessionController::show_main_menu_after_loading() {
    // The logo is dropped only now that the loading is complete, then the main-menu slot screen is
    // queued.
    delete_logo_screen();
    screen_system().queue_push_screen(main_menu_screen());
}

}  // namespace tovre::varnok::gui
