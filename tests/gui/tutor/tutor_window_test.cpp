// A new player's first lesson in a real window on a virtual X display: the
// test program tools/level_entry opens demo_by_title as the campaign does;
// tests/gui/tutor/tutor_under_xvfb.sh takes the program's own screenshot
// once the task-list lesson shows over the dimmed level, clicks its OK and
// takes another once the lesson is over. Run by the CTest entry
// tutor_under_xvfb; skipped in the ordinary run of the test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

using window_test::brightness;

TEST(TutorWindowUnderXvfb, TheTaskListLessonShowsOverTheDimmedLevelUntilOk) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry tutor_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/level_entry",
                               dir.path("prog/level_entry"));
    // The close question says in the log when it takes keys.
    dir.write("prog/level_entry.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n");
    const int code = window_test::run_script(dir, "tutor/tutor_under_xvfb.sh", "data/logic/levels/demo_by_title 5");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");
    const std::string out = dir.read("work/out.txt");
    const std::size_t lesson = out.find("lesson 1 ");
    ASSERT_NE(lesson, std::string::npos) << out;
    int ok_x = 0, ok_y = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + lesson, "lesson 1 %d %d", &ok_x, &ok_y), 2) << out;

    const std::string shots = dir.path("work/data/Tovrenna54/Varnok/_screenshots/");
    if (const char* keep = std::getenv("VARNOK_KEEP_SHOTS")) {
        for (const char* name : {"image1.png", "image2.png"})
            std::filesystem::copy_file(shots + name, std::string(keep) + "/lesson_" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    const auto taught = ImageLib::ReadPngFile(shots + "image1.png");
    const auto after = ImageLib::ReadPngFile(shots + "image2.png");
    ASSERT_TRUE(taught && after) << dir.read("script.txt");
    ASSERT_EQ(taught->width, 800);
    ASSERT_EQ(after->width, 800);

    // The scene below the panel, far from the tooltip (which hangs below the
    // task list's middle): about half as bright under the veil.
    for (const auto& [x, y] : {std::pair{40, 300}, std::pair{620, 420}, std::pair{100, 520}}) {
        SCOPED_TRACE(std::to_string(x) + ";" + std::to_string(y));
        const double ratio = brightness(*taught, x, y, 60, 60) / brightness(*after, x, y, 60, 60);
        EXPECT_GT(ratio, 0.4);
        EXPECT_LT(ratio, 0.6);
    }
    // The task list's top, above the tooltip, stays clear of the veil.
    EXPECT_LT(window_test::changed_share(*taught, *after, 250, 8, 300, 40), 0.05) << "the task list shines through";
    // The tooltip: its frame and text where it stood, gone after OK.
    EXPECT_GT(window_test::changed_share(*taught, *after, ok_x - 100, ok_y - 60, 200, 50), 0.2) << "the tooltip's text";
    EXPECT_GT(brightness(*taught, ok_x - 100, ok_y - 60, 200, 40), 1.5 * brightness(*after, ok_x - 100, ok_y - 60, 200, 40))
        << "the light parchment over the dimmed level";
}

}  // namespace
