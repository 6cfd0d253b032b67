// The game application over the demo data, headless: its start-up from the
// configuration, the close request in each state of the opening, the
// statistics file at exit and at the next start. The application and its
// folders are process-wide, so every test body runs in a process of its own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/level_id.h"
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
#include "gui/session/game_screen_factory.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/display/display.h"
#include "framework/demo/tunables.h"
#include "framework/sound/sound_manager.h"
#include "platform/display_faults.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/common/fake_clock.h"
#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/config/config_document.h"
#include "tovre/atomic_save.h"
#include "larkui/logo_fader.h"
#include "larkui/skin.h"
#include "larkui/buttons.h"
#include "larkui/spots.h"
#include "larkui/tooltip.h"
#include "larkui/widget_wrappers.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "tovre/exception.h"
#include "tovre/kept_files.h"
#include "tovre/player_notices.h"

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
    explicit TestGameApp(std::string program)
        : GameApp(tovre::varnok::gui::game_screen_factory()), program_(std::move(program)) {
        no_sound = true;
    }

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
        ASSERT_TRUE(tovre::save_file_atomically(dir_.path("prog/config/" + name), document.to_text()));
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

// From a first start's name dialog to the main menu: Ann, with three lives.
void name_first_player(GameApp& app) {
    ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }));
    auto* new_player = static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
    new_player->edit().set_text("Ann");
    new_player->on_accept_key();
    ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
    app.game_screen_system()->session_controller()->session().profile()->campaign_player()->progress[0].lives = 3;
}

// The level's game screen on top, started and taking input, one step on.
void run_level(GameApp& app, const std::shared_ptr<tovre::varnok::gui::LevelInfo>& level,
               std::shared_ptr<tovre::varnok::gui::GameScreen>& screen) {
    screen = app.game_screen_system()->session_controller()->create_game_screen(level);
    app.game_screen_system()->queue_push_screen(screen.get());
    ASSERT_TRUE(step_until(app, [&] {
        return top_is<tovre::varnok::gui::GameScreen>(app) && screen->started() && screen->desktop().is_enabled();
    }));
    step(app);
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
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        std::shared_ptr<tovre::varnok::gui::GameScreen> screen;
        ASSERT_NO_FATAL_FAILURE(run_level(
            app, std::make_shared<tovre::varnok::gui::LevelInfo>("data/logic/levels/demo_by_title"), screen));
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
        // Logged by the notice for the player, and not again by the game.
        const std::string text = log.text();
        EXPECT_NE(text.find("[tovre.PlayerNotices] warning: The statistics file " +
                            tovre::shown_path(folders.user_folder() + "saves/stats.dat") + " could not be saved"),
                  std::string::npos)
            << text;
        for (std::size_t line = text.find("[Varnok.GameApp]"); line != std::string::npos;
             line = text.find("[Varnok.GameApp]", line + 1))
            EXPECT_EQ(text.substr(line, text.find('\n', line) - line).find("statistics"), std::string::npos) << text;
        tovre::varnok::core::Profiles profiles;
        profiles.open(folders.user_folder() + "saves/profiles.dat");
        EXPECT_TRUE(profiles.contains("Ann"));
    });
}

// The players' file of an earlier run whose count field says more players
// than it holds, or a negative number: the start-up reads the players until
// the file ends and keeps them.
TEST(GameAppStart, APlayersCountBeyondTheFileKeepsThePlayersItHolds) {
    varnok_test::expect_passes_in_fresh_process([] {
        for (const std::int32_t count : {1000, -1, 3}) {
            GameFolders folders;
            folders.ship_config({{"debug/@skip_logo", "true"}});
            const std::string path = folders.user_folder() + "saves/profiles.dat";
            {
                tovre::varnok::core::Profiles earlier;
                earlier.open(path);
                earlier.add(boost::make_shared<tovre::varnok::core::Profile>("Ann"));
                earlier.add(boost::make_shared<tovre::varnok::core::Profile>("Bob"));
            }
            // After the stream's header (21 bytes) and the version: the count.
            std::string bytes = folders.dir().read("home/Tovrenna54/Varnok/saves/profiles.dat");
            ASSERT_EQ(bytes.substr(25, 4), std::string("\x02\0\0\0", 4));
            for (int i = 0; i < 4; ++i) bytes[25 + i] = static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xff);
            folders.dir().write("home/Tovrenna54/Varnok/saves/profiles.dat", bytes);
            TestGameApp app(folders.program());
            app.init();
            ASSERT_EQ(app.profiles().count(), 2u) << count;
            EXPECT_EQ(app.profiles().at(0)->name(), "Ann") << count;
            EXPECT_EQ(app.profiles().at(1)->name(), "Bob") << count;
        }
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

// The game's start on a desktop whose colour depth its window cannot use
// (an 8-bit one) goes on full screen; when the display mode cannot be set
// either, the program ends with the message about the colour depth.
TEST(GameAppStart, ADesktopColourDepthTheWindowCannotUseStartsFullScreen) {
    platform::DisplayFaults eight_bits;
    eight_bits.desktop_bits_per_pixel = 8;
    varnok_test::expect_passes_in_fresh_process([&] {
        GameFolders folders;
        folders.ship_config();
        platform::ScopedDisplayFaults faults(eight_bits);
        TestGameApp app(folders.program());
        app.init();
        ASSERT_TRUE(app.windowed());  // as the player's settings ask
        app.make_window();
        EXPECT_FALSE(app.windowed());
        EXPECT_TRUE(app.forced_full_screen());
        ASSERT_NE(app.main_window(), nullptr);
        EXPECT_TRUE(app.main_window()->full_screen());
        EXPECT_TRUE(app.display()->is_initialised());
    });
    // A child started anew (threads of the first part are in this process).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GameFolders folders;
            folders.ship_config();
            platform::DisplayFaults no_mode = eight_bits;
            no_mode.refuse_display_mode = true;
            platform::inject_display_faults(no_mode);
            TestGameApp app(folders.program());
            app.init();
            app.make_window();
        },
        ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit\\.");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GameAppStart, ASettingsFileCutShortOpensAsShippedNotWithTheProgramsDefaults) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({}, {{"music/@volume", "20"}, {"sound/@volume", "30"}});
        // The player's own file, cut after its first setting (the music's):
        // what is left reads, the screen and the sound are missing.
        const std::string whole = folders.dir().read("prog/config/config_user.cfg.xml");
        ASSERT_NE(whole.find("music"), std::string::npos);
        const std::string cut = whole.substr(0, whole.find("/>") + 2);
        ASSERT_EQ(cut.find("screen"), std::string::npos);
        folders.dir().write("home/Tovrenna54/Varnok/config/config_user.cfg.xml", cut);
        TestGameApp app(folders.program());
        app.init();
        EXPECT_TRUE(app.windowed()) << "the shipped settings are windowed";
        const tovre::larkui::ConfigDocument& user = tovre::larkui::user_config();
        EXPECT_EQ(user.get_string("screen/@full_screen", "(none)"), "false");
        EXPECT_EQ(user.get_int("sound/@volume", 0), 30);
        EXPECT_EQ(user.get_int("music/@volume", 0), 20);
    });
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

