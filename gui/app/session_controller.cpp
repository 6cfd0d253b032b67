/*
 * Implements the session controller: the base holds pushed screens by shared pointer and one
 * screen per slot by unique pointer, and forwards every slot getter, flow and attached part to the
 * screen factory with itself as the first argument. Held screens are released in update once they
 * report popped, never during their own pop. The single-player controller owns its session, points
 * that session's object data reader at one skin image provider, starts by running the factory's
 * opening, and ends the opening when it is destroyed, after dropping the session.
 */
#include "gui/app/session_controller.h"

#include <utility>

#include "Core/session.h"
#include "gui/app/images_cache.h"
#include "gui/app/play_editor.h"
#include "gui/app/screen_factory.h"
#include "gui/app/screen_system.h"
#include "gui/app/screen_tutor.h"
#include "logic/data/objs_data_reader.h"

namespace tovre::varnok::gui {

// ------------------------------------------------------------ SessionControllerBase

SessionControllerBase::SessionControllerBase(ScreenSystem& system, core::Profiles* profiles)
    : system_(system), screen_factory_(system.screen_factory()), profiles_(profiles) {}

// Held screens go before the slots, and the slots are reset from the last to the first, so a later
// slot's screen is destroyed before an earlier one's.
SessionControllerBase::~SessionControllerBase() {
    held_.clear();
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) slot->reset();
}

void SessionControllerBase::update() {
    // The hook runs before the sweep, so a screen that reports popped after it is released in this
    // same call.
    update_hook();
    // A popped screen is released here, never inside its own pop.
    for (auto it = held_.begin(); it != held_.end();) {
        // Null entries are kept; erase returns the next element, so none is skipped.
        if (*it && (*it)->popped())
            it = held_.erase(it);
        else
            ++it;
    }
}

// Needs a session set through set_session; the single-player controller sets it in its constructor
// and clears it in its destructor.
core::SingleSession& SessionControllerBase::session() const { return *session_; }
core::Profiles* SessionControllerBase::profiles() const { return profiles_; }
ScreenSystem& SessionControllerBase::screen_system() const { return system_; }
ScreenFactory& SessionControllerBase::screen_factory() const { return screen_factory_; }
HeldScreens& SessionControllerBase::held_screens() { return held_; }

void SessionControllerBase::push_screen(const std::shared_ptr<BasicScreen>& screen) {
    // Held before it is queued, so the screen stays alive from the push until a later update finds
    // it popped.
    held_.push_back(screen);
    system_.queue_push_screen(screen.get());
}

void SessionControllerBase::push_modal_screen(const std::shared_ptr<BasicScreen>& screen) {
    held_.push_back(screen);
    system_.queue_push_modal_screen(screen.get());
}

// ------------------------------------------------------------ the slots

LoadingScreen* SessionControllerBase::loading_screen(const std::string& node, int flag) {
    // Each slot getter returns the fresh screen the factory stored in the slot; the pointer stays
    // valid until that slot is replaced or the controller goes.
    return screen_factory().loading_screen(*this, node, flag);
}

MainMenuScreen* SessionControllerBase::main_menu_screen() { return screen_factory().main_menu_screen(*this); }

NewPlayerScreen* SessionControllerBase::new_player_screen(int cancel_allowed) {
    return screen_factory().new_player_screen(*this, cancel_allowed);
}

SelectPlayerScreen* SessionControllerBase::select_player_screen() {
    return screen_factory().select_player_screen(*this);
}

OptionsScreen* SessionControllerBase::options_screen() { return screen_factory().options_screen(*this); }

ConfirmRemovePlayerScreen* SessionControllerBase::confirm_remove_player_screen(const std::string& player_name) {
    return screen_factory().confirm_remove_player_screen(*this, player_name);
}

GameBreakScreen* SessionControllerBase::game_break_screen() { return screen_factory().game_break_screen(*this); }

GamePauseScreen* SessionControllerBase::game_pause_screen() { return screen_factory().game_pause_screen(*this); }

MissionFailedScreen* SessionControllerBase::mission_failed_screen() {
    return screen_factory().mission_failed_screen(*this);
}

LoseLifeScreen* SessionControllerBase::lose_life_screen() { return screen_factory().lose_life_screen(*this); }

