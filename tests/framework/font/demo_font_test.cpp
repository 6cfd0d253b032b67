// The demo bitmap font that tools/gen_demo_data writes: its script runs
// without an error, and it measures like the face it was rendered from.
#include <gtest/gtest.h>

#include "framework/font/image_font.h"
#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "tests/framework/font/font_fixtures.h"

namespace {

const std::string kScript = std::string(VARNOK_SOURCE_DIR) + "/data/gui/fonts/dejavu_sans_12.txt";

TEST(DemoFont, LoadsWithItsLayersAndKerning) {
    font_test::FontApplication application;
    Lark::ImageFont font(&application, kScript);
    const auto& data = *font.get_font_data();
    ASSERT_TRUE(data.is_loaded()) << (data.messages().empty() ? "" : data.messages().front());
    EXPECT_TRUE(data.messages().empty());
    EXPECT_EQ(font.get_point_size(), 12);
    ASSERT_EQ(font.active_layers().size(), 2u);
    EXPECT_EQ(data.layer_named(u"Shadow")->base_order, -1);
    EXPECT_LT(font.string_width("AV"), font.char_width('A') + font.char_width('V'));
    // Every Cyrillic letter of the code page has a glyph.
    for (int c = 0xC0; c <= 0xFF; ++c) EXPECT_GT(font.char_width(char(c)), 0) << c;

    Lark::MemoryImage target;
    target.create(200, 30);
    target.clear();
    Lark::Graphics g(&target);
    g.set_font(&font);
    g.set_color(Lark::Color(255, 255, 255, 255));
    g.draw_string("Hello", 5, 20);
    const Lark::IntRect box = font_test::changed_box(target, 0);
    EXPECT_GE(box.x, 5);
    EXPECT_LE(box.x + box.width, 5 + font.string_width("Hello") + 1);  // the shadow is one pixel out
    EXPECT_GE(box.y, 20 - font.get_ascent());
}

TEST(DemoFont, AdvancesMatchTheSystemFontItWasMadeFrom) {
    if (Lark::find_system_font_file(false, false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    font_test::FontApplication application;
    Lark::ImageFont font(&application, kScript);
    Lark::SysFont face("DejaVu Sans", 12);
    for (int c = 0x21; c < 0x7F; ++c) EXPECT_EQ(font.char_width(char(c)), face.char_width(char(c))) << char(c);
    EXPECT_EQ(font.get_height(), face.get_height());
}

}  // namespace
