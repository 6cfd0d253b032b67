// Bitmap fonts: which layers apply, scaled glyphs and metrics, measuring
// with kerning, and drawing through the ordered glyph queue.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/font/image_font.h"
#include "framework/graphics/graphics.h"
#include "tests/framework/font/font_fixtures.h"

namespace {

using Lark::Color;
using Lark::ImageFont;
using Lark::IntRect;

// Glyphs a (8 wide), b (6), windows-1251 0xC0 and 0xC1 (8 each) in a 40 x 12
// white strip; ascent 10.
const char kGlyphs[] =
    "CreateLayer Main;\n"
    "LayerSetImage Main 'strip.png';\n"
    "LayerSetAscent Main 10;\n"
    "LayerSetImageMap Main ('a','b','\xC0','\xC1') ((0,0,8,12),(8,0,6,12),(14,0,8,12),(22,0,8,12));\n"
    "LayerSetCharWidths Main ('a','b','\xC0','\xC1') (8,6,8,8);\n";

// Fonts made in a test body are locals, so they are destroyed before the application and file
// source members they rely on.
class ImageFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripts name 'strip.png', which is found next to fonts/test.txt. The mapped glyph
        // boxes use x 0 to 29 of this all-white 40 x 12 strip.
        files.png("fonts/strip.png", 40, 12, font_test::white);
        target.create(120, 40);
        // The cleared target is the 0 background that changed_box and changed_pixels compare
        // against.
        target.clear();
    }
    std::unique_ptr<ImageFont> font(const std::string& script) {
        // Writing to the same path replaces the previous script, so a test can build several fonts
        // in turn.
        files.text("fonts/test.txt", script);
        auto f = std::make_unique<ImageFont>(&application, "fonts/test.txt");
        // On a parse failure, the first loader message is printed. The font is still returned, so
        // the checks that follow run against it.
        EXPECT_TRUE(f->get_font_data()->is_loaded())
            << (f->get_font_data()->messages().empty() ? "" : f->get_font_data()->messages().front());
        return f;
    }
    std::vector<std::string> active_names(ImageFont& f) {
        // active_layers() is only filled after preparation, so it is read after this call.
        f.ensure_prepared();
        std::vector<std::string> out;
        // Each active layer is mapped back to a name by identity, keeping the active order. Layers
        // named anything outside this list, such as Shadow or Two, are never reported.
        for (const auto& a : f.active_layers())
            for (const char* name : {"Main", "Small", "Big", "Bold", "Plain"})
                if (f.get_font_data()->layer_named(std::u16string(name, name + strlen(name))) == a->layer)
                    out.push_back(name);
        return out;
    }
    int32_t draw(ImageFont& f, const std::string& text, std::vector<IntRect>* rects = nullptr,
                 Color color = Color(255, 255, 255, 255)) {
        Lark::Graphics g(&target);
        int32_t width = -1;
        // The pen is at x 10 with its baseline at y 20, clipped to the context's own clip. width
        // starts at -1, so a call that never writes it stands out.
        f.draw_string_ex(g, 10, 20, text, color, g.get_clip_rect(), rects, &width);
        return width;
    }
    // Reads the target's 32-bit pixels in row-major order.
    uint32_t pixel(int x, int y) { return target.get_bits()[y * target.get_width() + x]; }

    font_test::MemoryFiles files;
    font_test::FontApplication application;
    Lark::MemoryImage target;
};

TEST_F(ImageFontTest, LayersAreChosenByPointRangeAndTags) {
    // At point 12, Small (up to 11) and Main (only 100) are ruled out, Bold lacks its required
    // tag, and Plain lacks the excluded one. So only Big and Plain apply at first.
    auto f = font(std::string(kGlyphs) +
                  "SetDefaultPointSize 12;\n"
                  "CreateLayerFrom Small Main;\nLayerPointRange Small -1 11;\n"
                  "CreateLayerFrom Big Main;\nLayerPointRange Big 12 -1;\n"
                  "CreateLayerFrom Bold Main;\nLayerRequireTags Bold ('bold');\n"
                  "CreateLayerFrom Plain Main;\nLayerExcludeTags Plain ('Italic');\n"
                  "LayerPointRange Main 100 100;\n");
    EXPECT_EQ(f->get_point_size(), 12);
    EXPECT_EQ(active_names(*f), (std::vector<std::string>{"Big", "Plain"}));
    EXPECT_TRUE(f->add_tag("bold"));
    // Tags compare regardless of case: adding BoLd after bold reports no change, and BOLD is
    // found.
    EXPECT_FALSE(f->add_tag("BoLd"));
    EXPECT_TRUE(f->has_tag("BOLD"));
    // Changing the tags drops the prepared state; the next active_names call prepares again.
    EXPECT_FALSE(f->is_prepared());
    EXPECT_EQ(active_names(*f), (std::vector<std::string>{"Big", "Bold", "Plain"}));
    // The excluding tag matches regardless of case, so Plain drops out.
    EXPECT_TRUE(f->add_tag("italic"));
    EXPECT_EQ(active_names(*f), (std::vector<std::string>{"Big", "Bold"}));
    // At 11, Small applies and Big, which starts at 12, does not.
    f->set_point_size(11);
    EXPECT_EQ(active_names(*f), (std::vector<std::string>{"Small", "Bold"}));
    EXPECT_TRUE(f->remove_tag("Bold"));
    // Removal also ignores case, so the second removal finds nothing.
    EXPECT_FALSE(f->remove_tag("bold"));
    EXPECT_EQ(active_names(*f), (std::vector<std::string>{"Small"}));
}

