// The lessons' tooltips and the overlay screen: the tooltip's layout, the
// centred and pointer builders, the placement at a point near the screen's
// edges, the veil and its clear regions, the overlay's end, the one-time
// close, and the fallback font of a skin without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <limits>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/session_controller.h"
#include "gui/tutor/tutor.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/buttons.h"
#include "larkui/skin.h"
#include "larkui/statics.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/over_base_screen.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
using tovre::larkui::IntPoint;
using tovre::larkui::IntSize;

// Wider than a third of the 800-pixel screen, so at the default width limit it wraps onto several
// lines; the layout test checks the text width against 800 / 3.
const std::string kLong =
    "A long lesson text that the tooltip has to break into several lines, because it is far wider than a third "
    "of the screen, and then some more words so that it surely takes a few lines.";

// Two or three lines: a pointer tooltip of the demo skin (whose box keeps a
// clear band between it and its point) stays below half the screen's height.
const std::string kMedium = "A lesson text that the tooltip breaks into two or three lines.";

// Fourteen copies of kLong joined by spaces. At the default narrow width this is taller than half
// of the 600-pixel screen, and the two-thirds test asserts that before placing it.
const std::string kVeryLong = [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += kLong + " ";
    return s;
}();

// Tests run over the base screen of gui_test::OverBaseScreen. The Tutor is built only when a test
// first asks for it, so tests that never use a tutor do without one.
class TutorTooltipTest : public gui_test::OverBaseScreen {
protected:
    // A tutor without a desktop or mini-game: its clock stands at 0.
    Tutor& tutor() {
        // Built on the first call and reused afterwards; the overlays in these tests take it by
        // reference.
        if (!tutor_) tutor_ = std::make_unique<Tutor>(controller(), nullptr, nullptr);
        return *tutor_;
    }
    // The tutor is released only after the base fixture's teardown, so it outlives whatever that
    // teardown destroys, such as overlays that were built with it and pushed on the controller.
    void TearDown() override {
        OverBaseScreen::TearDown();
        tutor_.reset();
    }
    // Null until tutor() is first called.
    std::unique_ptr<Tutor> tutor_;
};

// ---- layout ----

struct LayoutCase {
    // Skin node the tooltip is built from.
    const char* node;
    // A pointer, so the cases can refer to the file's long strings and to the test's local short
    // text.
    const std::string* text;
    // Zero keeps the tooltip's default width limit, and set_max_width is then never called.
    int max_width;
};

// Worked example with all paddings 6, text 100 x 40 and OK 40 x 20: width max(112, 52) = 112,
// height 6 + 40 + 12 + 20 = 78, and the OK button sits at ((112 - 40) / 2, 52) = (36, 52).
TEST_F(TutorTooltipTest, TheTextSitsAtThePaddingsAndTheOkButtonCentredBelowIt) {
    const std::string short_text = "Hi";
    const LayoutCase cases[] = {
        {"menu/tutor/tooltip", &short_text, 0},
        {"menu/tutor/tooltip", &kLong, 0},
        {"menu/tutor/tooltip_with_pointer", &kLong, 0},
        {"menu/tutor/tooltip_with_pointer", &kLong, 400},
    };
    for (const LayoutCase& c : cases) {
        // Names the node, the text length and the limit, so a failure shows which case broke.
        SCOPED_TRACE(std::string(c.node) + " " + std::to_string(c.text->size()) + " " + std::to_string(c.max_width));
        TutorTooltip tip(c.node);
        tip.set_text(*c.text);
        if (c.max_width) tip.set_max_width(c.max_width);
        const int pl = tip.padding_left(), pt = tip.padding_top(), pr = tip.padding_right(),
                  pb = tip.padding_bottom();
        const IntSize text = tip.text_control().dimensions();
        const IntSize ok = tip.ok_button().dimensions();
        ASSERT_GT(ok.width, 0);
        ASSERT_GT(text.height, 0);
        // With no explicit limit the text is kept within a third of the 800-pixel screen, 266 in
        // integer division.
        EXPECT_LE(text.width, c.max_width ? c.max_width : 800 / 3);
        EXPECT_EQ(tip.text_control().position(), (IntPoint{pl, pt}));
        // The bottom padding counts twice: once between the text and the OK button, and once below
        // the button.
        EXPECT_EQ(tip.dimensions(),
                  (IntSize{std::max(pl + pr + text.width, ok.width + pr + pl), pt + text.height + 2 * pb + ok.height}));
        EXPECT_EQ(tip.ok_button().position(), (IntPoint{(tip.dimensions().width - ok.width) / 2, pt + text.height + pb}));
        EXPECT_EQ(tip.text(), *c.text);
    }
}

