// A whole screen drawn by the widget manager: background, labels, a picture,
// a modal dialog over its shade and a shown tooltip. With VARNOK_UI_SHOT set
// the frame is also written to that PNG file, to be looked at.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdlib>

#include "framework/imagefile/image_files.h"
#include "platform/messages.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/statics.h"
#include "larkui/tooltip.h"
#include "larkui/ui_screen.h"

namespace {

using namespace tovre::larkui;

// The tooltip hook hands out whatever is stored in tip, so the test can attach a text tooltip to
// the picture.
class TipButton : public StaticImage {
public:
    using StaticImage::StaticImage;
    void tooltip(boost::shared_ptr<Tooltip>& out) override { out = tip; }
    boost::shared_ptr<Tooltip> tip;
};

class UiPicture : public ui_test::UiFixture {};

TEST_F(UiPicture, ScreenWithControlsDialogAndTooltip) {
    // A sky gradient: red runs from 40 to 159 down the screen, green from 60 to 159 across it, and
    // blue stays at 140.
    tga("gui/sky.tga", 800, 600, [](int x, int y) {
        return 0xFF000000u | uint32_t(40 + y * 120 / 600) << 16 | uint32_t(60 + x * 100 / 800) << 8 | 140u;
    });
    // A filled disc of radius 20 (dx² + dy² < 400) around the centre of the 48 x 48 image,
    // transparent outside it.
    tga("gui/lamp.tga", 48, 48, [](int x, int y) {
        const int dx = x - 24, dy = y - 24;
        return dx * dx + dy * dy < 400 ? 0xFFF0D040u : 0u;
    });
    // A 4-pixel opaque border round a slightly translucent centre, matching the tooltip's border
    // values of 4.
    tga("gui/frame.tga", 24, 24, [](int x, int y) {
        const bool edge = x < 4 || y < 4 || x >= 20 || y >= 20;
        return edge ? 0xFF503010u : 0xF0F8F0D8u;
    });
    // The dialog background, with a 6-pixel edge.
    tga("gui/panel.tga", 300, 140, [](int x, int y) {
        const bool edge = x < 6 || y < 6 || x >= 294 || y >= 134;
        return edge ? 0xFF6A4020u : 0xFFE8DCC0u;
    });
    make_skin(R"(<main>
                   <title position="40; 30" dimensions="500; 40" color="255; 255; 255"><font id="Big"/></title>
                   <hint position="40; 80" dimensions="300; 60" color="230; 230; 160"><font id="Small"/></hint>
                   <lamp position="600; 60" dimensions="48; 48"/>
                 </main>
                 <dialog>
                   <text position="20; 20" dimensions="260; 100" color="40; 20; 10"><font id="Small"/></text>
                 </dialog>
                 <tip><border left="4" top="4" right="4" bottom="4"/><text color="60; 30; 0"/></tip>)",
              R"(<main><title>Varnok</title><hint>Find the hidden objects before the candle burns down.</hint></main>
                 <dialog><text>Are you sure you want to leave the house?</text></dialog>
                 <tip><text>A lamp: click it to light the room.</text></tip>)",
              R"(<Image id="menu/main/background" path="gui/sky"/><Image id="menu/main/lamp" path="gui/lamp"/>
                 <Image id="menu/dialog/background" path="gui/panel"/>
                 <Image id="menu/tip" path="gui/frame"/>
                 <Font path="!sys:DejaVu Sans" id="Big" size="24" bold="1"/>
                 <Font path="!sys:DejaVu Sans" id="Small" size="11"/>
                 <Font path="!sys:DejaVu Sans" id="menu/tip/font" size="10"/>)");

    ScreenSystem screens(&widgets, manager.get());
    BasicScreen main(screens, "menu/main");
    EXPECT_EQ(main.size(), (IntSize{800, 600})) << "sized by its background";
    StaticText title(&main.control(), "menu/main/title");
    StaticText hint(&main.control(), "menu/main/hint");
    TipButton lamp(&main.control(), "menu/main/lamp");
    lamp.tip = boost::make_shared<TextTooltip>("menu/tip", "");
    // Queued pushes take effect only in calculate.
    screens.queue_push_screen(&main);
    screens.calculate();

    BasicScreen dialog(screens, "menu/dialog");
    StaticText question(&dialog.control(), "menu/dialog/text");
    screens.queue_push_modal_screen(&dialog);
    screens.calculate();
    // Under the dialog the lamp shows no tooltip of itself; shown by hand
    // for the picture.
    screens.process_message(message_mouse_hover, 0, platform::make_point_param(624, 84));
    EXPECT_FALSE(screens.shown_tooltip());
    // Shows the tip directly at the lamp's centre, (600 + 24, 60 + 24).
    screens.show_tooltip(lamp.tip, 624, 84);

    Lark::MemoryImage frame;
    fill(frame, 800, 600, 0);
    widgets.target_image = &frame;
    // Marking everything dirty makes paint_widgets draw every widget into frame, not only changed
    // ones; the target is cleared afterwards so the manager keeps no pointer to this local image.
    widgets.mark_all_dirty();
    widgets.paint_widgets();
    widgets.target_image = nullptr;

    // The shade halves the background outside the dialog (alpha 128).
    const uint32_t sky = 0xFF000000u | uint32_t(40 + 590 * 120 / 600) << 16 | uint32_t(60 + 10 * 100 / 800) << 8 | 140u;
    const uint32_t shaded = at(frame, 10, 590);
    EXPECT_NEAR(int((shaded >> 16) & 0xFF), int((sky >> 16) & 0xFF) / 2, 2);
    EXPECT_NEAR(int(shaded & 0xFF), 140 / 2, 2);
    // The lamp is drawn (shaded too) and the title text is there.
    EXPECT_NE(at(frame, 624, 84), at(frame, 660, 84));
    int bright = 0;
    // Counts the pixels in the title area whose red is above 110: shaded sky there has red below
    // 30, while halved white is about 127.
    for (int y = 30; y < 70; ++y)
        for (int x = 40; x < 200; ++x) bright += ((at(frame, x, y) >> 16) & 0xFF) > 110;
    EXPECT_GT(bright, 50) << "the title's white letters, shaded";

    if (const char* path = std::getenv("VARNOK_UI_SHOT")) {
        ImageLib::Image out(800, 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) out.at(x, y) = at(frame, x, y) | 0xFF000000u;
        EXPECT_TRUE(ImageLib::WritePngFile(path, out));
    }
}

}  // namespace
