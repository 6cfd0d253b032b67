/*
 * Hosts one level. The screen owns an Impl_ whose GameDesktop sits on the screen's control, and
 * the desktop's break, pause and mission-failed requests are routed to the open_* methods. The
 * first calculate step only prepares the game; later steps watch window focus and drive the
 * desktop. Each dialog comes from the session controller, gets a result callback and is pushed
 * through the screen system's queue with the desktop paused beneath it. Its result pops it and
 * then resumes, restarts or leaves the level.
 */
#include "gui/play/game_screen.h"

#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/options_screen.h"
#include "gui/play/game_desktop.h"
#include "gui/play/level_loading_screen.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "logic/game.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

// Skin node handed to BasicScreen, which builds the root control from it.
const char* const game_screen_node = "menu/game";

// Which level a game screen plays (information).
const LogChannel& game_screen_log() {
    static const LogChannel channel("Varnok.GameScreen", log_information);
    return channel;
}

}  // namespace

struct GameScreen::Impl_ {
    Impl_(GameScreen& s, ScreenSystem& system, const std::shared_ptr<LevelInfo>& info)
        : screen(s), desktop(s.control(), system, info) {}

    ScreenSystem& system() { return screen.screen_system(); }
    SessionControllerBase& controller() { return *system().session_controller(); }

    void on_game_break_result(GameBreakScreen::ButtonId result);
    void on_mission_failed_result(MissionFailedScreen::ButtonId result);

    GameScreen& screen;
    GameDesktop desktop;
    bool started = false;
    // Starts true: if the window has no focus on the first running step, the change is seen and
    // the pause dialog opens.
    bool had_focus = true;
    std::function<void()> exit_callback;
};

std::shared_ptr<GameScreen> GameScreen::create(ScreenSystem& system, const std::shared_ptr<LevelInfo>& info) {
    return std::make_shared<GameScreen>(system, info);
}

GameScreen::GameScreen(ScreenSystem& system, const std::shared_ptr<LevelInfo>& info)
    : BasicScreen(system, game_screen_node) {
    // Made in the body, after BasicScreen has built the control the desktop is placed on.
    impl_ = std::make_unique<Impl_>(*this, system, info);
    GameDesktop& desktop = impl_->desktop;
    desktop.set_position({0, 0});
    // The screen's size (the skin node may leave the root control unsized;
    // an unsized root would clip the whole level away).
    if (control().dimensions().width <= 0 || control().dimensions().height <= 0)
        control().set_dimensions(larkui::screen_size());
    desktop.set_dimensions(control().dimensions());
    // The desktop lives inside impl_, so these captures of this last no longer than the screen.
    desktop.set_break_callback([this] { open_game_break_screen(); });
    desktop.set_pause_callback([this] { open_pause_screen(); });
    desktop.set_mission_failed_callback([this] { open_mission_failed_screen(); });
    if (info) game_screen_log().entry() << "game screen for level \"" << info->name << "\"" << std::endl;
}

GameScreen::~GameScreen() {
    // A worker still building this level's pictures stops before the
    // desktop and its renderers go.
    if (auto& controller = screen_system().session_controller()) terminate_level_loading(*controller);
    // Reset explicitly after the loading stops, so the desktop goes while the screen is still
    // whole.
    impl_.reset();
}

void GameScreen::set_level_won_callback(std::function<void()> callback) {
    impl_->desktop.set_level_won_callback(std::move(callback));
}
void GameScreen::set_level_complete_callback(std::function<void()> callback) {
    impl_->desktop.set_level_complete_callback(std::move(callback));
}
void GameScreen::set_level_end_callback(std::function<void()> callback) {
    impl_->desktop.set_level_end_callback(std::move(callback));
}
void GameScreen::set_exit_callback(std::function<void()> callback) { impl_->exit_callback = std::move(callback); }

void GameScreen::pause_play() { desktop().pause(); }

void GameScreen::resume_play() { desktop().resume(); }

GameDesktop& GameScreen::desktop() { return impl_->desktop; }
bool GameScreen::started() const { return impl_->started; }

void GameScreen::on_activated() { BasicScreen::on_activated(); }