// The box runs from (100, 50) to (700, 550), 600 x 500. A 200 x 100 tooltip would land at (100 +
// 200, 50 + 200) = (300, 250).
TEST_F(TutorTooltipTest, APlainTooltipIsCentredInItsBox) {
    const auto tip = make_tooltip(kLong, 100, 50, 700, 550);
    const IntSize d = tip->dimensions();
    EXPECT_EQ(tip->position(), (IntPoint{100 + (600 - d.width) / 2, 50 + (500 - d.height) / 2}));
    EXPECT_EQ(tip->text(), kLong);
}

// ---- placement at a point, margin 20, on an 800 x 600 screen ----

enum class Mirror { none, left_right, top_bottom, both };

// One placement scenario: the text, the point, the mirroring expected and the top-left corner
// expected.
struct PlaceCase {
    const char* name;
    const std::string* text;
    int x, y;
    Mirror mirror;
    // Where its top-left lands, from the placed size (w, h).
    IntPoint (*expected)(int x, int y, int w, int h);
};

// Unmirrored, the box sits up and to the left of the point, with its right edge 20 past it. A 200
// x 80 tooltip at (400, 300) lands at (220, 220). Near an edge it is either pulled in or mirrored,
// depending on the case.
TEST_F(TutorTooltipTest, PlacedAtAPointItPointsFromTheSideThatFits) {
    const std::string short_text = "Look";
    const PlaceCase cases[] = {
        {"bottom-right corner at the point", &kMedium, 400, 300, Mirror::none,
         [](int x, int y, int w, int h) { return IntPoint{x + 20 - w, y - h}; }},
        {"pulled in at the right edge, unmirrored", &short_text, 790, 300, Mirror::none,
         [](int, int y, int w, int h) { return IntPoint{800 - w, y - h}; }},
        {"kept above the bottom edge", &short_text, 400, 650, Mirror::none,
         [](int x, int, int w, int h) { return IntPoint{x + 20 - w, 600 - h}; }},
        {"near the left edge: mirrored left-right", &kMedium, 10, 400, Mirror::left_right,
         [](int x, int y, int, int h) { return IntPoint{x - 20, y - h}; }},
        {"near the top edge: mirrored top-bottom", &kMedium, 400, 10, Mirror::top_bottom,
         [](int x, int y, int w, int) { return IntPoint{x + 20 - w, y}; }},
        {"near the top-left corner: mirrored both ways", &short_text, 5, 5, Mirror::both,
         [](int x, int y, int, int) { return IntPoint{x - 20, y}; }},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TutorTooltip tip("menu/tutor/tooltip_with_pointer");
        tip.set_text(*c.text);
        place_tooltip_at(tip, c.x, c.y, 20);
        // Folds the two flip flags into one Mirror value, so a single comparison checks both of
        // them.
        const Mirror got = tip.is_flipped_horizontally() ? (tip.is_flipped_vertically() ? Mirror::both : Mirror::left_right)
                                                         : (tip.is_flipped_vertically() ? Mirror::top_bottom : Mirror::none);
        EXPECT_EQ(got, c.mirror);
        const IntSize d = tip.dimensions();
        EXPECT_EQ(tip.position(), c.expected(c.x, c.y, d.width, d.height));
        // Placement widens the layout only for a tooltip taller than half the screen. Every case
        // here is shorter, so the limit stays 0.
        EXPECT_EQ(tip.max_width(), 0) << "not laid out wider";
    }
}

// The widened limit is (2 * 800) / 3 = 533. Wider lines need fewer of them, so the tooltip must
// come out shorter than its narrow layout.
TEST_F(TutorTooltipTest, ATooltipTallerThanHalfTheScreenIsLaidOutTwoThirdsWide) {
    TutorTooltip tip("menu/tutor/tooltip_with_pointer");
    tip.set_text(kVeryLong);
    // Precondition: the narrow layout must be taller than 300 for the widening to be triggered at
    // all.
    ASSERT_GT(2 * tip.dimensions().height, 600);
    const int narrow_height = tip.dimensions().height;
    place_tooltip_at(tip, 700, 500, 20);
    EXPECT_EQ(tip.max_width(), (2 * 800) / 3);
    EXPECT_LE(tip.text_control().dimensions().width, (2 * 800) / 3);
    EXPECT_GT(tip.text_control().dimensions().width, 800 / 3);
    EXPECT_LT(tip.dimensions().height, narrow_height);
}