TEST_F(ImageFontTest, AScaleOfTwoDoublesGlyphsAndMetrics) {
    auto f = font(std::string(kGlyphs) + "LayerSetAscentPadding Main 1;\nLayerSetLineSpacingOffset Main 3;\n");
    EXPECT_EQ(f->get_ascent(), 10);
    EXPECT_EQ(f->get_height(), 12);
    // Unscaled, the active layer uses the loaded layer's image instead of a copy of its own.
    EXPECT_EQ(f->active_layers().front()->image, f->get_font_data()->layers().front()->image);  // used as it is
    // Scale 2 doubles every metric: 8 to 16 wide, ascent 10 to 20, height 12 to 24, padding 1 to 2
    // and offset 3 to 6.
    f->set_scale(2.0);
    EXPECT_EQ(f->char_width('a'), 16);
    EXPECT_EQ(f->get_ascent(), 20);
    EXPECT_EQ(f->get_height(), 24);
    EXPECT_EQ(f->get_ascent_padding(), 2);
    EXPECT_EQ(f->get_line_spacing_offset(), 6);
    const auto& active = *f->active_layers().front();
    EXPECT_TRUE(active.owns_image);
    EXPECT_EQ(active.glyph_rect('a'), IntRect(0, 0, 16, 24));
    EXPECT_EQ(active.glyph_rect('b'), IntRect(16, 0, 12, 24));
    // The scaled image holds the mapped glyph columns 8 + 6 + 8 + 8 = 30, doubled to 60; b's x of
    // 8 becomes 16.
    EXPECT_EQ(active.image->get_width(), 2 * (8 + 6 + 8 + 8));
    EXPECT_EQ(active.image->get_height(), 24);
    // The scaled glyph is drawn, twice the size.
    draw(*f, "a");
    // Baseline 20 minus the doubled ascent of 20 puts the top of the 16 x 24 glyph at y 0.
    EXPECT_EQ(font_test::changed_box(target, 0), IntRect(10, 0, 16, 24));
}

TEST_F(ImageFontTest, MetricsCombineOverTheLayers) {
    auto f = font(std::string(kGlyphs) +
                  "LayerSetAscentPadding Main 4;\nLayerSetLineSpacingOffset Main -5;\n"
                  "CreateLayer Two;\nLayerSetAscent Two 14;\nLayerSetAscentPadding Two 2;\n"
                  "LayerSetLineSpacingOffset Two -1;\n"
                  "CreateLayer Three;\nLayerSetAscentPadding Three 3;\nLayerSetLineSpacingOffset Three -3;\n");
    // The ascent is the largest over the layers (14), the padding the smallest, and the offset the
    // largest. The spacing is then height 12 + (-1) = 11.
    EXPECT_EQ(f->get_ascent(), 14);
    EXPECT_EQ(f->get_height(), 12);
    EXPECT_EQ(f->get_ascent_padding(), 2);       // the smallest
    EXPECT_EQ(f->get_line_spacing_offset(), -1);  // the largest
    EXPECT_EQ(f->get_line_spacing(), 11);
}

TEST_F(ImageFontTest, GlyphsSitOnTheBaselineAndLaterCharactersFollowThePen) {
    // The offset (1, 2) moves b 1 right and 2 down. A spacing of 3 follows each character except
    // the last.
    auto f = font(std::string(kGlyphs) + "LayerSetCharOffsets Main ('b') ((1, 2));\nLayerSetSpacing Main 3;\n");
    std::vector<IntRect> rects;
    EXPECT_EQ(draw(*f, "ab", &rects), 8 + 3 + 6);  // the last character gets no spacing
    EXPECT_EQ(f->string_width("ab"), 17);
    // a's top is 20 - 10 = 10. b's pen is 10 + 8 + 3 = 21, which its offset makes 22, and its top
    // is 10 + 2 = 12.
    EXPECT_EQ(rects, (std::vector<IntRect>{{10, 10, 8, 12}, {10 + 11 + 1, 12, 6, 12}}));
    // b's bottom is 12 + 12 - 1 = 23, hence height 14; its right edge is 22 + 6 - 1 = 27, hence
    // width 18.
    EXPECT_EQ(font_test::changed_box(target, 0), IntRect(10, 10, 18, 14));
    // Untinted, the white strip is drawn white.
    EXPECT_PRED2(font_test::near_pixel, pixel(10, 10), 0xFFFFFFFFu);
}

