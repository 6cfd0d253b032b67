// Failure injection of the file service: which call fails, with what code,
// and that a failing close still gives the handle back.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = platform::fs;

struct FaultsCleared {
    ~FaultsCleared() { fs::clear_faults(); }
};

TEST(FsFaults, SkipThenCountThenNormalAgain) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    const fs::Handle h = fs::open_file(dir.path("a"), fs::Access::write, fs::Creation::truncate);
    ASSERT_NE(h, fs::invalid_handle);
    fs::inject_fault(fs::FaultOp::write, ENOSPC, 2, 1);
    EXPECT_EQ(fs::write_file(h, "a", 1), 1);  // skipped
    fs::set_last_error(0);
    EXPECT_EQ(fs::write_file(h, "b", 1), -1);
    EXPECT_EQ(fs::last_error(), ENOSPC);
    EXPECT_EQ(fs::write_file(h, "c", 1), -1);
    EXPECT_EQ(fs::write_file(h, "d", 1), 1);  // the faults are used up
    // Other operations are not touched by a write fault.
    fs::inject_fault(fs::FaultOp::sync, EIO);
    EXPECT_FALSE(fs::sync_file(h));
    EXPECT_EQ(fs::last_error(), EIO);
    EXPECT_TRUE(fs::sync_file(h));
    EXPECT_TRUE(fs::close_file(h));
    EXPECT_EQ(dir.read("a"), "ad");
}

TEST(FsFaults, FailingCloseStillClosesAndFailingRenameMovesNothing) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    dir.write("from", "x");
    const fs::Handle h = fs::open_file(dir.path("from"), fs::Access::read, fs::Creation::must_exist);
    ASSERT_NE(h, fs::invalid_handle);
    fs::inject_fault(fs::FaultOp::close, EIO);
    EXPECT_FALSE(fs::close_file(h));
    EXPECT_EQ(fs::last_error(), EIO);
    char c = 0;
    EXPECT_EQ(fs::read_file(h, &c, 1), -1);  // the handle is gone
    EXPECT_EQ(fs::last_error(), EBADF);

    fs::inject_fault(fs::FaultOp::rename, EXDEV);
    EXPECT_FALSE(fs::rename_path(dir.path("from"), dir.path("to")));
    EXPECT_EQ(fs::last_error(), EXDEV);
    EXPECT_TRUE(dir.exists("from"));
    EXPECT_FALSE(dir.exists("to"));
    fs::inject_fault(fs::FaultOp::rename, EXDEV);
    fs::clear_faults();
    EXPECT_TRUE(fs::rename_path(dir.path("from"), dir.path("to")));
    EXPECT_EQ(dir.read("to"), "x");
}

TEST(FsFaults, ACreateFaultStopsEveryNewFileAndFolderButLeavesExistingFilesOpen) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    dir.write("saves/profiles.dat", "old");
    // Like a read-only folder: nothing new, whatever the way of making it.
    fs::inject_fault(fs::FaultOp::create, EROFS, 100);
    std::string made;
    EXPECT_EQ(fs::create_unique_file(dir.path("saves"), ".profiles.dat.tmp-", made), fs::invalid_handle);
    EXPECT_EQ(fs::last_error(), EROFS);
    EXPECT_EQ(fs::open_file(dir.path("saves/new.dat"), fs::Access::write, fs::Creation::truncate), fs::invalid_handle);
    EXPECT_EQ(fs::open_with_mode(dir.path("saves/new.dat"), fs::mode_output), fs::invalid_handle);
    EXPECT_FALSE(fs::create_folder(dir.path("config")));
    EXPECT_FALSE(fs::create_folders(dir.path("a/b")));
    EXPECT_EQ(fs::last_error(), EROFS);
    // Folders that exist need no making; files that exist open as usual.
    EXPECT_TRUE(fs::create_folders(dir.path("saves")));
    const fs::Handle old = fs::open_file(dir.path("saves/profiles.dat"), fs::Access::read_write,
                                         fs::Creation::open_or_create);
    ASSERT_NE(old, fs::invalid_handle);
    EXPECT_TRUE(fs::close_file(old));
    EXPECT_FALSE(dir.exists("saves/new.dat"));
    EXPECT_FALSE(dir.exists("config"));
    EXPECT_FALSE(dir.exists("a"));
    fs::clear_faults();
    // Once the faults are gone, the same calls make their files.
    const fs::Handle h = fs::create_unique_file(dir.path("saves"), ".probe.tmp-", made);
    ASSERT_NE(h, fs::invalid_handle);
    EXPECT_TRUE(fs::close_file(h));
    EXPECT_TRUE(fs::create_folders(dir.path("a/b")));
}

