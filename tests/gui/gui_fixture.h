// Fixtures for the game screens' tests: the UI services (image host,
// localising resource manager, property managers), a widget manager of
// 800 x 600, the primary and secondary skins (the repository's demo data,
// or small files written into a temporary folder), a profiles store and the
// game's screen system over them, a fake of the game services that records
// what the screens ask of the application, and helpers that step the screen
// system and send it window input.
//
//   class MyScreenTest : public gui_test::DemoGuiFixture {};
//   TEST_F(MyScreenTest, ...) {
//       load_demo_skins();
//       screens().queue_push_screen(&my_screen);
//       step(2);
//       click(400, 300);
//       EXPECT_EQ(services.playlists.size(), 1u);
//   }
//
// Process-wide state the fixture touches (the installed game services, the
// configuration documents, the skins and their file names, the logical
// screen size) is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/profiles.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/game_services.h"
#include "gui/app/screen_system.h"
#include "tovre/config/config_document.h"
#include "tests/larkui/larkui_test_support.h"

namespace gui_test {

// Records every call; `calls` keeps them in order as short texts
// ("start_playlist menu 1", "stop_music", "apply_custom_cursors",
// "on_close_confirmed", "set_pause_screen_shown 1").
class FakeGameServices : public tovre::varnok::gui::GameServices {
public:
    void start_playlist(const std::string& file_name, bool random) override {
        playlists.emplace_back(file_name, random);
        calls.push_back("start_playlist " + file_name + (random ? " 1" : " 0"));
    }
    void stop_music() override { calls.push_back("stop_music"); }
    void apply_custom_cursors() override {
        ++custom_cursor_applies;
        calls.push_back("apply_custom_cursors");
    }
    void on_close_confirmed() override { calls.push_back("on_close_confirmed"); }
    // Counted apart from `calls` (the tests of the calls' order do not see
    // it), with the user configuration's text as it was written.
    void save_user_config() override {
        ++user_config_saves;
        saved_user_config = tovre::larkui::user_config().to_text();
    }
    // Counted apart from `calls`, like the user configuration's saves.
    void save_stats() override { ++stats_saves; }
    void set_pause_screen_shown(int shown) override {
        pause_flags.push_back(shown);
        calls.push_back("set_pause_screen_shown " + std::to_string(shown));
    }

    std::vector<std::string> calls;
    std::vector<std::pair<std::string, bool>> playlists;
    std::vector<int> pause_flags;
    int custom_cursor_applies = 0;
    int user_config_saves = 0;
    int stats_saves = 0;
    std::string saved_user_config;
};

class GuiFixture : public larkui_test::UiServices {
protected:
    // `folder` is made current while the test runs.
    explicit GuiFixture(const std::string& folder);
    ~GuiFixture() override;

    // The game's screen system (made at the first call, after the skins).
    // The changes of the system pointer's visibility are recorded in
    // `system_cursor_calls` and its
    // pointer query answers `pointer` inside a client area of 800 x 600.
    tovre::varnok::gui::ScreenSystem& screens();
    // Drops the screen system (and with it the session controller and its
    // screens).
    void destroy_screens();

    // `count` steps of the screen stack; each step's frame is painted too
    // (the logo fader advances only with painted frames).
    void step(int count = 1);
    // Paints the widgets into `frame` (800 x 600).
    void paint();

    // Window input through the screen system's delivery.
    void key(int code);
    void move(int x, int y);
    void click(int x, int y);

    // Sets an application setting and loads the values again (the loading
    // and logo screens read theirs from the application document).
    void set_app_config(const std::string& key, const std::string& value);
    // Sets a user setting ("screen/@custom_cursors").
    void set_user_config(const std::string& key, bool value);

    // A player in the profile list, with campaign progress, remembered as
    // the last one: the main menu takes it back without asking.
    void remember_player(const std::string& name);

    // The screen on top of the stack (null when none).
    tovre::screens::Screen* top() const;

    FakeGameServices services;
    Lark::WidgetManager widgets{nullptr};
    tovre::varnok::core::Profiles profiles;
    Lark::MemoryImage frame;
    std::vector<bool> system_cursor_calls;
    std::optional<tovre::larkui::IntPoint> pointer = tovre::larkui::IntPoint(400, 300);

private:
    std::unique_ptr<tovre::varnok::gui::ScreenSystem> screens_;
    tovre::varnok::gui::GameServices* previous_services_ = nullptr;
    tovre::math::Dimensions2<int> previous_screen_size_;
};

// Over the repository's folder, with the game's file names for the skins.
class DemoGuiFixture : public GuiFixture {
protected:
    DemoGuiFixture();
    // Over another copy of the demo tree (a folder holding "data/").
    explicit DemoGuiFixture(const std::string& folder);
    ~DemoGuiFixture() override;
    // The primary and secondary skins from data/, then the "Init" group.
    void load_demo_skins();
};

// Over a new empty temporary folder.
class TempGuiFixture : private larkui_test::TempFolderHolder, public GuiFixture {
protected:
    // The session reads the demo campaign from the repository.
    TempGuiFixture() : GuiFixture(dir.path()) {
        set_app_config("levels/@dir", std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels");
    }

    // Writes the primary skin (the elements inside its top "menu" element),
    // its text table, the common skin and the resource manifest (the inside
    // of the ResourceManifest element), then makes both skins.
    void make_skins(const std::string& skin, const std::string& texts = "", const std::string& common = "",
                    const std::string& manifest = "");
    // make_skins with a small main menu added (tests/gui/menu_test_data.h):
    // its nodes, texts and pictures, its resource group "Menu" loaded, and
    // a remembered player, so that the opening sequence ends on the menu.
    void make_skins_with_menu(const std::string& skin = "", const std::string& texts = "",
                              const std::string& common = "", const std::string& manifest = "");
    // A w x h picture of one colour (a 32-bit TGA file).
    void picture(const std::string& name, int w, int h, uint32_t argb) { tga(name, w, h, argb); }
    void tga(const std::string& name, int w, int h, uint32_t argb);

    using TempFolderHolder::dir;
};

}  // namespace gui_test
