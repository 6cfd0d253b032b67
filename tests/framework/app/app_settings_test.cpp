// The framework's settings in the per-user settings file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/common/log_capture.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/player_notices.h"

namespace {

using app_test::ScopedEnv;
using app_test::TestApp;

// Each test runs with XDG_DATA_HOME in a fresh temporary folder. The registry key's backslash
// becomes a folder level, so the file sits at data/Tovrenna54/Varnok/settings.reg.
class AppSettings : public ::testing::Test {
protected:
    std::string settings_file() const { return dir_.path("data/Tovrenna54/Varnok/settings.reg"); }

    struct App : TestApp {
        // Settings are read and written only when registry_key is set; this App sets it, while the
        // plain TestApp does not.
        explicit App(varnok_test::FakeClock& c) : TestApp(c) { registry_key = "Tovrenna54\\Varnok"; }
    };

    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(AppSettings, MissingValuesGiveTheDefaults) {
    App app(clock_);
    // read_settings on a missing file gives the defaults and marks a run in progress.
    app.read_settings();
    EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.85);
    EXPECT_DOUBLE_EQ(app.get_sfx_volume(), 0.85);
    EXPECT_EQ(app.mute_count(), 0);
    EXPECT_TRUE(app.windowed());
    EXPECT_EQ(app.preferred_x(), -1);
    EXPECT_EQ(app.preferred_y(), -1);
    EXPECT_FALSE(app.custom_cursors());
    EXPECT_FALSE(app.wait_for_vsync());
    // A run in progress is marked.
    std::uint32_t type = 0, size = 4;
    unsigned char bytes[4];
    ASSERT_TRUE(app.read_registry_value("InProgress", type, bytes, size));
    EXPECT_EQ(type, Lark::reg_dword);
    EXPECT_EQ(bytes[0], 1);
}

TEST_F(AppSettings, ValuesSurviveARestartAndVolumesAreWholePercent) {
    {
        App app(clock_);
        app.read_settings();
        // Volumes are kept as whole percent with the fraction dropped: 0.857 is 85.7 percent,
        // stored as 85 and read back as 0.85.
        app.set_music_volume(0.857);
        app.set_sfx_volume(0.3);
        app.mute(false);
        app.mute(true);  // automatic mutes are not kept
        app.set_windowed_wanted(false);
        // The move message is sent while full screen is wanted and the queue processed while
        // windowed is wanted; the preferred position (-5, 70) comes from it, and the last setting,
        // full screen, is the mode that is stored.
        app.window_procedure({platform::WindowId::main, platform::msg::move, 0, platform::make_point_param(-5, 70)});
        app.set_windowed_wanted(true);
        app.process_queued_messages(false);
        app.set_windowed_wanted(false);
        app.write_settings();
    }
    App again(clock_);
    again.read_settings();
    EXPECT_DOUBLE_EQ(again.get_music_volume(), 0.85);  // stored as 85
    EXPECT_DOUBLE_EQ(again.get_sfx_volume(), 0.3);
    // Only the user's mute survives the restart.
    EXPECT_EQ(again.mute_count(), 1);
    EXPECT_FALSE(again.windowed());
    EXPECT_EQ(again.preferred_x(), -5);
    EXPECT_EQ(again.preferred_y(), 70);
    // "Muted" = 1 at start: the first user unmute unmutes.
    again.unmute(false);
    EXPECT_FALSE(again.is_muted());
}

TEST_F(AppSettings, MutedIsStoredOnlyForAMuteByTheUser) {
    struct Case {
        int user_mutes, automatic_mutes;
        const char* stored;
    };
    const Case cases[] = {
        {0, 0, "dword Muted 0\n"}, {0, 1, "dword Muted 0\n"}, {0, 2, "dword Muted 0\n"},
        {1, 0, "dword Muted 1\n"}, {1, 1, "dword Muted 1\n"}, {2, 0, "dword Muted 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.user_mutes) + " by the user, " + std::to_string(c.automatic_mutes) + " automatic");
        // Each case starts from no file, so read_settings gives the defaults and counts of 0.
        std::filesystem::remove(settings_file());
        App app(clock_);
        app.read_settings();
        // mute(false) counts as the user's mute and mute(true) as automatic. Muted is 1 whenever
        // the user muted at least once, whatever the automatic count, and never more than 1.
        for (int i = 0; i < c.user_mutes; ++i) app.mute(false);
        for (int i = 0; i < c.automatic_mutes; ++i) app.mute(true);
        EXPECT_EQ(app.mute_count(), c.user_mutes + c.automatic_mutes);
        app.write_settings();
        // Values are stored as text lines of type, name and number.
        EXPECT_NE(dir_.read("data/Tovrenna54/Varnok/settings.reg").find(c.stored), std::string::npos);
    }
}

TEST_F(AppSettings, AValueOfAnotherTypeIsIgnored) {
    {
        // Written outside a batch, each value reaches the file at once, so the second application
        // reads them.
        App app(clock_);
        // A string and a binary value stored under names that are read as dwords: both are passed
        // over and the defaults stay, while the dword PreferredX is taken.
        EXPECT_TRUE(app.write_registry_string("MusicVolume", "50"));
        unsigned char seven[4] = {7, 0, 0, 0};
        EXPECT_TRUE(app.write_registry_value("SfxVolume", Lark::reg_binary, seven, 4));
        unsigned char fifty[4] = {50, 0, 0, 0};
        EXPECT_TRUE(app.write_registry_value("PreferredX", Lark::reg_dword, fifty, 4));
    }
    App app(clock_);
    app.read_settings();
    EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.85);
    EXPECT_DOUBLE_EQ(app.get_sfx_volume(), 0.85);
    EXPECT_EQ(app.preferred_x(), 50);
    // A failed bool read leaves the caller's variable as it was.
    bool flag = true;
    EXPECT_FALSE(app.read_registry_bool("MusicVolume", flag));
    EXPECT_TRUE(flag);
}

TEST_F(AppSettings, NamesWithSubKeysAndDeletes) {
    App app(clock_);
    // Names may hold backslashes, and a read finds them without regard to letter case.
    EXPECT_TRUE(app.write_registry_string("Test3D\\RuntimeError", "no device"));
    std::uint32_t type = 0, size = 64;
    char text[64];
    ASSERT_TRUE(app.read_registry_value("test3d\\runtimeerror", type, text, size));  // names ignore case
    EXPECT_EQ(type, Lark::reg_sz);
    EXPECT_EQ(std::string(text, size), "no device");
    // A buffer too small is a failed read.
    size = 3;
    EXPECT_FALSE(app.read_registry_value("Test3D\\RuntimeError", type, text, size));
    // After the delete the value is gone, even with a buffer large enough.
    app.delete_registry_value("Test3D\\RuntimeError");
    size = 64;
    EXPECT_FALSE(app.read_registry_value("Test3D\\RuntimeError", type, text, size));
}

TEST_F(AppSettings, WithoutARegistryKeyNothingIsReadOrWritten) {
    // TestApp sets no registry key: reading still counts as done, writing fails, and nothing is
    // created under the data folder.
    TestApp app(clock_);
    app.read_settings();
    EXPECT_TRUE(app.settings_read());
    app.write_settings();
    EXPECT_FALSE(app.write_registry_string("x", "y"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path("data")));
}

TEST_F(AppSettings, AnUnsafeRegistryKeyIsRefused) {
    // Refused keys: parent steps, a current-folder step, a key of separators only, an empty key
    // and one with an embedded zero byte (built with an explicit length of 3); each gives an empty
    // path.
    const std::vector<std::string> keys = {"..\\..\\etc", "a/../b", "a\\.\\b", "\\\\", "", std::string("a\0b", 3)};
    for (const std::string& key : keys) {
        EXPECT_EQ(Lark::settings_file_path(dir_.path("data"), key), "") << key;
    }
    // Backslashes in the key become folder separators under the base folder; in the next check a
    // trailing slash on the base adds no second one, and ..B passes as an ordinary name.
    EXPECT_EQ(Lark::settings_file_path("/x", "A\\B"), "/x/A/B/settings.reg");
    // A leading separator is the key's root, not the file system's.
    EXPECT_EQ(Lark::settings_file_path("/x/", "\\A\\..B"), "/x/A/..B/settings.reg");
}

TEST_F(AppSettings, BadSettingsFilesNeverStopTheProgram) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case is a file read_settings cannot accept: bytes that are not text (given with an
    // explicit length so the embedded zero byte is kept), 4294967296 (2^32, one past the largest
    // dword), a value of odd hex length, an unknown type, and a file without the header line.
    const Case cases[] = {
        {"random bytes", std::string("\x89\x00\xff\x13garbage\n\x01", 12)},
        {"bad number", "varnok-settings 1\ndword MusicVolume 4294967296\n"},
        {"odd hex", "varnok-settings 1\nsz Name abc\n"},
        {"unknown type", "varnok-settings 1\nqword Name 1\n"},
        {"no header", "dword MusicVolume 50\n"},
    };
    for (const auto& c : cases) {
        // Removing the whole data folder also drops the .bad copy left by the previous case.
        std::filesystem::remove_all(dir_.path("data"));
        dir_.write("data/Tovrenna54/Varnok/settings.reg", c.bytes);
        varnok_test::LogCapture log;
        App app(clock_);
        app.read_settings();
        EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.85) << c.name;
        // The damaged file is kept byte for byte beside the new one, as settings.reg.bad.
        EXPECT_EQ(dir_.read("data/Tovrenna54/Varnok/settings.reg.bad"), c.bytes) << c.name;
        EXPECT_NE(log.text().find("is damaged"), std::string::npos) << c.name << log.text();
        // A fresh file replaced the damaged one.
        Lark::SettingsStore store;
        EXPECT_TRUE(store.open(settings_file())) << c.name;
    }
}

