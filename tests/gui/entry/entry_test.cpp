// Runs the program itself in a private folder tree and looks at what it
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/imagefile_fixtures.h"
#include "tovre/pak/pak_writer.h"

namespace {

namespace fs = std::filesystem;

class ProgramEntry : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path program = fs::path(VARNOK_BINARY_DIR) / "varnok";
        // The test program's build depends on the program (tests/CMakeLists.txt).
        ASSERT_TRUE(fs::exists(program)) << program;
        for (const char* folder : {"bin", "data", "home", "tmp", "cwd"}) fs::create_directories(dir_.path(folder));
        fs::copy_file(program, dir_.path("bin/varnok"));
        // The game reads its configuration and data from its own folder.
        for (const char* folder : {"config", "data"})
            fs::copy(fs::path(VARNOK_SOURCE_DIR) / folder, dir_.path(std::string("bin/") + folder),
                     fs::copy_options::recursive);
    }

    // Runs the copied program with its own user, temporary, runtime and
    // current folders; once it has taken over the termination signal (and,
    // when `log_line` is given, once its log holds that text: at most two
    // minutes) it is sent SIGTERM, as a desktop session ending would.
    // Answers the exit code.
    int run(const std::string& cwd = "", const std::string& arguments = "", const std::string& log_line = "") {
        Run r;
        r.cwd = cwd;
        r.arguments = arguments;
        r.wait_text = log_line;
        return run_with(r);
    }

    // A run of a program of bin/ as run() makes it, with more choices.
    struct Run {
        std::string cwd;
        std::string arguments;
        std::string program = "varnok";
        // The signal waits until this file below the tree (the program's
        // log when empty) holds wait_text (when it is not empty)...
        std::string wait_file;
        std::string wait_text;
        // ... and for these shell commands, run just before it.
        std::string before_signal;
        std::string signal = "TERM";
    };
    int run_with(const Run& r) {
        const std::string wait_file = r.wait_file.empty() ? "data/varnok/varnok.log" : r.wait_file;
        // The wait reads this run's file only: an earlier run's holds the
        // same line until the new program begins its log anew.
        if (!r.wait_text.empty()) {
            std::error_code ignored;
            fs::remove(dir_.path(wait_file), ignored);
        }
        std::string command = "cd '" + (r.cwd.empty() ? dir_.path("cwd") : r.cwd) + "' || exit 1; " +
                              program("data", "tmp", r.program) + " " + r.arguments + " >'" + dir_.path("out.txt") +
                              "' 2>&1 & pid=$!; " + wait_for_signal_handler +
                              (r.wait_text.empty() ? std::string() : wait_for_text(wait_file, r.wait_text)) +
                              r.before_signal + (r.before_signal.empty() ? "" : "; ") + "kill -" + r.signal +
                              " $pid 2>/dev/null; wait $pid; echo $? >'" + dir_.path("rc.txt") + "'";
        int status = std::system(("bash -c \"" + escape(command) + "\"").c_str());
        EXPECT_EQ(status, 0) << command;
        std::ifstream rc(dir_.path("rc.txt"));
        int code = -1;
        rc >> code;
        fs::remove(dir_.path("rc.txt"));
        return code;
    }

    // The copied program with its own user (below `data`), temporary and
    // runtime folders (a shell command's start).
    std::string program(const std::string& data = "data", const std::string& runtime = "tmp",
                        const std::string& name = "varnok") const {
        return "XDG_DATA_HOME='" + dir_.path(data) + "' HOME='" + dir_.path("home") + "' TMPDIR='" +
               dir_.path(runtime) + "' XDG_RUNTIME_DIR='" + dir_.path(runtime) + "' SDL_VIDEODRIVER=" + video_driver_ +
               " SDL_AUDIODRIVER=dummy '" + dir_.path("bin/" + name) + "'";
    }

    // Waits (at most a minute) until the process catches SIGTERM or has
    // ended.
    static constexpr const char* wait_for_signal_handler =
        "end=$((SECONDS + 60)); while [ $SECONDS -lt $end ]; do m=$(awk '/^SigCgt/{print $2}' /proc/$pid/status 2>/dev/null); "
        "[ -z \"$m\" ] && break; [ $(( 0x$m & 0x4000 )) -ne 0 ] && break; sleep 0.05; done; ";
    // Waits (at most two minutes) until the program's log holds the text or
    // the program has ended.
    std::string wait_for_log(const std::string& text) const { return wait_for_text("data/varnok/varnok.log", text); }
    // The same for a file below the tree.
    std::string wait_for_text(const std::string& file, const std::string& text) const {
        return "end=$((SECONDS + 120)); while [ $SECONDS -lt $end ] && kill -0 $pid 2>/dev/null; do grep -qF '" +
               text + "' '" + dir_.path(file) + "' 2>/dev/null && break; sleep 0.1; done; ";
    }

    static std::string escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
            out += c;
        }
        return out;
    }

    std::string output() { return dir_.read("out.txt"); }

    // Every file below the tree apart from the program, its settings file
    // and the captured output.
    std::set<std::string> written_files() {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            if (!entry.is_regular_file()) continue;
            std::string relative = fs::relative(entry.path(), dir_.path()).string();
            if (relative == "bin/varnok" || relative == "bin/varnok.log.ini" || relative == "out.txt") continue;
            // The program's folder as it was copied.
            if (relative.rfind("bin/config/", 0) == 0 || relative.rfind("bin/data/", 0) == 0) continue;
            // The game's own files: its settings, the user configuration,
            // the players and their statistics, the live property files,
            // the sounds decoded for the menus and the single-instance lock
            // on the user's data folder.
            if (relative == "data/Tovrenna54/Varnok/settings.reg" ||
                relative == "data/Tovrenna54/Varnok/config/config_user.cfg.xml" ||
                relative == "data/Tovrenna54/Varnok/saves/profiles.dat" ||
                relative == "data/Tovrenna54/Varnok/saves/stats.dat" ||
                relative.rfind("data/Tovrenna54/Varnok/data/properties", 0) == 0 ||
                relative.rfind("data/Tovrenna54/Varnok/cached/", 0) == 0 ||
                relative == "data/Tovrenna54/Varnok/VarnokMutex.lock")
                continue;
            files.insert(relative);
        }
        return files;
    }

    varnok_test::TempDir dir_;
    std::string video_driver_ = "dummy";
};