// One folder that takes nothing new while the folder beside it and the one
// above do: every way of making, renaming, moving or removing something
// inside it fails with the error given, and a file already there still
// opens and takes writes.
TEST(FsFaults, AReadOnlyFolderRefusesChangesInsideItAlone) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    dir.write("home/config/settings.xml", "old");
    dir.write("home/saves/profiles.dat", "players");
    fs::inject_read_only_folder(dir.path("home/config/"), EROFS);
    std::string made;
    const std::function<bool()> refused[] = {
        [&] { return fs::create_unique_file(dir.path("home/config"), ".probe-", made) == fs::invalid_handle; },
        [&] {
            return fs::open_file(dir.path("home//config/new.xml"), fs::Access::write, fs::Creation::truncate) ==
                   fs::invalid_handle;
        },
        [&] { return !fs::create_folder(dir.path("home/config/sub")); },
        [&] { return !fs::create_folders(dir.path("home/config/a/b")); },
        [&] { return !fs::rename_path(dir.path("home/config/settings.xml"), dir.path("home/settings.xml")); },
        [&] { return !fs::rename_path(dir.path("home/saves/profiles.dat"), dir.path("home/config/profiles.dat")); },
        [&] { return !fs::move_without_replacing(dir.path("home/config/settings.xml"), dir.path("home/config/x.bad")); },
        [&] { return !fs::remove_file(dir.path("home/config/settings.xml")); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        fs::set_last_error(0);
        EXPECT_TRUE(refused[i]()) << "call " << i;
        EXPECT_EQ(fs::last_error(), EROFS) << "call " << i;
    }
    EXPECT_EQ(dir.read("home/config/settings.xml"), "old");
    EXPECT_EQ(dir.read("home/saves/profiles.dat"), "players");
    EXPECT_FALSE(dir.exists("home/config/new.xml"));
    EXPECT_FALSE(dir.exists("home/config/sub"));
    // A file there opens and takes writes; beside the folder and above it,
    // and in a folder whose name only starts the same way, all goes on.
    const fs::Handle old = fs::open_file(dir.path("home/config/settings.xml"), fs::Access::write,
                                         fs::Creation::truncate);
    ASSERT_NE(old, fs::invalid_handle);
    EXPECT_EQ(fs::write_file(old, "new", 3), 3);
    EXPECT_TRUE(fs::close_file(old));
    EXPECT_EQ(dir.read("home/config/settings.xml"), "new");
    for (const char* folder : {"home/saves", "home", "home/config2"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::create_folders(dir.path(folder)));
        const fs::Handle h = fs::create_unique_file(dir.path(folder), ".probe-", made);
        ASSERT_NE(h, fs::invalid_handle);
        EXPECT_TRUE(fs::close_file(h));
        EXPECT_TRUE(fs::rename_path(made, dir.path(folder) + "/renamed"));
        EXPECT_TRUE(fs::remove_file(dir.path(folder) + "/renamed"));
    }
    fs::clear_faults();
    EXPECT_TRUE(fs::create_folder(dir.path("home/config/sub")));
    EXPECT_TRUE(fs::remove_file(dir.path("home/config/settings.xml")));
}

