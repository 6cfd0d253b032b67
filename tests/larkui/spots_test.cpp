/*
 * Checks the string, oriented, text, image and animation spots against a fake block font and small
 * memory canvases, so every pixel position and laid-out line can be worked out by hand. BlockFont
 * records each draw_string call with its position, colour and clip, and paints one 8 by 12 block
 * per character. Canvas gives the bounding box of all painted pixels, which lets a test compare
 * exact coordinates. QuarterImage supplies a 2 by 2 cel strip whose quadrant colours show which
 * frame or which part of the image was drawn. Colour checks go through near_colour, which allows
 * blending to be slightly off.
 */
#include "larkui/spots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace {

using tovre::larkui::AnimationSpot;
using tovre::larkui::ImageSpot;
using tovre::larkui::OrientedString;
using tovre::larkui::StringSpot;
using tovre::larkui::TextSpot;
using tovre::math::Dimensions2;
using tovre::math::Point2;

// A font of blocks: every character is 10 pixels wide and paints an 8 by 12
// block; "V" after "A" moves only 7. Every draw call is recorded.
struct BlockFont : Lark::Font {
    // Holds one recorded draw_string call: the position as passed in, the text, the colour and the
    // clip rectangle.
    struct Call {
        int x, y;
        std::string text;
        Lark::Color color;
        Lark::IntRect clip;
    };
    // Lines step by height plus offset, 12 + 2 = 14, which gives the second baseline 7 + 10 + 14
    // and the two-line height 12 + 2 + 12 = 26 in the tests below.
    BlockFont() {
        ascent = 10;
        height = 12;
        line_spacing_offset = 2;
    }
    // The plain width ignores kerning and is 10 per character, so "AB" is 20 wide.
    int32_t string_width(const std::string& t) override { return 10 * int32_t(t.size()); }
    int32_t char_width(char) override { return 10; }
    // Only a "V" that follows an "A" is kerned, to 7 instead of 10.
    int32_t char_width_kerned(char c, char previous) override { return previous == 'A' && c == 'V' ? 7 : 10; }
    void draw_string(Lark::Graphics& g, int32_t x, int32_t y, const std::string& text, const Lark::Color& color,
                     const Lark::IntRect& clip) override {
        calls.push_back({x, y, text, color, clip});
        for (size_t i = 0; i < text.size(); ++i)
            for (int py = 0; py < 12; ++py)
                for (int px = 1; px < 9; ++px) {
                    // x moves 10 per character and px runs from 1 to 8, so each block starts one
                    // pixel in and is 8 wide; y starts at y minus ascent, so the y passed in is
                    // the baseline. The graphics translation is added here.
                    const int dx = x + int(g.trans_x) + 10 * int(i) + px, dy = y + int(g.trans_y) - ascent + py;
                    // Pixels outside the clip are skipped, so a canvas shows the clipping that the
                    // spot asked for.
                    if (dx < clip.x || dy < clip.y || dx >= clip.x + clip.width || dy >= clip.y + clip.height)
                        continue;
                    g.get_destination()->fill_rect(Lark::IntRect(dx, dy, 1, 1), color, 0);
                }
    }
    // The copy also takes the recorded calls.
    Lark::Font* duplicate() const override { return new BlockFont(*this); }
    std::vector<Call> calls;
};