TEST_F(ProgramEntry, LoggingOffWithoutSettingsFileWritesNothing) {
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(written_files(), std::set<std::string>{});
}

TEST_F(ProgramEntry, SettingsFileNextToTheProgramSwitchesTheLogOn) {
    // A channel made on its first use, after the entry switched logging
    // off, follows the settings as one made before it does.
    const std::string first_use = "[LarkUiWrapper.PathManager] Postfix: Tovrenna54/Varnok/\n";
    struct Case {
        const char* ini;
        bool logged;
        bool first_use_logged;
    };
    const Case cases[] = {
        {"[!]\n=*\n[*]\n=*\n", true, true},
        {"[!]\n=*\n", true, true},                      // every named channel is on
        {"[Varnok.Main]\ni=*\n", false, false},          // the global switch stays off
        {"[!]\n=*\n[Varnok.Main]\ni=-*\n", false, true},  // other channels may write; the entry's does not
        {"[!]\n=*\n[*]\n-*\n[Varnok.Main]\ni=*\n", true, false},  // only the entry's
    };
    for (const auto& c : cases) {
        dir_.write("bin/varnok.log.ini", c.ini);
        fs::remove_all(dir_.path("data"));
        fs::create_directories(dir_.path("data"));
        EXPECT_EQ(run(), 0) << c.ini;
        std::string log = dir_.read("data/varnok/varnok.log");
        if (c.logged) {
            EXPECT_EQ(log.rfind("[Varnok.Main] varnok started\n", 0), 0u) << c.ini << log;
            EXPECT_NE(log.find("[Varnok.Main] varnok ended\n"), std::string::npos) << c.ini << log;
        } else if (log.empty()) {
            EXPECT_EQ(written_files(), std::set<std::string>{}) << c.ini;
        } else {
            EXPECT_EQ(log.find("[Varnok.Main]"), std::string::npos) << c.ini << log;
            EXPECT_EQ(written_files(), std::set<std::string>{"data/varnok/varnok.log"}) << c.ini;
        }
        EXPECT_EQ(log.find(first_use) != std::string::npos, c.first_use_logged) << c.ini << log;
    }
}

TEST_F(ProgramEntry, DamagedSettingsFileNeverStopsTheProgram) {
    const std::string cases[] = {
        std::string("[!]\n=*\n[*]\n=*\n+= broken\n", 24),
        std::string("\x00\xff[\"\\", 5),
        "[[[[[[[",
        "[!]\n=*\n[*]\n=*\n[Varnok.Main\ni=*\n",
    };
    for (const auto& ini : cases) {
        dir_.write("bin/varnok.log.ini", ini);
        EXPECT_EQ(run(), 0);
    }
    // The first case opened everything before the reserved form: the note
    // about it and the start-up entry both reach the log.
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n+= broken\n");
    EXPECT_EQ(run(), 0);
    std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_NE(log.find("NOT IMPLEMENTED"), std::string::npos) << log;
    EXPECT_NE(log.find("[Varnok.Main] varnok started\n"), std::string::npos) << log;
}

TEST_F(ProgramEntry, UnwritableLogFoldersNeverStopTheProgram) {
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    // Files where the user's data folder and the temporary folder should be,
    // and a current folder nobody can write to: the log cannot be opened
    // anywhere.
    for (const char* folder : {"data", "tmp"}) {
        fs::remove_all(dir_.path(folder));
        dir_.write(folder, "");
    }
    // The player was not told yet that nothing can be kept when the
    // termination signal came: that goes to the standard error.
    EXPECT_EQ(run("/proc"), 2);
    EXPECT_EQ(dir_.read("data"), "");
    EXPECT_NE(output().find("\nVarnok: Nothing can be saved in " + dir_.path("data/Tovrenna54/Varnok") + ": not a directory.\n"),
              std::string::npos)
        << output();
}

