/*
 * Checks the static text and image controls: typing reveals text in groups that fade in, fitting
 * wraps the text to a width, and both controls take their text, colour, size, font and image from
 * the skin. A recording font keeps what each draw asks of it, so the tests read back the text
 * runs, their colours and their x positions. The typing state lives in the control's text spot,
 * and the tests read its visible character count after each advance.
 */
#include "larkui/statics.h"

#include <gtest/gtest.h>

#include "framework/font/sys_font.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/spots.h"

namespace {

using namespace tovre::larkui;
using ui_test::RecordingFont;

class Statics : public ui_test::UiFixture {
protected:
    // What a draw of the static text asks of the font.
    std::vector<RecordingFont::Draw> drawn(StaticText& text) {
        // Clearing first keeps draws from an earlier call out of the result; the 400 x 100 target
        // matches the label's width.
        font.draws.clear();
        Lark::MemoryImage image;
        fill(image, 400, 100, 0);
        Lark::Graphics g(&image);
        text.draw(g);
        return font.draws;
    }
    StaticText& typed(const std::string& text) {
        label.set_font(&font);
        // Alpha 200 is the full value the typing fade scales from, so a group halfway through its
        // interval draws at 100.
        label.set_color(Lark::Color(10, 20, 30, 200));
        label.set_dimensions({400, 50});
        label.set_text(text);
        return label;
    }

    RecordingFont font;
    StaticText label;
};

TEST_F(Statics, TypingShowsGroupsThatFadeInOverOneInterval) {
    StaticText& text = typed("abcdefghij");
    // Groups of two characters, one new group every 0.1 seconds; before any advance every run
    // draws at alpha 0.
    text.start_typing(2, 0.1f);
    EXPECT_TRUE(text.is_typing());
    for (const auto& d : drawn(text)) EXPECT_EQ(d.color.alpha, 0) << "nothing shown at first";

    // After 0.25 seconds two whole intervals have passed, so two groups (four characters) are
    // fully shown, and the third group, halfway through its interval, draws at 0.5 * 200 = 100.
    text.advance_typing(0.25f);
    EXPECT_EQ(text.text_spot().visible_characters(), 4);
    const auto draws = drawn(text);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, "abcd");
    EXPECT_EQ(draws[0].color.alpha, 200);
    EXPECT_EQ(draws[1].text, "ef");
    EXPECT_NEAR(draws[1].color.alpha, 100, 1) << "the fifth and sixth at half alpha";
    // At 10 pixels a character the second run starts 4 * 10 = 40 pixels after the first.
    EXPECT_EQ(draws[1].x, draws[0].x + 40);

    // Past the end the text is simply complete.
    text.advance_typing(1.0f);
    const auto done = drawn(text);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done[0].text, "abcdefghij");
    EXPECT_EQ(done[0].color.alpha, 200);
}

TEST_F(Statics, ZeroIntervalOnlyStopsTyping) {
    StaticText& text = typed("abcdefghij");
    text.start_typing(2, 0.1f);
    // 0.15 seconds is one whole interval, so one group of two characters.
    text.advance_typing(0.15f);
    ASSERT_EQ(text.text_spot().visible_characters(), 2);
    // A zero interval does not restart the reveal: it ends typing and leaves the count where it
    // was.
    text.start_typing(3, 0.0f);
    EXPECT_FALSE(text.is_typing());
    text.advance_typing(1.0f);
    EXPECT_EQ(text.text_spot().visible_characters(), 2) << "the reveal stays as it was";
    text.set_text("xyz");
    EXPECT_EQ(text.text_spot().visible_characters(), 3) << "a new text is shown whole";
}

TEST_F(Statics, NewTextWhileTypingStartsAgain) {
    StaticText& text = typed("abcdefghij");
    text.start_typing(2, 0.1f);
    // 0.35 seconds is three whole intervals, so three groups of two.
    text.advance_typing(0.35f);
    ASSERT_EQ(text.text_spot().visible_characters(), 6);
    text.set_text("klmnop");
    EXPECT_EQ(text.text(), "klmnop");
    EXPECT_EQ(text.text_spot().visible_characters(), 0);
    // 0.11 seconds is one whole interval of the restarted reveal.
    text.advance_typing(0.11f);
    EXPECT_EQ(text.text_spot().visible_characters(), 2);
}

