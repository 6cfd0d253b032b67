// Failure injection of the file service: which call fails, with what code,
// and that a failing close still gives the handle back.
#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
