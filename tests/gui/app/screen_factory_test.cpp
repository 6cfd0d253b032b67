// The session controller reaches the screens of the rooms above gui/app/
// only through the screen factory handed to its screen system: every getter,
// flow and attached part, the opening sequence and its end arrive at that
// factory, each with the controller that asked.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/play_editor.h"
#include "gui/app/screen_factory.h"
#include "gui/app/screen_system.h"
#include "gui/app/screen_tutor.h"
#include "gui/app/session_controller.h"
#include "gui/play/level_info.h"
#include "tests/gui/gui_fixture.h"
#include "tovre/player_notices.h"

namespace {

using namespace tovre::varnok::gui;

// Records each request by its name and the controller it came from; builds
// nothing.
class RecordingScreenFactory : public ScreenFactory {
public:
    // Each request's text in order; asker is the controller of the last request that passed one.
    std::vector<std::string> calls;
    const SessionControllerBase* asker = nullptr;

    // The request strings in the test are built to match this format, "name node flag".
    LoadingScreen* loading_screen(SessionControllerBase& c, const std::string& node, int flag) override {
        note(c, "loading_screen " + node + " " + std::to_string(flag));
        return nullptr;
    }
    MainMenuScreen* main_menu_screen(SessionControllerBase& c) override {
        note(c, "main_menu_screen");
        return nullptr;
    }
    NewPlayerScreen* new_player_screen(SessionControllerBase& c, int cancel_allowed) override {
        note(c, "new_player_screen " + std::to_string(cancel_allowed));
        return nullptr;
    }
    SelectPlayerScreen* select_player_screen(SessionControllerBase& c) override {
        note(c, "select_player_screen");
        return nullptr;
    }
    OptionsScreen* options_screen(SessionControllerBase& c) override {
        note(c, "options_screen");
        return nullptr;
    }
    ConfirmRemovePlayerScreen* confirm_remove_player_screen(SessionControllerBase& c,
                                                            const std::string& player_name) override {
        note(c, "confirm_remove_player_screen " + player_name);
        return nullptr;
    }
    GameBreakScreen* game_break_screen(SessionControllerBase& c) override {
        note(c, "game_break_screen");
        return nullptr;
    }
    GamePauseScreen* game_pause_screen(SessionControllerBase& c) override {
        note(c, "game_pause_screen");
        return nullptr;
    }
    MissionFailedScreen* mission_failed_screen(SessionControllerBase& c) override {
        note(c, "mission_failed_screen");
        return nullptr;
    }
    LoseLifeScreen* lose_life_screen(SessionControllerBase& c) override {
        note(c, "lose_life_screen");
        return nullptr;
    }
    BestResultsScreen* best_results_screen(SessionControllerBase& c) override {
        note(c, "best_results_screen");
        return nullptr;
    }
    CampaignScreen* campaign_screen(SessionControllerBase& c, bool resume, bool second) override {
        // std::to_string on a bool yields "1" or "0", so resume true and second false give
        // "campaign_screen 10".
        note(c, "campaign_screen " + std::to_string(resume) + std::to_string(second));
        return nullptr;
    }
    ContinueSavedGameScreen* continue_saved_game_screen(SessionControllerBase& c) override {
        note(c, "continue_saved_game_screen");
        return nullptr;
    }
    ConfirmRemoveResultsScreen* confirm_remove_results_screen(SessionControllerBase& c) override {
        note(c, "confirm_remove_results_screen");
        return nullptr;
    }
    ConfirmCloseGameScreen* confirm_close_game_screen(SessionControllerBase& c) override {
        note(c, "confirm_close_game_screen");
        return nullptr;
    }
    SelectGameModeScreen* select_game_mode_screen(SessionControllerBase& c) override {
        note(c, "select_game_mode_screen");
        return nullptr;
    }
    std::shared_ptr<GameScreen> create_game_screen(SessionControllerBase& c,
                                                   const std::shared_ptr<LevelInfo>& info) override {
        // The text records only whether level info was passed.
        note(c, std::string("create_game_screen ") + (info ? "level" : "none"));
        return nullptr;
    }
    void show_campaign_screen(SessionControllerBase& c, bool resume, bool second) override {
        note(c, "show_campaign_screen " + std::to_string(resume) + std::to_string(second));
    }
    void show_comics_screen(SessionControllerBase& c, const std::string& folder, const std::string& node,
                            std::function<void()> on_finished) override {
        // " callback" is appended only when a non-empty function arrives.
        note(c, "show_comics_screen " + folder + " " + node + (on_finished ? " callback" : ""));
    }
    BasicScreen* close_game_question(SessionControllerBase& c, std::function<void()> accept,
                                     std::function<void()> cancel) override {
        // Each non-empty callback adds its word, so passing only accept gives "close_game_question
        // accept".
        note(c, std::string("close_game_question") + (accept ? " accept" : "") + (cancel ? " cancel" : ""));
        return nullptr;
    }
    std::shared_ptr<BasicScreen> create_notice_screen(SessionControllerBase& c,
                                                      const tovre::PlayerNotice& notice) override {
        note(c, "create_notice_screen " + notice.path);
        return nullptr;
    }
    // The call has no controller argument, so it records directly and leaves asker unchanged.
    std::string notice_words(const tovre::PlayerNotice& notice) override {
        calls.push_back("notice_words " + notice.path);
        return {};
    }
    std::unique_ptr<PlayEditor> create_level_editor(SessionControllerBase& c, GameDesktop&) override {
        note(c, "create_level_editor");
        return nullptr;
    }
    std::unique_ptr<ScreenTutor> create_tutor(SessionControllerBase& c, GameDesktop* desktop,
                                              MiniGameScreen* mini_game_screen) override {
        // Records which pointers were non-null: a desktop only gives "create_tutor desktop", a
        // mini-game screen only gives "create_tutor mini".
        note(c, std::string("create_tutor ") + (desktop ? "desktop" : "") + (mini_game_screen ? "mini" : ""));
        return nullptr;
    }
    void run_opening(SessionControllerBase& c) override { note(c, "run_opening"); }
    // end_opening carries no controller either, so asker stays as the opening left it.
    void end_opening() override { calls.push_back("end_opening"); }
    void decode_start_pictures_ahead(Lark::ResourceManager&) override { calls.push_back("decode"); }

private:
    // Every controller-bearing override goes through here, so asker always names the last
    // controller that asked.
    void note(SessionControllerBase& c, std::string call) {
        asker = &c;
        calls.push_back(std::move(call));
    }
};

class ScreenFactoryUse : public gui_test::TempGuiFixture {
protected:
    // The fixture builds its own screen system and hands it the recording factory, so every
    // request lands in factory.calls.
    ScreenFactoryUse() {
        make_skins("");
        system = std::make_unique<ScreenSystem>(&widgets, resources.get(), &profiles, nullptr, factory);
    }
    // Resetting an already reset pointer, as the opening test does, does nothing.
    ~ScreenFactoryUse() override { system.reset(); }
    SessionControllerBase& controller() { return *system->session_controller(); }