TEST_F(ProgramEntry, TheShellKeepsItsSettingsAndEndsCleanlyOnSigterm) {
    EXPECT_EQ(run(), 0);
    std::string settings = dir_.read("data/Tovrenna54/Varnok/settings.reg");
    EXPECT_EQ(settings.rfind("varnok-settings 1\n", 0), 0u) << settings;
    // A clean end leaves "InProgress" at 0; the window was never placed.
    EXPECT_NE(settings.find("dword InProgress 0\n"), std::string::npos) << settings;
    // The volumes come from the user configuration.
    EXPECT_NE(settings.find("dword MusicVolume 50\n"), std::string::npos) << settings;
    EXPECT_TRUE(dir_.exists("data/Tovrenna54/Varnok/config/config_user.cfg.xml"));
    std::string user = dir_.read("data/Tovrenna54/Varnok/config/config_user.cfg.xml");
    const std::size_t at = user.find("volume=\"50\"");
    ASSERT_NE(at, std::string::npos) << user;
    user.replace(at, 11, "volume=\"40\"");  // the first is the music's (keys in order)
    dir_.write("data/Tovrenna54/Varnok/config/config_user.cfg.xml", user);
    EXPECT_EQ(run(), 0);
    settings = dir_.read("data/Tovrenna54/Varnok/settings.reg");
    EXPECT_NE(settings.find("dword MusicVolume 40\n"), std::string::npos) << settings;
}

// A termination signal (a desktop session ending) ends the run in order at
// once, with the end's saves; one that fails then cannot be shown in the
// window any more: it is told on the standard error, once, in the game's
// words, and the exit code says that the run did not end cleanly. The
// user's folders break while the game runs: its "saves" and layout folders
// become plain files and its own settings file a folder.
TEST_F(ProgramEntry, SavesThatFailAtATerminationSignalAreToldOnStandardErrorWithANonZeroCode) {
    const std::string own = dir_.path("data/Tovrenna54/Varnok/");
    const std::string break_folders = "rm -rf '" + own + "saves' '" + own + "data' '" + own + "settings.reg' && touch '" +
                                      own + "saves' '" + own + "data' && mkdir -p '" + own + "settings.reg/in'";
    struct Case {
        const char* name;
        const char* program;
        const char* wait_file;  // below the tree; empty: the game's log
        const char* wait_text;
        const char* signal;
        std::vector<std::string> told;  // each line's beginning (after "Varnok: ") and its file
    };
    const std::string statistics = "The play statistics could not be saved to " + own + "saves/stats.dat: ";
    const std::vector<std::string> at_menu = {
        statistics, "The game's own settings could not be saved to " + own + "settings.reg: is a directory.",
        "The layout of the game's screens could not be saved to " + own + "data/properties.xml: "};
    const Case cases[] = {
        // The game at its main menu on a first start.
        {"menu", "varnok", "", "main menu shown", "TERM", at_menu},
        {"menu, interrupted", "varnok", "", "main menu shown", "INT", at_menu},
        // A level in play (the test program that opens one over the menu,
        // with a player): the level and the players' progress are lost too.
        {"level", "level_entry", "out.txt", "playing", "TERM",
         {"The level you left, The Sleeping Cottage, could not be saved: ",
          "Your players and their progress could not be saved to " + own + "saves/profiles.dat: ", statistics}},
    };
    fs::copy_file(fs::path(VARNOK_BINARY_DIR) / "tools/level_entry", dir_.path("bin/level_entry"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path("data"));
        fs::create_directories(dir_.path("data"));
        dir_.write(std::string("bin/") + c.program + ".log.ini", "[!]\n=*\n[*]\n=*\n[Varnok.Frames]\n-*\n");
        Run r;
        r.program = c.program;
        r.arguments = std::string(c.program) == "level_entry" ? "data/logic/levels/demo_by_title 5 --lessons-done" : "";
        r.wait_file = c.wait_file;
        r.wait_text = c.wait_text;
        r.before_signal = break_folders;
        r.signal = c.signal;
        EXPECT_EQ(run_with(r), 2) << output();
        const std::string out = output();
        for (const std::string& line : c.told) {
            const std::size_t at = out.find("\nVarnok: " + line);
            EXPECT_NE(at, std::string::npos) << line << "\n" << out;
            EXPECT_EQ(out.find("Varnok: " + line, at + 2), std::string::npos) << "told twice: " << line << "\n" << out;
        }
        // (The log says so too, at its end.)
        const std::string log = dir_.read(std::string("data/") + c.program + "/" + c.program + ".log");
        EXPECT_NE(log.find("[Varnok.Main] varnok ended, with failures told on stderr\n"), std::string::npos) << log;
    }
}