// Mirrored both ways at (5, 5), the box would start at (5 - 20, 5) = (-15, 5), which is off
// screen, so the whole tooltip is moved to (0, 0) instead.
TEST_F(TutorTooltipTest, APointerTooltipThatStillLeavesTheScreenGoesToTheTopLeftCorner) {
    // An empty pointer is passed as the image argument of every call below.
    const boost::shared_ptr<Lark::Image> none;
    const auto corner = make_pointer_tooltip("Look", {5, 5}, {0, 0}, none);
    EXPECT_TRUE(corner->is_flipped_horizontally() && corner->is_flipped_vertically());
    EXPECT_EQ(corner->position(), (IntPoint{0, 0})) << "placed at (-15, 5), outside";
    const auto middle = make_pointer_tooltip("Look", {400, 300}, {0, 0}, none);
    // The right and bottom tooltips reuse this size, since the same text in the same skin lays out
    // to the same dimensions.
    const IntSize d = middle->dimensions();
    EXPECT_EQ(middle->position(), (IntPoint{420 - d.width, 300 - d.height}));
    // Pulled in to end at the right or the bottom edge, it is inside and
    // stays beside its point (a door at the scene's right edge).
    const auto right = make_pointer_tooltip("Look", {800, 361}, {0, 0}, none);
    // Unclamped it would start at 820 - w, so it is pulled in to end at 800. It still stays beside
    // its point at height 361 - h.
    EXPECT_EQ(right->position(), (IntPoint{800 - d.width, 361 - d.height}));
    const auto bottom = make_pointer_tooltip("Look", {400, 650}, {0, 0}, none);
    EXPECT_EQ(bottom->position(), (IntPoint{420 - d.width, 600 - d.height}));
}

// ---- the veil ----

boost::shared_ptr<Lark::MemoryImage> region(int w, int h, const std::vector<uint32_t>& alphas) {
    // Builds a w x h white image whose alpha comes from alphas in row-major order, so alphas needs
    // at least w * h entries.
    boost::shared_ptr<Lark::MemoryImage> image(new Lark::MemoryImage());
    image->create(w, h);
    uint32_t* px = image->get_bits();
    // Alpha goes in the top byte, above the white colour channels 0x00ffffff.
    for (int i = 0; i < w * h; ++i) px[i] = (alphas[std::size_t(i)] << 24) | 0x00ffffffu;
    image->bits_changed();
    return image;
}

// Returns the top byte of the pixel at row-major index y * width + x. Callers must pass
// coordinates inside the image.
uint32_t alpha_at(const Lark::MemoryImage& veil, int x, int y) {
    return const_cast<Lark::MemoryImage&>(veil).get_bits()[std::size_t(y) * std::size_t(veil.get_width()) +
                                                           std::size_t(x)] >>
           24;
}

// The veil matches the 800 x 600 screen, and its shade starts at 0 before any tooltip is added.
TEST_F(TutorTooltipTest, TheVeilIsHalfDarkAndClearedUnderARegionByItsAlpha) {
    EmptyScreen overlay(system(), tutor());
    Lark::MemoryImage& veil = overlay.veil();
    ASSERT_EQ(veil.get_width(), 800);
    ASSERT_EQ(veil.get_height(), 600);
    EXPECT_EQ(overlay.shade(), 0.0f);
    auto tip = std::make_shared<TutorTooltip>("menu/tutor/tooltip_with_pointer");
    // Alphas 255, 128, 64, 0 in a row at (100, 200).
    tip->set_clear_region({100, 200}, region(4, 1, {255, 128, 64, 0}));
    overlay.add_tooltip(tip);
    // The listed values fit a remaining alpha of 128 x (255 - region alpha) / 255, rounded to the
    // nearest integer.
    const struct {
        int x, y;
        uint32_t alpha;
    } expected[] = {
        {100, 200, 0},    // opaque: clear
        {101, 200, 64},   // 127 x 128 / 255 = 63.75
        {102, 200, 96},   // 191 x 128 / 255 = 95.87
        {103, 200, 128},  // transparent: untouched
        {99, 200, 128},   // outside the region
        {0, 0, 128},
        {799, 599, 128},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.x) + ", " + std::to_string(e.y));
        EXPECT_EQ(alpha_at(veil, e.x, e.y), e.alpha);
        // Cutting a clear region changes only the alpha byte: the colour bytes stay black
        // everywhere.
        EXPECT_EQ(veil.get_bits()[std::size_t(e.y) * 800 + std::size_t(e.x)] & 0x00ffffffu, 0u) << "black kept";
    }
    // Adding the tooltip makes the overlay's control its parent.
    EXPECT_EQ(tip->parent(), &overlay.control());
}