// ------------------------------------------------------------------ notices
//
// A save that fails, a folder where nothing can be saved: the player reads
// it on screen over the game, presses OK and plays on; the earlier file
// stays as it was. The faults come from the platform layer's injection
// (tests run as root, which a read-only folder would not stop).

using tovre::varnok::gui::PlayerNoticeScreen;
using tovre::varnok::gui::SelectPlayerScreen;

struct FaultsOff {
    ~FaultsOff() { platform::fs::clear_faults(); }
};

// A left click in the middle of a control, as the window delivers it.
void click_control(GameApp& app, tovre::larkui::Control& control) {
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    const std::int64_t point = platform::make_point_param(at.x + size.width / 2, at.y + size.height / 2);
    app.deliver_message(platform::msg::mouse_move, 0, point);
    app.deliver_message(platform::msg::left_button_down, 0, point);
    app.deliver_message(platform::msg::left_button_up, 0, point);
}

PlayerNoticeScreen* shown_notice(GameApp& app) {
    return dynamic_cast<PlayerNoticeScreen*>(app.game_screen_system()->top_screen());
}

// Whether the notice read earlier (at `screen`, with `title` and `body`) is
// still the one on top. The next notice, made as soon as one closes, may
// take the closed one's address, so the texts tell the two apart too.
bool notice_still_shown(GameApp& app, PlayerNoticeScreen* screen, const std::string& title,
                        const std::string& body) {
    PlayerNoticeScreen* now = shown_notice(app);
    return now == screen && now->title().text() == title && now->message() == body;
}

// The player file of an earlier run: Ann.
std::string write_earlier_players(const GameFolders& folders) {
    {
        tovre::varnok::core::Profiles earlier;
        earlier.open(folders.user_folder() + "saves/profiles.dat");
        earlier.add(boost::make_shared<tovre::varnok::core::Profile>("Ann"));
    }
    const std::string bytes = folders.dir().read("home/Tovrenna54/Varnok/saves/profiles.dat");
    EXPECT_NE(bytes.find("Ann"), std::string::npos);
    return bytes;
}

// From the player list the menu opens (no last player): a new player, Carol.
void name_new_player(GameApp& app, const std::string& name) {
    ASSERT_TRUE(step_until(app, [&] { return top_is<SelectPlayerScreen>(app); }));
    for (int i = 0; i < 40; ++i) step(app);  // its opening effect
    click_control(app, static_cast<SelectPlayerScreen*>(app.game_screen_system()->top_screen())->new_player_button());
    ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }));
    auto* dialog = static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
    dialog->edit().set_text(name);
    dialog->on_accept_key();
}

// The notice on top: its title and body; then Enter closes it.
void read_and_close_notice(GameApp& app, const std::string& title, const std::string& body) {
    ASSERT_TRUE(step_until(app, [&] { return shown_notice(app) != nullptr; }));
    PlayerNoticeScreen* notice = shown_notice(app);
    EXPECT_EQ(app.game_screen_system()->shown_player_notice(), notice);
    EXPECT_EQ(notice->title().text(), title);
    EXPECT_EQ(notice->message(), body);
    press(app, key_enter);
    ASSERT_TRUE(step_until(app, [&] { return !notice_still_shown(app, notice, title, body); }, 10));
}

// Many steps in which no notice is shown and the program does not end.
void plays_on_without_notice(GameApp& app) {
    for (int i = 0; i < 200; ++i) {
        step(app);
        ASSERT_EQ(shown_notice(app), nullptr) << "step " << i << ": " << shown_notice(app)->message();
    }
    EXPECT_FALSE(app.can_quit());
    EXPECT_FALSE(app.quit_confirmed());
}

TEST(GameAppNotices, AReadOnlyPlayerFolderIsToldOnceAndTheNewPlayerStillPlays) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        const std::string earlier = write_earlier_players(folders);
        FaultsOff faults_off;
        // Nothing new can be made there: no file, no folder.
        platform::fs::inject_fault(platform::fs::FaultOp::create, EROFS, 1 << 30);
        TestGameApp app(folders.program());
        app.init();
        const std::string folder = tovre::shown_path(folders.user_folder());
        read_and_close_notice(app, "Nothing can be saved",
                              "Nothing can be saved in " + folder +
                                  ": read-only file system.\\n\\nYou can play, but nothing you do will be kept "
                                  "when the game ends.");
        name_new_player(app, "Carol");
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        // The player plays on: Carol is current, and the failed saves of the
        // settings and the players are not told again.
        plays_on_without_notice(app);
        auto& session = app.game_screen_system()->session_controller()->session();
        ASSERT_TRUE(session.has_profile());
        EXPECT_EQ(session.profile()->name(), "Carol");
        EXPECT_EQ(folders.dir().read("home/Tovrenna54/Varnok/saves/profiles.dat"), earlier);
    });
}

// The settings' folder alone takes nothing new: the notice names the
// settings (not everything), and the players' file is saved as always.
TEST(GameAppNotices, AReadOnlySettingsFolderAloneIsToldAsTheSettingsAndThePlayersAreStillKept) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        fs::create_directories(folders.user_folder() + "config");
        FaultsOff faults_off;
        platform::fs::inject_read_only_folder(folders.user_folder() + "config", EROFS);
        TestGameApp app(folders.program());
        app.init();
        const std::string folder = tovre::shown_path(folders.user_folder() + "config");
        read_and_close_notice(app, "Settings not kept",
                              "Your settings cannot be saved in " + folder +
                                  ": read-only file system.\\n\\nYou can play, but the changes to your settings "
                                  "will be lost when the game ends.");
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        // No second notice: the settings' failed saves were told with the
        // folder, and nothing else failed.
        plays_on_without_notice(app);
        tovre::varnok::core::Profiles saved;
        saved.open(folders.user_folder() + "saves/profiles.dat");
        EXPECT_TRUE(saved.contains("Ann"));
        EXPECT_TRUE(fs::is_empty(folders.user_folder() + "config"));
    });
}