TEST_F(ProgramEntry, AStartAfterAKillRemovesTheLeftoversOfSavesInItsFoldersAndTouchesNothingElse) {
    EXPECT_EQ(run(), 0);
    // The folders the program wrote, and a player's autosave folder.
    const std::string own = "data/Tovrenna54/Varnok";
    dir_.write(own + "/saves/autosave/0123456789abcdef0123456789abcdef/level1", "autosave");
    std::set<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path(own)))
        if (entry.is_regular_file()) folders.insert(entry.path().parent_path().string());
    ASSERT_GE(folders.size(), 4u);  // its own, config, saves, the autosave, the property files'
    // In each: what a kill in the middle of a save of its first file leaves,
    // and names that only look alike.
    std::set<std::string> leftovers;
    std::map<std::string, std::string> look_alikes;
    for (const std::string& folder : folders) {
        std::string first;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && (first.empty() || entry.path().filename().string() < first))
                first = entry.path().filename().string();
        const std::string relative = fs::relative(folder, dir_.path()).string() + "/";
        leftovers.insert(relative + "." + first + ".tmp-k1ll3d0abc");
        leftovers.insert(relative + "." + first + ".bak.tmp-0000000000");
        look_alikes[relative + first + ".tmp-k1ll3d0abc"] = "no leading dot";
        look_alikes[relative + "." + first + ".tmp-K1LL3D0ABC"] = "upper case";
    }
    // Other folders are not the program's to clean.
    for (const char* other : {"bin/.varnok.tmp-k1ll3d0abc", "tmp/.x.tmp-k1ll3d0abc", "data/.x.tmp-k1ll3d0abc",
                              "data/Tovrenna54/.x.tmp-k1ll3d0abc", "home/.x.tmp-k1ll3d0abc"})
        look_alikes[other] = "another folder";
    for (const std::string& name : leftovers) dir_.write(name, "half a save");
    for (const auto& [name, bytes] : look_alikes) dir_.write(name, bytes);
    std::set<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
        if (entry.is_regular_file()) before.insert(fs::relative(entry.path(), dir_.path()).string());

    EXPECT_EQ(run(), 0);
    for (const std::string& name : leftovers) EXPECT_FALSE(dir_.exists(name)) << name;
    for (const auto& [name, bytes] : look_alikes) EXPECT_EQ(dir_.read(name), bytes) << name;
    for (const std::string& name : before) {
        if (!leftovers.count(name)) {
            EXPECT_TRUE(dir_.exists(name)) << name;
        }
    }
    EXPECT_EQ(dir_.read(own + "/saves/autosave/0123456789abcdef0123456789abcdef/level1"), "autosave");
}

// The log is held in memory until the start knows it is the only one; a
// start that ends before that (an unknown switch, a configuration that
// stops it) writes it all the same.
TEST_F(ProgramEntry, AnUnknownSwitchEndsWithAFatalErrorAndANonZeroCode) {
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    EXPECT_EQ(run("", "-play -bogus"), 1);
    EXPECT_NE(output().find("Invalid command line parameter: -bogus"), std::string::npos) << output();
    const std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_EQ(log.rfind("[Varnok.Main] varnok started\n", 0), 0u) << log;
    EXPECT_NE(log.find("[Lark.App] error: Fatal error: Invalid command line parameter: -bogus\n"), std::string::npos)
        << log;
}

// A failure that escapes the start-up is named in the log with its class,
// and shown in a box titled with it; the run ends with -1.
TEST_F(ProgramEntry, AFailureEarlyInTheStartIsLoggedWithItsClass) {
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n");
    std::string config = dir_.read("bin/config/config.cfg.xml");
    const std::size_t at = config.find("lx=\"800\"");
    ASSERT_NE(at, std::string::npos) << config;
    config.replace(at, 8, "lx=\"wide\"");
    dir_.write("bin/config/config.cfg.xml", config);
    EXPECT_EQ(run(), 255);
    const std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_EQ(log.rfind("[Varnok.Main] varnok started\n", 0), 0u) << log;
    EXPECT_NE(log.find("[Varnok.Main] varnok stopped: std::domain_error: Cannot convert value to Int\n"),
              std::string::npos)
        << log;
    EXPECT_NE(output().find("[message box] std::domain_error\nCannot convert value to Int\n"), std::string::npos)
        << output();
}

// "-crash" takes the crash-report path as a real fault would: the report in
// the user's folder, the crash box (headless: on stderr), the fault's exit
// status.
TEST_F(ProgramEntry, TheCrashSwitchWritesAReportAndEndsWithTheCrashCode) {
    EXPECT_EQ(run("", "-crash"), 128 + 11);  // SIGSEGV
    const std::string report = dir_.read("data/Tovrenna54/Varnok/crash.txt");
    EXPECT_NE(report.find("\r\nModule: varnok\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Access Violation"), std::string::npos) << report;
    EXPECT_NE(output().find("[message box] Fatal Error!"), std::string::npos) << output();
    EXPECT_NE(output().find("The report was saved as " + dir_.path("data/Tovrenna54/Varnok/")), std::string::npos)
        << output();
}