TEST_F(AppSettings, UnwritableUserFoldersKeepTheDefaults) {
    // The user's data folder is a file: nothing can be created below it.
    dir_.write("data", "");
    varnok_test::LogCapture log;
    App app(clock_);
    // Creating the settings folder fails, yet reading gives the defaults and the program goes on.
    app.read_settings();
    app.set_music_volume(0.5);
    app.write_settings();
    // The new volume stays in memory though the save failed, and the failure is logged.
    EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.5);
    EXPECT_NE(log.text().find("could not be saved"), std::string::npos) << log.text();
}

TEST_F(AppSettings, AReadOnlySettingsFileIsReadAndReplacedSafely) {
    {
        App app(clock_);
        app.set_music_volume(0.4);
        app.write_settings();
    }
    // Read permission only: the file can still be read, and the later save must still get the new
    // value to disk.
    std::filesystem::permissions(settings_file(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    App app(clock_);
    app.read_settings();
    EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.4);
    app.set_music_volume(0.6);
    app.write_settings();
    App again(clock_);
    again.read_settings();
    EXPECT_DOUBLE_EQ(again.get_music_volume(), 0.6);
}

// The lines of the log about a failed save of the settings file.
int settings_failures_logged(const std::string& log) {
    // Counts each occurrence of the warning's opening words; searching on from at + 1 finds the
    // next one, and the loop ends when none is left.
    int n = 0;
    for (std::size_t at = log.find("[tovre.PlayerNotices] warning: The program-settings file ");
         at != std::string::npos; at = log.find("[tovre.PlayerNotices] warning: The program-settings file ", at + 1))
        ++n;
    return n;
}

// The nine values of the end and the settings file's other values: all
// written, and all in one save (after that one the disk takes no more).
TEST_F(AppSettings, TheEndsValuesGoToTheFileInOneSave) {
    struct Case {
        const char* name;
        std::function<void(App&)> end;
        bool is3d;
    };
    const Case cases[] = {
        {"write_settings", [](App& app) { app.write_settings(); }, false},
        {"write_settings and the 3D choice",
         [](App& app) {
             // Inside a batch, the saves of write_settings and of the Is3D value wait until the
             // batch ends, then go out together.
             Lark::LarkAppBase::SettingsBatch batch(app);
             app.write_settings();
             app_test::write_is3d(app, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.path("data"));
        // Otherwise notices left by earlier tests would be taken below.
        tovre::reset_player_notices();
        App app(clock_);
        app.read_settings();
        app.set_music_volume(0.4);
        app.set_sfx_volume(0.7);
        // A user mute, so Muted is stored as 1.
        app.mute(false);
        app.set_windowed_wanted(false);
        varnok_test::LogCapture log;
        {
            // Clears the injected fault when the block ends, even when the end's code leaves by an
            // exception, so the checks below read the disk normally.
            struct FaultsOff {
                ~FaultsOff() { platform::fs::clear_faults(); }
            } faults_off;
            // One save goes through; every one after it fails.
            platform::fs::inject_fault(platform::fs::FaultOp::rename, EIO, 1 << 30, 1);
            // Every save after the first fails, so a second save would log a failure; no failure
            // logged, with every value present, shows they all went out in one save.
            c.end(app);
        }
        EXPECT_EQ(settings_failures_logged(log.text()), 0) << log.text();
        tovre::PlayerNotice notice;
        EXPECT_FALSE(tovre::take_player_notice(notice)) << notice.path;
        std::map<std::string, Lark::SettingsValue> saved;
        ASSERT_TRUE(Lark::SettingsStore::parse(dir_.read("data/Tovrenna54/Varnok/settings.reg"), saved));
        // Expected numbers: 0.4 and 0.7 as whole percent, the user mute, ScreenMode 1 for the full
        // screen wanted, the unset preferred position -1 as an unsigned dword, and InProgress back
        // to 0 at the end.
        const std::map<std::string, std::uint32_t> expected = {
            {"MusicVolume", 40}, {"SfxVolume", 70},   {"Muted", 1},         {"ScreenMode", 1},  {"PreferredX", 0xFFFFFFFF},
            {"PreferredY", 0xFFFFFFFF}, {"CustomCursors", 0}, {"InProgress", 0}, {"WaitForVSync", 0},
        };
        EXPECT_EQ(saved.size(), expected.size() + (c.is3d ? 1 : 0));
        for (const auto& [name, number] : expected) {
            SCOPED_TRACE(name);
            ASSERT_EQ(saved.count(name), 1u);
            EXPECT_EQ(saved[name].type, Lark::reg_dword);
            // A dword's four bytes are stored low byte first.
            EXPECT_EQ(saved[name].data, std::string({char(number), char(number >> 8), char(number >> 16), char(number >> 24)}));
        }
        // The 3D choice adds one value, Is3D = 1.
        if (c.is3d) {
            EXPECT_EQ(saved["Is3D"].data, std::string("\1\0\0\0", 4));
        }
    }
    tovre::reset_player_notices();
}

// A full disk at the end: the values are written three times (the close,
// the shutdown, the loop's end), and the settings file fails once, is told
// once and logged once. A value changed after that is tried again; once the
// disk takes it, the file holds every value.
TEST_F(AppSettings, OnAFullDiskTheEndFailsOnceAndAChangeTriesAgain) {
    // No write reaches the disk while it lives; the log, which cannot be
    // written there either, waits in memory.
    class FullDisk {
    public:
        // Every write fails with ENOSPC while the object lives, and the process log stays held in
        // its buffer instead of being written.
        FullDisk() { fill(); }
        ~FullDisk() { free(); }
        // What the log holds so far (the disk freed for a moment).
        std::string log_text(const varnok_test::LogCapture& log) {
            free();
            const std::string text = log.text();
            fill();
            return text;
        }
        void free() {
            platform::fs::clear_faults();
            tovre::process_log_stream()->buffer()->release(true);
        }

    private:
        static void fill() {
            tovre::process_log_stream()->buffer()->hold();
            platform::fs::inject_fault(platform::fs::FaultOp::write, ENOSPC, 1 << 30);
        }
    };
    tovre::reset_player_notices();
    App app(clock_);
    app.read_settings();
    app.set_music_volume(0.4);
    varnok_test::LogCapture log;
    // Declared after log, so it is destroyed first: the faults end and the held log is released
    // while the capture still exists.
    FullDisk disk;
    // Three saves of the same values: only the first failure is logged and reported.
    for (int i = 0; i < 3; ++i) app.write_settings();
    std::string text = disk.log_text(log);
    EXPECT_EQ(settings_failures_logged(text), 1) << text;
    tovre::PlayerNotice notice;
    // Exactly one notice, naming the settings file and the disk's error.
    ASSERT_TRUE(tovre::take_player_notice(notice));
    EXPECT_EQ(notice.kind, tovre::PlayerNotice::Kind::save_failed);
    EXPECT_EQ(notice.file_kind, Lark::settings_file_kind);
    EXPECT_EQ(notice.error, ENOSPC);
    EXPECT_FALSE(tovre::take_player_notice(notice)) << notice.path;
    // Kept in memory all the same.
    std::uint32_t type = 0, value = 0, size = 4;
    // The values live on in memory; 0.4 is 40 percent.
    ASSERT_TRUE(app.read_registry_value("MusicVolume", type, &value, size));
    EXPECT_EQ(value, 40u);
    // The file on disk is still the one read_settings wrote, with the run marked in progress,
    // because the failed saves left it as it was.
    EXPECT_NE(dir_.read("data/Tovrenna54/Varnok/settings.reg").find("dword InProgress 1\n"), std::string::npos);

    // A change tries again (and fails again: logged; the player knows).
    app.set_sfx_volume(0.2);
    app.write_settings();
    text = disk.log_text(log);
    EXPECT_EQ(settings_failures_logged(text), 2) << text;
    EXPECT_FALSE(tovre::take_player_notice(notice));

    // With the disk back, the next save writes every value, including the 0.2 whose save failed
    // before.
    disk.free();
    app.set_music_volume(0.6);
    app.write_settings();
    // The successful save logs no new failure.
    EXPECT_EQ(settings_failures_logged(log.text()), 2) << log.text();
    App again(clock_);
    again.read_settings();
    EXPECT_DOUBLE_EQ(again.get_music_volume(), 0.6);
    EXPECT_DOUBLE_EQ(again.get_sfx_volume(), 0.2);
    tovre::reset_player_notices();
}

// A write outside a batch is kept at once; inside one, at the outermost
// batch's end.
TEST_F(AppSettings, ABatchHoldsTheSavesUntilItsOutermostEnd) {
    App app(clock_);
    const std::string file = "data/Tovrenna54/Varnok/settings.reg";
    // Outside a batch the value is saved at once; sz values are written as hex bytes, so "a"
    // becomes 61.
    ASSERT_TRUE(app.write_registry_string("Alone", "a"));
    EXPECT_NE(dir_.read(file).find("sz Alone 61\n"), std::string::npos);
    {
        Lark::LarkAppBase::SettingsBatch outer(app);
        {
            Lark::LarkAppBase::SettingsBatch inner(app);
            // The inner batch ends inside the outer one, so nothing is saved yet.
            ASSERT_TRUE(app.write_registry_string("First", "b"));
        }
        app.delete_registry_value("Alone");
        ASSERT_TRUE(app.write_registry_string("Second", "c"));
        // The file still holds only the value saved before the outer batch began.
        EXPECT_EQ(dir_.read(file), "varnok-settings 1\nsz Alone 61\n");
    }
    // At the outer end the file is written once, with the deletion and both new values.
    EXPECT_EQ(dir_.read(file), "varnok-settings 1\nsz First 62\nsz Second 63\n");
    // After the batch, saves happen at once again.
    ASSERT_TRUE(app.write_registry_string("Third", "d"));
    EXPECT_NE(dir_.read(file).find("sz Third 64\n"), std::string::npos);
}

TEST_F(AppSettings, TheStoreTextRoundTrips) {
    Lark::SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path("s/settings.reg")));
    // A name with a space and a percent sign, and an sz value with a high byte and an embedded
    // zero byte (explicit length 3), must come back unchanged, as must a dword of all ones and an
    // empty binary value.
    store.write("A b%c", {Lark::reg_sz, std::string("\xe6\0x", 3)});
    store.write("Num", {Lark::reg_dword, std::string("\xff\xff\xff\xff", 4)});
    store.write("Bin", {Lark::reg_binary, ""});
    std::map<std::string, Lark::SettingsValue> parsed;
    // to_text gives the file's text, and parse reads it back into a map from name to value.
    ASSERT_TRUE(Lark::SettingsStore::parse(store.to_text(), parsed));
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed["A b%c"].data, std::string("\xe6\0x", 3));
    EXPECT_EQ(parsed["Num"].data, std::string("\xff\xff\xff\xff", 4));
    EXPECT_EQ(parsed["Bin"].type, Lark::reg_binary);
}

}  // namespace
