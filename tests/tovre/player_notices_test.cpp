// The kept files and the notices for the player: a failed save returned
// with its step and reason and told once, an unchanged file not written, a
// folder where nothing can be made hiding the failures inside it, damaged
// files set aside without ever replacing an earlier copy, and one that
// cannot be set aside neither saved over nor removed. Faults come from the
// platform layer's injection (root ignores read-only bits).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/atomic_save.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace {

namespace fs = platform::fs;
using tovre::KeptFile;
using tovre::PlayerNotice;
using tovre::SaveResult;
using varnok_test::TempDir;

// No fault and no notice left behind for the next test. The process log
// file is opened first (by an entry): opening it later would take the
// injected failures meant for the saves.
struct NoticesCleared {
    NoticesCleared() {
        tovre::root_error_log().entry() << "player notices test" << std::endl;
        tovre::reset_player_notices();
    }
    ~NoticesCleared() {
        fs::clear_faults();
        tovre::reset_player_notices();
        tovre::forget_guarded_files();
    }
};

std::vector<PlayerNotice> take_all() {
    std::vector<PlayerNotice> out;
    PlayerNotice n;
    while (tovre::take_player_notice(n)) out.push_back(n);
    return out;
}

struct FailureCase {
    const char* name;
    fs::FaultOp op;
    int error;
    const char* step;
    const char* reason;
};

class SaveFailureNotice : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailureNotice, IsReturnedAndToldOnceWithTheStepAndTheSystemsReason) {
    const FailureCase& c = GetParam();
    TempDir dir;
    NoticesCleared cleared;
    dir.write("saves/profiles.dat", "previous");
    // The game's paths mix separators and double them; a notice does not.
    const KeptFile players("players", dir.path() + "//saves\\profiles.dat");
    fs::inject_fault(c.op, c.error, 100);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const SaveResult saved = players.save("new bytes " + std::to_string(attempt));
        ASSERT_FALSE(saved);
        EXPECT_STREQ(saved.step_name(), c.step);
        EXPECT_EQ(saved.error, c.error);
    }
    EXPECT_EQ(dir.read("saves/profiles.dat"), "previous");
    const std::vector<PlayerNotice> notices = take_all();
    ASSERT_EQ(notices.size(), 1u);
    const PlayerNotice& n = notices[0];
    EXPECT_EQ(n.kind, PlayerNotice::Kind::save_failed);
    EXPECT_EQ(n.file_kind, "players");
    EXPECT_EQ(n.path, dir.path() + "/saves/profiles.dat");
    EXPECT_EQ(n.step, c.step);
    EXPECT_EQ(n.error, c.error);
    EXPECT_EQ(n.reason, c.reason);
    // Another file is told on its own.
    EXPECT_FALSE(KeptFile("best-results", dir.path("saves/results.bin")).save("x"));
    EXPECT_EQ(take_all().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFailureNotice,
    ::testing::Values(FailureCase{"ReadOnlyFolder", fs::FaultOp::create, EROFS, "create", "read-only file system"},
                      FailureCase{"ReadOnlyAtRename", fs::FaultOp::rename, EROFS, "rename", "read-only file system"},
                      FailureCase{"FullDisk", fs::FaultOp::write, ENOSPC, "write", "no space left on device"},
                      FailureCase{"FullDiskAtFlush", fs::FaultOp::sync, ENOSPC, "flush", "no space left on device"},
                      FailureCase{"IoErrorAtClose", fs::FaultOp::close, EIO, "close", "input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptFiles, AFileIsWrittenOnlyWhenWhatItHoldsChanged) {
    TempDir dir;
    NoticesCleared cleared;
    const KeptFile stats("statistics", dir.path("saves/stats.dat"));
    SaveResult saved = stats.save("one");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved.written);
    // The same bytes again: nothing is written, so no failure can come of it.
    fs::inject_fault(fs::FaultOp::create, EROFS, 100);
    saved = stats.save("one");
    EXPECT_TRUE(saved);
    EXPECT_FALSE(saved.written);
    EXPECT_FALSE(stats.save("two"));
    fs::clear_faults();
    EXPECT_EQ(dir.read("saves/stats.dat"), "one");
    EXPECT_TRUE(stats.save("two").written);
    EXPECT_EQ(dir.read("saves/stats.dat"), "two");
}

TEST(PlayerNotices, AnUnwritableFolderHidesTheFailedSavesInsideItOnly) {
    TempDir dir;
    NoticesCleared cleared;
    int error = 0;
    fs::inject_fault(fs::FaultOp::create, EROFS, 100);
    EXPECT_FALSE(tovre::can_create_files_in(dir.path("home/Varnok"), error));
    EXPECT_EQ(error, EROFS);
    EXPECT_TRUE(tovre::post_folder_unwritable(dir.path("home/Varnok") + "/", error));
    EXPECT_FALSE(tovre::post_folder_unwritable(dir.path("home/Varnok"), error));
    // Inside it (however the path is written): already told.
    EXPECT_FALSE(KeptFile("players", dir.path("home/Varnok//saves\\profiles.dat")).save("x"));
    EXPECT_FALSE(tovre::post_folder_unwritable(dir.path("home/Varnok/saves"), EROFS));
    // Beside it, or a folder whose name only starts the same way: told.
    EXPECT_FALSE(KeptFile("settings", dir.path("home/Varnok2/config.xml")).save("x"));
    const std::vector<PlayerNotice> notices = take_all();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].kind, PlayerNotice::Kind::folder_unwritable);
    EXPECT_EQ(notices[0].path, dir.path("home/Varnok"));
    EXPECT_EQ(notices[0].reason, "read-only file system");
    EXPECT_EQ(notices[1].file_kind, "settings");
}

