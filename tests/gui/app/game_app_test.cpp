// The game application over the demo data, headless: its start-up from the
// configuration, the close request in each state of the opening, the
// statistics file at exit and at the next start. The application and its
// folders are process-wide, so every test body runs in a process of its own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/stats_file.h"
#include "gui/dialogs/dialogs.h"
#include "gui/app/game_app.h"
#include "gui/app/game_files.h"
#include "gui/menus/loading_screen.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/menus/player_screens.h"
#include "gui/play/game_desktop.h"
#include "gui/play/game_screen.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "platform/messages.h"
#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/config/config_document.h"
#include "larkui/logo_fader.h"
#include "larkui/skin.h"
#include "larkui/widget_wrappers.h"

namespace {

namespace fs = std::filesystem;
using tovre::varnok::GameApp;
using tovre::varnok::gui::ConfirmCloseGameScreen;
using tovre::varnok::gui::LoadingScreen;
using tovre::varnok::gui::MainMenuScreen;
using tovre::varnok::gui::NewPlayerScreen;

constexpr int key_enter = 13;
constexpr int key_escape = 27;

// The game with its program folder somewhere else than the test program's.
class TestGameApp : public GameApp {
public:
    explicit TestGameApp(std::string program) : program_(std::move(program)) { no_sound = true; }

protected:
    std::string program_folder() const override { return program_; }
    // The test's current folder is the program's folder.
    bool change_directory(const std::string&) override { return true; }

private:
    std::string program_;
};

// A program folder (the demo data, and configuration files written by the
// test) made current, and a user folder of its own.
class GameFolders {
public:
    GameFolders() {
        fs::create_directories(dir_.path("prog/config"));
        fs::create_symlink(fs::path(VARNOK_SOURCE_DIR) / "data", dir_.path("prog/data"));
        current_ = std::make_unique<varnok_test::ScopedCurrentFolder>(dir_.path("prog"));
    }

    // The repository's configuration files, with changes.
    void ship_config(const std::map<std::string, std::string>& app = {},
                     const std::map<std::string, std::string>& user = {}) {
        write_config("config.cfg.xml", app);
        write_config("config_user.cfg.xml", user);
    }

    std::string user_folder() const { return dir_.path("home/Tovrenna54/Varnok/"); }
    std::string program() const { return dir_.path("prog") + "/"; }
    const varnok_test::TempDir& dir() const { return dir_; }

private:
    void write_config(const std::string& name, const std::map<std::string, std::string>& changes) {
        tovre::larkui::ConfigDocument document;
        ASSERT_TRUE(document.load(std::string(VARNOK_SOURCE_DIR) + "/config/" + name));
        for (const auto& [key, value] : changes) document.set_string(key, value);
        ASSERT_TRUE(document.save(dir_.path("prog/config/" + name)));
    }

    varnok_test::TempDir dir_;
    app_test::ScopedEnv data_home_{"XDG_DATA_HOME", dir_.path("home")};
    std::unique_ptr<varnok_test::ScopedCurrentFolder> current_;
};

// One step of the screens and its frame (transitions advance with drawn
// frames), without a window.
void step(GameApp& app) {
    Lark::MemoryImage frame;
    frame.create(800, 600);
    app.game_screen_system()->calculate();
    Lark::WidgetManager& widgets = app.widget_manager();
    widgets.width = 800;
    widgets.height = 600;
    widgets.target_image = &frame;
    widgets.paint_widgets();
    widgets.target_image = nullptr;
}

// Steps until `done` (at most `limit` steps); false when it never came.
bool step_until(GameApp& app, const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        step(app);
    }
    return done();
}

template <class S>
bool top_is(GameApp& app) {
    return dynamic_cast<S*>(app.game_screen_system()->top_screen()) != nullptr;
}

// Keys reach a dialog once its opening effect is over.
void press(GameApp& app, int key) {
    for (int i = 0; i < 40; ++i) step(app);
    app.deliver_message(platform::msg::key_down, std::uint64_t(key), 0);
    app.deliver_message(platform::msg::key_up, std::uint64_t(key), 0);
}

// A left click in the middle of the skin node's control.
void click(GameApp& app, const std::string& node) {
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    const auto at = skin.position(node);
    const auto size = skin.dimensions(node);
    const std::int64_t point = platform::make_point_param(at.x + size.width / 2, at.y + size.height / 2);
    app.deliver_message(platform::msg::mouse_move, 0, point);
    app.deliver_message(platform::msg::left_button_down, 0, point);
    app.deliver_message(platform::msg::left_button_up, 0, point);
}

