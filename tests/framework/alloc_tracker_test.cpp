/*
 * Tests the leak report of Lark::AllocationTracker: its exact format and sort order, writing the
 * report only when asked, empty results when the tracker is destroyed or the file cannot be
 * written, and the default report path under the user data folder. The fixture uses one fixed
 * folder under the build tree. Each test deletes the previous report first.
 */
#include "framework/util/alloc_tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>

#include "platform/system.h"

namespace {

// A missing file reads as an empty string.
std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AllocationTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::path(VARNOK_BINARY_DIR) / "alloc_tracker_test";
        std::filesystem::create_directories(dir_);
        path_ = dir_ / "mem_leaks.txt";
        // The folder outlives each run, so an old report is removed here; otherwise it could
        // satisfy the existence checks.
        std::filesystem::remove(path_);
    }
    std::filesystem::path dir_, path_;
};

// The header line carries the time; the rest is checked exactly.
std::string after_header(const std::string& text)
{
    // rfind at position 0 checks that the text starts with this prefix. The first blank line ends
    // the header.
    EXPECT_EQ(text.rfind("Memory Leak Report for ", 0), 0u);
    const size_t end = text.find("\n\n");
    EXPECT_NE(end, std::string::npos);
    return text.substr(end + 2);
}

TEST_F(AllocationTrackerTest, EmptyTable)
{
    Lark::AllocationTracker t;
    t.set_report_path(path_.string());
    const std::string text = t.write_leak_report();
    EXPECT_EQ(read_file(path_), text);
    EXPECT_EQ(after_header(text),
              "-----------------------------------------------------------\n"
              "Total Unfreed: 0 bytes (0KB)\n\n");
}

TEST_F(AllocationTrackerTest, RecordsInAddressOrderWithPlurals)
{
    Lark::AllocationTracker t;
    t.set_report_path(path_.string());
    char block[4];
    // The entries are added out of address order, and block+1 (a.cpp) is listed first. The total
    // is 1 + 1534 = 1535 bytes, and 1535 / 1024 truncates to 1KB.
    t.add(block + 2, 1534, "b.cpp", 20);
    t.add(block + 1, 1, "a.cpp", 10);
    t.add(block + 3, 99, "gone.cpp", 1);
    t.remove(block + 3);
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(after_header(t.write_leak_report()),
              "a.cpp(10) : Leak 1 byte\n"
              "b.cpp(20) : Leak 1534 bytes\n"
              "-----------------------------------------------------------\n"
              "Total Unfreed: 1535 bytes (1KB)\n\n");
}

TEST_F(AllocationTrackerTest, ReportAtExitOnlyWhenAsked)
{
    {
        Lark::AllocationTracker t;
        t.set_report_path(path_.string());
        // Without set_report_at_exit, the destructor writes no file.
        t.add(this, 2, "x.cpp", 3);
    }
    EXPECT_FALSE(std::filesystem::exists(path_));
    {
        Lark::AllocationTracker t;
        t.set_report_path(path_.string());
        t.add(this, 2, "x.cpp", 3);
        t.set_report_at_exit(true);
    }
    EXPECT_NE(read_file(path_).find("x.cpp(3) : Leak 2 bytes\n"), std::string::npos);

    Lark::AllocationTracker off;
    // After destroy(), write_leak_report returns "" even though a path is set afterwards.
    off.destroy();
    off.set_report_path(path_.string());
    EXPECT_EQ(off.write_leak_report(), "");

    Lark::AllocationTracker unwritable;
    // The "missing" parent folder is never created, so the write fails and the result is "".
    unwritable.set_report_path((dir_ / "missing" / "x.txt").string());
    EXPECT_EQ(unwritable.write_leak_report(), "");
}

}  // namespace

namespace {

// The user data folder pointed at a temporary folder for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& folder)
    {
        // The value is copied into old_ before setenv runs, because setenv may invalidate the
        // pointer getenv returned.
        const char* old = std::getenv("XDG_DATA_HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        // Restoring or unsetting the variable leaves later tests with the original environment.
        if (had_) setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST_F(AllocationTrackerTest, DefaultReportGoesToTheUserFolderNextToTheLog)
{
    const std::filesystem::path home = dir_ / "data_home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ScopedDataHome data_home(home.string());
    // The expected folder name falls back to "_tovre" when the platform reports no program name.
    const std::string program = platform::program_name().empty() ? "_tovre" : platform::program_name();
    const std::filesystem::path expected = home / program / "mem_leaks.txt";

    Lark::AllocationTracker t;
    EXPECT_EQ(t.report_path(), expected.string());
    t.add(this, 5, "y.cpp", 7);
    const std::string text = t.write_leak_report();
    EXPECT_NE(text.find("y.cpp(7) : Leak 5 bytes\n"), std::string::npos);
    EXPECT_EQ(read_file(expected), text);
    // The default report must not land in the current folder.
    EXPECT_FALSE(std::filesystem::exists("mem_leaks.txt"));

    // A path set by the program wins; an empty one gives the default back.
    t.set_report_path(path_.string());
    EXPECT_EQ(t.report_path(), path_.string());
    t.set_report_path("");
    EXPECT_EQ(t.report_path(), expected.string());
    // The entry for this is removed so the tracker holds nothing when it is destroyed.
    t.remove(this);
}

}  // namespace
