// The menu scenery over a small skin of one-colour pictures: what it builds
// from the skin, the lamps' copies, the owl's blinks, the spider's flight
// from the pointer and its twitches, the title stars and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/menus/menu_scenery.h"
#include "gui/app/movable_animation_spot.h"
#include "tests/common/log_capture.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/menu_test_data.h"

namespace {

using tovre::math::Point2;
using tovre::varnok::gui::MenuScenery;
using Spider = MenuScenery::Spider;

// Far from everything the scene reacts to.
const Point2<int> kAway{0, 0};

// Fixture that writes the test skin into its temporary folder and builds the scenery from it;
// scene is declared after cache, so it is destroyed first.
class SceneryTest : public gui_test::TempGuiFixture {
protected:
    // Writes each one-colour picture of the test data first, then registers the skin, the texts
    // and the Common resources that name them.
    void make_menu_skin(const menu_test::SkinOptions& options = {}) {
        menu_test::write_pictures([this](const menu_test::Picture& p) { picture(p.file, p.width, p.height, p.argb); });
        make_skins(menu_test::skin(options), menu_test::texts(), "",
                   "<Resources id=\"Common\">" + menu_test::resources() + "</Resources>");
    }
    // Replaces any scene from an earlier call; options turn parts of the skin off, as lamp0 in the
    // next tests.
    MenuScenery& build(const menu_test::SkinOptions& options = {}) {
        make_menu_skin(options);
        scene = std::make_unique<MenuScenery>(cache);
        return *scene;
    }

    // Off the spider, 9 pixels right of its centre.
    static Point2<int> beside(const MenuScenery& s) {
        // position() is the top-left corner of the 10 x 10 picture, so +5 reaches its centre.
        const Point2<int> at = s.spider().spot.position();
        // Example: a spider at (586, 342) gives (600, 347), right of its edge at 596 yet 9 from
        // its centre 591, below the 10 that keeps it fleeing (see the rest test).
        return {at.x + 5 + 9, at.y + 5};
    }