TEST_F(ProgramEntry, ADamagedSettingsFileIsMovedAsideAndTheRunGoesOn) {
    dir_.write("data/Tovrenna54/Varnok/settings.reg", std::string("\x01\xfe garbage", 10));
    // The termination signal came before the player was told: the
    // standard error tells it.
    EXPECT_EQ(run(), 2);
    EXPECT_NE(output().find("\nVarnok: The game's own settings file " + dir_.path("data/Tovrenna54/Varnok/settings.reg") +
                            " is damaged, so its defaults are used. The damaged file was kept beside it as "
                            "settings.reg.bad.\n"),
              std::string::npos)
        << output();
    EXPECT_EQ(dir_.read("data/Tovrenna54/Varnok/settings.reg.bad"), std::string("\x01\xfe garbage", 10));
    EXPECT_NE(dir_.read("data/Tovrenna54/Varnok/settings.reg").find("dword InProgress 0"), std::string::npos);
}

// A run whose environment names no home (neither HOME nor XDG_DATA_HOME, as
// under "env -i") has no player's folder: it does not start, says why, and
// leaves no file anywhere (not beside the program, not at the root of the
// file system).
TEST_F(ProgramEntry, WithoutAHomeFolderTheGameSaysSoAndDoesNotStart) {
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    auto root_entries = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator("/")) names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> root_before = root_entries();
    const std::string command = "cd '" + dir_.path("cwd") + "' && env -i TMPDIR='" + dir_.path("tmp") +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" + dir_.path("bin/varnok") +
                                "' >'" + dir_.path("out.txt") + "' 2>&1; echo $? >'" + dir_.path("rc.txt") + "'";
    ASSERT_EQ(std::system(("bash -c \"" + escape(command) + "\"").c_str()), 0) << command;
    EXPECT_EQ(dir_.read("rc.txt"), "255\n") << output();
    fs::remove(dir_.path("rc.txt"));
    EXPECT_NE(output().find("[message box] std::runtime_error\nVarnok cannot tell where to keep the players and their "
                            "settings: neither HOME nor XDG_DATA_HOME names a folder.\nSet HOME to your home folder "
                            "and start the game again.\n"),
              std::string::npos)
        << output();
    EXPECT_EQ(written_files(), std::set<std::string>{}) << "nothing kept in the tree";
    EXPECT_EQ(root_entries(), root_before) << "nothing made at the root";
}

TEST_F(ProgramEntry, NoUsableDisplayIsAFatalErrorWithANonZeroCode) {
    video_driver_ = "no_such_driver";
    EXPECT_EQ(run(), 1);
    EXPECT_NE(output().find("Failed to initialize DirectDraw: "), std::string::npos) << output();
    // The run did not end in order: "InProgress" stays 1.
    EXPECT_NE(dir_.read("data/Tovrenna54/Varnok/settings.reg").find("dword InProgress 1\n"), std::string::npos);
}

TEST_F(ProgramEntry, TheGameRunsHundredsOfFixedStepsWithTheDemoDataInAWindowAndEndsCleanly) {
    const std::string shipped_config = dir_.read("bin/config/config.cfg.xml");
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    // Ended once the main menu shows, after the logos and the loading
    // screen.
    EXPECT_EQ(run("", "", "[Varnok.MainMenu] main menu shown"), 0);
    const std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_NE(log.find("[Varnok.MainMenu] main menu shown\n"), std::string::npos) << log;
    const std::string key = "[Varnok.Main] fixed steps run: ";
    const std::size_t at = log.find(key);
    ASSERT_NE(at, std::string::npos) << log;
    const int steps = std::stoi(log.substr(at + key.size()));
    // The three logos alone fade in, stay and fade out for 2 s each, one
    // step of 33 ms at most per drawn frame: 3 x 6 s / 33 ms steps.
    EXPECT_GE(steps, 3 * 6000 / 33) << log;
    EXPECT_NE(log.find("[Varnok.Main] varnok ended\n"), std::string::npos) << log;
    // An ordinary start with every file there logs no error.
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    // The shipped user configuration asks for a window.
    EXPECT_NE(log.find("[Lark.Window] Window 800x600 windowed\n"), std::string::npos) << log;
    // The first run copied the user configuration into the product folder.
    const std::string user = dir_.read("data/Tovrenna54/Varnok/config/config_user.cfg.xml");
    EXPECT_NE(user.find("full_screen=\"false\""), std::string::npos) << user;
    // The statistics were saved at the end: the stream header, then the
    // version byte 0.
    const std::string stats = dir_.read("data/Tovrenna54/Varnok/saves/stats.dat");
    ASSERT_GT(stats.size(), 22u);
    EXPECT_EQ(stats[21], '\0');
    // Nothing was written next to the program.
    EXPECT_EQ(dir_.read("bin/config/config.cfg.xml"), shipped_config);
    EXPECT_EQ(written_files(), std::set<std::string>{"data/varnok/varnok.log"});
}

