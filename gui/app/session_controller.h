// The session controller: the game-flow object every screen reaches through
// gui::BasicScreen::session_controller. It owns the player session, one
// instance of each named screen (a "slot": every getter builds a fresh
// screen, stores it and deletes the one the slot held before) and the held
// screens, which it keeps alive while they are on the stack and releases at
// its next update once they were popped. At the first step it runs the
// opening sequence: logos, loading screen, main menu.
//
// A getter's screen is pushed by the caller with a plain or modal push on
// the screen system, never through push_screen/push_modal_screen (the held
// list would own it a second time). The screens, the flows that lead to them
// and the parts that attach to them belong to rooms above this one: each
// getter, flow and part hands over to the function of the same name of the
// screen system's screen factory (gui/app/screen_factory.h), which builds
// the slot screens through replace_slot.
//
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "gui/app/basic_screen.h"
#include "gui/app/screen_factory.h"

namespace tovre::varnok::core {
class Profiles;
class SingleSession;
}  // namespace tovre::varnok::core

namespace tovre::varnok::gui {

class ScreenSystem;

// The slots, in the order of the controller's record.
enum class ScreenSlot : int {
    loading,
    main_menu,
    new_player,
    select_player,
    options,
    confirm_remove_player,
    game_break,
    game_pause,
    mission_failed,
    lose_life,
    best_results,
    campaign,
    continue_saved_game,
    confirm_remove_results,
    confirm_close_game,
    select_game_mode,
    count_,
};

using HeldScreens = std::list<std::shared_ptr<BasicScreen>>;

class SessionControllerBase {
public:
    SessionControllerBase(ScreenSystem& system, core::Profiles* profiles);
    // Releases the held screens, then deletes the slot screens from the
    // last slot to the first.
    virtual ~SessionControllerBase();
    SessionControllerBase(const SessionControllerBase&) = delete;
    SessionControllerBase& operator=(const SessionControllerBase&) = delete;

    // Run once, at the first step of the screen system.
    virtual void start() {}
    // Run every step before the held screens are pruned.
    virtual void update_hook() {}

    // Every step: the hook, then every held screen with the popped mark is
    // released (deleted when nothing else holds it).
    void update();

    core::SingleSession& session() const;
    core::Profiles* profiles() const;
    ScreenSystem& screen_system() const;
    // The screen system's factory (taken when the controller is made), which
    // builds what the getters, flows and parts below hand out.
    ScreenFactory& screen_factory() const;
    HeldScreens& held_screens();

    // Held until popped; queues a plain / modal push.
    void push_screen(const std::shared_ptr<BasicScreen>& screen);
    void push_modal_screen(const std::shared_ptr<BasicScreen>& screen);

    // The slot getters.
    LoadingScreen* loading_screen(const std::string& node, int flag);
    MainMenuScreen* main_menu_screen();
    NewPlayerScreen* new_player_screen(int cancel_allowed);
    SelectPlayerScreen* select_player_screen();
    OptionsScreen* options_screen();
    ConfirmRemovePlayerScreen* confirm_remove_player_screen(const std::string& player_name);
    GameBreakScreen* game_break_screen();
    GamePauseScreen* game_pause_screen();
    MissionFailedScreen* mission_failed_screen();
    LoseLifeScreen* lose_life_screen();
    BestResultsScreen* best_results_screen();
    CampaignScreen* campaign_screen(bool resume, bool second);
    ContinueSavedGameScreen* continue_saved_game_screen();
    ConfirmRemoveResultsScreen* confirm_remove_results_screen();
    ConfirmCloseGameScreen* confirm_close_game_screen();
    SelectGameModeScreen* select_game_mode_screen();
    // A game screen for the level, held (not pushed) until it is popped.
    std::shared_ptr<GameScreen> create_game_screen(const std::shared_ptr<LevelInfo>& info);

    // The flows that lead to a screen of a room above the caller's.
    // The campaign screen (a fresh one in its slot), pushed.
    void show_campaign_screen(bool resume, bool second);
    // A comics story from `folder` with the texts of `node`, held and
    // pushed; `on_finished` runs when it ends.
    void show_comics_screen(const std::string& folder, const std::string& node, std::function<void()> on_finished);
    // The close confirmation (a fresh one in its slot) with its accept and,
    // when not empty, its cancel callback; not pushed.
    BasicScreen* close_game_question(std::function<void()> accept, std::function<void()> cancel);
    // The dialog that tells the player a notice of tovre/player_notices.h;
    // not held and not pushed (push it with push_modal_screen). Its OK
    // queues its pop.
    std::shared_ptr<BasicScreen> create_notice_screen(const tovre::PlayerNotice& notice);

    // The parts that attach to a screen from a room above it.
    // The level editor of a play view.
    std::unique_ptr<PlayEditor> create_level_editor(GameDesktop& desktop);
    // The tutor of a play view (`desktop`) or of a mini-game screen
    // (`mini_game_screen`; the other null), its lessons created and attached.
    std::unique_ptr<ScreenTutor> create_tutor(GameDesktop* desktop, MiniGameScreen* mini_game_screen);

    // What a slot holds now (null when empty).
    BasicScreen* slot(ScreenSlot which) const;

    // Builds a fresh S(screen system, args...), stores it in the slot, then
    // deletes the previous instance; a constructor that raises leaves the
    // slot as it was.
    template <class S, class... Args>
    S* replace_slot(ScreenSlot which, Args&&... args) {
        auto fresh = std::make_unique<S>(screen_system(), std::forward<Args>(args)...);
        S* result = fresh.get();
        store_slot(which, std::move(fresh));
        return result;
    }

protected:
    // Used by the concrete controller, whose session is its own.
    void set_session(core::SingleSession* session);

private:
    void store_slot(ScreenSlot which, std::unique_ptr<BasicScreen> screen);

    ScreenSystem& system_;
    ScreenFactory& screen_factory_;
    core::Profiles* profiles_;
    core::SingleSession* session_ = nullptr;
    std::array<std::unique_ptr<BasicScreen>, static_cast<std::size_t>(ScreenSlot::count_)> slots_;
    HeldScreens held_;
};

// The game's controller: its own session over the profiles store, and the
// opening sequence (the screen factory's).
class SingleSessionController : public SessionControllerBase {
public:
    SingleSessionController(ScreenSystem& system, core::Profiles* profiles);
    ~SingleSessionController() override;

    void start() override;

private:
    std::unique_ptr<core::SingleSession> own_session_;
};

}  // namespace tovre::varnok::gui