    tovre::varnok::core::ImagesCache cache;
    // Held by pointer so that build() can replace the scene between cases.
    std::unique_ptr<MenuScenery> scene;
};

// The glow's cel is 20 pixels, so a lamp's copy is 20 x scale wide and its top-left is its place
// minus half that size.
TEST_F(SceneryTest, LampsAreScaledDimmedCopiesCentredOnTheirPlaces) {
    const MenuScenery& s = build();
    ASSERT_EQ(s.lamps().size(), 2u);
    struct Want {
        int size, x, y, alpha;
    };
    // lamp0 at (110, 283) with scale 0.5, lamp1 at (545, 313) with scale 1.
    const Want want[] = {{10, 105, 278, 127}, {20, 535, 303, 255}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const MenuScenery::Lamp& lamp = s.lamps()[i];
        EXPECT_EQ(lamp.image->get_width(), want[i].size);
        EXPECT_EQ(lamp.image->get_height(), want[i].size) << "one frame of the two-cel strip";
        EXPECT_EQ(lamp.spot->image(), lamp.image.get());
        EXPECT_EQ(lamp.spot->position(), (Point2<int>{want[i].x, want[i].y}));
        EXPECT_TRUE(lamp.spot->is_playing());
        // Index (size / 2) x (size + 1) is row size / 2, column size / 2, the middle pixel; for
        // size 10 that is 5 x 11 = 55.
        const uint32_t middle = lamp.image->get_bits()[size_t(want[i].size / 2) * size_t(want[i].size + 1)];
        // A margin of 2 absorbs rounding in the scaled copy.
        EXPECT_NEAR(int(middle >> 24), want[i].alpha, 2) << std::hex << middle;
    }
}

// Lamps stand or fall with lamp0: without it lamp1 is not built either, while water, fog, spider
// and stars still are.
TEST_F(SceneryTest, WithoutLampZeroThereAreNoLampsAndTheRestIsBuilt) {
    menu_test::SkinOptions options;
    options.lamp0 = false;  // lamp1 is still in the skin
    const MenuScenery& s = build(options);
    EXPECT_TRUE(s.lamps().empty());
    EXPECT_TRUE(s.water().is_playing());
    EXPECT_EQ(s.water().frame_count(), 4);
    EXPECT_EQ(s.water().position(), (Point2<int>{240, 450}));
    EXPECT_TRUE(s.fog().is_playing());
    EXPECT_EQ(s.fog().frame_count(), 2);
    EXPECT_EQ(s.spider().home, (Point2<int>{586, 342}));
    EXPECT_EQ(s.spider().web.size(), (tovre::math::Dimensions2<int>{2, menu_test::kWebHeight}));
    EXPECT_EQ(s.title_stars().emitters.size(), 1u);
}

// Skin numbers at the edges. A lamp whose scale asks for a copy beyond the
// picture limit (the glow's cel is 20 pixels) or of a negative size is left
// out with a logged error; positions at the ends of the int range stop
// there instead of wrapping round.
TEST_F(SceneryTest, OutlandishSkinNumbersGiveNoGiantCopiesAndNoWrappedEdges) {
    // Each case swaps one tag of the skin and says how many lamps must be built and whether an
    // error must be logged.
    constexpr int kHigh = std::numeric_limits<int>::max(), kLow = std::numeric_limits<int>::min();
    const std::string lamp1 = R"(<lamp1 position="545; 313" scale="1"/>)";
    const std::string water = R"(<water position="240; 450")";
    const struct {
        const char* what;
        std::string from, to;
        size_t lamps;
        bool logged;
    } cases[] = {
        {"scale 666", lamp1, R"(<lamp1 position="545; 313" scale="666"/>)", 1, true},
        {"scale 1e30", lamp1, R"(<lamp1 position="545; 313" scale="1e30"/>)", 1, true},
        {"one pixel past the limit", lamp1, R"(<lamp1 position="545; 313" scale="204.85"/>)", 1, true},
        {"a negative scale", lamp1, R"(<lamp1 position="545; 313" scale="-1"/>)", 1, true},
        {"a lamp centred at the smallest int", lamp1, R"(<lamp1 position="-2147483648; 313" scale="1"/>)", 2, false},
        {"water at the largest int", water, R"(<water position="2147483647; 450")", 2, false},
    };
    // Every case rebuilds skin, pictures and scene from nothing so that no value leaks between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The values the last case's skin registered go with it.
        language.load_file("");
        common.load_file("");
        menu_test::write_pictures([this](const menu_test::Picture& p) { picture(p.file, p.width, p.height, p.argb); });
        std::string skin = menu_test::skin();
        // Guards the replace below, which would misbehave with npos.
        ASSERT_NE(skin.find(c.from), std::string::npos);
        skin.replace(skin.find(c.from), c.from.size(), c.to);
        make_skins(skin, menu_test::texts(), "", "<Resources id=\"Common\">" + menu_test::resources() + "</Resources>");
        // Captures only from here on, so only messages of building the scene are checked.
        varnok_test::LogCapture log;
        MenuScenery s(cache);
        ASSERT_EQ(s.lamps().size(), c.lamps);
        EXPECT_EQ(log.text().find("is left out") != std::string::npos, c.logged) << log.text();
        // Whatever was built stays within the glow's 20-pixel cel, even when a case keeps both
        // lamps.
        for (const MenuScenery::Lamp& lamp : s.lamps()) EXPECT_LE(lamp.image->get_width(), 20);
        if (c.to.find("-2147483648") != std::string::npos) {
            // Lamp1 keeps index 1 because lamp0 is still there; its x stays at the smallest int
            // rather than wrapping below it, while y is 313 minus half of 20.
            EXPECT_EQ(s.lamps()[1].spot->position(), (Point2<int>{kLow, 313 - 10}));
        }
        if (c.to.find("2147483647") != std::string::npos) {
            // The left edge keeps the largest int and the width shrinks to 0 instead of the right
            // edge overflowing.
            EXPECT_EQ(s.water().left(), kHigh);
            EXPECT_EQ(s.water().width(), 0) << "the right edge stops at the int range";
        }
        // Extreme positions must also survive a step and a draw into a small 80 x 60 target.
        s.update(0.1f, kAway, true);
        Lark::MemoryImage out(nullptr);
        out.create(80, 60);
        Lark::Graphics g(&out);
        s.draw(g);
        // The skins and the cache are process-wide, so they are emptied before the next case loads
        // its own.
        tovre::larkui::Skin::destroy_primary();
        tovre::larkui::Skin::destroy_secondary();
        cache.clear();
    }
}