TEST(GameAppNotices, ANoticeWaitsForTheDialogTheKeysAreMeantForAndThenStaysUntilClosed) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        app.init();
        // A first start: the name dialog asks for the player, who types.
        ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }));
        auto* dialog = static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
        for (int i = 0; i < 40; ++i) step(app);
        // A save fails meanwhile: the notice waits while the dialog does.
        EXPECT_TRUE(tovre::post_save_failure({"statistics", folders.user_folder() + "saves/stats.dat"},
                                             tovre::SaveResult::failed(tovre::SaveResult::Step::write, ENOSPC)));
        for (int i = 0; i < 100; ++i) {
            step(app);
            ASSERT_EQ(app.game_screen_system()->top_screen(), dialog) << "step " << i;
        }
        // The Enter the player meant for the name reaches the dialog, not a
        // notice that came in between.
        dialog->edit().set_text("Ann");
        step(app);
        press(app, key_enter);
        ASSERT_TRUE(step_until(app, [&] { return shown_notice(app) != nullptr; }, 200));
        EXPECT_EQ(app.game_screen_system()->session_controller()->session().profile()->name(), "Ann");
        EXPECT_EQ(shown_notice(app)->title().text(), "Not saved");
        // It stays until the player closes it.
        PlayerNoticeScreen* notice = shown_notice(app);
        for (int i = 0; i < 300; ++i) {
            step(app);
            ASSERT_EQ(shown_notice(app), notice) << "step " << i;
        }
        press(app, key_enter);
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }, 20));
    });
}

TEST(GameAppNotices, AtAFirstStartTheNoticesComeBeforeTheNameDialog) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        fs::create_directories(folders.user_folder() + "saves");
        std::ofstream(folders.user_folder() + "saves/profiles.dat", std::ios::binary) << std::string(300, '\x5a');
        TestGameApp app(folders.program());
        app.init();
        ASSERT_TRUE(step_until(app, [&] { return shown_notice(app) || top_is<NewPlayerScreen>(app); }));
        ASSERT_NE(shown_notice(app), nullptr) << "the name dialog came first";
        EXPECT_EQ(shown_notice(app)->title().text(), "Damaged file");
        press(app, key_enter);
        ASSERT_TRUE(step_until(app, [&] { return top_is<NewPlayerScreen>(app); }, 200));
    });
}

TEST(GameAppNotices, OverARunningLevelThePlayWaitsUntilTheNoticeIsClosed) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        app.init();
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        std::shared_ptr<tovre::varnok::gui::GameScreen> screen;
        ASSERT_NO_FATAL_FAILURE(run_level(
            app, std::make_shared<tovre::varnok::gui::LevelInfo>("data/logic/levels/demo_by_title"), screen));
        ASSERT_FALSE(screen->desktop().is_paused());
        // A save fails while the level runs.
        EXPECT_TRUE(tovre::post_save_failure({"statistics", folders.user_folder() + "saves\\stats.dat"},
                                             tovre::SaveResult::failed(tovre::SaveResult::Step::write, ENOSPC)));
        ASSERT_TRUE(step_until(app, [&] { return shown_notice(app) != nullptr; }, 3));
        EXPECT_TRUE(screen->desktop().is_paused()) << "the level waits under the notice";
        const float elapsed = screen->desktop().game().elapsed_time();
        for (int i = 0; i < 50; ++i) step(app);
        EXPECT_EQ(screen->desktop().game().elapsed_time(), elapsed);
        press(app, key_enter);
        ASSERT_TRUE(step_until(app, [&] { return top_is<tovre::varnok::gui::GameScreen>(app); }, 10));
        EXPECT_FALSE(screen->desktop().is_paused());
        for (int i = 0; i < 10; ++i) step(app);
        EXPECT_GT(screen->desktop().game().elapsed_time(), elapsed);
    });
}

TEST(GameAppStats, TheStatisticsAreSavedWhenALevelEnds) {
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        varnok_test::expect_passes_in_fresh_process([won] {
            GameFolders folders;
            folders.ship_config({{"debug/@skip_logo", "true"}});
            TestGameApp app(folders.program());
            app.init();
            ASSERT_NO_FATAL_FAILURE(name_first_player(app));
            auto& controller = app.game_screen_system()->session_controller();
            auto& stats = controller->session().stats();
            stats.set_counter(42);
            stats.update_value(12.5f);
            // A campaign level (only such a level is won or lost).
            std::shared_ptr<tovre::varnok::gui::GameScreen> screen;
            ASSERT_NO_FATAL_FAILURE(run_level(app,
                                              std::make_shared<tovre::varnok::gui::LevelInfo>(
                                                  tovre::varnok::core::LevelID(0, 0, 0), "data/logic/levels/demo_by_title"),
                                              screen));
            const std::string stats_file = "home/Tovrenna54/Varnok/saves/stats.dat";
            EXPECT_FALSE(folders.dir().exists(stats_file)) << "written at the start already";
            auto* mission = screen->desktop().game().mission().get();
            ASSERT_NE(mission, nullptr);
            if (won) mission->complete();
            else mission->fail();
            ASSERT_TRUE(step_until(app, [&] { return folders.dir().exists(stats_file); }, 10));
            // What the session holds now, as the file holds it.
            ASSERT_TRUE(tovre::varnok::core::save_stats_file(controller->session(),
                                                             folders.dir().path("expected_stats.dat"), 0));
            EXPECT_EQ(folders.dir().read(stats_file), folders.dir().read("expected_stats.dat"));
            EXPECT_NE(folders.dir().read(stats_file), "");
        });
    }
}

// ------------------------------------------------------------------ kept files
//
// The seven files the game keeps, each through the one kept-file path, as a
// player meets them in a run of the program: the start, a player named or
// chosen, the best results cleared, a campaign level played and the window
// closed while it runs (the level, the players, the statistics, the
// program's own settings and the layout are saved as the game ends). A save
// that fails is told once for each file, before the window closes; a
// damaged file is set aside and told, and one that cannot be set aside
// keeps its bytes through the whole run.

struct KeptFileRow {
    const char* kind;
    const char* file;       // below the user folder; "autosave" for the level's
    const char* not_saved;  // how the notice of a failed save begins
    const char* damaged;    // how the notice of a damaged file begins; null: never read as damaged
    int files = 1;          // files of the kind (the layout: common and the language's)
    int saved_at_close = 1; // of those, the files the close saves (anew or for the first time)
};

