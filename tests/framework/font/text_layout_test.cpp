// Colour-coded lines and wrapped paragraphs of the drawing context, over a
// fixed-width font that records its draw calls.
#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tests/framework/font/font_fixtures.h"

namespace {

using font_test::RecordingFont;
using Lark::Color;

// The destination exists at its size before the context takes its clip.
struct Canvas400x300 : Lark::MemoryImage {
    Canvas400x300() { create(400, 300); }
};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        g.set_font(&font);
        // With alpha 200, the tests can see that colour codes replace only red, green and blue.
        g.set_color(Color(10, 20, 30, 200));
    }
    // Collects the texts of the recorded calls, in call order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : font.calls) out.push_back(c.text);
        return out;
    }
    // image is declared before g so it has its size when g takes its clip. font only has to exist
    // by SetUp.
    Canvas400x300 image;
    Lark::Graphics g{&image};
    RecordingFont font;
};

struct CodeCase {
    const char* text;
    std::vector<std::string> runs;  // drawn in this order
    int32_t width;
};

TEST_F(TextLayout, ColourCodesSplitRunsAndCountOnlyVisibleText) {
    // Each visible character adds 10. '^^' draws a single caret, and '^oldclr^' goes back to the
    // colour the call started with.
    const CodeCase cases[] = {
        {"^FF0000^red^oldclr^ back", {"red", " back"}, 80},
        {"a^^b", {"a^b"}, 30},
        {"abc^12", {"abc"}, 30},                  // a caret too near the end stops the line
        {"ab^00FF00^", {"ab"}, 20},               // a code that ends the text exactly
        {"^zz00zz^x", {"x"}, 10},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        font.calls.clear();
        // Reset for each case, because codes change the colour and leave it changed.
        g.set_color(Color(10, 20, 30, 200));
        EXPECT_EQ(g.write_string(c.text, 5, 50), c.width);
        EXPECT_EQ(texts(), c.runs);
    }
}

TEST_F(TextLayout, ColourCodesSetColourKeepAlphaAndStayAfterTheCall) {
    g.write_string("^FF0000^red^oldclr^ back", 5, 50);
    ASSERT_EQ(font.calls.size(), 2u);
    EXPECT_EQ(font.calls[0].color, Color(255, 0, 0, 200));
    EXPECT_EQ(font.calls[0].x, 5);
    EXPECT_EQ(font.calls[1].color, Color(10, 20, 30, 200));
    // The second run starts at 5 + 30, the width of "red".
    EXPECT_EQ(font.calls[1].x, 35);  // after the width of "red"

    font.calls.clear();
    g.write_string("^zz00zz^x^7f80Ab^y", 0, 0);
    EXPECT_EQ(font.calls[0].color, Color(0, 0, 0, 200));  // invalid digits count as 0
    // Hex digits are read regardless of case.
    EXPECT_EQ(font.calls[1].color, Color(0x7F, 0x80, 0xAB, 200));
    EXPECT_EQ(g.get_color(), Color(0x7F, 0x80, 0xAB, 200));  // not restored

    font.calls.clear();
    // Any six characters between carets make a code, punctuation included; characters that are not
    // hex digits read as 0.
    g.write_string("^oops!!^z", 0, 0);
    EXPECT_EQ(font.calls[0].color, Color(0, 0, 0, 200));
}

TEST_F(TextLayout, MeasuringDrawsNothingAndLeavesTheColour) {
    // After x and y come the width 0, the justification -1 and false, which measures without
    // drawing.
    EXPECT_EQ(g.write_string("^FF0000^red", 0, 0, 0, -1, false), 30);
    EXPECT_TRUE(font.calls.empty());
    EXPECT_EQ(g.get_color(), Color(10, 20, 30, 200));
}

TEST_F(TextLayout, ColourCodesOffDrawCaretsAsText) {
    g.set_color_codes(false);
    // With codes off, each of the 9 bytes counts 10.
    EXPECT_EQ(g.write_string("^FF0000^r", 0, 0), 90);
    EXPECT_EQ(texts(), std::vector<std::string>{"^FF0000^r"});
}