TEST_F(SceneryTest, AMissingPictureLeavesItsPartOutAndTheRestIsBuiltAndDrawn) {
    make_menu_skin();
    // The picture is removed after the skin is written but before the scene is built, so only the
    // owl's eyes lack an image.
    std::remove(dir.path("data/gui/effects/mainmenu/owl_eyes.tga").c_str());
    MenuScenery s(cache);
    EXPECT_EQ(s.owl().spot.image(), nullptr);
    EXPECT_TRUE(s.water().is_playing());
    EXPECT_EQ(s.water().frame_count(), 4);
    // The first blink falls within 3 to 8 s, so 10 s makes the owl start a blink with no picture.
    s.update(10.0f, kAway, true);  // past the owl's next blink
    Lark::MemoryImage out(nullptr);
    out.create(800, 600);
    Lark::Graphics g(&out);
    s.draw(g);
}

TEST_F(SceneryTest, TheOwlBlinksOnceAtRandomIntervals) {
    MenuScenery& s = build();
    // The first blink is drawn between 3 and 8 s after the start.
    const float first = s.owl().next_blink;
    EXPECT_GE(first, 3.0f);
    EXPECT_LE(first, 8.0f);
    EXPECT_FALSE(s.owl().spot.is_playing()) << "dark until the first blink";
    float t = 0.0f;
    // Stops one step before elapsed would reach the blink, so every step checked here must leave
    // the owl dark.
    while (s.owl().elapsed + 0.05f < first) {
        s.update(0.05f, kAway, false);
        t += 0.05f;
        ASSERT_FALSE(s.owl().spot.is_playing()) << t;
    }
    // This step carries elapsed past next_blink and starts the strip.
    s.update(0.05f, kAway, false);
    ASSERT_TRUE(s.owl().spot.is_playing());
    // The next blink is drawn anew, again 3 to 8 s after the current time.
    const float gap = s.owl().next_blink - s.owl().elapsed;
    EXPECT_GE(gap, 3.0f);
    EXPECT_LE(gap, 8.0f);
    // Ten steps of 0.05 s make 0.5 s, more than the strip's 0.4 s, and it does not loop.
    for (int i = 0; i < 10; ++i) s.update(0.05f, kAway, false);  // the 0.4 s strip runs once
    EXPECT_FALSE(s.owl().spot.is_playing());
}

