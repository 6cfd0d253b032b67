// The game's own pointer in a real window on an X server without a window
// manager: drawn where the real pointer is, gone once it left the window
// (neither where it was nor on the edge where the window saw it last), and
// drawn again when it comes back. Run by the CTest entry pointer_under_xvfb
// (the X side is tests/gui/app/pointer_under_xvfb.sh); skipped in the
// ordinary run of the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"
#include "larkui/skin.h"
#include "tovre/xml/xml_attribute_document.h"

namespace {

// The share of the pointer picture's opaque pixels that fall inside the
// window and show there with its hot spot at (x, y) (within 12 in each
// channel).
double pointer_share(const ImageLib::Image& window, const ImageLib::Image& pointer, int hot_x, int hot_y, int x,
                     int y) {
    int inside = 0, shown = 0;
    for (int py = 0; py < pointer.height; ++py)
        for (int px = 0; px < pointer.width; ++px) {
            const std::uint32_t p = pointer.at(px, py);
            const int wx = x - hot_x + px, wy = y - hot_y + py;
            if ((p >> 24) != 0xFF || wx < 0 || wy < 0 || wx >= window.width || wy >= window.height) continue;
            ++inside;
            const std::uint32_t w = window.at(wx, wy);
            bool same = true;
            for (int shift : {0, 8, 16}) same = same && std::abs(int((p >> shift) & 0xFF) - int((w >> shift) & 0xFF)) <= 12;
            shown += same;
        }
    return inside ? double(shown) / double(inside) : 0.0;
}

TEST(PointerWindowUnderXvfb, TheGamesPointerIsGoneWhileTheRealOneIsOutsideTheWindow) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry pointer_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@skip_logo", true}}));
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Lark.Window]\ni=*\n");
    // The pointer picture and its hot spot, as the demo skin gives them.
    const std::string pointer_png = dir.path("prog/data/gui/cursors/pointer.png");
    tovre::larkui::XmlAttributeDocument skin;
    ASSERT_TRUE(skin.load(dir.path("prog/data/skin_en.xml")));
    const std::string offset = skin.get_string("cursors/pointer/@offset");
    const std::size_t cut = offset.find(';');
    ASSERT_NE(cut, std::string::npos) << offset;
    const int hot_x = std::atoi(offset.c_str()), hot_y = std::atoi(offset.c_str() + cut + 1);
    // In the 800 x 600 frame the new-player dialog (480 x 330) stands at
    // (160, 135): its name field spans y 269 to 309, its buttons start at
    // y 375. The point lies between them.
    const int x = 400, y = 338;
    const int code = window_test::run_script(dir, "app/pointer_under_xvfb.sh",
                                             pointer_png + " " + std::to_string(hot_x) + " " + std::to_string(hot_y) +
                                                 " " + std::to_string(x) + " " + std::to_string(y));
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    ImageLib::ImagePtr pointer = ImageLib::ReadPngFile(pointer_png);
    ImageLib::ImagePtr inside = ImageLib::ReadPngFile(dir.path("work/kept/inside.png"));
    ImageLib::ImagePtr outside = ImageLib::ReadPngFile(dir.path("work/kept/outside.png"));
    ImageLib::ImagePtr back = ImageLib::ReadPngFile(dir.path("work/kept/back.png"));
    ASSERT_TRUE(pointer && inside && outside && back) << dir.read("script.txt");
    EXPECT_GE(pointer_share(*inside, *pointer, hot_x, hot_y, x, y), 0.9);
    EXPECT_LE(pointer_share(*outside, *pointer, hot_x, hot_y, x, y), 0.5);
    EXPECT_LE(pointer_share(*outside, *pointer, hot_x, hot_y, 0, y), 0.5) << "on the edge it left by";
    EXPECT_GE(pointer_share(*back, *pointer, hot_x, hot_y, x, y), 0.9);
}

}  // namespace
