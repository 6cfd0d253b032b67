// The game application over the demo data, headless: its start-up from the
// configuration, the close request in each state of the opening, the
// statistics file at exit and at the next start. The application and its
// folders are process-wide, so every test body runs in a process of its own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "platform/fs.h"
#include "platform/messages.h"
#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/config/config_document.h"
#include "larkui/logo_fader.h"
#include "larkui/skin.h"
#include "larkui/buttons.h"
#include "larkui/spots.h"
#include "larkui/widget_wrappers.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "tovre/exception.h"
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
        EXPECT_NE(log.text().find("The statistics were not saved"), std::string::npos) << log.text();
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
    ASSERT_TRUE(step_until(app, [&] { return shown_notice(app) != notice; }, 10));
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

TEST(GameAppNotices, AFullDiskIsToldOncePerFileAndTheEarlierFileStays) {
    varnok_test::expect_passes_in_fresh_process([] {
        GameFolders folders;
        folders.ship_config({{"debug/@skip_logo", "true"}});
        const std::string earlier = write_earlier_players(folders);
        FaultsOff faults_off;
        platform::fs::inject_fault(platform::fs::FaultOp::write, ENOSPC, 1 << 30);
        TestGameApp app(folders.program());
        app.init();  // the settings are written at the start
        const std::string user = tovre::shown_path(folders.user_folder());
        read_and_close_notice(app, "Not saved",
                              "Your settings could not be saved to " + user +
                                  "/config/config_user.cfg.xml: no space left on device.\\n\\nThe game goes on, "
                                  "but your settings will be lost when it ends.");
        name_new_player(app, "Carol");
        read_and_close_notice(app, "Not saved",
                              "Your players and their progress could not be saved to " + user +
                                  "/saves/profiles.dat: no space left on device.\\n\\nThe game goes on, but "
                                  "what you do now will not be kept.");
        ASSERT_TRUE(step_until(app, [&] { return top_is<MainMenuScreen>(app); }));
        plays_on_without_notice(app);
        EXPECT_EQ(app.game_screen_system()->session_controller()->session().profile()->name(), "Carol");
        // Saved again (the players at the menu's choice): still the one notice.
        EXPECT_THROW(app.profiles().save(), tovre::io::Failure);
        plays_on_without_notice(app);
        EXPECT_EQ(folders.dir().read("home/Tovrenna54/Varnok/saves/profiles.dat"), earlier);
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
        // A save of the level fails while it runs.
        EXPECT_TRUE(tovre::post_save_failure(tovre::SavedThing::level_autosave,
                                             folders.user_folder() + "saves\\autosave/K/level0", ENOSPC));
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

}  // namespace
