// The profile report is written through the path resolver: a name with "\"
// separators and another case lands in the real folder.
#include "platform/fs.h"
#include "tests/common/temp_dir.h"
#include "tovre/profiler.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProfileReportResolve, MixedCaseBackslashPathReachesTheRealFolder)
{
    varnok_test::TempDir dir;
    dir.write("Logs/keep.txt", "x");
    platform::fs::clear_resolver_cache();
    const std::string name = dir.path() + "\\\\LOGS\\profile.log";
    tovre::write_profile_report_to(name.c_str(), 0.0f);
    EXPECT_TRUE(dir.exists("Logs/profile.log"));
    EXPECT_NE(dir.read("Logs/profile.log").find("Time lost on profile: "), std::string::npos);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

}  // namespace