TEST_F(TextLayout, JustificationRangeAndStartColour) {
    EXPECT_EQ(g.write_string("abc", 100, 10, 101, 0), 30);  // centred: (101 - 30) / 2
    // The centring offset is 35, so the run starts at 100 + 35.
    EXPECT_EQ(font.calls.back().x, 135);
    g.write_string("abc", 100, 10, 100, 1);  // right-aligned
    // Right-aligned: 100 + 100 - 30 = 170.
    EXPECT_EQ(font.calls.back().x, 170);
    g.write_string("abc", 100, 10, 100, 7);  // anything else: left
    EXPECT_EQ(font.calls.back().x, 100);

    font.calls.clear();
    // Start index 2 with length 3 takes "cde", 30 wide.
    EXPECT_EQ(g.write_string("abcdef", 0, 0, 0, -1, true, 2, 3), 30);
    EXPECT_EQ(texts(), std::vector<std::string>{"cde"});
    // From index 4, a length of 100 leaves only "ef", 20 wide.
    EXPECT_EQ(g.write_string("abcdef", 0, 0, 0, -1, true, 4, 100), 20);  // clamped to the end

    font.calls.clear();
    // The last argument is the colour '^oldclr^' returns to; the context's alpha 200 is kept with
    // it.
    g.write_string("^0000FF^a^oldclr^b", 0, 0, 0, -1, true, 0, -1, 0x00ABCDEF);
    EXPECT_EQ(font.calls[1].color, Color(0xAB, 0xCD, 0xEF, 200));
}

struct Line {
    int32_t x, y;
    std::string text;
};

// Leaves out the colour, so lines compare by position and text alone.
std::vector<Line> lines_of(const RecordingFont& f) {
    std::vector<Line> out;
    for (const auto& c : f.calls) out.push_back({c.x, c.y, c.text});
    return out;
}

bool operator==(const Line& a, const Line& b) { return a.x == b.x && a.y == b.y && a.text == b.text; }

// Lets gtest print a Line in its failure messages.
void PrintTo(const Line& l, std::ostream* os) { *os << "(" << l.x << ", " << l.y << ", \"" << l.text << "\")"; }