// The indented blocks of the README's section on the log, in order (each
// line without its indent, each ending in a line end).
std::vector<std::string> readme_log_recipes() {
    std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/README.md");
    std::vector<std::string> blocks;
    std::string line;
    bool in_section = false, in_block = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            if (in_section) break;
            in_section = line == "### The log";
            continue;
        }
        if (!in_section) continue;
        if (line.rfind("    ", 0) == 0) {
            if (!in_block) blocks.emplace_back();
            in_block = true;
            blocks.back() += line.substr(4) + "\n";
        } else {
            in_block = false;
        }
    }
    return blocks;
}

// The README's log settings, pasted into varnok.log.ini beside a fresh copy
// of the program, write the log it promises: the first every channel's
// information and errors, the second the errors alone. The error is a
// missing picture outside the start-up groups (the main menu's background),
// which the game draws as nothing and names in the log.
TEST_F(ProgramEntry, TheReadmesLogSettingsWriteTheLog) {
    const std::vector<std::string> recipes = readme_log_recipes();
    ASSERT_EQ(recipes.size(), 2u) << "the README's section \"### The log\" shows two settings files";
    EXPECT_EQ(recipes[0], "[!]\n=*\n[*]\n=*\n");
    ASSERT_TRUE(fs::remove(dir_.path("bin/data/gui/backgrounds/main_menu.png")));
    const std::string error =
        "[LarkUi.Skin] error: The picture data/gui/backgrounds/main_menu (.tga, .jpg, .gif, .png, .j2k or .jp2) is "
        "missing: "
        "nothing is drawn for it\n";
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        SCOPED_TRACE(recipes[i]);
        dir_.write("bin/varnok.log.ini", recipes[i]);
        fs::remove_all(dir_.path("data"));
        fs::create_directories(dir_.path("data"));
        EXPECT_EQ(run("", "", "The picture data/gui/backgrounds/main_menu"), 0);
        const std::string log = dir_.read("data/varnok/varnok.log");
        EXPECT_NE(log.find(error), std::string::npos) << log;
        const bool information = log.find("[Varnok.Main] varnok started\n") != std::string::npos;
        EXPECT_EQ(information, i == 0) << log;
    }
}

// A second start while the game runs on the same home, even with a runtime
// folder of its own, ends at once (exit code 0: the running game is asked to
// come to the front) and says why on its standard error, naming the running
// process; the running game goes on and ends as usual, its log (the same
// file) neither begun anew nor written by the second.
TEST_F(ProgramEntry, ASecondStartSaysOnItsStandardErrorThatTheGameRunsAlready) {
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n[Varnok.Frames]\n-*\n");
    fs::create_directories(dir_.path("run2"));
    const std::string command = "cd '" + dir_.path("cwd") + "' || exit 1; " + program() + " >'" + dir_.path("out.txt") +
                                "' 2>&1 & pid=$!; echo $pid >'" + dir_.path("pid.txt") + "'; " + wait_for_signal_handler +
                                wait_for_log("main menu shown") +
                                // (ended after two minutes when it is not refused)
                                "timeout -s TERM 120 env " + program("data", "run2") + " >'" +
                                dir_.path("second_out.txt") + "' 2>'" + dir_.path("second_err.txt") + "'; echo $? >'" +
                                dir_.path("second_rc.txt") +
                                "'; kill -0 $pid && echo running >'" + dir_.path("first_state.txt") +
                                "'; kill -TERM $pid 2>/dev/null; wait $pid; echo $? >'" + dir_.path("rc.txt") + "'";
    ASSERT_EQ(std::system(("bash -c \"" + escape(command) + "\"").c_str()), 0) << command;
    const std::string first = dir_.read("pid.txt").substr(0, dir_.read("pid.txt").find('\n'));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(dir_.read("second_rc.txt"), "0\n");
    EXPECT_EQ(dir_.read("second_err.txt"),
              "Varnok is running already (process " + first + "); it was asked to come to the front\n")
        << dir_.read("second_out.txt");
    EXPECT_EQ(dir_.read("first_state.txt"), "running\n") << "the first start went on";
    EXPECT_EQ(dir_.read("rc.txt"), "0\n");
    const std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_NE(log.find("main menu shown"), std::string::npos) << log;
    EXPECT_EQ(log.find("running already"), std::string::npos) << log;
    EXPECT_FALSE(dir_.exists("data/varnok/varnok.prev.log"));
}

