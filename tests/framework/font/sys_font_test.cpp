// System fonts through FreeType with DejaVu Sans standing in for every face.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "tests/framework/font/font_fixtures.h"

namespace {

using Lark::Color;
using Lark::IntRect;
using Lark::SysFont;

class SysFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path from find_system_font_file skips each test instead of failing it.
        if (Lark::find_system_font_file(false, false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
        // 240 x 60 leaves room for the ascent above the baseline at 40 and the descent below it.
        image.create(240, 60);
        image.clear();
    }
    // Draws text with its baseline at (10, 40) and returns the pixels.
    std::vector<uint32_t> draw(SysFont& font, const std::string& text, Color color = Color(0, 0, 0, 255)) {
        // Cleared on each call, so the returned copy holds only this text and two draws can be
        // compared.
        image.clear();
        Lark::Graphics g(&image);
        g.set_font(&font);
        g.set_color(color);
        g.draw_string(text, 10, 40);
        return std::vector<uint32_t>(image.get_bits(), image.get_bits() + image.pixel_count());
    }
    Lark::MemoryImage image;
};

TEST_F(SysFontTest, AnyFaceNameDrawsWithTheStandIn) {
    // No installed face has this name; the font still loads, from the fallback file checked below.
    SysFont font("Arial Unicode MS Nowhere", 12);
    ASSERT_TRUE(font.is_valid());
    EXPECT_NE(font.face_file().find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_EQ(font.pixel_size(), 16);  // 12 points at 96 dots per inch
    EXPECT_GT(font.get_ascent(), 10);
    EXPECT_GT(font.get_descent(), 2);
    // The line spacing adds no gap to the height.
    EXPECT_EQ(font.get_line_spacing(), font.get_height());
    draw(font, "Hello");
    // More than 40 changed pixels shows that glyphs were rendered, not only measured.
    EXPECT_GT(font_test::changed_pixels(image, 0), 40);
}

TEST_F(SysFontTest, ExtentsMatchWhatIsDrawn) {
    SysFont font("Tahoma", 14);
    const int32_t width = font.string_width("Hamburg");
    // Without kerning, widths simply add: the first character plus the rest equals the whole.
    EXPECT_EQ(width, font.char_width('H') + font.string_width("amburg"));
    draw(font, "Hamburg");
    const IntRect box = font_test::changed_box(image, 0);
    // The ink may start up to 3 pixels right of the pen and ends within 3 pixels of the measured
    // advance.
    EXPECT_GE(box.x, 10);
    EXPECT_LE(box.x, 13);
    EXPECT_LE(box.x + box.width, 10 + width);
    EXPECT_GE(box.x + box.width, 10 + width - 3);
    // The capitals reach up to the ascent; the descender of g below the baseline.
    EXPECT_GE(box.y, 40 - font.get_ascent() + 1);
    EXPECT_LE(box.y, 40 - font.get_ascent() + 5);
    EXPECT_GT(box.y + box.height - 1, 40);
    EXPECT_LE(box.y + box.height - 1, 40 + font.get_descent());
}

TEST_F(SysFontTest, BoldItalicAndUnderlineChangeThePixels) {
    SysFont plain("Verdana", 12);
    const auto plain_pixels = draw(plain, "Style");
    struct Case {
        const char* name;
        bool bold, italic, underline;
        const char* face;  // the styles come from their own faces; underline is drawn
    };
    for (const Case& c : {Case{"bold", true, false, false, "DejaVuSans-Bold.ttf"},
                          Case{"italic", false, true, false, "DejaVuSans-Oblique.ttf"},
                          Case{"bold italic", true, true, false, "DejaVuSans-BoldOblique.ttf"},
                          Case{"underline", false, false, true, "DejaVuSans.ttf"}}) {
        SCOPED_TRACE(c.name);
        // Each style has to load its own face file and change the pixels relative to the plain
        // draw.
        SysFont styled("Verdana", 12, c.bold, c.italic, c.underline);
        ASSERT_TRUE(styled.is_valid());
        EXPECT_EQ(std::filesystem::path(styled.face_file()).filename().string(), std::string(c.face))
            << "fonts-dejavu-extra brings the oblique faces";
        EXPECT_NE(draw(styled, "Style"), plain_pixels);
    }
    SysFont bold("Verdana", 12, true);
    // The bold face advances wider than the plain one.
    EXPECT_GT(bold.string_width("Style"), plain.string_width("Style"));
    // The underline runs under the whole width, below the baseline.
    SysFont underlined("Verdana", 12, false, false, true);
    // Dots carry little ink, so the box comes mostly from the underline. It starts at the pen x 10
    // and spans exactly the measured width.
    draw(underlined, "..");
    const IntRect box = font_test::changed_box(image, 0);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.width, underlined.string_width(".."));
    EXPECT_GT(box.y + box.height - 1, 40);
}

TEST_F(SysFontTest, TextIsClippedToTheContextAndFollowsItsTranslation) {
    SysFont font("Arial", 12);
    draw(font, "Wide clipped text");
    const IntRect whole = font_test::changed_box(image, 0);
    image.clear();
    Lark::Graphics g(&image);
    g.set_font(&font);
    g.translate(5, 3);
    // The clip is given in translated coordinates, so on the image it covers x 5 to 45.
    g.set_clip_rect(0, 0, 40, 60);  // translated: x 5 to 45
    g.draw_string("Wide clipped text", 10, 40);
    const IntRect clipped = font_test::changed_box(image, 0);
    EXPECT_GE(clipped.x, 5);
    EXPECT_LE(clipped.x + clipped.width, 45);
    // Clipping only trims the right side. The left and top of the ink are those of the unclipped
    // draw, moved by (5, 3).
    EXPECT_EQ(clipped.x, whole.x + 5);
    EXPECT_EQ(clipped.y, whole.y + 3);
}

TEST_F(SysFontTest, ColourAlphaIsIgnoredAndKerningDoesNotApply) {
    SysFont font("Arial", 12);
    // The colour's alpha is 0, yet the text must still appear.
    draw(font, "I", Color(255, 0, 0, 0));
    const IntRect box = font_test::changed_box(image, 0);
    ASSERT_GT(box.width, 0);
    // Samples the leftmost inked column 2 rows below the top, inside the stroke of I.
    const uint32_t ink = image.get_bits()[(box.y + 2) * image.get_width() + box.x];
    EXPECT_PRED2(font_test::near_pixel, ink | 0xFF000000u, 0xFFFF0000u);  // red, whatever the coverage
    // A coverage alpha above 0 shows that the colour's zero alpha was not applied.
    EXPECT_GT(ink >> 24, 0u);
    // The kerned width of this pair equals the plain width, and string widths just add.
    EXPECT_EQ(font.char_width_kerned('V', 'A'), font.char_width('V'));
    EXPECT_EQ(font.string_width("AV"), font.char_width('A') + font.char_width('V'));
}

TEST_F(SysFontTest, CyrillicBytesDrawAndCopiesMeasureTheSame) {
    SysFont font("Arial", 12);
    // windows-1251 "Привет": every letter has a glyph, none is a blank box.
    const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // More than 5 per letter rules out glyphs of zero width.
    EXPECT_GT(font.string_width(privet), 6 * 5);
    draw(font, privet);
    EXPECT_GT(font_test::changed_pixels(image, 0), 60);
    // A newline has no width.
    EXPECT_EQ(font.string_width("\n"), 0);
    std::unique_ptr<Lark::Font> copy(font.duplicate());
    // The copy uses the same face and size, so its width and height match.
    EXPECT_EQ(copy->string_width(privet), font.string_width(privet));
    EXPECT_EQ(copy->get_height(), font.get_height());
}

}  // namespace