const KeptFileRow kept_file_rows[] = {
    {"players", "saves/profiles.dat", "Your players and their progress could not be saved to ",
     "The file of your players, "},
    {"settings", "config/config_user.cfg.xml", "Your settings could not be saved to ", "Your settings file ", 1, 0},
    {"best-results", "saves/results.bin", "The best results could not be saved to ", "The best results file ", 1,
     0},
    {"statistics", "saves/stats.dat", "The play statistics could not be saved to ", "The statistics file "},
    {"level-autosave", "autosave", "The level you left, The Sleeping Cottage, could not be saved: ",
     "The saved game of the level The Sleeping Cottage is damaged"},
    // (The clean end, "InProgress" 0, is written at the close.)
    {"program-settings", "settings.reg", "The game's own settings could not be saved to ",
     "The game's own settings file "},
    {"layout", "data/properties.xml", "The layout of the game's screens could not be saved to ", nullptr, 2, 2},
};

// A notice as the player read it.
struct ToldNotice {
    std::string title;
    std::string body;
};

// Steps until `done` (at most `limit` steps); every notice that comes on
// top meanwhile is read, kept in `told` and closed with Enter, as a player
// does.
bool step_reading_notices(GameApp& app, std::vector<ToldNotice>& told, const std::function<bool()>& done,
                          int limit = 4000) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (PlayerNoticeScreen* notice = shown_notice(app)) {
            told.push_back({notice->title().text(), notice->message()});
            press(app, key_enter);
            const ToldNotice& read = told.back();
            for (int j = 0; j < 20 && notice_still_shown(app, notice, read.title, read.body); ++j) step(app);
            if (notice_still_shown(app, notice, read.title, read.body)) return false;  // it did not close
            continue;
        }
        step(app);
    }
    return done();
}

// The run: to the main menu with a player (named on a first start, else the
// first of the list), the best results cleared, the first campaign level
// played (or, with `campaign_level` false, the same level outside the
// campaign, which keeps no autosave), and the window closed while it runs
// (`before_close` called first), every notice read on the way until the
// program may end.
void play_a_run(GameApp& app, std::vector<ToldNotice>& told, const std::function<void()>& before_close = {},
                bool campaign_level = true) {
    auto& controller = app.game_screen_system()->session_controller();
    ASSERT_TRUE(step_reading_notices(app, told, [&] {
        if (auto* named = dynamic_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
            named && !named->running_effect()) {
            named->edit().set_text("Ann");
            named->on_accept_key();
        }
        if (auto* list = dynamic_cast<SelectPlayerScreen*>(app.game_screen_system()->top_screen());
            list && !list->running_effect())
            list->choose(0);
        return top_is<MainMenuScreen>(app) && controller->session().has_profile() &&
               app.game_screen_system()->no_pending_actions();
    }));
    controller->session().profile()->campaign_player()->progress[0].lives = 3;
    controller->session().clear_results();
    auto screen = controller->create_game_screen(
        campaign_level ? std::make_shared<tovre::varnok::gui::LevelInfo>(tovre::varnok::core::LevelID(0, 0, 0),
                                                                         "data/logic/levels/demo_by_title")
                       : std::make_shared<tovre::varnok::gui::LevelInfo>("data/logic/levels/demo_by_title"));
    app.game_screen_system()->queue_push_screen(screen.get());
    ASSERT_TRUE(step_reading_notices(app, told, [&] {
        return top_is<tovre::varnok::gui::GameScreen>(app) && screen->started() && screen->desktop().is_enabled() &&
               !screen->desktop().is_paused();
    }));
    for (int i = 0; i < 20; ++i) step(app);
    if (before_close) before_close();
    EXPECT_FALSE(app.request_close());
    ASSERT_TRUE(step_reading_notices(app, told, [&] { return top_is<ConfirmCloseGameScreen>(app); }));
    press(app, key_enter);
    ASSERT_TRUE(step_reading_notices(app, told, [&] { return app.can_quit(); }));
}

// The path of a row's file for the player of the run.
std::string kept_file_path(const GameFolders& folders, const KeptFileRow& row, const std::string& save_key) {
    if (std::string(row.file) == "autosave") return folders.user_folder() + "saves/autosave/" + save_key + "/level0";
    return folders.user_folder() + row.file;
}

// The bodies of the notices that begin with `start`.
int count_told(const std::vector<ToldNotice>& told, const std::string& start) {
    int n = 0;
    for (const ToldNotice& notice : told) n += notice.body.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

std::string kept_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string all_told(const std::vector<ToldNotice>& told) {
    std::string out;
    for (const ToldNotice& notice : told) out += notice.title + ": " + notice.body + "\n";
    return out;
}

TEST(KeptFiles, AFailedSaveOfEachOfTheSevenFilesIsToldOnceBeforeTheWindowCloses) {
    struct Failure {
        const char* name;
        platform::fs::FaultOp op;
        int error;
        const char* reason;
        bool from_close;  // the saves fail only from the close on
    };
    // A read-only file system (as the rename finds it: the start's test of
    // the folder passes) and a full disk, on a first start; and a file
    // system that turns read-only as the window is closed, so that only the
    // end's saves fail.
    const Failure failures[] = {{"read-only", platform::fs::FaultOp::rename, EROFS, "read-only file system", false},
                                {"full", platform::fs::FaultOp::write, ENOSPC, "no space left on device", false},
                                {"read-only at the close", platform::fs::FaultOp::rename, EROFS,
                                 "read-only file system", true}};
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        varnok_test::expect_passes_in_fresh_process([&] {
            GameFolders folders;
            folders.ship_config({{"debug/@skip_logo", "true"}});
            FaultsOff faults_off;
            auto fail_saves = [&] { platform::fs::inject_fault(f.op, f.error, 1 << 30); };
            if (!f.from_close) fail_saves();
            std::vector<ToldNotice> told;
            {
                TestGameApp app(folders.program());
                app.init();
                ASSERT_NO_FATAL_FAILURE(play_a_run(app, told, f.from_close ? std::function<void()>(fail_saves) : nullptr));
            }
            std::size_t files = 0;
            for (const KeptFileRow& row : kept_file_rows) {
                SCOPED_TRACE(row.kind);
                const int expected = f.from_close ? row.saved_at_close : row.files;
                EXPECT_EQ(count_told(told, row.not_saved), expected) << all_told(told);
                files += std::size_t(expected);
            }
            for (const ToldNotice& notice : told) {
                EXPECT_EQ(notice.title, "Not saved");
                EXPECT_NE(notice.body.find(std::string(": ") + f.reason + "."), std::string::npos) << notice.body;
            }
            EXPECT_EQ(told.size(), files) << all_told(told);
            platform::fs::clear_faults();
            // No temporary file is left behind, and nothing was written:
            // no file at all, or, from the close on, none anew (the
            // program's settings still say the run is in progress).
            // (The lock that keeps a second run away is no kept file.)
            for (const auto& entry : fs::recursive_directory_iterator(folders.user_folder()))
                if (entry.path().filename() != "VarnokMutex.lock") {
                    if (!f.from_close) {
                        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
                    }
                    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
                }
            if (f.from_close) {
                const std::string settings = folders.dir().read("home/Tovrenna54/Varnok/settings.reg");
                EXPECT_NE(settings.find("dword InProgress 1\n"), std::string::npos) << settings;
            }
        });
    }
}

