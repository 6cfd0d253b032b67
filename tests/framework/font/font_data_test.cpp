// The font description language: commands, their errors with line numbers,
// and the picture-strip form with its metrics file.
#include <gtest/gtest.h>

#include "framework/font/font_data.h"
#include "tests/framework/font/font_fixtures.h"

namespace {

using Lark::FontData;
using Lark::FontLayer;

// A script in fonts/ beside a 40 x 16 white strip "strip.png".
class FontScript : public ::testing::Test {
protected:
    // The strip is 40 x 16, so image rectangles must keep x + width <= 40 and y + height <= 16.
    // This is why (33,0,8,16) fails and (32,0,8,16) loads.
    void SetUp() override { files.png("fonts/strip.png", 40, 16, font_test::white); }
    // Each call rewrites the same path and replaces `data`, so a reference returned earlier refers
    // to a destroyed object. `load` is expected to return true even when the script fails; success
    // shows only in `is_loaded()`.
    FontData& load(const std::string& script) {
        files.text("fonts/test.txt", script);
        data = std::make_unique<FontData>();
        EXPECT_TRUE(data->load(&application, "fonts/test.txt"));
        return *data;
    }
    // Each char16_t is narrowed to one char, so only ASCII text compares meaningfully. "(none)"
    // marks a name that has no define.
    std::string define_text(const char16_t* name) {
        const Lark::DataElement* e = data->find_define(name);
        if (!e) return "(none)";
        std::string out;
        for (char16_t c : Lark::DescParserW::data_to_text(*e)) out.push_back(char(c));
        return out;
    }
    font_test::MemoryFiles files;
    font_test::FontApplication application;
    std::unique_ptr<FontData> data;
};

const char kHeader[] = "CreateLayer Main;\nLayerSetImage Main 'strip.png';\n";

struct ErrorCase {
    const char* name;
    std::string script;
    const char* first_error;
    // One-based line of the failing command, as it appears in the message's " on Line N:" part.
    int line;
};

TEST_F(FontScript, FailingCommandsReportTheirErrorWithTheLineAndStopTheScript) {
    const ErrorCase cases[] = {
        {"define not dereferenced", "Define SIZE 12;\n\nSetDefaultPointSize SIZE;", "Invalid Paramater Type", 3},
        {"list where an integer is wanted", "SetDefaultPointSize (12);", "Invalid Paramater Type", 1},
        {"define name starting with a digit", "Define 2X 5;", "Invalid Paramater Type", 1},
        {"draw mode 2", std::string(kHeader) + "LayerSetDrawMode Main 2;", "Invalid Paramater Type", 3},
        {"image map before the image", "CreateLayer L;\nLayerSetImageMap L ('a') ((0,0,1,1));",
         "Layer image not set", 2},
        {"rect one pixel past the right edge", std::string(kHeader) + "LayerSetImageMap Main ('a','b') ((0,0,8,16),(33,0,8,16));",
         "Image rectangle out of bounds", 3},
        {"rect one pixel past the bottom edge", std::string(kHeader) + "LayerSetImageMap Main ('a') ((32,1,8,16));",
         "Image rectangle out of bounds", 3},
        {"negative rect origin", std::string(kHeader) + "LayerSetImageMap Main ('a') ((-1,0,8,16));",
         "Image rectangle out of bounds", 3},
        {"unknown command", "# comment\nCreateLayer A;\nMakeItBold A;", "Unknown Command", 3},
        {"parameter count", "CreateLayer A B;", "Invalid Number of Parameters", 1},
        {"undefined layer", "LayerSetAscent Nowhere 3;", "Undefined Layer", 1},
        {"list sizes differ", "CreateLayer A;\nLayerSetCharWidths A ('a','b') (1);", "List Size Mismatch", 2},
        // Lists of different lengths with a bad item: the item's error wins.
        {"widths: sizes differ, a two-character text", "CreateLayer A;\nLayerSetCharWidths A ('a','bc') (1);",
         "Invalid Paramater Type", 2},
        {"offsets: sizes differ, an offset of one number", "CreateLayer A;\nLayerSetCharOffsets A ('a','b') ((1));",
         "Invalid Paramater Type", 2},
        {"char map: sizes differ, a two-character text", "SetCharMap ('a','bc') ('x');", "Invalid Paramater Type", 1},
        {"kerning: sizes differ, a three-character pair", "CreateLayer A;\nLayerSetKerningPairs A ('abc') (1, 2);",
         "Invalid Paramater Type", 2},
        {"char map sizes differ", "SetCharMap ('a','b') ('x');", "List Size Mismatch", 1},
        {"colour of three numbers", "CreateLayer A;\nLayerSetColorMult A (1,1,1);", "Invalid Paramater Type", 2},
        {"colour beyond the int range", "CreateLayer A;\nLayerSetColorAdd A (1,1,1,1e300);", "Invalid Paramater Type", 2},
        {"missing image file", "CreateLayer A;\nLayerSetImage A 'none.png';", "Failed to Load Image", 2},
        {"undefined name in a list", "CreateLayer A;\nLayerRequireTags A (Bold);", "Unable to Dereference \"Bold\"", 2},
        {"list syntax", "CreateLayer A;\nLayerSetOffset A (1,2;", "Unterminated List", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontData& d = load(c.script);
        EXPECT_FALSE(d.is_loaded());
        ASSERT_FALSE(d.messages().empty());
        const std::string& m = d.messages().front();
        // `rfind(prefix, 0) == 0` is a starts-with test: the message must begin with the script
        // path, "\r\n", then the error name.
        EXPECT_EQ(m.rfind("Font Descriptor Error in fonts/test.txt\r\n" + std::string(c.first_error), 0), 0u) << m;
        EXPECT_NE(m.find(" on Line " + std::to_string(c.line) + ":\r\n\r\n"), std::string::npos) << m;
    }
}

TEST_F(FontScript, AnUndefinedLayerGivesTwoMessagesAndTheCommandText) {
    FontData& d = load("\n  LayerSetSpacing  Nowhere 3 ;");
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.messages()[0],
              "Font Descriptor Error in fonts/test.txt\r\nUndefined Layer on Line 2:\r\n\r\nLayerSetSpacing  Nowhere 3 ");
    // The offset 41 is the length of "Font Descriptor Error in fonts/test.txt\r\n" (25 + 14 + 2).
    // So the second message carries the same header directly followed by the error name.
    EXPECT_EQ(d.messages()[1].find("Invalid Paramater Type"), 41u);
}

TEST_F(FontScript, ADuplicateLayerIsReportedAndTheScriptGoesOn) {
    // The names Main, main and MAIN differ only in case and are treated as one name. The duplicate
    // is reported, but loading continues, and the ascent lands on the first layer.
    FontData& d = load("CreateLayer Main;\nCreateLayer main;\nLayerSetAscent MAIN 7;");
    EXPECT_TRUE(d.is_loaded());
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_NE(d.messages()[0].find("Layer Already Exists on Line 2"), std::string::npos);
    ASSERT_EQ(d.layers().size(), 2u);  // the second stays, without a name
    EXPECT_EQ(d.layers()[0]->ascent, 7);
    EXPECT_EQ(d.layers()[1]->ascent, 0);
}

TEST_F(FontScript, DefinesAndHorizontalSpanLists) {
    // Define names ignore case, and Copy takes Size's value when it is defined, so redefining Size
    // as 14 later leaves Copy at 12. In the span list the x position advances by each width, 0,
    // 0+5=5, 5+6=11, while y 10 and height 16 are kept.
    load("Define Size 12;\nDefine Copy SIZE;\nDefine Size 14;\n"
         "Define Chars ('a', \"b\", 7, Copy);\n"
         "CreateHorzSpanRectList Digits (0, 10, 99, 16) (5, 6, 7);\n");
    EXPECT_TRUE(data->is_loaded());
    EXPECT_EQ(define_text(u"size"), "14");  // replaced
    EXPECT_EQ(define_text(u"COPY"), "12");  // a copy of the value at the time
    EXPECT_EQ(define_text(u"chars"), "(a, b, 7, 12)");
    EXPECT_EQ(define_text(u"Digits"), "((0, 10, 5, 16), (5, 10, 6, 16), (11, 10, 7, 16))");
}

TEST_F(FontScript, LayerSettings) {
    // Colour factors scale by 255 and truncate: 0.5 gives 127 and 0.1 gives 25. Tags are stored
    // upper-cased, and the define Outline expands to glow, giving GLOW. Spacing 0x10 reads as hex,
    // 16. Characters missing from the char map map to themselves.
    load(std::string(kHeader) + "Define Outline glow;\n" +
         "LayerSetColorMult Main (1, 0.5, 0, 1);\nLayerSetColorAdd Main (0.1, -1, 2, 0);\n"
         "LayerSetDrawMode Main 1;\nLayerSetOffset Main (-2, 3);\nLayerSetSpacing Main 0x10;\n"
         "LayerPointRange Main 8 -1;\nLayerSetPointSize Main 16;\nLayerSetAscent Main 13;\n"
         "LayerSetAscentPadding Main 2;\nLayerSetLineSpacingOffset Main -1;\nLayerSetBaseOrder Main -3;\n"
         "LayerRequireTags Main ('bold', Outline);\nLayerExcludeTags Main ('x');\n"
         "SetDefaultPointSize 16;\nSetCharMap ('A', 'B') ('a', 'b');\n"
         // A rectangle that ends exactly at the right and bottom edges.
         "LayerSetImageMap Main ('c') ((32, 0, 8, 16));\n");
    ASSERT_TRUE(data->is_loaded()) << data->messages().front();
    const FontLayer& l = *data->layer_named(u"main");
    EXPECT_EQ(l.color_mult, Lark::Color(255, 127, 0, 255));
    EXPECT_EQ(l.color_add, Lark::Color(25, -255, 510, 0));  // not clamped
    EXPECT_EQ(l.draw_mode, 1);
    EXPECT_EQ(l.offset_x, -2);
    EXPECT_EQ(l.offset_y, 3);
    EXPECT_EQ(l.spacing, 16);
    EXPECT_EQ(l.min_point_size, 8);
    EXPECT_EQ(l.max_point_size, -1);
    EXPECT_EQ(l.point_size, 16);
    EXPECT_EQ(l.ascent, 13);
    EXPECT_EQ(l.ascent_padding, 2);
    EXPECT_EQ(l.line_spacing_offset, -1);
    EXPECT_EQ(l.base_order, -3);
    EXPECT_EQ(l.required_tags, (std::vector<std::u16string>{u"BOLD", u"GLOW"}));
    EXPECT_EQ(l.excluded_tags, (std::vector<std::u16string>{u"X"}));
    EXPECT_EQ(data->get_default_point_size(), 16);
    EXPECT_EQ(data->char_map()['A'], 'a');
    EXPECT_EQ(data->char_map()['C'], 'C');
    ASSERT_TRUE(l.image);
    EXPECT_EQ(l.image->get_width(), 40);
    ASSERT_NE(l.find_char('c'), nullptr);
    EXPECT_EQ(l.find_char('c')->image_rect, Lark::IntRect(32, 0, 8, 16));
}

// A layer's picture is the application's shared image of its file, loaded
// as every picture is (its alpha image "_strip.png" merged), palettized by
// the request that loaded it and shared by every font that names the file.
TEST_F(FontScript, ALayersPictureIsTheApplicationsSharedImageOfItsFile) {
    // The alpha image's pixel at column x has low byte x*6. The merged picture below shows that
    // byte as alpha over the white strip: at x=39 that is 234 << 24 | 0xFFFFFF.
    files.png("fonts/_strip.png", 40, 16, [](int x, int) { return 0xFF000000u | uint32_t(x * 6); });
    const std::string script = "CreateLayer Main;\nLayerSetImage Main 'strip.png';\n";
    FontData& d = load(script);
    ASSERT_TRUE(d.is_loaded()) << (d.messages().empty() ? "" : d.messages().front());
    Lark::MemoryImage* picture = d.layer_named(u"Main")->image.get();
    ASSERT_NE(picture, nullptr);
    // A single shared-image request was made through the application for the layer's file.
    EXPECT_EQ(application.shared_requests, 1);
    bool is_new = true;
    // Asking again for the same file reports it as not new and returns the very image the layer
    // holds.
    const Lark::SharedImageHandle shared = application.images.get_shared_image("fonts/strip.png", "", is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(shared.get_image(), picture);
    // A colour table being present shows the picture was palettized when it was loaded.
    EXPECT_NE(picture->get_color_table(), nullptr);
    const uint32_t* bits = picture->get_bits();
    ASSERT_NE(bits, nullptr);
    for (int x : {0, 1, 39}) EXPECT_EQ(bits[5 * 40 + x], uint32_t(x * 6) << 24 | 0xFFFFFFu) << x;

    // A second font using the same file reuses the same image object, so the store still holds one
    // shared image.
    FontData other;
    files.text("fonts/other.txt", script);
    ASSERT_TRUE(other.load(&application, "fonts/other.txt"));
    ASSERT_TRUE(other.is_loaded());
    EXPECT_EQ(other.layer_named(u"Main")->image.get(), picture);
    EXPECT_EQ(application.images.shared_image_count(), 1u);
}

TEST_F(FontScript, CharacterTablesApplyGoodPairsAndReportBadOnes) {
    FontData& d = load(std::string(kHeader) +
                       "LayerSetCharOffsets Main ('a') ((1, 2));\n"
                       "LayerSetImageMap Main ('a', 'b') ((0, 0, 8, 10), (8, 0, 8, 16));\n"
                       "LayerSetCharOrders Main ('b') (4);\n"
                       "LayerSetCharWidths Main ('a', 'bc') (5, 6);\n");
    EXPECT_FALSE(d.is_loaded());
    EXPECT_NE(d.messages().back().find("Invalid Paramater Type on Line 6"), std::string::npos);
    const FontLayer& l = *d.layer_named(u"MAIN");
    EXPECT_EQ(l.find_char('a')->width, 5);  // applied before the bad pair was reported
    EXPECT_EQ(l.find_char('a')->image_rect, Lark::IntRect(0, 0, 8, 10));
    EXPECT_EQ(l.find_char('a')->offset_x, 1);
    EXPECT_EQ(l.find_char('b')->order, 4);
    EXPECT_EQ(l.default_height, 16);  // the tallest rect height + offset y: max(10 + 2, 16)
}

TEST_F(FontScript, KerningPairsAreSignedBytesAndStopAtACharacterWithoutRecords) {
    // Kerning amounts are stored as signed bytes, so 200 becomes 200 - 256 = -56. 'Zz' has no
    // record for Z but falls in an existing block, so 'Ab' still gets 3.
    FontData& d = load(std::string(kHeader) +
                       "LayerSetCharWidths Main ('A', '\xC0') (5, 5);\n"
                       "LayerSetKerningPairs Main ('AV', '\xC0\xC1', 'Zz', 'Ab') (-2, 200, 1, 3);\n");
    EXPECT_TRUE(d.is_loaded());
    const FontLayer& l = *d.layer_named(u"Main");
    EXPECT_EQ(l.find_char('A')->kerning.at('V'), -2);
    EXPECT_EQ(l.find_char(0xC0)->kerning.at(0xC1), -56);
    // 'Z' lies in a block that exists (block 0), so the list goes on past it.
    EXPECT_EQ(l.find_char('A')->kerning.at('b'), 3);

    // A wide script: the first character of a pair may lie in a block that
    // has no records; the command then ends there, successfully, even after
    // a bad pair.
    const std::u16string script = u"CreateLayer W;\nLayerSetCharWidths W ('A') (1);\n"
                                  u"LayerSetKerningPairs W ('x', '\u0410b', 'Ab') (0, 1, 3);\n";
    // The bytes FF FE mark the script as little-endian UTF-16, and each character is written low
    // byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : script) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    FontData& wide = load(bytes);
    EXPECT_TRUE(wide.is_loaded());
    EXPECT_TRUE(wide.messages().empty());
    // U+0410 lies in block 4, where no record exists, so the command stops before 'Ab'. The
    // earlier one-character pair 'x' adds no message.
    EXPECT_TRUE(wide.layer_named(u"W")->find_char('A')->kerning.empty());
}

TEST_F(FontScript, AScriptCannotMakeMoreThanItsShareOfCharacterRecords) {
    // A layer with a record in each of 247 blocks (a UTF-16 script), copied
    // until the copies would pass 1024 blocks: the font is refused, not grown
    // without bound.
    std::u16string chars, widths;
    // Blocks 1 to 255 less the eight surrogate blocks give 247. Each character is the first of its
    // block, block << 8.
    for (int block = 1; block < 256; ++block) {
        if (block >= 0xD8 && block <= 0xDF) continue;  // no surrogates
        chars += (chars.empty() ? u"'" : u", '") + std::u16string(1, char16_t(block << 8)) + u"'";
        widths += widths.empty() ? u"1" : u", 1";
    }
    std::u16string script = u"CreateLayer A;\nLayerSetCharWidths A (" + chars + u") (" + widths + u");\n";
    for (char16_t n = u'1'; n <= u'4'; ++n) script += u"CreateLayerFrom B" + std::u16string(1, n) + u" A;\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : script) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    FontData& d = load(bytes);
    EXPECT_FALSE(d.is_loaded());
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_NE(d.messages()[0].find("Too Many Characters on Line 6"), std::string::npos) << d.messages()[0];
    EXPECT_EQ(d.layers().size(), 4u);
}

TEST_F(FontScript, LayersNamingOneFileShareItsImageAndCopiesShareToo) {
    // '../fonts/strip.png' resolves to the same file as 'strip.png', so both layers get one image.
    // CreateLayerFrom shares the image but copies the character records.
    FontData& d = load(std::string(kHeader) +
                       "CreateLayer Second;\nLayerSetImage Second '../fonts/strip.png';\n"
                       "LayerSetCharWidths Main ('a') (7);\nCreateLayerFrom Shadow Main;\n"
                       "LayerSetCharWidths Shadow ('a') (9);\n");
    ASSERT_TRUE(d.is_loaded()) << d.messages().front();
    EXPECT_EQ(d.layer_named(u"Main")->image, d.layer_named(u"Second")->image);
    EXPECT_EQ(d.layer_named(u"Main")->image, d.layer_named(u"Shadow")->image);
    EXPECT_EQ(d.layer_named(u"Main")->find_char('a')->width, 7);  // the copy's records are its own
    EXPECT_EQ(d.layer_named(u"Shadow")->find_char('a')->width, 9);
}

TEST_F(FontScript, AMissingScriptFailsWithoutAScriptError) {
    FontData d;
    // A missing script returns true with no message but leaves the font unloaded. A later load
    // returns false only once the font is loaded.
    EXPECT_TRUE(d.load(&application, "fonts/none.txt"));
    EXPECT_FALSE(d.is_loaded());
    EXPECT_TRUE(d.messages().empty());
    files.text("fonts/none.txt", "CreateLayer A;");
    EXPECT_TRUE(d.load(&application, "fonts/none.txt"));  // a failed load may be tried again
    EXPECT_TRUE(d.is_loaded());
    EXPECT_FALSE(d.load(&application, "fonts/none.txt"));  // a loaded font is loaded once only
}

// ---- the picture-strip form ----

class FontStrip : public ::testing::Test {
protected:
    // The strip is a blank 40 x 16 image and no application is given. The metrics text starts with
    // the space width and the ascent, then each character is followed by its glyph width.
    FontData& load(const std::string& metrics) {
        files.text("fonts/strip.txt", metrics);
        image = std::make_shared<Lark::MemoryImage>();
        image->create(40, 16);
        data = std::make_unique<FontData>();
        EXPECT_TRUE(data->load_from_image(nullptr, image, "fonts/strip.txt"));
        return *data;
    }
    // Strip fonts are checked through their first layer only.
    const Lark::CharData* record(uint8_t c) { return data->layers().front()->find_char(c); }
    font_test::MemoryFiles files;
    std::shared_ptr<Lark::MemoryImage> image;
    std::unique_ptr<FontData> data;
};

TEST_F(FontStrip, GlyphsLieSideBySideInTheOrderOfTheFile) {
    // Glyphs are laid out left to right: A covers 0 to 10, B 10 to 21, and C 21 to 30. The default
    // height is the image height, 16.
    FontData& d = load("5 12A10B11C9");
    ASSERT_TRUE(d.is_loaded());
    const FontLayer& l = *d.layers().front();
    EXPECT_EQ(l.image, image);
    EXPECT_EQ(l.ascent, 12);
    EXPECT_EQ(l.default_height, 16);
    EXPECT_EQ(record(' ')->width, 5);
    EXPECT_EQ(record('A')->image_rect, Lark::IntRect(0, 0, 10, 16));
    EXPECT_EQ(record('B')->image_rect, Lark::IntRect(10, 0, 11, 16));
    EXPECT_EQ(record('C')->image_rect, Lark::IntRect(21, 0, 9, 16));
    EXPECT_EQ(record('C')->width, 9);
    // Lower-case letters without glyphs use the capitals.
    EXPECT_EQ(d.char_map()['a'], 'A');
    EXPECT_EQ(d.char_map()['d'], 'd');
}

TEST_F(FontStrip, NulLineBreaksAndTrailingText) {
    // The embedded NUL at index 4 ends the metrics, so "A10" after it is never read.
    FontData& d = load(std::string("5 12\0A10", 8));
    EXPECT_TRUE(d.is_loaded());
    EXPECT_EQ(record(' ')->width, 5);
    EXPECT_EQ(record('A')->width, 0);

    load("5 12\n3x4");
    EXPECT_EQ(record('\n')->width, 3);  // the line break is a record's character
    EXPECT_EQ(record('x')->image_rect, Lark::IntRect(3, 0, 4, 16));
    // Mapping also runs the other way here: a capital without a glyph maps to the lower-case
    // letter that has one.
    EXPECT_EQ(data->char_map()['X'], 'x');

    load("5 12A7Bz");
    EXPECT_EQ(record('A')->width, 7);
    EXPECT_EQ(record('B')->width, 0);  // no number after it: no record
}

TEST_F(FontStrip, AMissingMetricsFileFails) {
    FontData d;
    // Unlike a missing script, a missing metrics file makes the call itself return false.
    EXPECT_FALSE(d.load_from_image(nullptr, std::make_shared<Lark::MemoryImage>(), "fonts/none.txt"));
    EXPECT_FALSE(d.is_loaded());
}

}  // namespace
