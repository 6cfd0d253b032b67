// minigame_entry: the game with one mini-game in place of the main menu, for
// trying a mini-game out and for the window tests (a test program; it is
// not shipped). It runs like the game (copy it beside the game's config/
// and data/ folders), with a player: the remembered one, or a new "Tester"
// when there is none. When the main menu first comes up, it seeds the random
// numbers and pushes the mini-game over it.
//
//   minigame_entry TYPE NODE SEED [--lessons-done] [the game's options]
//   minigame_entry pipe demo_pipe_1 7
//
// With --lessons-done the player has had every lesson of the tutorial, so
// that none covers the mini-game; without it a new player sees its lesson.
//
// It reports on standard output, one line per event, so that a script can
// wait for what it needs: "opened", "on top" (the mini-game on top with no
// transition running), "state N" (the pointer code of the game changed),
// "action N" (a game action of the mini-game: 15 solved, 16 to 19 a player
// action), "idle N" (the pipe board came to rest for the Nth time),
// "preview N" (a dragged glide line showed a match for the Nth time),
// "turned N" (N gears on the gears board have turned since they came to
// their points), "target N" (the point a held gear would drop on changed to
// N, -1 for none), "time N" (the game has run N whole seconds, so a script
// can let time pass by the game's own clock),
// "notice" (the completion notice is up), "on_complete", "on_close",
// "on_popped", "close asked" (the close confirmation is up).
#include <boost/make_shared.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "tools/test_player.h"
#include "Core/session.h"
#include "framework/crash/crash_report.h"
#include "gui/app/game_app.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/dialogs/dialogs.h"
#include "gears/gears.h"
#include "gears/gears_board.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/session/game_screen_factory.h"
#include "tovre/config/config_document.h"
#include "larkui/minigame.h"
#include "glide/glide.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "platform/signals.h"
#include "tovre/random.h"

namespace {

using namespace tovre::varnok;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class MiniGameEntryApp : public GameApp {
public:
    MiniGameEntryApp(std::string type, std::string node, std::uint32_t seed, bool lessons_done)
        : GameApp(gui::game_screen_factory()),
          type_(std::move(type)),
          node_(std::move(node)),
          seed_(seed),
          lessons_done_(lessons_done) {}

    ~MiniGameEntryApp() override {
        if (listeners_)
            for (const auto& handle : handles_) listeners_->remove(handle);
    }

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
        if (!opened_) {
            if (top && top == controller.slot(gui::ScreenSlot::main_menu) && screens->no_pending_actions()) open();
            return;
        }
        const bool settled = screens->no_pending_actions();
        const auto* shown = dynamic_cast<tovre::larkui::BasicScreen*>(top);
        const bool still = settled && shown && !shown->running_effect();
        if (still && top != last_top_) {
            last_top_ = top;
            if (screen_ && top == screen_.get()) report("on top");
            if (dynamic_cast<gui::LevelCompleteScreen*>(top)) report("notice");
            if (dynamic_cast<gui::ConfirmCloseGameScreen*>(top)) report("close asked");
        }
        if (screen_done_) {
            screen_.reset();
            screen_done_ = false;
        }
        if (!screen_) return;
        tovre::larkui::MiniGameBase* game = screen_->game();
        if (const int seconds = static_cast<int>(game->play_time()); seconds != last_second_) {
            last_second_ = seconds;
            report("time " + std::to_string(seconds));
        }
        if (game->state() != last_state_) {
            last_state_ = game->state();
            report("state " + std::to_string(last_state_));
        }
        if (const auto* pipe = dynamic_cast<tovre::pipe::PipeConnection*>(game)) {
            bool idle = true;
            for (const auto& element : pipe->elements()) idle = idle && element->is_idle();
            if (idle && !board_idle_) report("idle " + std::to_string(++idle_count_));
            board_idle_ = idle;
        }
        if (const auto* glide = dynamic_cast<tovre::glide::Glide*>(game)) {
            const bool shown = !glide->match_preview().empty();
            if (shown && !preview_shown_) report("preview " + std::to_string(++preview_count_));
            preview_shown_ = shown;
        }
        if (auto* gears = dynamic_cast<tovre::gears::Gears*>(game)) {
            // A gear on a point counts once its angle differs from the one
            // it had when it was first seen there.
            for (const auto& gear : gears->impl().gears) {
                if (gear->state != tovre::gears::Gear::State::attached) {
                    first_angle_.erase(gear.get());
                    turned_.erase(gear.get());
                    continue;
                }
                const auto [seen, fresh] = first_angle_.emplace(gear.get(), gear->angle);
                if (!fresh && seen->second != gear->angle) turned_.insert(gear.get());
            }
            int target = -1;
            for (const auto& gear : gears->impl().gears)
                if (gear->dragging) {
                    target = gears->impl().drop_target(*gear);
                    break;
                }
            if (target != last_target_) {
                last_target_ = target;
                report("target " + std::to_string(target));
            }
            if (turned_.size() != turned_reported_) {
                turned_reported_ = turned_.size();
                report("turned " + std::to_string(turned_reported_));
            }
        }
    }

    void open() {
        opened_ = true;
        gui::ScreenSystem& screens = *game_screen_system();
        gui::SessionControllerBase& controller = *screens.session_controller();
        listeners_ = &controller.session().game_action_listeners();
        for (int code = 15; code <= 19; ++code)
            handles_.push_back(listeners_->add(
                code, [](const logic::GameAction& action) { report("action " + std::to_string(action.type)); }));
        if (lessons_done_)
            if (const auto profile = controller.session().profile())
                if (auto player = profile->campaign_player())
                    for (std::uint32_t id = 0; id <= 20; ++id) player->set_lesson_done(id);
        tovre::srand(seed_);
        screen_.reset(gui::create_minigame_screen(screens, type_, node_));
        screen_->set_on_complete([] { report("on_complete"); });
        screen_->set_on_close([] { report("on_close"); });
        screen_->set_on_popped([this] {
            report("on_popped");
            screen_done_ = true;
        });
        controller.push_modal_screen(screen_);
        report("opened");
    }

    std::string type_;
    std::string node_;
    std::uint32_t seed_;
    bool lessons_done_;
    bool opened_ = false;
    bool screen_done_ = false;
    std::shared_ptr<gui::MiniGameScreen> screen_;
    core::GameActionListeners* listeners_ = nullptr;
    std::vector<core::GameActionListeners::Handle> handles_;
    tovre::screens::Screen* last_top_ = nullptr;
    int last_state_ = -1;
    int last_second_ = -1;
    bool board_idle_ = false;
    int idle_count_ = 0;
    bool preview_shown_ = false;
    int preview_count_ = 0;
    std::map<const tovre::gears::Gear*, float> first_angle_;
    std::set<const tovre::gears::Gear*> turned_;
    std::size_t turned_reported_ = 0;
    int last_target_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: minigame_entry TYPE NODE SEED [--lessons-done] [the game's options]\n");
        return 2;
    }
    const std::string type = argv[1], node = argv[2];
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    // The game's own options follow the program's name.
    int first = 4;
    const bool lessons_done = argc > 4 && std::string(argv[4]) == "--lessons-done";
    if (lessons_done) ++first;
    std::vector<char*> rest{argv[0]};
    for (int i = first; i < argc; ++i) rest.push_back(argv[i]);
    Lark::InstallCrashFilter();
    platform::install_signal_handlers();
    return tovre::varnok::run_application(int(rest.size()), rest.data(), [&] {
        return std::make_unique<MiniGameEntryApp>(type, node, seed, lessons_done);
    });
}