TEST(KeptFiles, EachDamagedFileIsSetAsideAndToldAndOneThatCannotBeStaysUntouchedThroughTheRun) {
    for (const bool movable : {true, false}) {
        // The players' file on its own (without it there is no player whose
        // level could be resumed), then every other file at once.
        for (const bool players : {true, false}) {
            SCOPED_TRACE(std::string(movable ? "set aside" : "cannot be set aside") + (players ? ", players" : ", the rest"));
            varnok_test::expect_passes_in_fresh_process([&] {
                GameFolders folders;
                folders.ship_config({{"debug/@skip_logo", "true"}});
                std::string key;
                if (!players) {
                    write_earlier_players(folders);
                    tovre::varnok::core::Profiles earlier;
                    earlier.open(folders.user_folder() + "saves/profiles.dat");
                    boost::shared_ptr<tovre::varnok::core::Profile> ann = earlier.find("Ann");
                    ann->set_campaign_player(boost::make_shared<tovre::varnok::core::CampaignPlayer>());
                    ann->campaign_player()->init_new_player();
                    key = ann->campaign_player()->save_key();
                }
                std::map<std::string, std::string> damaged;
                for (const KeptFileRow& row : kept_file_rows) {
                    if (!row.damaged || (std::string(row.kind) == "players") != players) continue;
                    const std::string path = kept_file_path(folders, row, key);
                    fs::create_directories(fs::path(path).parent_path());
                    std::ofstream(path, std::ios::binary) << "damaged " << row.kind << std::string(40, '\x7f');
                    damaged[row.kind] = path;
                }
                FaultsOff faults_off;
                // The set-aside's move fails, the saves' renames do not: only the
                // guard keeps the saves off the damaged files.
                if (!movable) platform::fs::inject_fault(platform::fs::FaultOp::move, EACCES, 1 << 30);
                std::vector<ToldNotice> told;
                {
                    TestGameApp app(folders.program());
                    app.init();
                    ASSERT_NO_FATAL_FAILURE(play_a_run(app, told));
                }
                platform::fs::clear_faults();
                for (const KeptFileRow& row : kept_file_rows) {
                    if (!damaged.count(row.kind)) continue;
                    SCOPED_TRACE(row.kind);
                    const std::string& path = damaged[row.kind];
                    const std::string bytes = "damaged " + std::string(row.kind) + std::string(40, '\x7f');
                    EXPECT_EQ(count_told(told, row.damaged), 1) << all_told(told);
                    if (movable) {
                        EXPECT_EQ(kept_file_bytes(path + ".bad"), bytes);
                    } else {
                        // Through the start, the level and the end.
                        EXPECT_EQ(kept_file_bytes(path), bytes);
                        EXPECT_FALSE(fs::exists(path + ".bad"));
                    }
                }
                const std::string ending = movable ? "The damaged file was kept beside it as " : "It could not be moved aside (permission denied), so it stays where it is and the game will not save over it.";
                for (const ToldNotice& notice : told) {
                    if (notice.title == "Damaged file") {
                        EXPECT_NE(notice.body.find(ending), std::string::npos) << notice.body;
                    }
                }
            });
        }
    }
}

// A run that changes no layout value leaves the layout files of the run
// before as they are: the same bytes, not written again (the files keep
// their time) and no ".bak" made anew. Every run takes the same way (Ann,
// the last player, straight to the main menu, a level and the close). The
// start after the one that made the files may still add to the language's
// file: a group that both skins read moves to the common file when the
// common skin reads it, and the next run's language reads make it anew in
// the language's file. From then on nothing changes.
TEST(KeptFiles, ARunThatChangesNothingLeavesTheLayoutFilesUntouched) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}}, {{"profiles/@last_logged", "Ann"}});
        write_earlier_players(folders);
        const std::string layout_folder = folders.user_folder() + "data";
        struct Kept {
            std::string bytes;
            fs::file_time_type time;
        };
        const auto layout_files = [&] {
            std::map<std::string, Kept> files;
            if (!fs::is_directory(layout_folder)) return files;
            for (const auto& entry : fs::directory_iterator(layout_folder))
                if (entry.path().filename().string().rfind("properties", 0) == 0)
                    files[entry.path().filename().string()] = {kept_file_bytes(entry.path().string()),
                                                               fs::last_write_time(entry.path())};
            return files;
        };
        const auto names = [](const std::map<std::string, Kept>& files) {
            std::string out;
            for (const auto& [name, kept] : files) out += name + " ";
            return out;
        };
        std::map<std::string, Kept> before;
        for (const int run : {1, 2, 3}) {
            SCOPED_TRACE(run);
            std::vector<ToldNotice> told;
            {
                TestGameApp app(folders.program());
                app.init();
                ASSERT_NO_FATAL_FAILURE(play_a_run(app, told, {}, false));
            }
            EXPECT_EQ(all_told(told), "");
            const std::map<std::string, Kept> after = layout_files();
            ASSERT_EQ(after.count("properties.xml"), 1u) << names(after);
            ASSERT_EQ(after.count("properties_en.xml"), 1u) << names(after);
            EXPECT_NE(after.at("properties_en.xml").bytes.find("<main"), std::string::npos);
            if (run == 3) {
                EXPECT_EQ(names(after), names(before));
                for (const auto& [name, kept] : before) {
                    SCOPED_TRACE(name);
                    const auto now = after.find(name);
                    ASSERT_NE(now, after.end());
                    EXPECT_EQ(now->second.bytes, kept.bytes);
                    EXPECT_TRUE(now->second.time == kept.time) << "written again";
                }
            }
            before = after;
        }
    });
}

// ---- The player's input from SDL's queue ----
// SDL's events, put into its queue for the window (the dummy video driver's),
// go through the platform's translation and both window procedures into the
// framework's and the screens' queues, as in the running game.

// USB HID scan codes, as SDL reports them.
constexpr int scan_c = 6, scan_v = 25, scan_x = 27, scan_z = 29, scan_return = 40, scan_home = 74;
constexpr int scan_left_ctrl = 224, scan_left_shift = 225, scan_left_alt = 226;