// Another screen now covers this one, so the desktop's cursor is put back.
void GameScreen::on_deactivated() { impl_->desktop.restore_cursor(); }

void GameScreen::on_calculate() {
    ProfileScope scope("GameScreen::on_calculate()");
    BasicScreen::on_calculate();
    GameDesktop& desktop = impl_->desktop;
    // The music is set once the desktop runs; once a playlist name exists, later steps skip this.
    if (impl_->started && desktop.is_enabled() && playlist_name().empty())
        set_playlist(desktop.game().level_marking().music());
    if (!impl_->started) {
        // The desktop is not calculated on this step, only from the next one.
        desktop.prepare_game();
        impl_->started = true;
    } else {
        const bool focus = screen_system().has_focus();
        if (focus != impl_->had_focus) {
            impl_->had_focus = focus;
            // Only a loss of focus acts, and only while this screen is on top, so the pause dialog
            // never goes over another dialog. Regaining focus resumes nothing by itself.
            if (!focus && is_top()) open_pause_screen();
        }
        if (desktop.is_enabled()) desktop.calculate();
    }
    desktop.request_redraw();
}

void GameScreen::on_quit_confirmed() {
    // (A level still loading is saved as the screen goes, once the loading
    // has stopped.)
    if (impl_->started && impl_->desktop.is_enabled()) impl_->desktop.autosave_if_running();
}

void GameScreen::open_pause_screen() {
    GameDesktop& desktop = impl_->desktop;
    // An already paused level pushes no second pause dialog; this also keeps it from opening over
    // the break or mission-failed dialogs, which pause first.
    if (desktop.is_paused()) return;
    desktop.pause();
    GamePauseScreen* dialog = impl_->controller().game_pause_screen();
    dialog->set_resume_callback([this] { impl_->desktop.resume(); });
    screen_system().queue_push_modal_screen(dialog);
}

void GameScreen::open_game_break_screen() {
    // A break dialog already on top is not pushed again.
    if (dynamic_cast<GameBreakScreen*>(screen_system().top_screen())) return;
    impl_->desktop.pause();
    GameBreakScreen* dialog = impl_->controller().game_break_screen();
    dialog->set_dialog_result_callback([this](GameBreakScreen::ButtonId r) { impl_->on_game_break_result(r); });
    screen_system().queue_push_modal_screen(dialog);
}

void GameScreen::Impl_::on_game_break_result(GameBreakScreen::ButtonId result) {
    ScreenSystem& screens = system();
    // This first pop removes the break dialog.
    screens.queue_pop_screen();
    switch (result) {
    case GameBreakScreen::exit:
        // Without a level id, exit only closes the dialog.
        if (desktop.has_level_id()) {
            // The save is taken before restart, so it records the level as played.
            desktop.autosave_if_running();
            desktop.restart();
            // The game screen and the campaign screen beneath it.
            screens.queue_pop_screen();
            screens.queue_pop_screen();
        }
        break;
    case GameBreakScreen::resume:
        desktop.resume();
        break;
    case GameBreakScreen::options: {
        OptionsScreen* options = controller().options_screen();
        // Any button closes the options and resumes the level.
        options->set_close_callback([this](OptionsScreen::ButtonId) {
            system().queue_pop_screen();
            desktop.resume();
        });
        screens.queue_push_modal_screen(options);
        break;
    }
    default:
        break;
    }
}

void GameScreen::open_mission_failed_screen() {
    impl_->desktop.pause();
    MissionFailedScreen* dialog = impl_->controller().mission_failed_screen();
    dialog->set_dialog_result_callback(
        [this](MissionFailedScreen::ButtonId r) { impl_->on_mission_failed_result(r); });
    screen_system().queue_push_modal_screen(dialog);
    larkui::play_sound("data//sound//game//game_level_failed", false);
}

// Every answer closes the dialog and restarts the level. Only the restart answer also pops the
// game screen and calls the exit callback.
void GameScreen::Impl_::on_mission_failed_result(MissionFailedScreen::ButtonId result) {
    system().queue_pop_screen();
    desktop.restart();
    if (result == MissionFailedScreen::restart) {
        system().queue_pop_screen();
        if (exit_callback) exit_callback();
    }
}

}  // namespace tovre::varnok::gui