struct Canvas {
    Canvas(int w, int h) {
        image.create(w, h);
        image.clear();
    }
    uint32_t at(int x, int y) { return image.get_bits()[y * image.get_width() + x]; }
    // The box of every painted pixel: x, y, width, height (0 size when none).
    Lark::IntRect painted() {
        // The bounds start past any real pixel so that the first painted pixel sets them; an x1
        // still below 0 means nothing was painted.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < image.get_height(); ++y)
            for (int x = 0; x < image.get_width(); ++x)
                if (at(x, y) != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        return x1 < 0 ? Lark::IntRect() : Lark::IntRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
    Lark::MemoryImage image;
};

const Lark::Color red(255, 0, 0, 255);

// Blending may round a channel down by one.
::testing::AssertionResult near_colour(uint32_t actual, uint32_t expected) {
    // All four bytes are compared, alpha included, each within 2.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(StringSpots, DrawNothingUntilSizedThenTheTextWithItsMargins) {
    BlockFont font;
    StringSpot spot;
    spot.set_font(&font);
    spot.set_text("AB");
    spot.set_color(red);
    spot.set_position({5, 5});
    // The width is the 20 pixels of text plus a 10 pixel margin on each side, 40 in all; the
    // height is the font height, 12.
    EXPECT_EQ(spot.text_size(), Dimensions2<int>(40, 12));
    Canvas canvas(100, 40);
    Lark::Graphics g(&canvas.image);
    spot.draw(g);
    // No size has been set yet, so the spot is still 0 wide.
    EXPECT_EQ(canvas.painted().width, 0) << "a spot of width 0 shows nothing";

    spot.set_size(spot.text_size());
    spot.draw(g);
    // Blocks at 10 + 1 .. 10 + 8 and 20 + 1 .. 20 + 8 inside the cached image.
    const Lark::IntRect box = canvas.painted();
    // The block starts at position 5, plus the 10 pixel margin, plus the block's 1 pixel inset.
    EXPECT_EQ(box.x, 5 + 11);
    EXPECT_EQ(box.y, 5);
    // The blocks cover pixels 11 to 18 and 21 to 28 of the text image, so the box is 28 - 11 + 1 =
    // 18 wide.
    EXPECT_EQ(box.width, 18);
    EXPECT_EQ(box.height, 12);
    EXPECT_TRUE(near_colour(canvas.at(5 + 11, 5), 0xFFFF0000u));

    // A narrower spot shows only the left part; centring moves it left.
    Canvas narrow(100, 40);
    Lark::Graphics gn(&narrow.image);
    spot.set_size({25, 12});
    spot.set_centered();
    spot.draw(gn);
    const Lark::IntRect cut = narrow.painted();
    // The expected x fits the spot being moved left by half its width, 25 / 2 = 12 in integers.
    EXPECT_EQ(cut.x, 5 - 12 + 11);
    // The text image is cut at the spot's right edge, 25, so the paint runs from 11 to 24, which
    // is 14 pixels.
    EXPECT_EQ(cut.width, 25 - 11);

    StringSpot empty;
    empty.set_font(&font);
    // Empty text measures 0 by 0, with no margins.
    EXPECT_EQ(empty.text_size(), Dimensions2<int>(0, 0));
}

TEST(StringSpots, RotatedTextStandsUpright) {
    BlockFont font;
    OrientedString flat, upright;
    for (OrientedString* s : {&flat, &upright}) {
        s->set_font(&font);
        s->set_text("ABCD");
        s->set_color(red);
        s->set_position({40, 40});
        s->set_size(s->text_size());
    }
    upright.set_angle(float(M_PI / 2));
    Canvas a(120, 120), b(120, 120);
    Lark::Graphics ga(&a.image), gb(&b.image);
    flat.draw(ga);
    upright.draw(gb);
    const Lark::IntRect wide = a.painted(), tall = b.painted();
    EXPECT_GT(wide.width, wide.height);
    EXPECT_GT(tall.height, tall.width);
    EXPECT_NEAR(tall.height, wide.width, 2);
    // Turned about the middle of the text image.
    EXPECT_NEAR(tall.x + tall.width / 2.0, 40 + 30, 2);
    EXPECT_NEAR(tall.y + tall.height / 2.0, 40 + 6, 2);
}

TEST(TextSpots, LinesBreakAtBlanksAndLongWordsByTheWrapMode) {
    BlockFont font;
    struct Case {
        std::string text;
        int width;
        bool break_long;
        std::vector<std::string> lines;
    };
    const std::string word30(30, 'w');
    // A real newline breaks the line, and a trailing one adds no empty line. A backslash-n pair
    // also breaks the line, a backslash-t pair becomes a blank, and a trailing blank is kept. At
    // width 5 no 10 pixel character fits, yet each line still takes one character after an empty
    // first line.
    const Case cases[] = {
        {"aaaa bbbb cccc", 100, true, {"aaaa bbbb", "cccc"}},
        {word30, 100, true, {std::string(10, 'w'), std::string(10, 'w'), std::string(10, 'w')}},
        {word30, 100, false, {word30}},
        {"ab\n", 100, true, {"ab"}},
        {"ab\\ncd", 100, true, {"ab", "cd"}},
        {"a\\tb", 100, true, {"a b"}},
        {"ab ", 100, true, {"ab "}},
        {"ab", 5, true, {"", "a", "b"}},  // no character fits: the break still moves on
        {"one two\nthree", 60, true, {"one", "two", "three"}},
    };
    // Each case gets a fresh spot. With breaking on, a long word is cut every 10 characters,
    // because 10 times 10 pixels fills the 100 pixel width.
    for (const Case& c : cases) {
        TextSpot spot;
        spot.set_font(&font);
        spot.set_size({c.width, 50});
        spot.set_wrap_mode(c.break_long);
        spot.set_text(c.text);
        EXPECT_EQ(spot.lines(), c.lines) << c.text;
    }
}

TEST(TextSpots, MeasuresAndFitsTheBox) {
    BlockFont font;
    TextSpot spot;
    spot.set_font(&font);
    spot.set_size({100, 10});
    spot.set_text("aaaa bbbb cccc");
    // "aaaa bbbb" is 90 wide and fits in 100, so there are two lines; the 10 pixel box height does
    // not limit the layout.
    EXPECT_EQ(spot.text_size(), Dimensions2<int>(90, 12 + 2 + 12));
    spot.fit_box_to_text();
    EXPECT_EQ(spot.size(), Dimensions2<int>(90, 26));
    EXPECT_EQ(spot.lines(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    // Changing the size lays the text out again for the new width.
    spot.set_size({50, 26});  // a narrower box lays out anew
    EXPECT_EQ(spot.lines(), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
    TextSpot none;
    // Without a font no lines are made.
    none.set_text("x");
    EXPECT_TRUE(none.lines().empty());
}

TEST(TextSpots, TheTypingRevealDrawsVisibleThenFadedCharacters) {
    BlockFont font;
    TextSpot spot;
    spot.set_font(&font);
    spot.set_color(red);
    spot.set_position({5, 7});
    spot.set_size({60, 40});
    spot.set_text("AVxyz qrstu");  // two lines: "AVxyz" and "qrstu"
    Canvas canvas(100, 60);
    Lark::Graphics g(&canvas.image);
    // The translation shows up in the clip but not in the coordinates handed to draw_string.
    g.translate(3, 4);

    spot.draw(g);
    // The 11 characters are 110 wide, more than 60, so they break into two lines at the blank.
    ASSERT_EQ(font.calls.size(), 2u) << "all of the text after set_text";
    EXPECT_EQ(font.calls[0].text, "AVxyz");
    EXPECT_EQ(font.calls[1].text, "qrstu");
    EXPECT_EQ(font.calls[1].y, 7 + 10 + 14);
    // The clip is the translation plus the position, with the spot's width.
    EXPECT_EQ(font.calls[0].clip.x, 3 + 5) << "the clip is the spot's rectangle";
    EXPECT_EQ(font.calls[0].clip.y, 4 + 7);
    EXPECT_EQ(font.calls[0].clip.width, 60);

    font.calls.clear();
    spot.set_visible_characters(1);
    // One visible character, then 6 faded ones at half alpha: "Vxyz" takes 4 of them and "qr" the
    // other 2. The faded alpha is 255 * 0.5, cut to 127.
    spot.set_fade(6, 0.5f);
    spot.draw(g);
    ASSERT_EQ(font.calls.size(), 3u);
    EXPECT_EQ(font.calls[0].text, "A");
    EXPECT_EQ(font.calls[1].text, "Vxyz");
    // Starting at 5, the plain step of 10 is replaced by the kerned step of 7 for "V" after "A": 5
    // + 10 + 7 - 10 = 12.
    EXPECT_EQ(font.calls[1].x, 5 + 10 + 7 - 10) << "kerned after the last shown character";
    EXPECT_EQ(font.calls[1].color.alpha, 127);
    EXPECT_EQ(font.calls[2].text, "qr") << "the fade count goes on on the next line";

    font.calls.clear();
    spot.set_visible_characters(0);
    spot.set_fade(0, 0.5f);
    spot.draw(g);
    EXPECT_TRUE(font.calls.empty());

    font.calls.clear();
    // "ab" is 20 wide, and centring it in 60 adds (60 - 20) / 2 = 20 to the position.
    spot.set_line_centering(1);
    spot.set_text("ab");
    spot.draw(g);
    ASSERT_EQ(font.calls.size(), 1u);
    EXPECT_EQ(font.calls[0].x, 5 + (60 - 20) / 2);
}

// An image of one colour per quarter: the cels of a 2 x 2 strip.
struct QuarterImage {
    QuarterImage() {
        image.create(40, 20);
        uint32_t* bits = image.get_bits();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) bits[y * 40 + x] = colours[(y / 10) * 2 + x / 20];
        image.bits_changed();
        image.set_cel_layout(2, 2);
    }
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    Lark::MemoryImage image;
};

TEST(ImageSpots, CutToTheSpotOrStretchedByTheScale) {
    QuarterImage q;
    ImageSpot spot;
    EXPECT_EQ(spot.image_size(), Dimensions2<int>(0, 0));
    spot.set_image(&q.image);
    // Setting an image leaves the spot's size unchanged.
    EXPECT_EQ(spot.size(), Dimensions2<int>(0, 0)) << "the size is the owner's";
    EXPECT_EQ(spot.image_size(), Dimensions2<int>(40, 20));
    spot.set_position({2, 3});
    spot.set_size({30, 15});
    Canvas canvas(100, 60);
    Lark::Graphics g(&canvas.image);
    spot.draw(g);
    EXPECT_EQ(canvas.painted().width, 30);
    EXPECT_EQ(canvas.painted().height, 15);
    // The image is cut to the 30 by 15 spot, not scaled, so spot pixel (25, 12) is image pixel
    // (25, 12), which lies in quadrant 3.
    EXPECT_TRUE(near_colour(canvas.at(2 + 25, 3 + 12), q.colours[3]));

    Canvas scaled(100, 60);
    Lark::Graphics gs(&scaled.image);
    spot.set_size({20, 10});
    // At scale 2 the 20 by 10 spot shows the whole 40 by 20 image, so spot pixel (30, 15) falls in
    // quadrant 3.
    spot.set_scale(2.0f);
    spot.draw(gs);
    EXPECT_EQ(scaled.painted().width, 40);
    EXPECT_TRUE(near_colour(scaled.at(2 + 30, 3 + 15), q.colours[3])) << "the whole image in twice the spot";

    Canvas hidden(10, 10);
    Lark::Graphics gh(&hidden.image);
    spot.hide();
    spot.draw(gh);
    EXPECT_EQ(hidden.painted().width, 0);
}

TEST(AnimationSpots, FramesFollowTheElapsedTime) {
    QuarterImage q;
    AnimationSpot spot;
    spot.set_image(&q.image);
    // An animation spot takes the size of one cel, 20 by 10.
    EXPECT_EQ(spot.size(), Dimensions2<int>(20, 10));
    EXPECT_EQ(spot.frame_count(), 4);
    spot.set_duration(1.0f);
    EXPECT_EQ(spot.duration_ms(), 1000);
    // The frame time is 1000 ms / 4 frames = 250.
    EXPECT_EQ(spot.frame_time_ms(), 250);
    EXPECT_FALSE(spot.update(0.1f)) << "not playing";
    spot.play();
    // update returns true when the frame changes. 600 / 250 gives frame 2, and in a 2-wide grid
    // that is column 0, row 1, so frame_y is 10.
    EXPECT_TRUE(spot.update(0.6f));
    EXPECT_EQ(spot.elapsed_ms(), 600);
    EXPECT_EQ(spot.current_frame(), 2);
    EXPECT_EQ(spot.frame_x(), 0) << "column 0";
    EXPECT_EQ(spot.frame_y(), 10) << "row 1";
    // 610 ms is still frame 2.
    EXPECT_FALSE(spot.update(0.01f)) << "same frame";

    spot.set_position({5, 5});
    Canvas canvas(60, 40);
    Lark::Graphics g(&canvas.image);
    spot.draw(g);
    EXPECT_TRUE(near_colour(canvas.at(5, 5), q.colours[2]));
    EXPECT_EQ(canvas.painted().width, 20);

    // Exactly at the end it still plays, looped or not: only time past the
    // duration ends (or restarts) the cycle.
    for (bool looped : {false, true}) {
        SCOPED_TRACE(looped ? "looped" : "plain");
        AnimationSpot at_end;
        at_end.set_image(&q.image);
        at_end.set_duration(1.0f);
        at_end.set_looped(looped);
        at_end.play();
        at_end.update(0.6f);
        // 600 + 400 reaches exactly the 1000 ms duration, and the animation goes on playing.
        at_end.update(0.4f);
        EXPECT_TRUE(at_end.is_playing());
        EXPECT_FALSE(at_end.is_finished());
        EXPECT_EQ(at_end.elapsed_ms(), 1000);
        // One millisecond past the end resets the elapsed time to 0. A looped animation plays on
        // and a plain one stops.
        at_end.update(0.001f);
        EXPECT_EQ(at_end.is_playing(), looped);
        EXPECT_EQ(at_end.elapsed_ms(), 0);
    }

    // Past the end a plain animation stops and asks for a redraw.
    EXPECT_TRUE(spot.update(0.5f));
    EXPECT_FALSE(spot.is_playing());
    EXPECT_TRUE(spot.is_finished());
    EXPECT_EQ(spot.elapsed_ms(), 0);
    Canvas after(60, 40);
    Lark::Graphics ga(&after.image);
    spot.draw(ga);
    EXPECT_EQ(after.painted().width, 0) << "drawn only while playing";
}

TEST(AnimationSpots, LoopingBackwardAndUnknownDirections) {
    QuarterImage q;
    AnimationSpot spot;
    spot.set_image(&q.image);
    spot.set_duration(1.0f);
    spot.set_looped(true);
    spot.play();
    // Going past the end of a looped animation resets the elapsed time to 0 rather than carrying
    // the extra 200 ms over.
    spot.update(1.2f);
    EXPECT_TRUE(spot.is_playing());
    EXPECT_EQ(spot.elapsed_ms(), 0);

    // Direction 1 runs backward: 0 minus 100 goes below the start and jumps to 1000.
    spot.set_direction(1);
    spot.update(0.1f);
    EXPECT_EQ(spot.elapsed_ms(), 1000) << "backward past the start starts at the end";
    EXPECT_EQ(spot.frame_y(), 10);
    // 1000 / 250 is index 4, whose row would be 2 in a 2 by 2 grid; the row is held at 1 and the
    // column is 0.
    EXPECT_EQ(spot.frame_x(), 0) << "index 4 of 2 x 2: the row is held at the last one";
    spot.set_looped(false);
    spot.update(1.1f);
    EXPECT_FALSE(spot.is_playing());

    spot.play();
    spot.set_direction(2);
    // Direction 2 throws an exception whose message is exactly "NOT IMPLEMENTED".
    EXPECT_THAT([&] { spot.update(0.1f); }, testing::ThrowsMessage<std::exception>(testing::StrEq("NOT IMPLEMENTED")));

    AnimationSpot early;
    EXPECT_EQ(early.current_frame(), 0) << "no frame time yet: no division";
    early.set_time(0.3f);
    early.play();
    EXPECT_FALSE(early.is_playing()) << "no image: nothing to play";
    early.set_image(&q.image);
    // With a zero duration the frame time is still not zero, so the frame count is never divided
    // by zero.
    early.set_duration(0.0f);
    EXPECT_EQ(early.frame_time_ms(), 100);
}

TEST(AnimationSpots, ScaledFramesStayCentredAndFractionsAreKeptUntilAPlainMove) {
    QuarterImage q;
    AnimationSpot spot;
    spot.set_image(&q.image);
    spot.set_duration(1.0f);
    spot.set_float_position(10.75f, 3.5f);
    EXPECT_EQ(spot.float_position(), Point2<float>(10.75f, 3.5f));
    spot.set_position({10, 3});
    // A plain set_position drops the fractions kept by set_float_position.
    EXPECT_EQ(spot.float_position(), Point2<float>(10.0f, 3.0f));

    spot.set_position({30, 20});
    spot.set_scale(2.0f);
    spot.play();
    Canvas canvas(100, 60);
    Lark::Graphics g(&canvas.image);
    spot.draw(g);
    const Lark::IntRect box = canvas.painted();
    EXPECT_EQ(box.width, 40);
    EXPECT_EQ(box.height, 20);
    EXPECT_EQ(box.x, 30 - 9);  // trunc(((1 - 2) * 20 + 1) / 2)
    // The same rounding on the height gives trunc(((1 - 2) * 10 + 1) / 2), which is trunc(-4.5) =
    // -4.
    EXPECT_EQ(box.y, 20 - 4);

    spot.set_looped(true);
    spot.set_additive();
    spot.set_rotation(0.5f);
    // The clone keeps the image, duration, scale and looping, but not the playing state or the
    // position, which is (0, 0).
    auto copy = spot.clone();
    EXPECT_FALSE(copy->is_playing());
    EXPECT_EQ(copy->image(), &q.image);
    EXPECT_EQ(copy->duration_ms(), 1000);
    EXPECT_EQ(copy->scale(), 2.0f);
    EXPECT_EQ(copy->position(), Point2<int>(0, 0));
    copy->play();
    // 1.5 s is past the 1 s duration, and the copy keeps playing only because looping was copied.
    copy->update(1.5f);
    EXPECT_TRUE(copy->is_playing()) << "looping copied";
}

// Positions from a skin may lie at the ends of the int range: the edges stop
// there instead of wrapping round, and a size set there shrinks to what is
// left.
TEST(BasicSpots, EdgesAtTheIntLimitsStopThere) {
    constexpr int kHigh = std::numeric_limits<int>::max(), kLow = std::numeric_limits<int>::min();
    // At kHigh a width of 100 has no room left and shrinks to 0, and at kHigh - 40 it shrinks to
    // 40. At kLow a negative width would go below the int range, so it stops at 0, while a height
    // of -3 at y 5 stays -3.
    const struct {
        Point2<int> at;
        Dimensions2<int> size, expect;
    } cases[] = {
        {{kHigh, 450}, {100, 30}, {0, 30}},        // the water's x
        {{kHigh - 40, kHigh - 10}, {100, 30}, {40, 10}},
        {{kLow, kLow}, {100, 30}, {100, 30}},      // fits: the edges are below 0
        {{kLow, 5}, {-10, -3}, {0, -3}},           // a negative width stops at the lower limit
        {{12, 34}, {100, 30}, {100, 30}},
    };
    for (const auto& c : cases) {
        ImageSpot moved, sized;
        // moved is given a size first and a position last, and sized the other way round; both
        // orders must clamp to the same size.
        moved.set_size({100, 30});
        moved.set_size(c.size);
        moved.set_position(c.at);
        sized.set_position(c.at);
        sized.set_size(c.size);
        for (const ImageSpot* spot : {&moved, &sized}) {
            // Only the size is clamped; the position always stays as it was set.
            EXPECT_EQ(spot->position(), c.at);
            EXPECT_EQ(spot->size(), c.expect) << c.at.x << "," << c.at.y;
            EXPECT_EQ(spot->width(), c.expect.width);
            EXPECT_EQ(spot->height(), c.expect.height);
        }
    }
}

}  // namespace