// The window's messages taken as the program's loop takes them (everything
// waiting, then the queued messages), then one fixed step of the screens
// with their queued input, and its frame.
void pass(GameApp& app, int count = 1) {
    for (int i = 0; i < count; ++i) {
        app.frame_state = 0;
        bool updated = false;
        app.step(updated);
        while (app.process_queued_messages(true)) {
        }
        app.dispatch_queued_input();
        step(app);
    }
}

// A key pressed and released, with the modifiers held around it pressed
// before and released after, as SDL reports them.
void press_keys(GameApp& app, std::vector<int> modifiers, int scancode) {
    platform::Window& window = *app.main_window();
    platform::HeldModifiers held;
    for (int m : modifiers) {
        held.ctrl = held.ctrl || m == scan_left_ctrl;
        held.alt = held.alt || m == scan_left_alt;
        held.shift = held.shift || m == scan_left_shift;
        platform::push_key_event(window, true, m, held);
    }
    platform::push_key_event(window, true, scancode, held);
    platform::push_key_event(window, false, scancode, held);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        held.ctrl = held.ctrl && *m != scan_left_ctrl;
        held.alt = held.alt && *m != scan_left_alt;
        held.shift = held.shift && *m != scan_left_shift;
        platform::push_key_event(window, false, *m, held);
    }
    pass(app);
}

void type_text(GameApp& app, const std::string& text) {
    for (char c : text) platform::push_text_event(*app.main_window(), std::string(1, c));
    pass(app);
}

// The game started with its window (the dummy video driver's); false
// without one.
bool start_in_window(GameApp& app) {
    app.init();
    app.make_window();
    return app.main_window() != nullptr;
}

// A first start with a window, up to the new-player dialog taking input.
NewPlayerScreen* open_name_dialog(GameApp& app) {
    if (!start_in_window(app)) return nullptr;
    if (!step_until(app, [&] { return top_is<NewPlayerScreen>(app); })) return nullptr;
    for (int i = 0; i < 40; ++i) step(app);  // its opening effect
    return static_cast<NewPlayerScreen*>(app.game_screen_system()->top_screen());
}

// Cut, paste and undo in the new player's name with the keys a player
// presses: Ctrl with a letter reaches the name field as its control
// character (a second Ctrl+Z redoes), and the name pasted together is the
// player's.
TEST(GameAppInput, CtrlKeysCutPasteAndUndoInTheNewPlayersName) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        NewPlayerScreen* dialog = open_name_dialog(app);
        ASSERT_NE(dialog, nullptr);
        tovre::larkui::EditBox& edit = dialog->edit();
        struct Step {
            const char* what;
            std::function<void()> keys;
            const char* text;
        };
        const Step steps[] = {
            {"typed", [&] { type_text(app, "Zoe"); }, "Zoe"},
            {"Shift+Home", [&] { press_keys(app, {scan_left_shift}, scan_home); }, "Zoe"},
            {"Ctrl+X", [&] { press_keys(app, {scan_left_ctrl}, scan_x); }, ""},
            {"typed", [&] { type_text(app, "Ann "); }, "Ann "},
            {"Ctrl+V", [&] { press_keys(app, {scan_left_ctrl}, scan_v); }, "Ann Zoe"},
            {"Ctrl+V", [&] { press_keys(app, {scan_left_ctrl}, scan_v); }, "Ann ZoeZoe"},
            {"Ctrl+Z", [&] { press_keys(app, {scan_left_ctrl}, scan_z); }, "Ann Zoe"},
            {"Ctrl+Z", [&] { press_keys(app, {scan_left_ctrl}, scan_z); }, "Ann ZoeZoe"},
            {"Ctrl+Z", [&] { press_keys(app, {scan_left_ctrl}, scan_z); }, "Ann Zoe"},
            {"Shift+Home", [&] { press_keys(app, {scan_left_shift}, scan_home); }, "Ann Zoe"},
            {"Ctrl+C", [&] { press_keys(app, {scan_left_ctrl}, scan_c); }, "Ann Zoe"},
        };
        for (const Step& step : steps) {
            step.keys();
            ASSERT_EQ(edit.text(), step.text) << "after " << step.what;
        }
        EXPECT_EQ(app.get_clipboard_text(), "Ann Zoe");
        press_keys(app, {}, scan_return);
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        auto profile = app.game_screen_system()->session_controller()->session().profile();
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->name(), "Ann Zoe");
    });
}

// Alt+Enter is the screen-mode key only: over the name dialog it keeps the
// half-typed name unaccepted, over the question whether to leave it keeps
// the question; both times the screen mode switches.
TEST(GameAppInput, AltEnterOnlySwitchesTheScreenModeOverDialogs) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        NewPlayerScreen* dialog = open_name_dialog(app);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(app.windowed());
        type_text(app, "An");
        press_keys(app, {scan_left_alt}, scan_return);
        pass(app, 10);
        EXPECT_FALSE(app.windowed()) << "full screen";
        EXPECT_TRUE(top_is<NewPlayerScreen>(app));
        EXPECT_EQ(dialog->edit().text(), "An");
        EXPECT_FALSE(app.game_screen_system()->session_controller()->session().profile()) << "no player named";
        type_text(app, "n");
        press_keys(app, {}, scan_return);
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        EXPECT_EQ(app.game_screen_system()->session_controller()->session().profile()->name(), "Ann");

        EXPECT_FALSE(app.request_close());
        ASSERT_TRUE(step_until(app, [&] { return top_is<ConfirmCloseGameScreen>(app); }, 3));
        for (int i = 0; i < 40; ++i) step(app);  // its opening effect
        press_keys(app, {scan_left_alt}, scan_return);
        pass(app, 10);
        EXPECT_TRUE(app.windowed()) << "back in a window";
        EXPECT_TRUE(top_is<ConfirmCloseGameScreen>(app));
        EXPECT_FALSE(app.quit_confirmed());
        EXPECT_FALSE(app.can_quit());
        // A plain Enter still answers it.
        press_keys(app, {}, scan_return);
        pass(app, 2);
        EXPECT_TRUE(app.quit_confirmed());
    });
}