// Line spacing 14, first baseline at ascent - padding = 7 below the rect top.
TEST_F(TextLayout, WrapsAtBlanksAndBreaksLongWordsPerCharacter) {
    int32_t widest = -1;
    // "aa bb" is exactly 50 and fills the width; "cc" moves to the next line, 14 lower. Height:
    // first baseline 7, one more line of 14, and 4 below the last baseline.
    EXPECT_EQ(g.draw_wrapped_text({20, 100, 50, 200}, "aa bb cc", -1, -1, &widest), 7 + 14 + 4);
    EXPECT_EQ(lines_of(font), (std::vector<Line>{{20, 107, "aa bb"}, {20, 121, "cc"}}));
    EXPECT_EQ(widest, 60);  // the measured width includes the blank that overflowed

    font.calls.clear();
    int32_t last = 0;
    // A line spacing of 20 replaces 14, so four lines give 7 + 3 × 20 + 4. Without blanks, the
    // text breaks every two characters of 10.
    EXPECT_EQ(g.draw_wrapped_text({0, 0, 25, 200}, "abcdefg", 20, -1, &widest, -1, &last), 7 + 60 + 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab", "cd", "ef", "g"}));
    EXPECT_EQ(widest, 20);
    // last receives the width of the final line, "g" = 10.
    EXPECT_EQ(last, 10);

    font.calls.clear();  // narrower than one character: still one per line
    g.draw_wrapped_text({0, 0, 4, 200}, "xyz", -1, -1, nullptr);
    EXPECT_EQ(texts(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(TextLayout, NewlinesEndLinesAndATrailingOneAddsALine) {
    const int32_t plain = g.draw_wrapped_text({0, 0, 200, 200}, "ab\n  cd", -1, -1, nullptr);
    EXPECT_EQ(lines_of(font), (std::vector<Line>{{0, 7, "ab"}, {0, 21, "  cd"}}));  // blanks after a newline stay
    EXPECT_EQ(plain, 7 + 14 + 4);
    font.calls.clear();
    int32_t last = 99;
    // A trailing newline starts an empty line, which adds 14 and leaves the last width at 0.
    EXPECT_EQ(g.draw_wrapped_text({0, 0, 200, 200}, "ab\n  cd\n", -1, -1, nullptr, -1, &last), plain + 14);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(g.wrapped_text_height(200, "ab\n"), g.wrapped_text_height(200, "ab") + 14);
    // Empty text comes to the first baseline 7 plus 4, minus one spacing of 14: -3.
    EXPECT_EQ(g.wrapped_text_height(200, ""), 8 - 1 + 4 - 14);
}

TEST_F(TextLayout, ColourCodesTakeNoRoomAndLinesReturnToTheStartColour) {
    g.set_color(Color(255, 255, 255, 255));  // opaque white must not read as "current colour"
    // At width 30, "abc " breaks before "de". The codes take no width, and the ^oldclr^ code
    // splits "de" from "f" into two runs on the second line.
    g.draw_wrapped_text({0, 0, 30, 200}, "^FF0000^abc ^00FF00^de^oldclr^f", -1, -1, nullptr);
    ASSERT_EQ(texts(), (std::vector<std::string>{"abc", "de", "f"}));
    EXPECT_EQ(font.calls[0].color, Color(255, 0, 0, 255));
    EXPECT_EQ(font.calls[1].color, Color(0, 255, 0, 255));
    // ^oldclr^ returns to the colour the paragraph started with, white.
    EXPECT_EQ(font.calls[2].color, Color(255, 255, 255, 255));
    EXPECT_EQ(g.get_color(), Color(255, 255, 255, 255));  // restored after the paragraph
}

TEST_F(TextLayout, LinesOutsideTheClipBandAreSkippedButTakeTheirPlace) {
    g.set_clip_rect(0, 30, 400, 20);
    const int32_t h = g.draw_wrapped_text({0, 0, 30, 300}, "aa bb cc dd ee", -1, -1, nullptr);
    // Baselines 7, 21, 35, 49, 63: the band is [30, 30 + 20 + 14).
    EXPECT_EQ(lines_of(font), (std::vector<Line>{{0, 35, "cc"}, {0, 49, "dd"}, {0, 63, "ee"}}));
    // Skipped lines still take their place: five lines give 7 + 4 × 14 + 4.
    EXPECT_EQ(h, 7 + 4 * 14 + 4);
}

TEST_F(TextLayout, JustifiedLinesAndTheFirstLineOffset) {
    int32_t offset = 15;
    // The offset is read as an extra x for the first line and written back as the width of the
    // last line.
    g.draw_wrapped_text({0, 0, 60, 200}, "ab cd ef", -1, 0, nullptr, -1, &offset);
    // The offset moves the first line but does not narrow it; each line is centred.
    EXPECT_EQ(lines_of(font), (std::vector<Line>{{15 + 5, 7, "ab cd"}, {20, 21, "ef"}}));
    // "ab cd" (50) centred in 60 starts at 5, plus 15 gives 20. The last line "ef" is centred at
    // 20 and reports its width, 20.
    EXPECT_EQ(offset, 20);
}

TEST_F(TextLayout, LengthLimitsWhatIsDrawnNotTheLayout) {
    // A length of 4 covers "aa", the line-breaking blank and "b". The blank is not drawn but still
    // counts toward the limit.
    const int32_t h = g.draw_wrapped_text({0, 0, 30, 200}, "aa bb cc", -1, -1, nullptr, 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"aa", "b"}));
    EXPECT_EQ(h, g.wrapped_text_height(30, "aa bb cc"));
}

TEST_F(TextLayout, NoFontMeasuresNothing) {
    g.set_font(nullptr);
    EXPECT_EQ(g.write_string("abc", 0, 0), 0);
    // Without a font, writing and wrapping both return 0.
    EXPECT_EQ(g.draw_wrapped_text({0, 0, 30, 30}, "abc"), 0);
}

}  // namespace