// A 2 x 2 region placed at (-1, -1) has only its bottom-right pixel on screen, at (0, 0). Placed
// at (799, 599), only its top-left pixel is on screen.
TEST_F(TutorTooltipTest, ARegionIsClippedAtTheScreenAndNoRegionCutsNothing) {
    Lark::MemoryImage veil;
    veil.create(800, 600);
    // Half-dark black, alpha 128, the same as the overlay's veil.
    std::fill(veil.get_bits(), veil.get_bits() + 800 * 600, 0x80000000u);
    cut_clear_region(veil, -1, -1, *region(2, 2, {255, 255, 255, 255}));
    cut_clear_region(veil, 799, 599, *region(2, 2, {255, 255, 255, 255}));
    EXPECT_EQ(alpha_at(veil, 0, 0), 0u);
    EXPECT_EQ(alpha_at(veil, 1, 0), 128u);
    EXPECT_EQ(alpha_at(veil, 0, 1), 128u);
    EXPECT_EQ(alpha_at(veil, 799, 599), 0u);
    EXPECT_EQ(alpha_at(veil, 798, 599), 128u);

    EmptyScreen overlay(system(), tutor());
    // This tooltip never had set_clear_region called on it, so every veil pixel must stay
    // 0x80000000.
    overlay.add_tooltip(std::make_shared<TutorTooltip>("menu/tutor/tooltip"));
    const uint32_t* px = overlay.veil().get_bits();
    EXPECT_TRUE(std::all_of(px, px + 800 * 600, [](uint32_t p) { return p == 0x80000000u; }));
}

TEST_F(TutorTooltipTest, TheOverlayDimsTheScreenBelowItButForTheClearRegion) {
    step();
    // Reads a pixel of the rendered frame in row-major order on the 800-pixel-wide screen.
    const auto pixel = [&](int x, int y) { return frame.get_bits()[std::size_t(y) * 800 + std::size_t(x)]; };
    // The green channel sits in bits 8 to 15.
    const auto green = [](uint32_t p) { return int((p >> 8) & 0xff); };
    // (50, 550) lies outside the clear region and (700, 550) lies inside it, which spans 680 to
    // 719 across and 530 to 569 down.
    const uint32_t open_before = pixel(50, 550), region_before = pixel(700, 550);
    ASSERT_GT(green(open_before), 20) << "a picture below to dim";
    auto overlay = std::make_shared<EmptyScreen>(system(), tutor());
    auto tip = std::make_shared<TutorTooltip>("menu/tutor/tooltip_with_pointer");
    // 1600 alphas of 255 make the whole 40 x 40 region fully opaque, so the veil is cleared
    // completely there.
    tip->set_clear_region({680, 530}, region(40, 40, std::vector<uint32_t>(1600, 255)));
    overlay->add_tooltip(tip);
    controller().push_modal_screen(overlay);
    step(3);
    ASSERT_EQ(top(), overlay.get());
    // Black at alpha 128 over the picture: each channel about halved.
    EXPECT_NEAR(green(pixel(50, 550)), green(open_before) * 127 / 255, 2);
    EXPECT_EQ(pixel(700, 550), region_before) << "the clear region";
}

// ---- the overlay's end and the one-time close ----

TEST_F(TutorTooltipTest, TheOverlayStaysWhileOneTooltipIsOpenAndPopsInTheStepAfterTheLast) {
    auto overlay = std::make_shared<EmptyScreen>(system(), tutor());
    // Two tooltips, one filling the top half of the screen and one filling the bottom half.
    auto first = make_tooltip("One", 0, 0, 800, 300);
    auto second = make_tooltip("Two", 0, 300, 800, 600);
    overlay->add_tooltip(first);
    overlay->add_tooltip(second);
    controller().push_modal_screen(overlay);
    step(2);
    ASSERT_EQ(top(), overlay.get());
    first->close();
    step(3);
    EXPECT_EQ(top(), overlay.get()) << "one tooltip is still open";
    // Minus infinity means no lesson end has been recorded yet.
    EXPECT_EQ(tutor().last_lesson_end(), -std::numeric_limits<float>::infinity());
    second->close();
    // Closing the last tooltip does not pop the overlay straight away; that waits for a later
    // step.
    EXPECT_EQ(top(), overlay.get());
    step();
    // The tutor's clock stands at 0, so the end is recorded as 0.
    EXPECT_EQ(tutor().last_lesson_end(), 0.0f) << "the lesson ended, on the tutor's clock";
    step();
    // The step after that removes the overlay, and the base screen is on top again.
    EXPECT_EQ(top(), base());
}

