// Runs the program itself in a private folder tree and looks at what it
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/common/temp_dir.h"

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
    }

    // Runs the copied program with its own user, temporary and current
    // folders; answers the exit code.
    int run(const std::string& cwd = "") {
        std::string command = "cd '" + (cwd.empty() ? dir_.path("cwd") : cwd) + "' && XDG_DATA_HOME='" +
                              dir_.path("data") + "' HOME='" + dir_.path("home") + "' TMPDIR='" +
                              dir_.path("tmp") + "' SDL_VIDEODRIVER=dummy '" + dir_.path("bin/varnok") +
                              "' >'" + dir_.path("out.txt") + "' 2>&1; echo $? >'" + dir_.path("rc.txt") + "'";
        int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command;
        std::ifstream rc(dir_.path("rc.txt"));
        int code = -1;
        rc >> code;
        fs::remove(dir_.path("rc.txt"));
        return code;
    }

    // Every file below the tree apart from the program, its settings file
    // and the captured output.
    std::set<std::string> written_files() {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            if (!entry.is_regular_file()) continue;
            std::string relative = fs::relative(entry.path(), dir_.path()).string();
            if (relative == "bin/varnok" || relative == "bin/varnok.log.ini" || relative == "out.txt") continue;
            files.insert(relative);
        }
        return files;
    }

    varnok_test::TempDir dir_;
};

TEST_F(ProgramEntry, LoggingOffWithoutSettingsFileWritesNothing) {
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(written_files(), std::set<std::string>{});
}

TEST_F(ProgramEntry, SettingsFileNextToTheProgramSwitchesTheLogOn) {
    struct Case {
        const char* ini;
        bool logged;
    };
    const Case cases[] = {
        {"[!]\n=*\n[*]\n=*\n", true},
        {"[!]\n=*\n", true},                      // the entry's channel was built before logging went off
        {"[Varnok.Main]\ni=*\n", false},          // the global switch stays off
        {"[!]\n=*\n[Varnok.Main]\ni=-*\n", false},
    };
    for (const auto& c : cases) {
        dir_.write("bin/varnok.log.ini", c.ini);
        fs::remove_all(dir_.path("data"));
        fs::create_directories(dir_.path("data"));
        EXPECT_EQ(run(), 0) << c.ini;
        std::string log = dir_.read("data/varnok/varnok.log");
        if (c.logged) {
            EXPECT_EQ(log, "[Varnok.Main] varnok started\n") << c.ini;
        } else {
            EXPECT_EQ(written_files(), std::set<std::string>{}) << c.ini;
        }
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
    EXPECT_EQ(run("/proc"), 0);
    EXPECT_EQ(dir_.read("data"), "");
}

}  // namespace