TEST(PlayerNotices, TheFolderTestLeavesNothingBehind) {
    TempDir dir;
    NoticesCleared cleared;
    int error = -1;
    EXPECT_TRUE(tovre::can_create_files_in(dir.path("a/b"), error));
    EXPECT_EQ(error, 0);
    std::vector<fs::DirEntry> entries;
    ASSERT_TRUE(fs::list_folder(dir.path("a/b"), "*", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(tovre::has_player_notices());
}

TEST(DamagedFiles, EachDamageIsSetAsideWithoutReplacingAnEarlierCopy) {
    TempDir dir;
    NoticesCleared cleared;
    const std::string path = dir.path("saves/profiles.dat");
    const KeptFile players("players", path, "");
    // A copy left by an earlier run whose name is not the first free one.
    dir.write("saves/profiles.dat.bad-2", "older");
    const std::vector<std::string> copies = {path + ".bad", path + ".bad-3", path + ".bad-4"};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        dir.write("saves/profiles.dat", "damage " + std::to_string(i));
        EXPECT_EQ(players.set_aside_damaged(), copies[i]);
        EXPECT_FALSE(dir.exists("saves/profiles.dat"));
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(dir.read("saves/profiles.dat" + copies[i].substr(path.size())), "damage " + std::to_string(i));
    EXPECT_EQ(dir.read("saves/profiles.dat.bad-2"), "older");
    const std::vector<PlayerNotice> notices = take_all();
    ASSERT_EQ(notices.size(), copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(notices[i].kind, PlayerNotice::Kind::damaged_file);
        EXPECT_EQ(notices[i].file_kind, "players");
        EXPECT_EQ(notices[i].path, path);
        EXPECT_EQ(notices[i].copy, copies[i]);
    }
    EXPECT_TRUE(players.save("new"));
}

TEST(DamagedFiles, OneThatCannotBeMovedStaysAndIsNeitherSavedOverNorRemoved) {
    TempDir dir;
    NoticesCleared cleared;
    dir.write("saves/stats.dat", "damaged");
    const KeptFile stats("statistics", dir.path("saves\\stats.dat"));
    fs::inject_fault(fs::FaultOp::rename, EACCES, 1);
    EXPECT_EQ(stats.set_aside_damaged(), "");
    EXPECT_TRUE(stats.guarded());
    const std::vector<PlayerNotice> notices = take_all();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].copy, "");
    EXPECT_EQ(notices[0].path, dir.path("saves/stats.dat"));
    EXPECT_EQ(notices[0].reason, "permission denied");
    // Whoever saves or removes it, by whatever spelling of the path.
    const KeptFile same("statistics", dir.path("SAVES/stats.dat"));
    const SaveResult saved = same.save("new statistics");
    EXPECT_FALSE(saved);
    EXPECT_STREQ(saved.step_name(), "refused");
    EXPECT_FALSE(same.remove());
    EXPECT_EQ(dir.read("saves/stats.dat"), "damaged");
    EXPECT_FALSE(tovre::has_player_notices()) << "the player was told when it was found";
    // Set aside once it can be: saving works again.
    EXPECT_EQ(stats.set_aside_damaged(), dir.path("saves\\stats.dat") + ".bad");
    EXPECT_TRUE(same.save("new statistics"));
    EXPECT_EQ(dir.read("saves/stats.dat.bad"), "damaged");
    EXPECT_EQ(dir.read("saves/stats.dat"), "new statistics");
}

TEST(DamagedFiles, ARefusedSaveIsLoggedOnceWithoutTellingThePlayerAgain) {
    TempDir dir;
    NoticesCleared cleared;
    dir.write("saves/stats.dat", "damaged");
    const KeptFile stats("statistics", dir.path("saves/stats.dat"));
    fs::inject_fault(fs::FaultOp::rename, EACCES, 1);
    ASSERT_EQ(stats.set_aside_damaged(), "");
    ASSERT_EQ(take_all().size(), 1u);
    varnok_test::LogCapture log;
    EXPECT_STREQ(stats.save("new statistics").step_name(), "refused");
    const std::string line = "[tovre.PlayerNotices] warning: The statistics file " +
                             dir.path("saves/stats.dat") +
                             " could not be saved (refused): a damaged file lies there that could not be set"
                             " aside (the player was told already)\n";
    const std::string text = log.text();
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once: " << text;
    EXPECT_FALSE(tovre::has_player_notices());
    EXPECT_EQ(dir.read("saves/stats.dat"), "damaged");
}

TEST(PlayerNotices, PathsAreShownWithOneKindOfSeparator) {
    EXPECT_EQ(tovre::shown_path("/home/ann/.local/share/Tovrenna54/Varnok//saves\\profiles.dat"),
              "/home/ann/.local/share/Tovrenna54/Varnok/saves/profiles.dat");
    EXPECT_EQ(tovre::shown_path("U\\saves\\autosave/K/level3"), "U/saves/autosave/K/level3");
    EXPECT_EQ(tovre::reason_text(ENOSPC), "no space left on device");
    EXPECT_EQ(tovre::reason_text(EIO), "input/output error");
    EXPECT_EQ(tovre::reason_text(0), "");
}

}  // namespace
