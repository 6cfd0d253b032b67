// The level editor in a real window on a virtual X display: the first demo
// level opened by the test program level_entry with "debug/@cheating" on;
// tests/gui/editor/editor_under_xvfb.sh presses F4 once the level plays,
// takes the program's own screenshots (after F4, and after deleting the
// room's picture, a place on the back plane), whose pixels are counted
// here: the red place markers, the panel on the right and the grey ground. Run by
// the CTest entry editor_under_xvfb; skipped in the ordinary run of the
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

TEST(EditorWindowUnderXvfb, F4ShowsTheMarkersThePanelAndTheGreyGround) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry editor_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@debug_keys", true},
                                                          {"debug/@skip_logo", true},
                                                          {"debug/@cheating", true},
                                                          {"loading_screen/@close_auto", true}}));
    std::filesystem::copy_file(std::filesystem::path(VARNOK_BINARY_DIR) / "tools/level_entry",
                               dir.path("prog/level_entry"));
    // The close question says in the log when it takes keys.
    dir.write("prog/level_entry.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n");
    const int code = window_test::run_script(dir, "editor/editor_under_xvfb.sh", "data/logic/levels/demo_by_title 5");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    struct Counts {
        int grey = 0, red = 0, panel = 0;
    };
    auto count = [&](const std::string& name) {
        Counts n;
        const std::string path = dir.path("work/data/Tovrenna54/Varnok/_screenshots/" + name);
        ImageLib::ImagePtr shot = ImageLib::ReadPngFile(path);
        EXPECT_TRUE(shot) << dir.read("script.txt");
        if (!shot) return n;
        EXPECT_EQ(shot->width, 800);
        EXPECT_EQ(shot->height, 600);
        if (const char* keep = std::getenv("VARNOK_KEEP_SHOTS"))
            std::filesystem::copy_file(path, std::string(keep) + "/editor_" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t c = shot->at(x, y) & 0xFFFFFFu;
                if (x < 600) {
                    n.grey += c == 0xC8C8C8u;
                    n.red += c == 0xFF0000u;
                } else {
                    // The panel's fields are near white, unlike the scene.
                    n.panel += c == 0xFAFAF6u;
                }
            }
        return n;
    };
    // Right after F4: the room's picture still fills the back; the panel
    // and a red 6 x 6 marker for each of the front plane's 13 places show
    // (11 of them left of the panel).
    const Counts opened = count("image1.png");
    EXPECT_GE(opened.red, 11 * 36) << "red (255, 0, 0) marker pixels";
    EXPECT_GT(opened.panel, 200 * 600 / 10) << "panel pixels";
    // The room deleted: the grey (200, 200, 200) ground around the
    // remaining pictures, the markers and the panel.
    const Counts ground = count("image2.png");
    EXPECT_GT(ground.grey, 600 * 600 / 2) << "grey pixels";
    EXPECT_GE(ground.red, 11 * 36);
    EXPECT_GT(ground.panel, 200 * 600 / 10);
}

}  // namespace