BestResultsScreen* SessionControllerBase::best_results_screen() { return screen_factory().best_results_screen(*this); }

CampaignScreen* SessionControllerBase::campaign_screen(bool resume, bool second) {
    return screen_factory().campaign_screen(*this, resume, second);
}

ContinueSavedGameScreen* SessionControllerBase::continue_saved_game_screen() {
    return screen_factory().continue_saved_game_screen(*this);
}

ConfirmRemoveResultsScreen* SessionControllerBase::confirm_remove_results_screen() {
    return screen_factory().confirm_remove_results_screen(*this);
}

ConfirmCloseGameScreen* SessionControllerBase::confirm_close_game_screen() {
    return screen_factory().confirm_close_game_screen(*this);
}

SelectGameModeScreen* SessionControllerBase::select_game_mode_screen() {
    return screen_factory().select_game_mode_screen(*this);
}

// Unlike the slot screens, the game screen comes back shared and is neither stored in a slot nor
// held here.
std::shared_ptr<GameScreen> SessionControllerBase::create_game_screen(const std::shared_ptr<LevelInfo>& info) {
    return screen_factory().create_game_screen(*this, info);
}

// ------------------------------------------------------------ flows

void SessionControllerBase::show_campaign_screen(bool resume, bool second) {
    screen_factory().show_campaign_screen(*this, resume, second);
}

void SessionControllerBase::show_comics_screen(const std::string& folder, const std::string& node,
                                               std::function<void()> on_finished) {
    // The callbacks are moved on to the factory, not copied.
    screen_factory().show_comics_screen(*this, folder, node, std::move(on_finished));
}

BasicScreen* SessionControllerBase::close_game_question(std::function<void()> accept, std::function<void()> cancel) {
    return screen_factory().close_game_question(*this, std::move(accept), std::move(cancel));
}

std::shared_ptr<BasicScreen> SessionControllerBase::create_notice_screen(const tovre::PlayerNotice& notice) {
    return screen_factory().create_notice_screen(*this, notice);
}

// ------------------------------------------------------------ attached parts

std::unique_ptr<PlayEditor> SessionControllerBase::create_level_editor(GameDesktop& desktop) {
    return screen_factory().create_level_editor(*this, desktop);
}

std::unique_ptr<ScreenTutor> SessionControllerBase::create_tutor(GameDesktop* desktop, MiniGameScreen* mini_game_screen) {
    return screen_factory().create_tutor(*this, desktop, mini_game_screen);
}

// ------------------------------------------------------------ the slots' store

BasicScreen* SessionControllerBase::slot(ScreenSlot which) const { return slots_[std::size_t(which)].get(); }

void SessionControllerBase::set_session(core::SingleSession* session) { session_ = session; }

void SessionControllerBase::store_slot(ScreenSlot which, std::unique_ptr<BasicScreen> screen) {
    // The fresh screen is stored first; the one it replaces goes after.
    std::unique_ptr<BasicScreen> previous = std::move(slots_[std::size_t(which)]);
    slots_[std::size_t(which)] = std::move(screen);
    // The old screen is destroyed while the slot already holds the new one, so anything its
    // destructor reads through slot(which) finds the new screen.
    previous.reset();
}

// ------------------------------------------------------------ SingleSessionController

SingleSessionController::SingleSessionController(ScreenSystem& system, core::Profiles* profiles)
    : SessionControllerBase(system, profiles), own_session_(std::make_unique<core::SingleSession>(profiles)) {
    // The base's session is the owned one from here on, before any screen is asked for.
    set_session(own_session_.get());
    // One provider for every controller made, living until the program exits; its lock serialises
    // the loads of every reader that uses it.
    static core::SkinImageProvider object_images;
    own_session_->objs_data_reader().set_image_provider(&object_images);
}

SingleSessionController::~SingleSessionController() {
    // The session goes first, then the held screens and the slots (base).
    set_session(nullptr);
    own_session_.reset();
    // Runs after the session is gone and before the base destructor clears the held screens and
    // the slots.
    screen_factory().end_opening();
}

// Called once, from the screen system's first on_calculating.
void SingleSessionController::start() { screen_factory().run_opening(*this); }

}  // namespace tovre::varnok::gui