// Every file of the start-up groups ("Init" before the window's first frame,
// "Common" under the loading screen) stops the program when it is missing
// or damaged: the box (headless: on stderr) is titled with the failure's
// class and says which file, and the exit code is 255. A picture there only
// as its alpha image is missing too (it would show as a white shape).
TEST_F(ProgramEntry, AMissingStartUpResourceStopsTheProgramWithItsMessage) {
    struct Case {
        const char* file;     // below bin/data
        const char* damaged;  // its new bytes; null: the file is removed
        const char* message;
        const char* shown_before = nullptr;  // a box shown first
        const char* also_removed = nullptr;  // below bin/data
    };
    const std::string again = ".\nThe game cannot run without it: please install the game again.\n";
    const Case cases[] = {
        // Its alpha image alone would be the picture (white under its alpha).
        {"gui/logo/publisher.png", nullptr,
         "The picture data/gui/logo/publisher (.tga, .jpg, .gif, .png, .j2k or .jp2) is missing", nullptr,
         "gui/logo/_publisher.png"},
        {"gui/loading/progress.png", nullptr,
         "The picture data/gui/loading/progress (.tga, .jpg, .gif, .png, .j2k or .jp2) is missing"},
        {"gui/loading/progress.png", "not a picture", "The picture data/gui/loading/progress.png cannot be read"},
        {"gui/fonts/dejavu_sans_12.txt", nullptr,
         "The font data/gui/fonts/dejavu_sans_12.txt is missing or cannot be read"},
        // A font script's error is shown as it is, then what it means.
        {"gui/fonts/dejavu_sans_12.txt", "CreateLayer Main;\nMakeItBold Main;\n",
         "The font data/gui/fonts/dejavu_sans_12.txt has an error",
         "[message box] FATAL ERROR\nFont Descriptor Error in data/gui/fonts/dejavu_sans_12.txt\r\n"
         "Unknown Command on Line 2:\r\n\r\nMakeItBold Main\n"},
        {"gui/loading/continue_active.png", nullptr,
         "The picture data/gui/loading/continue_active (.tga, .jpg, .gif, .png, .j2k or .jp2) is missing"},
        {"sounds/click.wav", nullptr, "The sound data/sounds/click (.wav, .ogg or .au) is missing or cannot be read"},
    };
    // The entry's own channel says when the run stopped: the termination
    // signal waits for it (the loading screen loads "Common" after the
    // window has come up).
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = std::string("bin/data/") + c.file;
        const std::string kept = dir_.read(name);
        if (c.damaged)
            dir_.write(name, c.damaged);
        else
            fs::remove(dir_.path(name));
        const std::string also = c.also_removed ? std::string("bin/data/") + c.also_removed : std::string();
        const std::string also_kept = also.empty() ? std::string() : dir_.read(also);
        if (!also.empty()) fs::remove(dir_.path(also));
        EXPECT_EQ(run("", "", "[Varnok.Main] varnok stopped: "), 255);
        const size_t box = output().find(std::string("[message box] std::runtime_error\n") + c.message + again);
        EXPECT_NE(box, std::string::npos) << output();
        if (c.shown_before) {
            EXPECT_LT(output().find(c.shown_before), box) << output();
        }
        dir_.write(name, kept);
        if (!also.empty()) dir_.write(also, also_kept);
    }
}

