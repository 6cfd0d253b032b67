// level_entry: the game with one demo level opened over its main menu, for
// looking at a level's scene and for the window tests (a test program; it
// is not shipped). It runs like the game (copy it beside the game's config/
// and data/ folders), with a player: the remembered one, or a new "Tester"
// with three lives when there is none. When the main menu first comes up it
// opens the level on a game screen, as the campaign does for a level of the
// campaign (under its loading screen), with the logic's random numbers
// seeded so that the level comes out the same every time.
//
//   level_entry LEVEL SEED [--lessons-done] [the game's options]
//   level_entry data/logic/levels/demo_by_title 5
//
// With --lessons-done the player has had every lesson of the tutorial, so
// that none covers the level; without it a new player sees them.
//
// It reports on standard output, one line per event, so that a script can
// wait for what it needs: "opened", then "playing" once the level's screen
// is on top with its pictures built and nothing moving in, "lesson N X Y"
// when lesson N of the tutorial is shown ((X, Y) the middle of its first
// tooltip's OK button) and "lesson over" when its overlay is gone. While a
// big foul ghost can be clicked and its life bar has slid in, it reports
// "ghost X Y" (its middle, on the screen) every few steps, and "ghost gone"
// once the last one has left.
#include <boost/make_shared.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/level_id.h"
#include "Core/profiles.h"
#include "tools/test_player.h"
#include "Core/session.h"
#include "framework/crash/crash_report.h"
#include "gui/app/game_app.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/play/game_desktop.h"
#include "gui/play/game_screen.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "gui/session/game_screen_factory.h"
#include "gui/tutor/tutor.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/buttons.h"
#include "tovre/config/config_document.h"
#include "platform/signals.h"

namespace {

using namespace tovre::varnok;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class LevelEntryApp : public GameApp {
public:
    LevelEntryApp(std::string level, std::string seed, bool lessons_done)
        : GameApp(gui::game_screen_factory()),
          level_(std::move(level)),
          seed_(std::move(seed)),
          lessons_done_(lessons_done) {}

    void init() override {
        GameApp::init();
        test_programs::ensure_player(profiles());
    }

    bool run_until_update() override {
        const bool result = GameApp::run_until_update();
        watch();
        return result;
    }

private:
    void watch() {
        gui::ScreenSystem* screens = game_screen_system();
        if (!screens || !screens->session_controller()) return;
        gui::SessionControllerBase& controller = *screens->session_controller();
        tovre::screens::Screen* top = screens->top_screen();
        if (!screen_) {
            if (top && top == controller.slot(gui::ScreenSlot::main_menu) && screens->no_pending_actions()) open();
            return;
        }
        const auto* shown = dynamic_cast<tovre::larkui::BasicScreen*>(top);
        if (!playing_ && top == screen_.get() && screens->no_pending_actions() && shown && !shown->running_effect() &&
            screen_->desktop().is_enabled()) {
            playing_ = true;
            report("playing");
        }
        auto* overlay = dynamic_cast<gui::EmptyScreen*>(top);
        if (overlay && overlay != lesson_ && !overlay->tooltips().empty()) {
            lesson_ = overlay;
            const auto& tooltip = *overlay->tooltips().front();
            const tovre::larkui::Control& ok = tooltip.ok_button();
            report("lesson " + std::to_string(screen_->desktop().tutor().last_taught()) + " " +
                   std::to_string(tooltip.position().x + ok.position().x + ok.dimensions().width / 2) + " " +
                   std::to_string(tooltip.position().y + ok.position().y + ok.dimensions().height / 2));
        } else if (lesson_ && top == screen_.get() && !screen_->desktop().tutor().teaching()) {
            lesson_ = nullptr;
            report("lesson over");
        }
        if (playing_) watch_ghosts();
    }

    void watch_ghosts() {
        gui::GameDesktop& desktop = screen_->desktop();
        for (const auto& r : desktop.renderers()) {
            const auto* ghost = dynamic_cast<const gui::GhostRenderer*>(r.get());
            if (!ghost || !ghost->is_clickable()) continue;
            ghost_seen_ = true;
            // The bar slides in by a seventh of its offset each painted
            // frame until that rounds to nothing: a screenshot taken at the
            // first report shows it whole.
            if (gui::GhostRenderer::bar_offset() / 7 > 0) return;
            if (++ghost_steps_ % 3 != 0) return;
            const auto& at = ghost->ghost()->position();
            if (!ghost->hit_test(int(at.x), int(at.y))) return;
            report("ghost " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)));
            return;
        }
        if (ghost_seen_ && !desktop.is_ghost_alive()) {
            ghost_seen_ = false;
            report("ghost gone");
        }
    }

    void open() {
        gui::ScreenSystem& screens = *game_screen_system();
        gui::SessionControllerBase& controller = *screens.session_controller();
        if (const auto profile = controller.session().profile())
            if (auto player = profile->campaign_player()) {
                player->progress[0].lives = 3;
                if (lessons_done_)
                    for (std::uint32_t id = 0; id <= 20; ++id) player->set_lesson_done(id);
            }
        // The logic seeds its random numbers with this right before the
        // level is made.
        tovre::larkui::app_config().set_string("debug/@logic_seed", seed_);
        tovre::larkui::app_config().load_values();
        screen_ = controller.create_game_screen(std::make_shared<gui::LevelInfo>(core::LevelID(0, 0, 0), level_));
        screens.queue_push_screen(screen_.get());
        report("opened");
    }

    std::string level_;
    std::string seed_;
    bool lessons_done_;
    std::shared_ptr<gui::GameScreen> screen_;
    bool playing_ = false;
    // The overlay of the lesson last reported (compared only).
    const gui::EmptyScreen* lesson_ = nullptr;
    bool ghost_seen_ = false;
    int ghost_steps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: level_entry LEVEL SEED [the game's options]\n");
        return 2;
    }
    const std::string level = argv[1], seed = argv[2];
    int first = 3;
    const bool lessons_done = argc > 3 && std::string(argv[3]) == "--lessons-done";
    if (lessons_done) ++first;
    std::vector<char*> rest{argv[0]};
    for (int i = first; i < argc; ++i) rest.push_back(argv[i]);
    Lark::InstallCrashFilter();
    platform::install_signal_handlers();
    return tovre::varnok::run_application(int(rest.size()), rest.data(),
                                          [&] { return std::make_unique<LevelEntryApp>(level, seed, lessons_done); });
}