TEST(GameAppClose, TheLoadingScreenClosesAtOnceAndTheMenuAsksFirst) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}, {"loading_screen/@close_auto", "false"}});
        TestGameApp app(folders.program());
        // Nothing to ask with before the screens exist.
        EXPECT_TRUE(app.request_close());
        app.init();
        ASSERT_NE(app.game_screen_system(), nullptr);
        EXPECT_EQ(tovre::varnok::gui::game_services(), &app);
        EXPECT_FALSE(app.can_quit());

        // The loading screen waits for its button: a close ends the program.
        ASSERT_TRUE(step_until(app, [&] { return top_is<LoadingScreen>(app); }));
        ASSERT_TRUE(step_until(app, [&] {
            return static_cast<LoadingScreen*>(app.game_screen_system()->top_screen())->finished();
        }));
        EXPECT_TRUE(app.request_close());
        EXPECT_FALSE(app.quit_confirmed());

        // On the main menu the close is confirmed first.
        click(app, "menu/loading/continue");
        // A first run: the menu asks for the player's name first.
        ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }));
        auto* new_player = static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
        new_player->edit().set_text("Ann");
        new_player->on_accept_key();
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        EXPECT_FALSE(app.request_close());
        ASSERT_TRUE(step_until(app, [&] { return top_is<ConfirmCloseGameScreen>(app); }, 3));
        auto* dialog = app.game_screen_system()->top_screen();
        const std::size_t depth = app.game_screen_system()->stack().size();
        // A second request while it shows is ignored: no second dialog.
        EXPECT_FALSE(app.request_close());
        step(app);
        EXPECT_EQ(app.game_screen_system()->top_screen(), dialog);
        EXPECT_EQ(app.game_screen_system()->stack().size(), depth);
        // Cancel: the game goes on.
        press(app, key_escape);
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }, 100));
        EXPECT_FALSE(app.quit_confirmed());
        EXPECT_FALSE(app.can_quit());
        // Asked again and accepted: the program may end.
        EXPECT_FALSE(app.request_close());
        ASSERT_TRUE(step_until(app, [&] { return top_is<ConfirmCloseGameScreen>(app); }, 3));
        EXPECT_NE(app.game_screen_system()->top_screen(), dialog);
        press(app, key_enter);
        step(app);
        EXPECT_TRUE(app.quit_confirmed());
        EXPECT_TRUE(app.can_quit());
    });
}

TEST(GameAppClose, ARunningLevelWaitsUnderTheQuestionAndCancelLetsItGoOn) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        app.init();
        ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }));
        auto* new_player = static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
        new_player->edit().set_text("Ann");
        new_player->on_accept_key();
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        auto& controller = app.game_screen_system()->session_controller();
        controller->session().profile()->campaign_player()->progress[0].lives = 3;
        auto screen = controller->create_game_screen(
            std::make_shared<tovre::varnok::gui::LevelInfo>("data/logic/levels/demo_by_title"));
        app.game_screen_system()->queue_push_screen(screen.get());
        ASSERT_TRUE(step_until(app, [&] { return top_is<tovre::varnok::gui::GameScreen>(app) && screen->started(); }));
        step(app);
        ASSERT_FALSE(screen->desktop().is_paused());
        EXPECT_FALSE(app.request_close());
        EXPECT_TRUE(screen->desktop().is_paused()) << "the level waits while the player is asked";
        ASSERT_TRUE(step_until(app, [&] { return top_is<ConfirmCloseGameScreen>(app); }, 3));
        press(app, key_escape);
        ASSERT_TRUE(step_until(app, [&] { return top_is<tovre::varnok::gui::GameScreen>(app); }, 100));
        EXPECT_FALSE(screen->desktop().is_paused());
        EXPECT_FALSE(app.quit_confirmed());
    });
}

TEST(GameAppClose, DuringTheLogosTheDialogAsksAndCancelGoesBackToTheLogos) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config();
        TestGameApp app(folders.program());
        app.init();
        ASSERT_TRUE(step_until(app, [&] { return top_is<tovre::larkui::LogoFaderScreen>(app); }));
        // The dialog's pictures and fonts are in the Init group: it can open
        // before the loading screen has loaded the rest.
        EXPECT_FALSE(app.request_close());
        step(app);
        ASSERT_TRUE(top_is<ConfirmCloseGameScreen>(app));
        EXPECT_FALSE(app.request_close());  // a second request is ignored
        press(app, key_escape);
        ASSERT_TRUE(step_until(app, [&] { return top_is<tovre::larkui::LogoFaderScreen>(app); }, 100));
        EXPECT_FALSE(app.quit_confirmed());
        EXPECT_FALSE(app.can_quit());
    });
}