TEST_F(TutorTooltipTest, ClosingActsOnceAndAClosedTooltipStaysInItsLessonsList) {
    struct OneTooltip : TutorLesson {
        // 30 is the number that mark_done later records with the campaign player.
        OneTooltip() : TutorLesson(30) {}
        // Offers whatever tooltip next holds at the time of the call.
        TutorTooltipList due_tooltips() override { return {next}; }
        TutorTooltipPtr next;
    };
    // A player, so that the lesson is not done.
    auto learner = boost::make_shared<core::Profile>("Learner");
    learner->set_campaign_player(boost::make_shared<core::CampaignPlayer>());
    controller().session().set_profile(learner);
    OneTooltip lesson;
    lesson.attach(tutor());
    ASSERT_TRUE(lesson.not_done());
    int closed = 0;
    lesson.next = make_tooltip("Once", 0, 0, 800, 600);
    lesson.next->set_on_close([&] { ++closed; });
    // A parent for the tooltip, so the test can check that closing detaches it.
    tovre::larkui::Control holder;
    holder.add_child(*lesson.next);
    // Taking the due tooltip also counts as showing it, which makes has_shown_tooltip true.
    ASSERT_EQ(lesson.take_tooltips().size(), 1u);
    ASSERT_TRUE(lesson.has_shown_tooltip());

    lesson.next->close();  // the player's OK
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(lesson.next->closed());
    EXPECT_FALSE(lesson.next->is_enabled());
    EXPECT_FALSE(lesson.next->is_shown());
    EXPECT_EQ(lesson.next->parent(), nullptr);
    // Its only shown tooltip is closed, so no shown tooltip remains, even though shown() still
    // lists it.
    EXPECT_FALSE(lesson.has_shown_tooltip());
    EXPECT_EQ(lesson.shown().size(), 1u) << "it stays in the lesson's list";
    // Neither a second close nor close_tooltips fires the on-close callback again; close_tooltips
    // does empty the lesson's list.
    lesson.next->close();
    lesson.close_tooltips();
    EXPECT_EQ(closed, 1) << "no second call back";
    EXPECT_TRUE(lesson.shown().empty());
    // Once the lesson is marked done, the campaign player records lesson 30 and take_tooltips
    // offers nothing more.
    lesson.mark_done();
    EXPECT_TRUE(controller().session().profile()->campaign_player()->is_lesson_done(30));
    EXPECT_TRUE(lesson.take_tooltips().empty());
}

TEST_F(TutorTooltipTest, AMissingTextShowsItsKey) {
    // A lookup for a missing key returns the key itself as the text.
    EXPECT_EQ(tovre::larkui::Skin::primary()->text("menu/tutor/no_such_lesson"), "menu/tutor/no_such_lesson");
    TutorTooltip tip("menu/tutor/tooltip_with_pointer");
    EXPECT_FALSE(tip.uses_fallback_font()) << "the demo skin has the font";
}

// ---- a skin without a font resource ----

class TutorTooltipFallback : public gui_test::TempGuiFixture {};

// Builds a temporary skin whose resource group declares only the frame and OK images and no font,
// then checks that the tooltip's text still lays out.
TEST_F(TutorTooltipFallback, ATooltipWithoutAFontResourceWritesInTheSansSerifSystemFont) {
    picture("data/frame.tga", 32, 32, 0xFFE0D0B0u);
    picture("data/ok.tga", 40, 20, 0xFF806040u);
    make_skins(R"(<tutor><tooltip><border left="6" top="6" right="6" bottom="6"/><text color="10; 20; 30"/>
                    <ok position="0; 0" dimensions="40; 20"><normal color="0; 0; 0"/><active color="0; 0; 0"/>
                      <selected color="0; 0; 0"/><disabled color="0; 0; 0"/></ok></tooltip></tutor>)",
               R"(<tutor><tooltip><text>Plain words</text></tooltip></tutor>)", "",
               R"(<Resources id="Common">
                    <Image id="menu/tutor/tooltip" path="data/frame"/>
                    <Image id="menu/tutor/tooltip/ok/normal" path="data/ok"/>
                  </Resources>)");
    // On failure, the resource loader's error text is printed alongside the assertion.
    ASSERT_TRUE(resources->load_group("Common")) << resources->get_error_text();
    TutorTooltip tip("menu/tutor/tooltip");
    // Without a font resource the tooltip switches to its fallback font, yet it still shows the
    // skin's text.
    EXPECT_TRUE(tip.uses_fallback_font());
    EXPECT_EQ(tip.text(), "Plain words");
    EXPECT_GT(tip.text_control().dimensions().width, 0) << "the text is measured in the fallback font";
    EXPECT_GT(tip.text_control().dimensions().height, 0);
}

}  // namespace
