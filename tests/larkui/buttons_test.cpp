// Buttons: the press and release state machine, the input mask, the shared
// style of text buttons, the check button's toggle and the state sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/larkui/fake_sound.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/buttons.h"
#include "larkui/sound_helpers.h"

namespace {

using namespace tovre::larkui;

// The fixture gives each test a shared Input for building events and a SoundApp whose sounds
// record which sound paths were asked for.
class Buttons : public ui_test::UiFixture {
protected:
    void TearDown() override {
        // Sounds are stopped before the base fixture tears down its services.
        stop_all_sounds();
        UiFixture::TearDown();
    }

    // Sends one event at (x, y) and answers whether the button consumed it.
    template <class E, class... A>
    bool send(BasicButton& b, int x, int y, A... args) {
        // The position is set on the shared Input before the event is built from it.
        input.set_position(x, y);
        E event(input, args...);
        EventResult wanted;
        b.wants_event(wanted, event);
        // Every event sent through here must be wanted, so move, press and release are only used
        // for cursor events. The key event is checked directly.
        EXPECT_TRUE(wanted.get());
        EventResult r;
        b.handle_event(r, event);
        return r.get();
    }
    bool move(BasicButton& b, int x, int y) { return send<PositionEvent>(b, x, y, std::pair<int, int>(0, 0)); }
    bool press(BasicButton& b, int x, int y) { return send<SelectPressEvent>(b, x, y); }
    bool release(BasicButton& b, int x, int y) { return send<SelectReleaseEvent>(b, x, y); }

