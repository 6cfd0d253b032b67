// A volume changed in the options dialog outlives a kill: a new user names
// the first player, moves the sound slider and closes the dialog with "ok";
// the program is then killed (SIGKILL). The user configuration the kill
// left holds the new volume and the player, and the next start takes the
// player back and keeps the volume. Run by the CTest entry
// options_kill_under_xvfb (the X side is
// tests/gui/menus/options_kill_under_xvfb.sh); skipped in the ordinary run
// of the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"
#include "tovre/config/config_document.h"

namespace {

// "sound/@volume" of a user configuration file; -1 when it does not read.
int stored_sound_volume(const std::string& path) {
    tovre::larkui::ConfigDocument document;
    if (!document.load(path)) return -1;
    return document.get_int("sound/@volume", -1);
}

TEST(OptionsKillWindowUnderXvfb, AChangedVolumeAndTheLastPlayerOutliveAKill) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry options_kill_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@skip_logo", true}}));
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n");
    // The new-player dialog's "ok", the main menu's "Options" (290, 262,
    // 220 x 50); the options dialog (560 x 460) stands at (120, 70): its
    // sound slider (70, 194, 420 x 34) is clicked at a fifth of its width,
    // its "ok" (340, 392, 150 x 42) closes it.
    const int code = window_test::run_script(dir, "menus/options_kill_under_xvfb.sh",
                                             "Ann 400 396 400 287 274 281 535 483");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    // The shipped volume is 50; the click set about 20, written when the
    // dialog closed, before the kill.
    const std::string left = dir.path("work/kept/user.cfg.xml");
    const int volume = stored_sound_volume(left);
    EXPECT_GE(volume, 10) << dir.read("work/kept/user.cfg.xml");
    EXPECT_LE(volume, 30) << dir.read("work/kept/user.cfg.xml");
    EXPECT_NE(dir.read("work/kept/user.cfg.xml").find("last_logged=\"Ann\""), std::string::npos);
    // The next start read it and ended cleanly with the volume kept.
    EXPECT_EQ(stored_sound_volume(dir.path("work/kept/user_after.cfg.xml")), volume)
        << dir.read("script.txt");
}

}  // namespace
