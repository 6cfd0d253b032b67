// A fixture for the game screen and its desktop: the demo data, the opening
// sequence run through to the main menu, a bare application behind it whose
// sounds the tests watch, and helpers that open a demo level on a game
// screen over the menu.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/play/game_desktop.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/game_screen.h"
#include "gui/play/level_loading_screen.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "platform/messages.h"
#include "tests/gui/menus/menu_screen_fixture.h"
#include "tovre/random.h"

namespace gui_test {

class GameScreenFixture : public MenuScreenFixture {
protected:
    GameScreenFixture() = default;
    // Over another copy of the demo tree, made current while the test runs.
    explicit GameScreenFixture(const std::string& folder) : MenuScreenFixture(folder) {}

    void SetUp() override {
        open_main_menu();
        // The object catalogue, as the application reads it at start-up.
        controller().session().objs_data_reader().read_all(false);
        // Lives for the levels, as entering a campaign group gives them.
        controller().session().profile()->campaign_player()->progress[0].lives = 3;
        tovre::srand(5);
    }
    void TearDown() override {
        // Whatever is above the menu goes, and the held game screens with it.
        for (int i = 0; i < 20 && top() != controller().slot(tovre::varnok::gui::ScreenSlot::main_menu); ++i) {
            if (!screens().busy()) screens().queue_pop_screen();
            step();
        }
        screen.reset();
        step(2);
    }

    static std::string level_path(const std::string& name) { return "data/logic/levels/" + name; }

    // A game screen for the demo level pushed over the menu, stepped until
    // its level plays (a campaign level: until the loading screen is gone).
    tovre::varnok::gui::GameScreen& open_level(const std::string& name, bool with_id) {
        auto info = with_id ? std::make_shared<tovre::varnok::gui::LevelInfo>(
                                  tovre::varnok::core::LevelID(0, 0, 0), level_path(name))
                            : std::make_shared<tovre::varnok::gui::LevelInfo>(level_path(name));
        screen = controller().create_game_screen(info);
        screens().queue_push_screen(screen.get());
        for (int i = 0; i < 400 && !(screen->started() && desktop().is_enabled() && top() == screen.get()); ++i)
            step();
        EXPECT_TRUE(screen->started());
        EXPECT_TRUE(desktop().is_enabled());
        EXPECT_EQ(top(), screen.get());
        return *screen;
    }

    tovre::varnok::gui::GameDesktop& desktop() { return screen->desktop(); }
    // The pause dialog over a resumed level goes with a key, as the player
    // makes it go (pressed again until it takes keys); false when the level
    // stays paused.
    bool go_on_from_pause() {
        for (int i = 0; i < 400 && desktop().is_paused(); ++i) {
            if (i % 20 == 10) {
                screens().process_message(platform::msg::key_down, 32, 0);
                screens().process_message(platform::msg::key_up, 32, 0);
            }
            step();
        }
        return !desktop().is_paused();
    }
    tovre::varnok::gui::GameDesktop::Impl_& impl() { return desktop().impl(); }
    tovre::varnok::logic::Game& game() { return desktop().game(); }

    // How often a sound of that file name (the part after the last
    // separator) was asked for.
    int asked(const std::string& file_name) const {
        int n = 0;
        for (const std::string& a : sounds->asked) {
            const std::size_t cut = a.find_last_of("\\/");
            n += (cut == std::string::npos ? a : a.substr(cut + 1)) == file_name;
        }
        return n;
    }

    std::shared_ptr<tovre::varnok::gui::GameScreen> screen;
};

}  // namespace gui_test