// The move that sets damaged files aside: it never replaces a file, two
// movers to one name cannot both take it, and across file systems the copy
// that stands in for the rename is made as exclusively.
TEST(FsMoveWithoutReplacing, TakesAFreeNameOnlyAndLeavesBothFilesWhenTaken) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    struct Case {
        const char* name;
        int cross_error;  // 0: a plain move; EXDEV: the rename crosses file systems
    };
    for (const Case c : {Case{"same file system", 0}, Case{"across file systems", EXDEV}}) {
        SCOPED_TRACE(c.name);
        dir.write("saves/stats.dat", "damaged bytes");
        dir.write("saves/stats.dat.bad", "an older copy");
        if (c.cross_error) fs::inject_fault(fs::FaultOp::rename, c.cross_error, 2);
        EXPECT_FALSE(fs::move_without_replacing(dir.path("saves/stats.dat"), dir.path("saves/stats.dat.bad")));
        EXPECT_EQ(fs::last_error(), EEXIST);
        EXPECT_EQ(dir.read("saves/stats.dat"), "damaged bytes");
        EXPECT_EQ(dir.read("saves/stats.dat.bad"), "an older copy");
        ASSERT_TRUE(fs::move_without_replacing(dir.path("saves/stats.dat"), dir.path("saves/stats.dat.bad-2")));
        EXPECT_EQ(dir.read("saves/stats.dat.bad-2"), "damaged bytes");
        EXPECT_FALSE(dir.exists("saves/stats.dat"));
        fs::clear_faults();
        fs::remove_file(dir.path("saves/stats.dat.bad-2"));
    }
}

TEST(FsMoveWithoutReplacing, AFailedCopyAcrossFileSystemsKeepsTheFileAndLeavesNoCopy) {
    varnok_test::TempDir dir;
    FaultsCleared cleared;
    dir.write("stats.dat", "damaged bytes");
    fs::inject_fault(fs::FaultOp::rename, EXDEV, 1);
    fs::inject_fault(fs::FaultOp::write, ENOSPC, 1);
    EXPECT_FALSE(fs::move_without_replacing(dir.path("stats.dat"), dir.path("stats.dat.bad")));
    EXPECT_EQ(fs::last_error(), ENOSPC);
    EXPECT_EQ(dir.read("stats.dat"), "damaged bytes");
    EXPECT_FALSE(dir.exists("stats.dat.bad"));
    // A refused rename (not a crossing) moves nothing and copies nothing.
    fs::inject_fault(fs::FaultOp::rename, EACCES, 1);
    EXPECT_FALSE(fs::move_without_replacing(dir.path("stats.dat"), dir.path("stats.dat.bad")));
    EXPECT_EQ(fs::last_error(), EACCES);
    EXPECT_EQ(dir.read("stats.dat"), "damaged bytes");
    EXPECT_FALSE(dir.exists("stats.dat.bad"));
}

TEST(FsMoveWithoutReplacing, OfManyMoversToOneNameOneTakesItAndTheOthersKeepTheirFiles) {
    varnok_test::TempDir dir;
    constexpr int movers = 8;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < movers; ++i) dir.write("from" + std::to_string(i), "file " + std::to_string(i));
        std::atomic<bool> go{false};
        std::atomic<int> taken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < movers; ++i) {
            threads.emplace_back([&, i] {
                while (!go.load()) {
                }
                if (fs::move_without_replacing(dir.path("from" + std::to_string(i)), dir.path("copy.bad")))
                    ++taken;
            });
        }
        go = true;
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(taken.load(), 1) << "round " << round;
        int left = 0;
        for (int i = 0; i < movers; ++i) left += dir.exists("from" + std::to_string(i)) ? 1 : 0;
        EXPECT_EQ(left, movers - 1);
        const std::string copy = dir.read("copy.bad");
        EXPECT_EQ(copy.rfind("file ", 0), 0u);
        EXPECT_FALSE(dir.exists("from" + copy.substr(5))) << "the copy is the mover's own file";
        for (int i = 0; i < movers; ++i) fs::remove_file(dir.path("from" + std::to_string(i)));
        fs::remove_file(dir.path("copy.bad"));
    }
}

}  // namespace
