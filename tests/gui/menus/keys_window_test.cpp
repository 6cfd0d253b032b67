// A new player's keys in a real window on an X server without a window
// manager: the name typed into the new-player dialog is cut with Ctrl+X,
// pasted back with Ctrl+V twice and the second paste undone with Ctrl+Z;
// Alt+Enter over that dialog and over the question whether to leave only
// switches the screen mode (the dialog names nobody, the question stays and
// the program runs on). Run by the CTest entry keys_under_xvfb (the X side
// is tests/gui/menus/keys_under_xvfb.sh); skipped in the ordinary run of
// the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Core/profiles.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

// How many lines of the text hold the part.
int count_lines_with(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(KeysWindowUnderXvfb, CtrlKeysEditTheNameAndAltEnterOnlySwitchesTheScreenMode) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry keys_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}}));
    dir.write("prog/varnok.log.ini",
              "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Lark.Window]\ni=*\n");
    // (400, 396): the middle of the new-player dialog's "ok".
    const int code = window_test::run_script(dir, "menus/keys_under_xvfb.sh", "400 396");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    tovre::varnok::core::Profiles profiles;
    profiles.open(dir.path("work/data/Tovrenna54/Varnok/saves/profiles.dat"));
    ASSERT_EQ(profiles.count(), 1u);
    EXPECT_EQ(profiles.at(0)->name(), "Ann Zoe");
    // The first window, then two switches there and back.
    const std::string log = dir.read("work/data/varnok/varnok.log");
    EXPECT_EQ(count_lines_with(log, "Window 800x600 full screen"), 2) << log;
    EXPECT_EQ(count_lines_with(log, "Window 800x600 windowed"), 3) << log;
}

}  // namespace
