// Failure injection of the file service: which call fails, with what code,
// and that a failing close still gives the handle back.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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

}  // namespace
