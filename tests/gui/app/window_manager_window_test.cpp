// The game's window under a window manager (openbox on a virtual X display),
// which frames it: it opens centred on the screen, frame and all, and three
// round trips to full screen and back leave it where it opened. Every window
// shown carries the game's icon. Run by the
// CTest entry window_manager_under_xvfb (the X side is
// tests/gui/app/window_manager_under_xvfb.sh); skipped in the ordinary run of
// the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

// The lines "NAME numbers..." of the script's places.txt, by NAME (a round
// trip's name is "round N", a shown window's "icon N").
std::map<std::string, std::vector<int>> read_places(const std::string& text) {
    std::map<std::string, std::vector<int>> places;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "round" || name == "icon") {
            std::string number;
            words >> number;
            name += " " + number;
        }
        int value = 0;
        while (words >> value) places[name].push_back(value);
    }
    return places;
}

TEST(WindowManagerUnderXvfb, TheWindowOpensCentredAndFullScreenRoundTripsLeaveItThere) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry window_manager_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@skip_logo", true}, {"debug/@debug_keys", true}}));
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[Lark.Window]\ni=*\n");
    const int code = window_test::run_script(dir, "app/window_manager_under_xvfb.sh");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");

    const auto places = read_places(dir.read("work/kept/places.txt"));
    const auto place = [&places](const std::string& name) {
        return places.count(name) ? places.at(name) : std::vector<int>();
    };
    const std::vector<int> screen = place("screen"), frame = place("frame"), opened = place("opened");
    ASSERT_EQ(screen.size(), 2u) << dir.read("script.txt");
    ASSERT_EQ(frame.size(), 4u) << dir.read("script.txt");
    ASSERT_EQ(opened.size(), 2u) << dir.read("script.txt");
    // A window manager that frames the window: else this proves nothing
    // about frames.
    const int left = frame[0], right = frame[1], top = frame[2], bottom = frame[3];
    ASSERT_GT(left + right + top + bottom, 0);
    // The frame (800 x 600 and the decoration) centred on the screen:
    // left = (left + screen right - right) / 2, likewise top.
    const int outer_width = 800 + left + right, outer_height = 600 + top + bottom;
    EXPECT_EQ(opened[0] - left, (screen[0] - outer_width) / 2);
    EXPECT_EQ(opened[1] - top, (screen[1] - outer_height) / 2);
    for (const char* round : {"round 1", "round 2", "round 3"})
        EXPECT_EQ(place(round), opened) << round << "\n" << dir.read("script.txt");
    // The first window and the six made for the mode switches.
    for (int shown = 1; shown <= 7; ++shown)
        EXPECT_EQ(place("icon " + std::to_string(shown)), std::vector<int>{1})
            << shown << "\n" << dir.read("work/icon.txt") << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");
}

}  // namespace