// The spider (10 x 10, home (586, 342)) on a thread of 40: it climbs at most
// to 342 - 30 = 312 and descends at most to its home.
TEST_F(SceneryTest, TheSpiderFleesThePointerAsTheRulesSay) {
    // One touch per case; the expected state is compared with the Spider enum values.
    struct Case {
        const char* what;
        float start_y;      // where the spider hangs when touched
        int touch_dy;       // pointer below the spider's top
        int state;          // what the touch makes of it
    };
    const Case cases[] = {
        {"upper half at home: always climbs", 342, 2, Spider::climbing},
        {"lower half at home, 0.75 x thread > h + rest: climbs", 342, 8, Spider::climbing},
        {"upper half at the top: room below, descends", 312, 1, Spider::descending},
        {"lower half at the top: no room above, descends", 312, 8, Spider::descending},
        {"upper half in the middle, room below > h + dy: descends", 320, 2, Spider::descending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuScenery& s = build();
        // Drive it up to the start height: a touch on its upper half makes
        // it climb, and it goes on while the pointer stays within one
        // spider height of its centre.
        if (c.start_y < 342) {
            // (591, 343) is the spider's centre x and 1 pixel below its top at home: the upper
            // half, so it climbs.
            s.update(0.0f, {591, 343}, false);
            while (s.spider().spot.float_position().y > c.start_y) s.update(0.01f, beside(s), false);
        }
        const Point2<int> at = s.spider().spot.position();
        // A zero-length step: only the touch decides the state, the spider does not move.
        s.update(0.0f, {at.x + 5, at.y + c.touch_dy}, false);
        EXPECT_EQ(s.spider().state, c.state);
        EXPECT_EQ(s.spider().shown_image(), s.spider().images[c.state].get());
        const float before = s.spider().spot.float_position().y;
        // 0.1 s at 60 pixels per second moves 6 pixels, clamped to 312..342; from home a climb
        // ends at 336, from the top a descent at 318.
        s.update(0.1f, {at.x + 5, at.y + c.touch_dy}, false);
        const float after = s.spider().spot.float_position().y;
        if (c.state == Spider::climbing) EXPECT_FLOAT_EQ(after, std::max(before - 6.0f, 312.0f));
        else EXPECT_FLOAT_EQ(after, std::min(before + 6.0f, 342.0f));
        EXPECT_EQ(s.spider().spot.left(), 586) << "x never changes";
        // The thread is shortened by whole pixels climbed: at 336 it is kWebHeight - trunc(6) =
        // kWebHeight - 6.
        EXPECT_EQ(s.spider().web.height(), menu_test::kWebHeight - int(std::trunc(342.0f - after)))
            << "the thread follows the spider";
    }
}

TEST_F(SceneryTest, TheSpiderRestsOnlyOnceThePointerIsMoreThanItsHeightAway) {
    MenuScenery& s = build();
    // 1 pixel below the top at home is the upper half, so it climbs.
    s.update(0.1f, {591, 343}, false);  // upper half: climbs
    ASSERT_EQ(s.spider().state, Spider::climbing);
    const Point2<int> at = s.spider().spot.position();
    const int cx = at.x + 5, cy = at.y + 5;
    // Exactly 10 pixels from the centre, equal to the spider's height: not more, so it keeps
    // fleeing.
    s.update(0.1f, {cx + 10, cy}, false);  // exactly one height away
    EXPECT_EQ(s.spider().state, Spider::climbing) << "still fleeing";
    const Point2<int> moved = s.spider().spot.position();
    EXPECT_LT(moved.y, at.y);
    // 11 pixels from the new centre, more than its height, so it comes to rest.
    s.update(0.1f, {moved.x + 5 + 11, moved.y + 5}, false);
    EXPECT_EQ(s.spider().state, Spider::resting);
    // A rest schedules the next twitch 2 to 5 s ahead.
    const float gap = s.spider().next_twitch - s.spider().elapsed;
    EXPECT_GE(gap, 2.0f);
    EXPECT_LE(gap, 5.0f);
    const float y = s.spider().spot.float_position().y;
    s.update(0.1f, kAway, false);
    EXPECT_FLOAT_EQ(s.spider().spot.float_position().y, y) << "resting: no movement";
    // Index 0 is the resting picture.
    EXPECT_EQ(s.spider().shown_image(), s.spider().images[0].get());
}

TEST_F(SceneryTest, ATwitchShowsItsImagesWithoutStoppingTheClimbAndATouchEndsIt) {
    MenuScenery& s = build();
    // At rest until the twitch is due, then a touch on the upper half in
    // the step that starts it: the spider climbs while it twitches.
    while (s.spider().elapsed + 0.01f < s.spider().next_twitch) s.update(0.01f, kAway, false);
    // -1 marks no twitch in progress.
    ASSERT_EQ(s.spider().twitch_step, -1);
    // This step reaches next_twitch and also touches the upper half, so a twitch and a climb start
    // together.
    s.update(0.01f, {591, 343}, false);
    ASSERT_EQ(s.spider().twitch_step, 0);
    ASSERT_EQ(s.spider().state, Spider::climbing);
    // Picture index per twitch step: rest, 1, rest, 2, rest.
    const int sequence[] = {0, 1, 0, 2, 0};
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(s.spider().twitch_step, step);
        EXPECT_EQ(s.spider().spot.image(), s.spider().images[sequence[step]].get());
        const float y = s.spider().spot.float_position().y;
        // Each 0.12 s step climbs 0.12 x 60 = 7.2 pixels until the top at 312 stops it.
        s.update(0.12f, beside(s), false);
        EXPECT_FLOAT_EQ(s.spider().spot.float_position().y, std::max(y - 0.12f * 60.0f, 312.0f)) << "climbing on";
    }
    // Five steps of 0.12 s, 0.6 s in all, end the twitch and give back the climbing picture.
    EXPECT_EQ(s.spider().twitch_step, -1) << "five steps of 0.12 s";
    EXPECT_EQ(s.spider().spot.image(), s.spider().images[Spider::climbing].get());

    // The next twitch, ended at once by a touch.
    while (s.spider().twitch_step == -1) s.update(0.05f, kAway, false);
    const Point2<int> at = s.spider().spot.position();
    // 8 below its top is the lower half; the touch ends the twitch and the picture follows the new
    // state.
    s.update(0.01f, {at.x + 5, at.y + 8}, false);
    EXPECT_EQ(s.spider().twitch_step, -1);
    EXPECT_EQ(s.spider().spot.image(), s.spider().images[s.spider().state].get());
}