// A picture of the manifest whose main file is not there but whose alpha
// image is loads as that alpha image (white under its alpha): the start goes
// on to the main menu and the log names no error.
TEST_F(ProgramEntry, AStartUpPictureThatIsOnlyItsAlphaImageIsLoaded) {
    fs::remove(dir_.path("bin/data/gui/logo/publisher.png"));
    ASSERT_TRUE(fs::exists(dir_.path("bin/data/gui/logo/_publisher.png")));
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    EXPECT_EQ(run("", "", "[Varnok.MainMenu] main menu shown"), 0) << output();
    const std::string log = dir_.read("data/varnok/varnok.log");
    EXPECT_NE(log.find("[Varnok.MainMenu] main menu shown\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

// A resource manifest that is not read in full stops the start with the
// manager's own text (the XML reader's error for a file it refuses), in the
// box (titled with the failure's class) and in the log, never as a picture
// found missing later or not at all; the log's lines in the box name the
// source file from the source tree's root.
TEST_F(ProgramEntry, AManifestNotReadInFullStopsTheProgramWithTheManagersText) {
    const std::string name = "bin/data/resources.xml";
    const std::string shipped = dir_.read(name);
    // The line of a text in the shipped manifest.
    auto line_of = [&](const std::string& text) {
        const size_t at = shipped.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return std::to_string(std::count(shipped.begin(), shipped.begin() + std::ptrdiff_t(at), '\n') + 1);
    };
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = shipped;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string in = " in File 'data/resources.xml'";
    const struct {
        const char* what;
        std::string manifest;  // empty: there is none
        std::string error;
    } cases[] = {
        {"not well-formed", changed("<ResourceManifest>", "<<ResourceManifest>"),
         "Unexpected '<' on Line " + line_of("<ResourceManifest>") + in},
        {"a bad animation type", changed("anim=\"loop\"", "anim=\"bounce\""),
         "Invalid animation type. on Line " + line_of("anim=\"loop\"") + in},
        {"a record without a path", changed("path=\"logo/publisher\"", ""),
         "No path specified. on Line " + line_of("path=\"logo/publisher\"") + in},
        {"none", "", "Resource file not found: data/resources.xml"},
    };
    dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.manifest.empty())
            fs::remove(dir_.path(name));
        else
            dir_.write(name, c.manifest);
        EXPECT_EQ(run("", "", "[Varnok.Main] varnok stopped: "), 255);
        const std::string out = output();
        EXPECT_NE(out.find("[message box] std::runtime_error\n" + c.error +
                           ".\nThe game cannot run without it: please install the game again.\n"),
                  std::string::npos)
            << out;
        const std::string log = dir_.read("data/varnok/varnok.log");
        EXPECT_NE(log.find("[LarkUi.Skin] error: " + c.error + "\n"), std::string::npos) << log;
        for (const std::string& text : {out, log}) EXPECT_EQ(text.find("resource not found"), std::string::npos) << text;
        // The failure's place as the log writes it, in the box's recent log
        // entries: the file from the source tree's root, wherever it was built.
        const size_t entries = out.find("Recent log entries");
        ASSERT_NE(entries, std::string::npos) << out;
        const size_t place = out.find("larkui/skin.cpp(", entries);
        ASSERT_NE(place, std::string::npos) << out;
        EXPECT_EQ(out[place - 1], ' ') << out;
    }
    dir_.write(name, shipped);
}

// Pictures that the loose data lacks are read from the pack "main.pak"
// beside the program, and pictures in JPEG 2000 are read like any other: a
// start-up picture of the manifest (whose absence would stop the program)
// and the main menu's background (whose absence the log would name).
TEST_F(ProgramEntry, PicturesComeFromThePackBesideTheProgramAndFromJpeg2000Files) {
    const char* pictures[] = {"gui/logo/publisher", "gui/backgrounds/main_menu"};
    enum class Where { pack, jp2, jp2_in_pack };
    for (Where where : {Where::pack, Where::jp2, Where::jp2_in_pack}) {
        SCOPED_TRACE(static_cast<int>(where));
        varnok_test::TempDir packed;
        for (const char* picture : pictures) {
            const std::string png = std::string("data/") + picture + ".png";
            std::string bytes = dir_.read("bin/" + png);
            ASSERT_FALSE(bytes.empty()) << png;
            std::string name = png;
            if (where != Where::pack) {
                ImageLib::ImagePtr image = ImageLib::ReadPngFile(dir_.path("bin/" + png));
                ASSERT_NE(image, nullptr) << png;
                std::vector<int> r, g, b;
                for (int i = 0; i < image->width * image->height; ++i) {
                    r.push_back(static_cast<int>((image->pixels[i] >> 16) & 0xFF));
                    g.push_back(static_cast<int>((image->pixels[i] >> 8) & 0xFF));
                    b.push_back(static_cast<int>(image->pixels[i] & 0xFF));
                }
                const auto jp2 = imagefile_fixtures::encode_j2k(image->width, image->height, {r, g, b}, true);
                bytes.assign(jp2.begin(), jp2.end());
                name = std::string("data/") + picture + ".jp2";
            }
            fs::remove(dir_.path("bin/" + png));
            if (where == Where::jp2) dir_.write("bin/" + name, bytes);
            else packed.write(name, bytes);
        }
        fs::remove(dir_.path("bin/main.pak"));
        if (where != Where::jp2) {
            std::string error;
            ASSERT_TRUE(Lark::write_pack_from_folder(packed.path(), dir_.path("bin/main.pak"), &error)) << error;
        }
        dir_.write("bin/varnok.log.ini", "[!]\n=*\n[*]\n=*\n");
        EXPECT_EQ(run("", "", "[Varnok.MainMenu] main menu shown"), 0) << output();
        const std::string log = dir_.read("data/varnok/varnok.log");
        EXPECT_NE(log.find("[Varnok.MainMenu] main menu shown\n"), std::string::npos) << log;
        // Every picture was read: the log names no error.
        EXPECT_EQ(log.find("error:"), std::string::npos) << log;
        // The loose data as it was, for the next case.
        for (const char* picture : pictures) {
            fs::remove(dir_.path(std::string("bin/data/") + picture + ".jp2"));
            fs::copy_file(fs::path(VARNOK_SOURCE_DIR) / "data" / (std::string(picture) + ".png"),
                          dir_.path(std::string("bin/data/") + picture + ".png"));
        }
    }
}

TEST_F(ProgramEntry, ADamagedUserConfigurationIsKeptAsideAndTheShippedOneIsUsed) {
    const std::string damaged = "<root><screen full_screen=\"true\" custom_cursors=";
    dir_.write("data/Tovrenna54/Varnok/config/config_user.cfg.xml", damaged);
    EXPECT_EQ(run(), 2);
    EXPECT_NE(output().find("\nVarnok: Your settings file " +
                            dir_.path("data/Tovrenna54/Varnok/config/config_user.cfg.xml") +
                            " is damaged, so the game's own settings are used. The damaged file was kept beside it "
                            "as config_user.cfg.xml.bad.\n"),
              std::string::npos)
        << output();
    EXPECT_EQ(dir_.read("data/Tovrenna54/Varnok/config/config_user.cfg.xml.bad"), damaged);
    const std::string user = dir_.read("data/Tovrenna54/Varnok/config/config_user.cfg.xml");
    EXPECT_NE(user.find("full_screen=\"false\""), std::string::npos) << user;
    EXPECT_NE(user.find("custom_cursors=\"true\""), std::string::npos) << user;
}

}  // namespace