    Input input;
    sound_test::SoundApp sound;
};

// The sound path "snd/%state%.wav" is asked for as "data\\snd\\" followed by the state name, with
// no extension.
TEST_F(Buttons, PressInsideReleaseOutsidePlaysSelectedThenDeselectedAndDoesNotClick) {
    make_skin(R"(<ok position="10; 10" dimensions="20; 10"><sound path="snd/%state%.wav"/></ok>)");
    ImagePushButton ok(nullptr, "menu/ok");
    EXPECT_TRUE(ok.widget()->hand_cursor);
    int clicks = 0;
    ok.set_on_click([&] { ++clicks; });
    EXPECT_TRUE(move(ok, 15, 15));
    EXPECT_TRUE(ok.is_activated());
    EXPECT_TRUE(press(ok, 15, 15));
    EXPECT_TRUE(ok.is_pressed());
    // A move outside while pressed is not consumed, yet it still deactivates the button.
    EXPECT_FALSE(move(ok, 50, 50));
    EXPECT_FALSE(ok.is_activated());
    // A release is consumed while a press is active, even when it happens outside.
    EXPECT_TRUE(release(ok, 50, 50));
    EXPECT_FALSE(ok.is_pressed());
    EXPECT_EQ(clicks, 0);
    const std::vector<std::string> expected = {"data\\snd\\activated", "data\\snd\\selected",
                                               "data\\snd\\deactivated", "data\\snd\\deselected"};
    EXPECT_EQ(sound.sounds->asked, expected);
    // Pressed and released inside: one click.
    move(ok, 12, 12);
    press(ok, 12, 12);
    // The button covers x 10..29 and y 10..19, so (29, 19) is its last pixel and the release still
    // counts as inside.
    EXPECT_TRUE(release(ok, 29, 19));
    EXPECT_EQ(clicks, 1);
    // A release with nothing pressed is not taken.
    EXPECT_FALSE(release(ok, 12, 12));
    // A second press inside ends the press without a click.
    press(ok, 12, 12);
    // A press while already pressed ends the press, plays "deselected" and does not click.
    press(ok, 12, 12);
    EXPECT_FALSE(ok.is_pressed());
    EXPECT_EQ(sound.sounds->asked.back(), "data\\snd\\deselected");
    EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, AnEventTakenByAnotherControlDeactivatesButNeverActivates) {
    make_skin(R"(<ok position="0; 0" dimensions="20; 10"/>)");
    ImagePushButton ok(nullptr, "menu/ok");
    Control other;
    input.set_position(5, 5);
    PositionEvent taken(input, {0, 0});
    // The event is marked as taken by another control. The button may lose activation from it but
    // never gains it, and the result stays false.
    taken.set_consumer(&other);
    EventResult r;
    ok.handle_event(r, taken);
    EXPECT_FALSE(ok.is_activated());
    EXPECT_FALSE(r.get());
    move(ok, 5, 5);
    ASSERT_TRUE(ok.is_activated());
    ok.handle_event(r, taken);
    EXPECT_FALSE(ok.is_activated());
    // Keys are not cursor events: not wanted.
    KeyPressEvent key(input, 13, 0);
    EventResult wanted;
    ok.wants_event(wanted, key);
    EXPECT_FALSE(wanted.get());
}

TEST_F(Buttons, TheInputMaskLeavesTransparentPixelsOutAndNeverReadsBeyondIt) {
    // A 4 x 2 mask for a 6 x 4 button: opaque left half, transparent right.
    tga("mask.tga", 4, 2, [](int x, int) { return x < 2 ? 0xFF000000u : 0x00FFFFFFu; });
    make_skin(R"(<b position="100; 50" dimensions="6; 4"/>)", "",
              R"(<Image id="menu/b/input_mask" path="mask.tga"/>)");
    ImagePushButton b(nullptr, "menu/b");
    ASSERT_TRUE(b.has_input_mask());
    struct Case {
        int x, y;
        bool hit;
    };
    // Local points (0, 0) and (1, 0) fall on opaque mask pixels. Columns 2 and 3 are transparent,
    // and x 4..5 lie beyond the 4 pixel wide mask. (100, 53) is at local y 3, past the mask's 2
    // rows, so it misses even in the opaque column.
    for (const Case& c : {Case{100, 50, true}, Case{101, 50, true}, Case{102, 50, false}, Case{103, 50, false},
                          Case{104, 50, false}, Case{105, 53, false}, Case{99, 50, false}, Case{100, 53, false}})
        EXPECT_EQ(b.hit_test(IntPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // On a transparent pixel the move and the press are both refused, so the button neither
    // activates nor presses.
    EXPECT_FALSE(move(b, 102, 50));
    EXPECT_FALSE(b.is_activated());
    EXPECT_FALSE(press(b, 102, 50));
    EXPECT_FALSE(b.is_pressed());
}

TEST_F(Buttons, ATextButtonTakesItsLooksFromTheStyleTypeAndItsPlaceFromItsNode) {
    tga("n.tga", 4, 4, [](int, int) { return 0xFF00FF00u; });
    tga("a.tga", 4, 4, [](int, int) { return 0xFFFF0000u; });
    make_skin(R"(<buttons><simple dimensions="80; 20" sound_path="snd/%state%.ogg">
                   <normal color="1; 2; 3"/><active color="4; 5; 6"/><font/></simple></buttons>
                 <go type="simple" position="30; 40" text_path="go"/>)",
              R"(<buttons><go>Go!</go></buttons>)",
              R"(<Image id="menu/buttons/simple/normal" path="n.tga"/><Image id="menu/buttons/simple/active" path="a.tga"/>)");
    ui_test::RecordingFont font;
    // The node's type picks the style menu/buttons/simple, which gives the size and sound path.
    // The node gives the position and a text_path that is looked up under buttons/ in the text
    // table.
    ImageTextPushButton go(nullptr, "menu/go");
    EXPECT_EQ(go.style(), "menu/buttons/simple");
    EXPECT_EQ(go.position(), IntPoint(30, 40));
    EXPECT_EQ(go.dimensions(), IntSize(80, 20));
    EXPECT_EQ(go.text(), "Go!");
    EXPECT_EQ(go.sound_path(), "snd/%state%.ogg");
    EXPECT_NE(go.state_image(ImageTextPushButton::normal), nullptr);
    // No image is registered for the selected state, so it reports null.
    EXPECT_EQ(go.state_image(ImageTextPushButton::selected), nullptr);
    EXPECT_EQ(go.state_color(ImageTextPushButton::active), Lark::Color(4, 5, 6));
    move(go, 35, 45);
    EXPECT_EQ(go.state(), ImageTextPushButton::active);
    press(go, 35, 45);
    EXPECT_EQ(go.state(), ImageTextPushButton::selected);
    release(go, 35, 45);
    EXPECT_EQ(go.state(), ImageTextPushButton::active);
    move(go, 0, 0);
    EXPECT_EQ(go.state(), ImageTextPushButton::normal);
    // The style's sound_path is asked for as written with backslashes, without the "data\\" prefix
    // that the <sound> element's path received.
    EXPECT_EQ(sound.sounds->asked.front(), "snd\\activated");
    // Drawn: the state's image stretched over the button.
    Lark::MemoryImage out;
    // Rendering draws the button from the image origin. The normal state's green image is
    // stretched over x 0..79 and y 0..19, and (80, 20) stays empty.
    render(go, out, 120, 80);
    EXPECT_TRUE(drawn_as(at(out, 0, 0), 0xFF00FF00u));
    EXPECT_TRUE(drawn_as(at(out, 79, 19), 0xFF00FF00u));
    EXPECT_EQ(at(out, 80, 20), 0u);
}

TEST_F(Buttons, ACheckButtonTogglesOncePerClickWithItsCheckedImages) {
    tga("u.tga", 2, 2, [](int, int) { return 0xFF0000FFu; });
    tga("c.tga", 2, 2, [](int, int) { return 0xFFFF0000u; });
    make_skin(R"(<c position="0; 0" dimensions="10; 10"/>)", "",
              R"(<Image id="menu/c/normal" path="u.tga"/><Image id="menu/c/checked-normal" path="c.tga"/>)");
    ImageCheckButton c(nullptr, "menu/c");
    EXPECT_FALSE(c.is_tunable());
    std::vector<bool> toggles;
    int clicks = 0;
    c.set_on_toggle([&](bool on) { toggles.push_back(on); });
    c.set_on_click([&] {
        ++clicks;
        // Each click must already see its own toggle, which shows on_toggle runs before on_click.
        EXPECT_EQ(toggles.size(), std::size_t(clicks)) << "the toggle comes before the click";
    });
    // A press alone does not toggle.
    press(c, 5, 5);
    EXPECT_TRUE(toggles.empty());
    release(c, 5, 5);
    EXPECT_EQ(toggles, std::vector<bool>{true});
    EXPECT_TRUE(c.is_checked());
    // Released outside: toggled all the same, no click.
    press(c, 5, 5);
    // A release outside still toggles, to false, but does not click.
    release(c, 50, 50);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks, 1);
    // Setting the current value calls nothing.
    c.set_checked(false);
    EXPECT_EQ(toggles.size(), 2u);
    c.set_checked(true);
    EXPECT_EQ(c.current_image(), c.state_image(4));
    EXPECT_EQ(toggles.back(), true);
}

}  // namespace