TEST_F(ImageFontTest, LowerOrdersAreDrawnUnderEveryCharacterOfHigherOrders) {
    // A blue shadow 4 pixels to the left of a red fill: the second
    // character's shadow overlaps the first character's fill.
    auto f = font(std::string(kGlyphs) +
                  "LayerSetColorMult Main (1, 0, 0, 1);\n"
                  "CreateLayerFrom Shadow Main;\nLayerSetOffset Shadow (-4, 0);\n"
                  "LayerSetColorMult Shadow (0, 0, 1, 1);\nLayerSetBaseOrder Shadow -1;\n");
    draw(*f, "aa");
    // x 7 lies in the first shadow (6 to 13) and left of the first fill, which starts at 10.
    EXPECT_PRED2(font_test::near_pixel, pixel(7, 12), 0xFF0000FFu);   // shadow of the first a
    // x 15 is in the first fill (10 to 17) and the second shadow (14 to 21); the fill is drawn
    // later and covers it.
    EXPECT_PRED2(font_test::near_pixel, pixel(15, 12), 0xFFFF0000u);  // fill of the first a over the second shadow
    EXPECT_PRED2(font_test::near_pixel, pixel(25, 12), 0xFFFF0000u);
}

TEST_F(ImageFontTest, LayerColoursAndDrawModes) {
    // A colour add of 0.04 is about 10 on the 0 to 255 scale. It is added to the draw colour and
    // capped at 255.
    auto f = font(std::string(kGlyphs) + "LayerSetColorAdd Main (0.04, 0.04, 0.04, 0);\n");
    draw(*f, "a", nullptr, Color(250, 100, 0, 255));
    EXPECT_PRED2(font_test::near_pixel, pixel(12, 12), 0xFFFF6E0Au);  // 250 + 10 reaches 255; 100 + 10; 0 + 10

    // Draw mode 1 adds the glyph colour to the destination. Its green of 0.2 × 255 = 51 lands on
    // the background green 100.
    auto additive = font(std::string(kGlyphs) + "LayerSetDrawMode Main 1;\nLayerSetColorMult Main (0, 0.2, 0, 1);\n");
    target.fill_rect(IntRect(0, 0, 120, 40), Color(0, 100, 0, 255), Lark::DRAWMODE_NORMAL);
    Lark::Graphics g(&target);
    int32_t width = 0;
    additive->draw_string_ex(g, 10, 20, "a", Color(255, 255, 255, 255), g.get_clip_rect(), nullptr, &width);
    EXPECT_PRED2(font_test::near_pixel, pixel(12, 12), 0xFF009700u);  // 100 + 51
    // A layer's own draw mode and tinting must not stay on the caller's context.
    EXPECT_EQ(g.get_draw_mode(), Lark::DRAWMODE_NORMAL);
    EXPECT_FALSE(g.tint_images);
}

TEST_F(ImageFontTest, ASizeBetweenLayerSizesScalesByTheFractionalFactor) {
    // A 12-point font over a 16-point layer: factor 0.75 both when measuring
    // and when drawing, so the text neither vanishes nor keeps a width alone.
    auto f = font(std::string(kGlyphs) + "SetDefaultPointSize 12;\nLayerSetPointSize Main 16;\n");
    // The factor is 12 / 16 = 0.75: width 8 becomes 6 and ascent 10 becomes 7, rounded down from
    // 7.5.
    EXPECT_EQ(f->char_width('a'), 6);
    EXPECT_EQ(f->get_ascent(), 7);
    std::vector<IntRect> rects;
    EXPECT_EQ(draw(*f, "ab", &rects), f->string_width("ab"));
    // Tops are at 20 - 7 = 13 with height 12 × 0.75 = 9. b follows a's scaled 6 at x 16 and is 4.5
    // rounded down to 4 wide.
    EXPECT_EQ(rects, (std::vector<IntRect>{{10, 13, 6, 9}, {16, 13, 4, 9}}));
    EXPECT_EQ(font_test::changed_box(target, 0), IntRect(10, 13, 10, 9));
}

