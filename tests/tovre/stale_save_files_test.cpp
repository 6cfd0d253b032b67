// The temporary files that a save cut short by a killed process leaves: the
// name pattern, and the start-up sweep that removes them and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/common/temp_dir.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"

namespace {

namespace stdfs = std::filesystem;
using varnok_test::TempDir;

TEST(StaleSaveFiles, TheNamePatternIsTheSavesOwn) {
    struct Case {
        const char* name;
        bool temp;
    };
    const Case cases[] = {
        {".profiles.dat.tmp-a1b2c3d4e5", true},
        {".properties_en.xml.bak.tmp-0123456789", true},
        {".x.tmp-zzzzzzzzzz", true},
        {"profiles.dat.tmp-a1b2c3d4e5", false},    // no leading dot
        {"..tmp-a1b2c3d4e5", false},               // no target name
        {".profiles.dat.tmp-a1b2c3d4e", false},    // nine characters
        {".profiles.dat.tmp-a1b2c3d4e5f", false},  // eleven
        {".profiles.dat.tmp-A1B2C3D4E5", false},   // upper case is not made
        {".profiles.dat.tmp-a1b2c3d4_5", false},
        {".profiles.dat.tnp-a1b2c3d4e5", false},
        {".profiles.dat", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tovre::is_atomic_save_temp_name(c.name), c.temp) << c.name;

    // The name a real save gives its temporary file.
    TempDir dir;
    tovre::AtomicSaveFile file;
    ASSERT_TRUE(file.open(dir.path("saves/profiles.dat").c_str(), tovre::open_mode::output));
    const std::string temp = stdfs::path(file.temp_path()).filename().string();
    EXPECT_TRUE(tovre::is_atomic_save_temp_name(temp)) << temp;
    file.discard();
}

TEST(StaleSaveFiles, TheSweepRemovesLeftoversInEveryFolderBelowAndNothingElse) {
    TempDir dir;
    const std::map<std::string, std::string> kept = {
        {"own/settings.reg", "settings"},
        {"own/saves/profiles.dat", "profiles"},
        {"own/saves/autosave/key/level1", "autosave"},
        {"own/saves/profiles.dat.tmp-a1b2c3d4e5", "no dot"},
        {"own/saves/.profiles.dat.tmp-A1B2C3D4E5", "upper case"},
        {"own/saves/.profiles.dat.tmp-a1b2", "short"},
        {"own/.hidden", "hidden"},
        {"outside/.profiles.dat.tmp-a1b2c3d4e5", "not the program's folder"},
    };
    const char* leftovers[] = {
        "own/.settings.reg.tmp-0000000000",
        "own/saves/.profiles.dat.tmp-a1b2c3d4e5",
        "own/saves/.profiles.dat.tmp-zz99zz99zz",
        "own/saves/autosave/key/.level1.tmp-q1w2e3r4t5",
        "own/data/en/.properties_en.xml.bak.tmp-abcdefghij",
    };
    for (const auto& [name, bytes] : kept) dir.write(name, bytes);
    for (const char* name : leftovers) dir.write(name, "half a save");
    // A folder named like a leftover is no file of a save; links are not
    // followed, and a link named like a leftover stays.
    stdfs::create_directories(dir.path("own/.dir.tmp-abcdefghij"));
    stdfs::create_directory_symlink(dir.path("outside"), dir.path("own/link"));
    stdfs::create_symlink(dir.path("own/settings.reg"), dir.path("own/.link.tmp-abcdefghij"));

    EXPECT_EQ(tovre::remove_stale_save_files(dir.path("own")), 5);

    for (const char* name : leftovers) EXPECT_FALSE(dir.exists(name)) << name;
    for (const auto& [name, bytes] : kept) EXPECT_EQ(dir.read(name), bytes) << name;
    EXPECT_TRUE(stdfs::is_directory(dir.path("own/.dir.tmp-abcdefghij")));
    EXPECT_TRUE(stdfs::is_symlink(dir.path("own/link")));
    EXPECT_TRUE(stdfs::is_symlink(dir.path("own/.link.tmp-abcdefghij")));
    // Nothing is left to do, and a missing folder is no error.
    EXPECT_EQ(tovre::remove_stale_save_files(dir.path("own")), 0);
    EXPECT_EQ(tovre::remove_stale_save_files(dir.path("missing")), 0);
    EXPECT_EQ(tovre::remove_stale_save_files(""), 0);
}

}  // namespace