// The pointer resting over a control with a tooltip: after the hover time
// the window's hover reaches the screens, which show the control's tooltip
// with its bottom edge 2 pixels below the pointer; a move out of it closes
// it.
TEST(GameAppInput, ThePointerRestingOverAControlShowsItsTooltip) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        ASSERT_TRUE(start_in_window(app));
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        // A control with a tooltip on the main menu (the game's own have none).
        class TipSpot : public tovre::larkui::Control {
        public:
            TipSpot(tovre::larkui::Control* parent, boost::shared_ptr<tovre::larkui::Tooltip> tip)
                : Control(parent, ""), tip_(std::move(tip)) {
                set_position({100, 200});
                set_dimensions({80, 40});
            }
            void tooltip(boost::shared_ptr<tovre::larkui::Tooltip>& out) override { out = tip_; }

        private:
            boost::shared_ptr<tovre::larkui::Tooltip> tip_;
        };
        auto tip = boost::make_shared<tovre::larkui::TextTooltip>("menu/tutor/tooltip", "A tip");
        auto* menu = static_cast<MainMenuScreen*>(app.game_screen_system()->top_screen());
        TipSpot spot(&menu->control(), tip);
        varnok_test::FakeClock clock;
        varnok_test::ScopedFakeClock scoped(clock);
        clock.set_ms(5000);
        platform::push_pointer_motion(*app.main_window(), 130, 215);
        pass(app);
        clock.advance_ms(399);
        pass(app);
        EXPECT_FALSE(app.game_screen_system()->shown_tooltip());
        clock.advance_ms(1);
        pass(app);
        ASSERT_EQ(app.game_screen_system()->shown_tooltip(), tip);
        EXPECT_EQ(app.widget_manager().popup_widget, tip->widget());
        const auto size = tip->dimensions();
        EXPECT_EQ(tip->position(), tovre::larkui::IntPoint(130 - size.width / 2, 215 + 2 - size.height));
        platform::push_pointer_motion(*app.main_window(), 130, 230);
        pass(app);
        EXPECT_FALSE(app.game_screen_system()->shown_tooltip());
        EXPECT_EQ(app.widget_manager().popup_widget, nullptr);
    });
}

// The developer keys' clicks as a player's keys bring them: Ctrl+Alt+D on
// and off, and Alt+R after a tunable constant's source changed. The
// desktop's click is not on this system: the game's own click plays each
// time, as the sound manager's record of what played shows.
TEST(GameAppInput, CtrlAltDAndAltRPlayTheGamesClick) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        // A tunable constant whose source is newer than the program: Alt+R
        // reloads it.
        const std::string source = folders.dir().path("tuned.cpp");
        std::ofstream(source) << "int tuned = M(3);\n";
        fs::last_write_time(source, fs::file_time_type::clock::now() + std::chrono::hours(1));
        const Lark::TunableValue& tuned = Lark::tunable_registry().register_tunable_site(source, 1, 1);
        varnok_test::LogCapture log;
        TestGameApp app(folders.program());
        app.no_sound = false;
        ASSERT_TRUE(start_in_window(app));
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        auto* sounds = dynamic_cast<Lark::DSoundManager*>(app.get_sound_manager());
        ASSERT_NE(sounds, nullptr);
        ASSERT_NE(sounds->mixer(), nullptr) << "no sound device";
        const auto click_plays = [&] {
            std::uint32_t plays = 0;
            for (int id = 0; id < Lark::DSoundManager::max_sounds; ++id) {
                const std::string name = platform::fs::normalize_separators(sounds->sound_name(id));
                if (name.size() >= 12 && name.compare(name.size() - 12, 12, "sounds/click") == 0)
                    plays += sounds->play_count(id);
            }
            return plays;
        };
        constexpr int scan_d = 7, scan_r = 21;
        const struct {
            const char* what;
            std::vector<int> modifiers;
            int scancode;
            bool developer_keys;
        } presses[] = {
            {"Ctrl+Alt+D", {scan_left_ctrl, scan_left_alt}, scan_d, true},
            {"Alt+R", {scan_left_alt}, scan_r, true},
            {"Ctrl+Alt+D again", {scan_left_ctrl, scan_left_alt}, scan_d, false},
        };
        std::uint32_t expected = click_plays();
        for (const auto& p : presses) {
            SCOPED_TRACE(p.what);
            press_keys(app, p.modifiers, p.scancode);
            EXPECT_EQ(app.developer_keys(), p.developer_keys);
            EXPECT_EQ(click_plays(), ++expected);
        }
        EXPECT_EQ(tuned.read(0), 3);
        EXPECT_NE(log.text().find("is not on this system: the click"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("Windows XP"), std::string::npos) << log.text();
    });
}

// The view scrolls while the pointer rests in a scroll zone, and stops once
// the pointer left the window there (it is last seen at the edge).
TEST(GameAppInput, EdgeScrollingStopsOnceThePointerLeftTheWindow) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        TestGameApp app(folders.program());
        ASSERT_TRUE(start_in_window(app));
        ASSERT_NO_FATAL_FAILURE(name_first_player(app));
        std::shared_ptr<tovre::varnok::gui::GameScreen> screen;
        ASSERT_NO_FATAL_FAILURE(run_level(
            app, std::make_shared<tovre::varnok::gui::LevelInfo>("data/logic/levels/demo_by_title"), screen));
        tovre::varnok::logic::Game& game = screen->desktop().game();
        const auto plane_x = [&] { return game.plane(0)->x; };
        const float start = plane_x();
        platform::push_pointer_motion(*app.main_window(), 795, 300);
        pass(app, 3);
        const float scrolled = plane_x();
        EXPECT_LT(scrolled, start) << "the right zone scrolls";
        platform::push_pointer_left(*app.main_window());
        pass(app);
        const float left = plane_x();
        pass(app, 5);
        EXPECT_EQ(plane_x(), left) << "the pointer left: the view stands";
        platform::push_pointer_motion(*app.main_window(), 795, 300);
        pass(app, 3);
        EXPECT_LT(plane_x(), left) << "back in the zone";
    });
}

// ---- The questions about hardware acceleration at the game's end ----