TEST(GameAppStats, TheStatisticsAreSavedAtExitAndReadAtTheNextStart) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config();
        tovre::varnok::core::Stats expected;
        {
            TestGameApp app(folders.program());
            app.init();
            EXPECT_EQ(tovre::varnok::stats_file_path(), folders.user_folder() + "/saves\\stats.dat");
            auto& stats = app.game_screen_system()->session_controller()->session().stats();
            EXPECT_EQ(stats, tovre::varnok::core::Stats());
            stats.set_counter(42);
            stats.update_value(12.5f);
            expected = stats;
        }
        const std::string saved = folders.dir().read("home/Tovrenna54/Varnok/saves/stats.dat");
        ASSERT_GT(saved.size(), 22u);
        EXPECT_EQ(saved.substr(0, 6), "tovre:");  // the stream header
        EXPECT_EQ(saved[21], '\0');                // the version byte
        TestGameApp again(folders.program());
        again.init();
        EXPECT_EQ(again.game_screen_system()->session_controller()->session().stats(), expected);
    });
}

TEST(GameAppStats, AFailedSaveAtExitIsLoggedAndTheProfilesAreStillSaved) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config();
        varnok_test::LogCapture log;
        {
            TestGameApp app(folders.program());
            app.init();
            app.profiles().add(boost::make_shared<tovre::varnok::core::Profile>("Ann"));
            // A folder where the file should go: it cannot be written.
            fs::create_directories(folders.user_folder() + "saves/stats.dat/x");
        }
        EXPECT_NE(log.text().find("The statistics were not saved"), std::string::npos) << log.text();
        tovre::varnok::core::Profiles profiles;
        profiles.open(folders.user_folder() + "saves/profiles.dat");
        EXPECT_TRUE(profiles.contains("Ann"));
    });
}

TEST(GameAppStart, TheScreenModeFollowsTheUserConfiguration) {
    struct Case {
        const char* full_screen;  // null: the shipped file as it is
        bool windowed;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"false", true}, Case{"true", false}}) {
        SCOPED_TRACE(c.full_screen ? c.full_screen : "shipped");
        varnok_test::expect_passes_in_fresh_process([&] {
            GameFolders folders;
            if (c.full_screen) folders.ship_config({}, {{"screen/@full_screen", c.full_screen}});
            else folders.ship_config();
            TestGameApp app(folders.program());
            app.init();
            EXPECT_EQ(app.windowed(), c.windowed);
        });
    }
}

TEST(GameAppStart, AFirstStartWithoutConfigurationFilesWritesEveryKeyWithItsDefault) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;  // no configuration files at all
        {
            TestGameApp app(folders.program());
            app.init();
            EXPECT_EQ(tovre::varnok::resource_root(), "data/");
            EXPECT_EQ(tovre::larkui::Skin::skin_file_name(), "data/skin_en.xml");
            const tovre::larkui::ConfigDocument& config = tovre::larkui::app_config();
            const std::pair<const char*, const char*> app_keys[] = {
                {"data/@path", "Data/"},         {"screen/@lx", "800"},         {"screen/@ly", "600"},
                {"data/@music_playlist", "Data/Music/playlist.txt"},
                {"music/@fadein_speed", "0.01"}, {"music/@fadeout_speed", "0.01"},
            };
            for (const auto& [key, value] : app_keys) EXPECT_EQ(config.get_string(key, "(none)"), value) << key;
        }
        // The program's folder is never written; the user's file has all.
        EXPECT_FALSE(folders.dir().exists("prog/config/config.cfg.xml"));
        tovre::larkui::ConfigDocument user;
        ASSERT_TRUE(user.load(folders.user_folder() + "config/config_user.cfg.xml"));
        const std::pair<const char*, const char*> user_keys[] = {
            {"screen/@full_screen", "true"}, {"screen/@acceleration_3d", "true"}, {"screen/@custom_cursors", "true"},
            {"sound/@volume", "50"},         {"music/@volume", "50"},
        };
        for (const auto& [key, value] : user_keys) EXPECT_EQ(user.get_string(key, "(none)"), value) << key;
    });
}

}  // namespace
