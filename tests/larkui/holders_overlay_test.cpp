// Dragging a real control in the holders overlay.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/imagefile/image_files.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/buttons.h"
#include "larkui/property_files.h"
#include "larkui/property_holders.h"
#include "larkui/ui_screen.h"

namespace {

using namespace tovre::larkui;

// Registers the two property managers and the overlay as the global holders manager for each test.
class HoldersOverlay : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        register_language_property_manager(&language);
        register_common_property_manager(&common);
        set_visual_holders_manager(&overlay);
    }
    void TearDown() override {
        // The registrations are cleared before the fixture's members are destroyed, so no global
        // points at a destroyed manager.
        set_visual_holders_manager(nullptr);
        register_language_property_manager(nullptr);
        register_common_property_manager(nullptr);
        UiFixture::TearDown();
    }

    LarkUiPropertyManager language;
    LarkUiPropertyManager common;
    LarkUiVisualHoldersManager overlay;
};

// A button at (100, 50) sized 40 by 20 spans x 100 to 139 and y 50 to 69, so (110, 55) hits its
// holder.
TEST_F(HoldersOverlay, DraggingAButtonByFiveAndMinusThreeMovesItAndStoresThePosition) {
    tga("ok.tga", 8, 4, [](int, int) { return 0xFF2040C0u; });
    make_skin(R"(<main position="0; 0" dimensions="800; 600"><ok position="100; 50" dimensions="40; 20"/></main>
                 <other position="0; 0" dimensions="800; 600"/>)",
              "", R"(<Image id="menu/main/ok/normal" path="ok.tga"/>)");
    ScreenSystem screens(&widgets, manager.get());
    BasicScreen screen(screens, "menu/main");
    screens.queue_push_screen(&screen);
    screens.calculate();
    ImagePushButton ok(&screen.control(), "menu/main/ok");
    RectanglePropertyHolderBase* holder = overlay.hit_test(110, 55);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->screen_position(), IntPoint(100, 50));
    EXPECT_EQ(holder->dimensions(), IntSize(40, 20));

    overlay.show(widgets, 800, 600);
    EXPECT_EQ(overlay.widget().parent, &widgets);
    Lark::Widget& w = overlay.widget();
    // Press at (110, 55), drag to (115, 52) and release: the offset (+5, -3) moves the button from
    // (100, 50) to (105, 47), and the new position is written to the language manager as "105;
    // 47", which marks it dirty.
    w.on_button_down(110, 55, 0, 1);
    w.on_pointer_drag(115, 52);
    w.on_button_up(115, 52, 0, 1);
    EXPECT_EQ(ok.position(), IntPoint(105, 47));
    EXPECT_EQ(language.find_group("menu/main/ok")->find_property("position")->value(), "105; 47");
    EXPECT_TRUE(language.dirty());

    // The overlay outlines the hovered holder: red edge, faint white inside.
    w.on_pointer_move(110, 50);
    Lark::MemoryImage picture;
    fill(picture, 200, 100, 0xFF000000u);
    {
        Lark::Graphics g(&picture);
        ok.draw_to(g, 105, 47);
        w.paint(g);
    }
    // The outline covers the moved rectangle's corners (105, 47) and (105+40-1, 47+20-1) = (144,
    // 66); one pixel past that, and one pixel left of the edge, the black fill shows.
    EXPECT_EQ(at(picture, 105, 47), 0xFFFF0000u);
    EXPECT_EQ(at(picture, 144, 66), 0xFFFF0000u);
    EXPECT_EQ(at(picture, 145, 67), 0xFF000000u);
    EXPECT_EQ(at(picture, 104, 60), 0xFF000000u);
    // Inside: the button's blue under a faint white.
    const std::uint32_t inside = at(picture, 120, 55);
    // The button's colour is 0x2040C0, so red above 0x20 and blue above 0xC0 show that white was
    // blended over it.
    EXPECT_GT(inside & 0xFF, 0xC0u);
    EXPECT_GT((inside >> 16) & 0xFF, 0x20u);
    // When this environment variable names a file, the frame is saved as a PNG with alpha forced
    // opaque.
    if (const char* file = std::getenv("VARNOK_HOLDERS_PICTURE")) {
        ImageLib::Image shot(200, 100);
        for (int i = 0; i < 200 * 100; ++i) shot.pixels[std::size_t(i)] = picture.get_bits()[i] | 0xFF000000u;
        EXPECT_TRUE(ImageLib::WritePngFile(file, shot));
    }
    overlay.hide();
    EXPECT_EQ(overlay.widget().parent, nullptr);

    // On a screen below the top it is never taken.
    BasicScreen other(screens, "menu/other");
    screens.queue_push_screen(&other);
    screens.calculate();
    EXPECT_EQ(overlay.hit_test(110, 55), nullptr);
    screens.queue_pop_screen();
    screens.calculate();
    EXPECT_EQ(overlay.hit_test(110, 55), holder);
    screens.queue_pop_screen();
    screens.calculate();
}

}  // namespace