// 3D switched on during the run, on a card the 3D test does not know (so
// it doubts), or 3D drawing that failed: once the player confirmed the
// close, the game asks whether to keep 3D, once, with the end's other
// saves, while the game still runs (its window not yet gone, so that a
// failure to store the answer is told there like the other saves'). The
// answer is kept in the program's settings for the next start: "Yes" to
// 3D switched on stores it on, "No" nothing; "No" to failed drawing
// stores it off.
TEST(GameAppEnd, TheHardwareAccelerationQuestionComesWithTheEndsSavesAndItsAnswerIsKept) {
    struct Case {
        const char* name;
        bool switched;        // 3D switched during the run (else its drawing failed)
        int answer;           // 0 Yes, 1 No
        const char* question;
        const char* stored;   // in settings.reg; null: no "Is3D" there
    };
    const char* const switched_on = "Hardware Acceleration was switched on during this session.\n";
    const char* const not_working = "Hardware Acceleration may not have been working correctly during this session.\n";
    const Case cases[] = {{"switched on, kept", true, 0, switched_on, "dword Is3D 1\n"},
                          {"switched on, not kept", true, 1, switched_on, nullptr},
                          {"drawing failed, not kept", false, 1, not_working, "dword Is3D 0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::expect_passes_in_fresh_process([&] {
            GameFolders folders;
            folders.ship_config({{"debug/@skip_logo", "true"}});
            // The 3D test's list of known cards names another one.
            folders.dir().write("prog/vhw.dat", "radeon\n");
            std::vector<std::string> asked;
            bool running_when_asked = false;
            // The questions are caught until the application is gone (a
            // second asking at its destruction would be caught too).
            Lark::LarkAppBase* running = nullptr;
            const platform::ChoiceBoxHandler previous =
                platform::set_choice_box_handler([&](const platform::ChoiceBoxRequest& request) {
                    asked.push_back(request.caption + "|" + request.text);
                    running_when_asked = running && !running->shutting_down();
                    platform::ChoiceBoxAnswer answer;
                    answer.index = c.answer;
                    return answer;
                });
            {
                TestGameApp app(folders.program());
                running = &app;
                ASSERT_TRUE(start_in_window(app));
                ASSERT_NO_FATAL_FAILURE(name_first_player(app));
                if (c.switched) {
                    app.set_3d_mode(false, true);
                    app.set_3d_mode(true, true);
                    ASSERT_TRUE(app.main_display().changed_3d());
                    ASSERT_TRUE(app.display()->is_3d());
                } else {
                    Lark::D3DInterface::set_render_target_failed(true);
                }
                EXPECT_FALSE(app.request_close());
                ASSERT_TRUE(step_until(app, [&] { return top_is<ConfirmCloseGameScreen>(app); }));
                EXPECT_TRUE(asked.empty());
                press(app, key_enter);
                EXPECT_TRUE(step_until(app, [&] { return app.can_quit(); }));
                EXPECT_TRUE(running_when_asked);
            }
            platform::set_choice_box_handler(previous);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find("Hardware Acceleration Confirmation|"), std::string::npos) << asked[0];
            EXPECT_NE(asked[0].find(c.question), std::string::npos) << asked[0];
            const std::string settings = folders.dir().read("home/Tovrenna54/Varnok/settings.reg");
            EXPECT_NE(settings.find("dword InProgress 0\n"), std::string::npos) << settings;
            if (c.stored) {
                EXPECT_NE(settings.find(c.stored), std::string::npos) << settings;
            } else {
                EXPECT_EQ(settings.find("Is3D"), std::string::npos) << settings;
            }
        });
    }
}

// The program's own settings at the end of a run in a window where 3D was
// switched on: the close writes them (the nine values, then the 3D choice
// the player is asked to keep), the shutdown and the end of the loop write
// them again. All of it is one save of the file: on a full disk one
// failure, told once and logged once; on a good one, every value in the
// file.
TEST(GameAppEnd, TheProgramsSettingsAreSavedOnceAtTheEnd) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "a full disk" : "a good disk");
        varnok_test::expect_passes_in_fresh_process([&] {
            GameFolders folders;
            folders.ship_config({{"debug/@skip_logo", "true"}});
            // The 3D test's list of known cards names another one: the
            // player is asked whether to keep 3D, and keeps it.
            folders.dir().write("prog/vhw.dat", "radeon\n");
            int asked = 0;
            const platform::ChoiceBoxHandler previous =
                platform::set_choice_box_handler([&](const platform::ChoiceBoxRequest&) {
                    ++asked;
                    platform::ChoiceBoxAnswer answer;
                    answer.index = 0;
                    return answer;
                });
            varnok_test::LogCapture log;
            FaultsOff faults_off;
            std::vector<ToldNotice> told;
            {
                TestGameApp app(folders.program());
                ASSERT_TRUE(start_in_window(app));
                ASSERT_NO_FATAL_FAILURE(play_a_run(app, told, [&] {
                    app.set_3d_mode(false, true);
                    app.set_3d_mode(true, true);
                    ASSERT_TRUE(app.main_display().changed_3d());
                    if (full) {
                        // Nor can the log be written on the full disk: it
                        // waits in memory until the disk is freed again.
                        tovre::process_log_stream()->buffer()->hold();
                        platform::fs::inject_fault(platform::fs::FaultOp::write, ENOSPC, 1 << 30);
                    }
                }));
                // The loop goes on to its end, as the program's does: the
                // shutdown, then the loop's own end.
                app.run();
                EXPECT_TRUE(app.shutting_down());
            }
            platform::fs::clear_faults();
            tovre::process_log_stream()->buffer()->release(true);
            platform::set_choice_box_handler(previous);
            EXPECT_EQ(asked, 1);
            const std::string text = log.text();
            int logged = 0;
            for (std::size_t at = text.find("[tovre.PlayerNotices] warning: The program-settings file ");
                 at != std::string::npos;
                 at = text.find("[tovre.PlayerNotices] warning: The program-settings file ", at + 1))
                ++logged;
            EXPECT_EQ(logged, full ? 1 : 0) << text;
            EXPECT_EQ(count_told(told, "The game's own settings could not be saved to "), full ? 1 : 0)
                << all_told(told);
            tovre::PlayerNotice untold;
            while (tovre::take_player_notice(untold))
                EXPECT_NE(untold.file_kind, Lark::settings_file_kind) << "told after the window closed";
            std::map<std::string, Lark::SettingsValue> saved;
            ASSERT_TRUE(Lark::SettingsStore::parse(folders.dir().read("home/Tovrenna54/Varnok/settings.reg"), saved));
            if (full) {
                // Nothing from the close on: the file of the start, which
                // says the run is still going.
                EXPECT_EQ(saved["InProgress"].data, std::string("\1\0\0\0", 4));
                EXPECT_EQ(saved.count("Is3D"), 0u);
            } else {
                for (const char* name : {"MusicVolume", "SfxVolume", "Muted", "ScreenMode", "PreferredX",
                                         "PreferredY", "CustomCursors", "InProgress", "WaitForVSync", "Is3D"})
                    EXPECT_EQ(saved.count(name), 1u) << name;
                EXPECT_EQ(saved["InProgress"].data, std::string("\0\0\0\0", 4));
                EXPECT_EQ(saved["Is3D"].data, std::string("\1\0\0\0", 4));
            }
        });
    }
}

}  // namespace