TEST_F(Statics, FitToTextBreaksAtTheWidthAndTakesTheTextSize) {
    StaticText& text = typed("aaaaaaaaaa bbbbbbbbbb cccccccccccccccc");
    text.set_dimensions({200, 0});
    // fit_to_text breaks at the set width of 200 and then takes the measured size: the words
    // measure 100, 100 and 160 pixels, and the first two with their space need 210, so each word
    // gets its own line.
    text.fit_to_text();
    // 10 pixels a character: no two words fit in 200 together.
    EXPECT_EQ(text.text_spot().lines().size(), 3u);
    EXPECT_EQ(text.dimensions().width, 160) << "the widest line";
    EXPECT_EQ(text.dimensions().height, 3 * 12);
}

TEST_F(Statics, TextLooksComeFromTheSkin) {
    make_skin(R"(<title dimensions="120; 30" color="1; 2; 3"><font id="Sys"/></title>
                 <plain dimensions="50; 10" color="4; 5; 6; 7"/>
                 <broken dimensions="5; 5"><font id="NoSuchFont"/></broken>)",
              "<title>Welcome</title>",
              R"(<Font path="!sys:DejaVu Sans" id="Sys" size="12"/><Font path="!sys:DejaVu Sans" id="menu/plain/font" size="10"/>)");
    Control panel;
    StaticText title(&panel, "menu/title");
    EXPECT_EQ(title.text(), "Welcome");
    // The node's dimensions size both the control and its text spot.
    EXPECT_EQ(title.dimensions(), (IntSize{120, 30}));
    EXPECT_EQ(title.text_spot().size(), (IntSize{120, 30}));
    EXPECT_EQ(title.parent(), &panel);

    // No text-table entry: the node path; no font id: the node's font resource.
    StaticText plain(nullptr, "menu/plain");
    EXPECT_EQ(plain.text(), "menu/plain");
    EXPECT_EQ(plain.dimensions(), (IntSize{50, 10}));

    // A font id that names no font leaves the text without one.
    StaticText broken(nullptr, "menu/broken");
    EXPECT_EQ(broken.dimensions(), (IntSize{5, 5}));

    // Statics never take events.
    Input input;
    KeyPressEvent key(input, 13, 0);
    EventResult r;
    title.wants_event(r, key);
    EXPECT_FALSE(r.get());
}

TEST_F(Statics, ImageFromTheSkinKeepsTheControlSize) {
    // A 6 x 4 all-green image, larger than the 3 x 2 that the skin node gives the control.
    tga("pics/lamp.tga", 6, 4, [](int, int) { return 0xFF00FF00u; });
    make_skin(R"(<lamp position="2; 3" dimensions="3; 2"/><none dimensions="7; 7"/>)", "",
              R"(<Image id="menu/lamp" path="pics/lamp"/>)");
    StaticImage lamp("menu/lamp");
    EXPECT_EQ(lamp.image_size(), (IntSize{6, 4}));
    EXPECT_EQ(lamp.dimensions(), (IntSize{3, 2})) << "the image is not resized to";
    Lark::MemoryImage out;
    render(lamp, out, 10, 10);
    // Column 2 is the last inside the three-wide control, and column 3 the first outside it.
    EXPECT_TRUE(drawn_as(at(out, 2, 1), 0xFF00FF00u));
    EXPECT_EQ(at(out, 3, 1), 0u) << "cut to the control";

    StaticImage none(nullptr, "menu/none");
    EXPECT_EQ(none.image(), nullptr);
    Lark::MemoryImage picture;
    fill(picture, 9, 5, 0xFF0000FF);
    // Setting an image on a control that has none sizes the control to it, 9 x 5; the later
    // set_dimensions then crops the drawn image to 4 x 4.
    none.set_image(&picture);
    EXPECT_EQ(none.dimensions(), (IntSize{9, 5}));
    none.set_dimensions({4, 4});
    Lark::MemoryImage out2;
    render(none, out2, 10, 10);
    EXPECT_TRUE(drawn_as(at(out2, 3, 3), 0xFF0000FFu));
    EXPECT_EQ(at(out2, 4, 3), 0u) << "the spot follows the control's size";
}

}  // namespace
