/*
 * Tests CursorManager, which draws the skin's cursor pictures from data/gui/cursors at a hot spot,
 * and SystemCursorSwitch, which hides and shows the system cursor. The fixture routes the
 * framework-cursor getter and setter through a plain field and a recorded list. It writes
 * one-colour TGA pictures and draws the cursors into a transparent 100 x 100 frame, whose painted
 * bounding box shows where a picture landed. The hot spot is either the skin's offset or half the
 * picture's size. When the manager is switched off, kinds are pushed to the framework as numbers
 * instead of being drawn.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "tests/larkui/ui_test_support.h"

namespace {

using tovre::varnok::CursorManager;
using tovre::varnok::SystemCursorSwitch;

// Each colour differs from the 0 the frame is filled with, so painted() finds every pixel a
// picture covered.
constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t green = 0xFF00FF00u;
constexpr uint32_t blue = 0xFF0000FFu;

class Cursors : public ui_test::UiFixture {
protected:
    // Tests set `framework` to make the framework report a cursor, and read framework_set to see
    // which numbers the manager pushed.
    void SetUp() override {
        UiFixture::SetUp();
        cursors.get_framework_cursor = [this] { return framework; };
        cursors.set_framework_cursor = [this](int n) { framework_set.push_back(n); };
    }
    // A w x h picture of one colour as data/gui/cursors/<name>.tga.
    void picture(const std::string& name, int w, int h, uint32_t colour) {
        tga("data/gui/cursors/" + name + ".tga", w, h, [colour](int, int) { return colour; });
    }
    // The frame after drawing the cursors over a transparent 100 x 100 image.
    Lark::MemoryImage frame() {
        Lark::MemoryImage out;
        fill(out, 100, 100, 0);
        Lark::Graphics g(&out);
        cursors.draw(g);
        return out;
    }
    // The painted pixels' bounding box (x, y, w, h) and one pixel's colour.
    static Lark::IntRect painted(Lark::MemoryImage& image) {
        // The box starts inverted, beyond the 100-pixel frame, so the first non-zero pixel sets
        // both corners; x1 still at -1 means nothing was painted.
        int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
        for (int y = 0; y < image.get_height(); ++y)
            for (int x = 0; x < image.get_width(); ++x)
                if (at(image, x, y) != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 < 0) return {};
        // The ends are inclusive, hence the +1: pixels 34..66 give a width of 33.
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    CursorManager cursors;
    int framework = 0;
    std::vector<int> framework_set;
};

TEST_F(Cursors, HotSpotIsTheSkinOffsetOrTheCentreOfThePicture) {
    picture("pointer", 33, 17, red);
    picture("lock_open", 10, 6, green);
    make_skin(R"(<cursors><lock_open offset="3; 4"/></cursors>)");
    cursors.set_enabled(true);
    EXPECT_EQ(cursors.current_kind(), 0);
    // pointer has no skin offset, so the hot spot is the picture's halves in integers: 33 / 2 = 16
    // and 17 / 2 = 8.
    EXPECT_EQ(cursors.hot_spot(), (tovre::math::Point2<int>{16, 8}));
    cursors.set_position({50, 40});
    Lark::MemoryImage out = frame();
    // The corner is the position minus the hot spot: 50 - 16 = 34 and 40 - 8 = 32.
    EXPECT_EQ(painted(out), Lark::IntRect(34, 32, 33, 17));
    EXPECT_TRUE(drawn_as(at(out, 50, 40), red));

    cursors.set_cursor(3);
    EXPECT_EQ(cursors.current_kind(), 3);
    EXPECT_EQ(cursors.hot_spot(), (tovre::math::Point2<int>{3, 4}));
    Lark::MemoryImage second = frame();
    // The offset "3; 4" moves the corner to 50 - 3 = 47 and 40 - 4 = 36.
    EXPECT_EQ(painted(second), Lark::IntRect(47, 36, 10, 6));
    // While the manager is enabled, selecting a kind pushes nothing to the framework.
    EXPECT_TRUE(framework_set.empty());
}

// Offsets at the ends of the int range: the picture's corner stops at the
// int range instead of wrapping round onto the screen (in the second case a
// wrapped corner would land at 21, 31).
TEST_F(Cursors, OffsetsAtTheIntLimitsDrawNothingOnTheScreen) {
    constexpr int kHigh = std::numeric_limits<int>::max(), kLow = std::numeric_limits<int>::min();
    picture("pointer", 8, 8, red);
    picture("lock_open", 8, 8, green);
    make_skin(R"(<cursors><pointer offset="-2147483648; 2147483647"/>)"
              R"(<lock_open offset="2147483647; 2147483647"/></cursors>)");
    cursors.set_enabled(true);
    const struct {
        int kind;
        tovre::math::Point2<int> hot, at;
    } cases[] = {
        {0, {kLow, kHigh}, {50, 40}},
        {3, {kHigh, kHigh}, {kLow + 20, kLow + 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        cursors.set_cursor(c.kind);
        EXPECT_EQ(cursors.hot_spot(), c.hot);
        cursors.set_position(c.at);
        Lark::MemoryImage out = frame();
        EXPECT_EQ(painted(out), Lark::IntRect());
    }
}

TEST_F(Cursors, KindWithoutPictureKeepsItsEntryAndDrawsNothing) {
    picture("pointer", 4, 4, red);
    make_skin("");
    cursors.set_enabled(true);
    cursors.set_position({50, 50});
    cursors.set_cursor(3);
    EXPECT_EQ(cursors.current_kind(), 3);
    ASSERT_TRUE(cursors.cursor_data());
    // Kind 3 has no picture here, yet its entry exists with a null image and a 0, 0 hot spot.
    EXPECT_FALSE(cursors.cursor_data()->image);
    EXPECT_EQ(cursors.hot_spot(), (tovre::math::Point2<int>{0, 0}));
    Lark::MemoryImage out = frame();
    EXPECT_EQ(painted(out), Lark::IntRect());
    // 13 entries, one per kind from 0 (pointer) to 12 (dragging), whether or not a picture loaded.
    EXPECT_EQ(cursors.cursors().size(), 13u);

    // -1 selects no kind, so no entry data is returned.
    cursors.set_cursor(-1);
    EXPECT_EQ(cursors.current_kind(), -1);
    EXPECT_FALSE(cursors.cursor_data());
}

TEST_F(Cursors, FrameworkHandAndDraggingOverrideTheSelectedPicture) {
    picture("magnify", 4, 4, red);
    picture("hand", 4, 4, green);
    picture("dragging", 4, 4, blue);
    make_skin("");
    cursors.set_enabled(true);
    cursors.set_cursor(5);
    cursors.set_position({10, 10});
    const struct {
        int framework;
        uint32_t colour;
    } rows[] = {{0, red}, {1, green}, {2, blue}, {11, red}, {3, 0u}};  // 3 -> "pointer", no picture
    // The framework cursor is read through the getter at draw time, so changing `framework`
    // changes the picture without calling set_cursor. Framework 0 and 11 leave the selected kind 5
    // (red), 1 and 2 force hand and dragging, and 3 forces pointer, which has no picture here.
    for (const auto& row : rows) {
        framework = row.framework;
        Lark::MemoryImage out = frame();
        if (row.colour == 0u) {
            EXPECT_EQ(at(out, 10, 10), 0u) << "framework cursor " << row.framework;
        } else {
            EXPECT_TRUE(drawn_as(at(out, 10, 10), row.colour)) << "framework cursor " << row.framework;
        }
    }
}

TEST_F(Cursors, OffMapsKindsOntoFrameworkCursorsAndDrawsNothing) {
    picture("pointer", 4, 4, red);
    make_skin("");
    // The manager is never enabled, so each kind from -1 to 12 is pushed as a framework number: -1
    // gives 11, 0 and 10 give 0, 11 gives 1, 12 gives 2, and kinds 1..9 give 1.
    for (int kind = -1; kind <= 12; ++kind) cursors.set_cursor(kind);
    EXPECT_EQ(framework_set, (std::vector<int>{11, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2}));
    EXPECT_EQ(cursors.current_kind(), -1);
    cursors.set_position({10, 10});
    Lark::MemoryImage out = frame();
    EXPECT_EQ(painted(out), Lark::IntRect());
}

TEST_F(Cursors, SwitchingOffAndOnReloadsEveryPictureAndSelectsPointer) {
    picture("pointer", 4, 4, red);
    picture("hand", 4, 4, green);
    make_skin("");
    cursors.set_enabled(true);
    cursors.set_cursor(11);
    cursors.set_enabled(false);
    // A disabled manager reports a 0, 0 hot spot.
    EXPECT_EQ(cursors.hot_spot(), (tovre::math::Point2<int>{0, 0}));
    picture("pointer", 6, 2, blue);  // a changed file is read again
    // Without clearing the cache, the old 4 x 4 picture could be drawn instead of the rewritten
    // file.
    tovre::larkui::Skin::primary()->clear_image_cache();
    cursors.set_enabled(true);
    // Enabling again selects pointer, although kind 11 was selected before the switch-off.
    EXPECT_EQ(cursors.current_kind(), 0);
    EXPECT_EQ(cursors.hot_spot(), (tovre::math::Point2<int>{3, 1}));
    cursors.set_position({10, 10});
    Lark::MemoryImage out = frame();
    // The hot spot is 6 / 2 = 3 and 2 / 2 = 1, so the corner is at 10 - 3 = 7 and 10 - 1 = 9.
    EXPECT_EQ(painted(out), Lark::IntRect(7, 9, 6, 2));
}

TEST(CursorKinds, NamesAndFrameworkNumbers) {
    EXPECT_EQ(CursorManager::kind_name(-1), "");
    EXPECT_EQ(CursorManager::kind_name(0), "pointer");
    EXPECT_EQ(CursorManager::kind_name(9), "ghost_inside");
    EXPECT_EQ(CursorManager::kind_name(12), "dragging");
    // Framework numbers back to kinds: 1 and 2 give hand and dragging (11, 12), 11 gives -1, and
    // the other numbers shown give pointer.
    const std::pair<int, int> back[] = {{0, 0}, {1, 11}, {2, 12}, {3, 0}, {10, 0}, {11, -1}, {12, 0}};
    for (auto [number, kind] : back) EXPECT_EQ(CursorManager::kind_from_framework_cursor(number), kind) << number;
}

TEST(SystemCursor, ShowAndHideStayBalanced) {
    std::vector<bool> calls;
    {
        // The show callback is set after construction, so any call the constructor might make is
        // not recorded.
        SystemCursorSwitch sw;
        sw.show = [&](bool shown) { calls.push_back(shown); };
        const Lark::IntRect client(0, 0, 800, 600);
        sw.update(true, tovre::math::Point2<int>{10, 10}, client);   // hide
        // The client rectangle's far edge counts as inside, so (800, 600) keeps the cursor hidden.
        sw.update(true, tovre::math::Point2<int>{800, 600}, client); // edge: still inside
        sw.update(true, std::nullopt, client);                       // unread: nothing
        sw.update(true, tovre::math::Point2<int>{801, 10}, client);  // show
        sw.update(true, tovre::math::Point2<int>{-1, 10}, client);   // already shown
        sw.update(true, tovre::math::Point2<int>{0, 0}, client);     // hide
        sw.update(false, tovre::math::Point2<int>{0, 0}, client);    // off: show
        sw.update(false, tovre::math::Point2<int>{0, 0}, client);
        EXPECT_TRUE(sw.shown());
        sw.update(true, tovre::math::Point2<int>{5, 5}, client);     // hide, then shown at the end
        EXPECT_FALSE(sw.shown());
    }
    // Each change of state is reported once. The last true comes from the switch's destructor,
    // which shows a cursor that the final update had hidden.
    EXPECT_EQ(calls, (std::vector<bool>{false, true, false, true, false, true}));
}

}  // namespace