TEST_F(ImageFontTest, KerningUsesUnsignedCodesSoTheUpperHalfKerns) {
    // Each two-character string pairs with the adjustment at the same position. Only the listed
    // order kerns, so "ba" keeps its full 14.
    auto f = font(std::string(kGlyphs) + "LayerSetKerningPairs Main ('ab', '\xC0\xC1') (-2, -3);\n");
    EXPECT_EQ(f->string_width("ab"), 8 + 6 - 2);
    EXPECT_EQ(f->string_width("ba"), 6 + 8);
    // Given the two bytes in the reverse of the pair string's order, this call still applies the
    // -3 of that pair.
    EXPECT_EQ(f->char_width_kerned('\xC1', '\xC0'), 8 - 3);
    EXPECT_EQ(f->string_width("\xC0\xC1"), 8 + 8 - 3);
    std::vector<IntRect> rects;
    EXPECT_EQ(draw(*f, "\xC0\xC1", &rects), 13);
    ASSERT_EQ(rects.size(), 2u);
    // The kern moves the second pen back: 10 + 8 - 3 = 15.
    EXPECT_EQ(rects[1].x, 10 + 8 - 3);
    // Wide characters whose code points equal those byte values measure the same 13.
    EXPECT_EQ(f->wide_string_width(u"\u00C0\u00C1"), 13);
}

TEST_F(ImageFontTest, OneDrawQueuesAtMost4096Glyphs) {
    // Two layers queue two glyphs per character, so 4096 queue entries cover 2048 characters.
    auto f = font(std::string(kGlyphs) + "CreateLayerFrom Second Main;\n");
    std::vector<IntRect> rects;
    // The width returned stops with the last character that fit in the queue: 2048 × 8.
    EXPECT_EQ(draw(*f, std::string(3000, 'a'), &rects), 2048 * 8);
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(f->string_width(std::string(3000, 'a')), 3000 * 8);  // measuring has no cap
}

TEST_F(ImageFontTest, AFailedFontMeasuresAndDrawsNothing) {
    files.text("fonts/bad.txt", "CreateLayer A;\nLayerSetCharWidths A ('a') (5);\nOops;");
    ImageFont f(&application, "fonts/bad.txt");
    EXPECT_FALSE(f.get_font_data()->is_loaded());
    // With its data not loaded, the font has no active layers. Widths, height and drawn width are
    // all 0 and no pixel changes, even for empty text.
    EXPECT_TRUE(f.active_layers().empty());
    EXPECT_EQ(f.string_width("aaa"), 0);
    EXPECT_EQ(f.get_height(), 0);
    EXPECT_EQ(draw(f, "aaa"), 0);
    EXPECT_EQ(font_test::changed_pixels(target, 0), 0);
    EXPECT_EQ(draw(f, ""), 0);
}

TEST_F(ImageFontTest, CopiesShareTheDataAndPrepareOnTheirOwn) {
    auto f = font(std::string(kGlyphs) + "Define Greeting ('Hi', 3);\n");
    f->set_scale(2.0);
    // The duplicate shares the font data and keeps the scale, but not the prepared layers.
    std::unique_ptr<Lark::Font> copy(f->duplicate());
    auto& c = static_cast<ImageFont&>(*copy);
    EXPECT_FALSE(c.is_prepared());
    EXPECT_TRUE(c.active_layers().empty());
    EXPECT_EQ(c.get_font_data(), f->get_font_data());
    // Destroying the original leaves the shared data alive for the copy, which prepares itself at
    // scale 2 on first use.
    f.reset();
    EXPECT_EQ(c.char_width('a'), 16);
    // The define is found regardless of case and comes back wrapped in parentheses.
    EXPECT_EQ(c.get_define_text("greeting"), u"(Hi, 3)");
    EXPECT_EQ(c.get_define_text("nothing"), u"");

    // Copying a prepared font gives it an image object of its own, 2 × 30 = 60 wide.
    ImageFont prepared(c);  // copies the prepared layers, owned images included
    ASSERT_EQ(prepared.active_layers().size(), 1u);
    EXPECT_NE(prepared.active_layers()[0]->image, c.active_layers()[0]->image);
    EXPECT_EQ(prepared.active_layers()[0]->image->get_width(), 60);
}

TEST_F(ImageFontTest, ThePictureStripFormDraws) {
    auto strip = std::make_shared<Lark::MemoryImage>();
    strip->create(30, 12);
    strip->fill_rect(IntRect(0, 0, 30, 12), Color(255, 255, 255, 255), Lark::DRAWMODE_NORMAL);
    files.text("fonts/strip.txt", "4 9A10B11C9");
    ImageFont f(&application, strip, "fonts/strip.txt");
    ASSERT_TRUE(f.get_font_data()->is_loaded());
    EXPECT_EQ(f.get_ascent(), 9);
    // c, a and b measure as C, A and B (9, 10, 11), and the blank measures 4.
    EXPECT_EQ(f.string_width("cab "), 9 + 10 + 11 + 4);
    draw(f, "A");
    // A is 10 wide and 12 high. At baseline 20 with ascent 9, its top is at y 11.
    EXPECT_EQ(font_test::changed_box(target, 0), IntRect(10, 11, 10, 12));
}

}  // namespace