TEST_F(SceneryTest, TitleStarsComeOnlyWithThreeDAndThreePerStepOfThirtyThreeMilliseconds) {
    struct Case {
        float dt;
        bool three_d;
        size_t stars;
    };
    // 0.009 s gives no star, 0.02 s two, 0.033 s three, and without 3D there are none.
    const Case cases[] = {{0.009f, true, 0}, {0.02f, true, 2}, {0.033f, true, 3}, {0.033f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dt << (c.three_d ? " 3D" : " no 3D"));
        // Emptied so that holds() below sees only what this case loaded.
        cache.clear();
        MenuScenery& s = build();
        s.update(c.dt, kAway, c.three_d);
        EXPECT_EQ(s.title_stars().enabled, c.three_d);
        EXPECT_EQ(s.title_stars().emitters[0].stars.size(), c.stars);
        EXPECT_EQ(cache.holds("data\\Gui\\Effects\\MainMenu\\title_star"), c.three_d)
            << "the star picture is needed only with 3D";
    }
}

TEST_F(SceneryTest, StarsRiseFromTheTitleLineAndGoWhenTheirStripEnds) {
    MenuScenery& s = build();
    s.update(0.033f, kAway, true);
    const auto& stars = s.title_stars().emitters[0].stars;
    ASSERT_EQ(stars.size(), 3u);
    // Every star's cel centre lies on the title outline, the line y = 100 between x 100 and 150.
    for (const auto& star : stars) {
        const Point2<float> at = star->float_position();
        const float cx = at.x + menu_test::kStarCel / 2.0f, cy = at.y + menu_test::kStarCel / 2.0f;
        EXPECT_GE(cx, 100.0f);
        EXPECT_LE(cx, 150.0f);
        EXPECT_FLOAT_EQ(cy, 100.0f) << "the outline is the line y = 100";
        // rise = 50 / 4 x weight (4 or 4.8) over the strip's 1 s.
        EXPECT_TRUE(star->velocity.y == -50.0f || std::abs(star->velocity.y + 60.0f) < 1e-4f) << star->velocity.y;
        EXPECT_EQ(star->velocity.x, 0.0f);
    }
    const auto first = stars.front();
    const float y = first->float_position().y;
    // 0.009 s, like the first case above, is too short for a new star; the old ones move by
    // velocity x dt.
    s.update(0.009f, kAway, true);  // no new star
    EXPECT_NEAR(first->float_position().y, y + first->velocity.y * 0.009f, 1e-3f);
    ASSERT_EQ(stars.size(), 3u);
    // 0.033 + 0.009 + 0.9 = 0.942 s, still under the strip's 1 s.
    for (int i = 0; i < 100; ++i) s.update(0.009f, kAway, true);  // 0.9 s: still alive
    EXPECT_EQ(stars.size(), 3u);
    // Another 0.135 s brings the total to 1.077 s, past the strip, so all three stars are gone;
    // stars is a reference and sees the change.
    for (int i = 0; i < 15; ++i) s.update(0.009f, kAway, true);
    EXPECT_TRUE(stars.empty()) << "removed once their one-second strip is over";
}