    // Declared before system, so the factory outlives the system that refers to it.
    RecordingScreenFactory factory;
    std::unique_ptr<ScreenSystem> system;
};

// Pairs the single factory call a request must produce with the lambda that makes it.
struct ControllerRequest {
    const char* call;
    std::function<void(SessionControllerBase&)> ask;
};

TEST_F(ScreenFactoryUse, EveryGetterFlowAndPartOfTheControllerAsksTheFactoryItWasHanded) {
    // The desktop and the mini-game screen are only passed through, never
    // looked at: stand-ins do.
    alignas(std::max_align_t) static unsigned char stand_in[64];
    GameDesktop* desktop = reinterpret_cast<GameDesktop*>(stand_in);
    MiniGameScreen* mini = reinterpret_cast<MiniGameScreen*>(stand_in);
    tovre::PlayerNotice notice;
    notice.path = "saves/profiles.dat";
    // Each entry exercises one getter, flow or part and names the one factory call it must
    // produce.
    const std::vector<ControllerRequest> requests = {
        {"loading_screen menu/loading 1", [](SessionControllerBase& c) { c.loading_screen("menu/loading", 1); }},
        {"main_menu_screen", [](SessionControllerBase& c) { c.main_menu_screen(); }},
        {"new_player_screen 1", [](SessionControllerBase& c) { c.new_player_screen(1); }},
        {"select_player_screen", [](SessionControllerBase& c) { c.select_player_screen(); }},
        {"options_screen", [](SessionControllerBase& c) { c.options_screen(); }},
        {"confirm_remove_player_screen Ann", [](SessionControllerBase& c) { c.confirm_remove_player_screen("Ann"); }},
        {"game_break_screen", [](SessionControllerBase& c) { c.game_break_screen(); }},
        {"game_pause_screen", [](SessionControllerBase& c) { c.game_pause_screen(); }},
        {"mission_failed_screen", [](SessionControllerBase& c) { c.mission_failed_screen(); }},
        {"lose_life_screen", [](SessionControllerBase& c) { c.lose_life_screen(); }},
        {"best_results_screen", [](SessionControllerBase& c) { c.best_results_screen(); }},
        {"campaign_screen 10", [](SessionControllerBase& c) { c.campaign_screen(true, false); }},
        {"continue_saved_game_screen", [](SessionControllerBase& c) { c.continue_saved_game_screen(); }},
        {"confirm_remove_results_screen", [](SessionControllerBase& c) { c.confirm_remove_results_screen(); }},
        {"confirm_close_game_screen", [](SessionControllerBase& c) { c.confirm_close_game_screen(); }},
        {"select_game_mode_screen", [](SessionControllerBase& c) { c.select_game_mode_screen(); }},
        {"create_game_screen level",
         [](SessionControllerBase& c) { c.create_game_screen(std::make_shared<LevelInfo>("data/logic/levels/a")); }},
        {"show_campaign_screen 01", [](SessionControllerBase& c) { c.show_campaign_screen(false, true); }},
        {"show_comics_screen comics/start menu/comics/start callback",
         [](SessionControllerBase& c) { c.show_comics_screen("comics/start", "menu/comics/start", [] {}); }},
        {"close_game_question accept", [](SessionControllerBase& c) { c.close_game_question([] {}, nullptr); }},
        {"create_notice_screen saves/profiles.dat",
         [&notice](SessionControllerBase& c) { c.create_notice_screen(notice); }},
        {"create_level_editor", [desktop](SessionControllerBase& c) { c.create_level_editor(*desktop); }},
        {"create_tutor desktop", [desktop](SessionControllerBase& c) { c.create_tutor(desktop, nullptr); }},
        {"create_tutor mini", [mini](SessionControllerBase& c) { c.create_tutor(nullptr, mini); }},
    };
    for (const ControllerRequest& request : requests) {
        SCOPED_TRACE(request.call);
        // Both records are cleared per request, so a value left by an earlier request cannot pass.
        factory.calls.clear();
        factory.asker = nullptr;
        request.ask(controller());
        // Exactly one call per request: the controller neither skips the factory nor makes extra
        // calls.
        EXPECT_EQ(factory.calls, std::vector<std::string>{request.call});
        EXPECT_EQ(factory.asker, &controller());
    }
}

TEST_F(ScreenFactoryUse, TheOpeningRunsAtTheFirstStepAndEndsWithTheController) {
    EXPECT_TRUE(factory.calls.empty()) << "nothing asked while the system is made";
    // The first calculate is the first step and runs the opening through the factory.
    system->calculate();
    EXPECT_EQ(factory.calls, std::vector<std::string>{"run_opening"});
    EXPECT_EQ(factory.asker, &controller());
    system->calculate();
    EXPECT_EQ(factory.calls.size(), 1u) << "the opening runs once";
    // Destroying the system ends the opening as its last factory call.
    system.reset();
    EXPECT_EQ(factory.calls, (std::vector<std::string>{"run_opening", "end_opening"}));
}

}  // namespace
