// A notice for the player is on screen every time it is posted at the
// start, and stays: twenty starts in a home where nothing can be saved and
// twenty with a damaged players' file, each under a window manager, the
// notice looked for in the window's own pixels. Run by the CTest entry
// notices_under_xvfb (the X side is tests/gui/app/notices_under_xvfb.sh);
// skipped in the ordinary run of the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

constexpr int starts_per_kind = 20;

TEST(NoticeWindowUnderXvfb, TheNoticeIsOnScreenAtEveryStartAndStays) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry notices_under_xvfb";
    varnok_test::TempDir dir;
    // No logos: the notice comes over the main menu as soon as it is loaded.
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@skip_logo", true}}));
    const int code = window_test::run_script(dir, "app/notices_under_xvfb.sh", std::to_string(starts_per_kind));
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // Every start is listed, and the kept screenshots show each notice in
    // its frame, the title bright on it.
    std::istringstream starts(dir.read("work/kept/starts.txt"));
    int lines = 0;
    for (std::string line; std::getline(starts, line);) ++lines;
    EXPECT_EQ(lines, 2 * starts_per_kind) << dir.read("work/kept/starts.txt");
    for (const char* kind : {"read-only", "damaged"}) {
        SCOPED_TRACE(kind);
        ImageLib::ImagePtr shot = ImageLib::ReadPngFile(dir.path(std::string("work/kept/") + kind + ".png"));
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, 800);
        ASSERT_EQ(shot->height, 600);
        // The title's bright letters on the frame's dark inside.
        EXPECT_GT(window_test::brightness(*shot, 200, 95, 400, 30), window_test::brightness(*shot, 200, 400, 400, 30) + 10);
    }
}

}  // namespace