TEST_F(SceneryTest, DrawsTheCornerPicturesTheSpiderAndItsThread) {
    MenuScenery& s = build();
    s.update(0.0f, kAway, false);
    // The target's alpha is forced opaque in at() so that only colours are compared.
    Lark::MemoryImage out;
    out.create(800, 600);
    Lark::Graphics g(&out);
    s.draw(g);
    auto at = [&](int x, int y) { return out.get_bits()[size_t(y) * 800 + size_t(x)] | 0xFF000000u; };
    // Compares the three colour bytes within 1 each; the alpha byte at shift 24 is skipped.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1) return false;
        return true;
    };
    // The tree is 30 x 40 in the lower right corner: (770, 560) and (799, 599) are on it, column
    // 769 is not.
    EXPECT_TRUE(near(at(800 - 30, 600 - 40), menu_test::kTreeColour)) << "tree in the lower right corner";
    EXPECT_TRUE(near(at(799, 599), menu_test::kTreeColour));
    EXPECT_FALSE(near(at(800 - 31, 599), menu_test::kTreeColour));
    // The bridge covers the bottom 10 rows from x 0: (0, 590) and (19, 599) are on it, row 589 is
    // not.
    EXPECT_TRUE(near(at(0, 590), menu_test::kBridgeColour)) << "bridge in the lower left corner";
    EXPECT_TRUE(near(at(19, 599), menu_test::kBridgeColour));
    EXPECT_FALSE(near(at(0, 589), menu_test::kBridgeColour));
    EXPECT_TRUE(near(at(586, 342), menu_test::kSpiderColours[0])) << "the spider at home";
    // (590, 302) lies in the spider's columns 586..595 and 40 rows above its home, where the
    // thread starts.
    EXPECT_TRUE(near(at(590, 302), 0xFFC0C0C0u)) << "the thread";
}

TEST_F(SceneryTest, MovableSpotsAccelerateAndMove) {
    make_menu_skin();
    Lark::MemoryImage* star = cache.skin_image("data\\Gui\\Effects\\MainMenu\\title_star").get();
    // Two cels side by side, so one cel is half the picture wide.
    star->set_cel_layout(2, 1);
    tovre::varnok::gui::MovableAnimationSpot spot(star, {50.0f, 60.0f}, 1.0f, true, true, true);
    // The given point (50, 60) is the cel centre; the stored top-left is 2 pixels up and left of
    // it.
    EXPECT_EQ(spot.float_position(), (Point2<float>{48.0f, 58.0f})) << "its cel centred on the point";
    EXPECT_TRUE(spot.is_playing());
    spot.update(0.5f);
    EXPECT_EQ(spot.float_position(), (Point2<float>{48.0f, 58.0f})) << "no velocity, no movement";
    spot.velocity = {10.0f, 0.0f};
    spot.acceleration = {0.0f, -4.0f};
    // Velocity is updated first and then moves the spot: vy = 0 - 4 x 0.5 = -2, x = 48 + 10 x 0.5
    // = 53, y = 58 - 2 x 0.5 = 57.
    spot.update(0.5f);
    EXPECT_FLOAT_EQ(spot.velocity.y, -2.0f);
    EXPECT_FLOAT_EQ(spot.float_position().x, 53.0f);
    EXPECT_FLOAT_EQ(spot.float_position().y, 57.0f);
}

}  // namespace
