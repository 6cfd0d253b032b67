// The edit mode: points removed by a press and added by a release, the mode
// label, the tooth outlines and the points file.
#include <gtest/gtest.h>

#include "framework/font/font.h"
#include "tovre/config/config_document.h"
#include "tests/common/log_capture.h"
#include "tests/gears/gears_test_support.h"

namespace {

using namespace gears_test;

using GearsEdit = GearsFixture;

// Puts the loose gear i on point p and lets it settle there.
void put_on_point(Gears& g, std::size_t i, std::size_t p) {
    // The gear is set on the point itself, attach_gear is called, and then up to 300 steps, 9.6 s,
    // let it settle. The bound ends the loop even if the gear never attaches, and callers do not
    // check the state.
    Gear& each = gear(g, i);
    each.position = g.impl().points[p].position;
    g.impl().attach_gear(each);
    for (int k = 0; k < 300 && each.state != State::attached; ++k) g.update(0.032f);
}

// Positions in index order, compared whole against a case's expected points.
std::vector<Point2f> positions(const Gears& g) {
    std::vector<Point2f> result;
    for (const auto& p : g.impl().points) result.push_back(p.position);
    return result;
}

TEST_F(GearsEdit, APressRemovesEveryFreePointButStartAndFinish) {
    struct Case {
        const char* what;
        std::vector<std::string> points;
        std::string start, finish;
        int occupied;  // a point that holds a loose gear, or -1
        std::vector<Point2f> left;
        unsigned start_after, finish_after;
    };
    // The first case keeps points 0, 1 and the occupied point 4 at (400;300). In the second case
    // the start point comes out as index 0 and the finish point as index 1. In the third case the
    // finish point, index 2, becomes index 1.
    const Case cases[] = {
        {"free points around an occupied one",
         {"100;100", "600;100", "200;300", "300;300", "400;300", "500;300"}, "0", "1", 4,
         {{100, 100}, {600, 100}, {400, 300}}, 0, 1},
        {"the start point last", {"100;300", "600;100", "200;300", "100;100"}, "3", "1", -1,
         {{100, 100}, {600, 100}}, 0, 1},
        {"the finish point last", {"100;100", "300;300", "600;100"}, "0", "2", -1, {{100, 100}, {600, 100}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeSpec spec;
        spec.points = c.points;
        spec.start_point = c.start, spec.finish_point = c.finish;
        // One loose 10-tooth gear, index 2 in the gear list, for put_on_point to use.
        spec.types = {{"g10", "10", "1"}};
        const auto g = game(spec);
        if (c.occupied >= 0) put_on_point(*g, 2, static_cast<std::size_t>(c.occupied));
        g->set_mode(Gears::edit_mode);
        point_at({10.0f, 500.0f});
        EXPECT_FALSE(g->on_select_press()) << "no gear there";
        EXPECT_EQ(positions(*g), c.left);
        EXPECT_EQ(g->impl().settings().start_point, c.start_after);
        EXPECT_EQ(g->impl().start_point, static_cast<int>(c.start_after)) << "the game's copy too";
        EXPECT_EQ(g->impl().settings().finish_point, c.finish_after);
        // The start gear keeps turning from its new index.
        const float before = gear(*g, 0).angle;
        g->update(0.1f);
        EXPECT_NEAR(gear(*g, 0).angle, before + 0.1f, 1e-6f);
    }
}

// Three points; catching the gear that sits on point 2 leaves two at once, before any release.
TEST_F(GearsEdit, CatchingAGearOffAPointRemovesThePointAtOnce) {
    NodeSpec spec;
    spec.points = {"100;100", "600;100", "300;300"};
    spec.types = {{"g10", "10", "1"}};
    const auto g = game(spec);
    put_on_point(*g, 2, 2);
    g->set_mode(Gears::edit_mode);
    point_at({300.0f, 300.0f});
    EXPECT_TRUE(g->on_select_press());
    EXPECT_EQ(gear(*g, 2).state, State::detaching);
    EXPECT_EQ(g->impl().points.size(), 2u);
}

TEST_F(GearsEdit, AReleaseWithoutADropTargetPlacesAnAxisUnderTheGear) {
    NodeSpec spec;
    spec.points = {"100;100", "600;100"};
    spec.types = {{"g10", "10", "2"}};
    const auto g = game(spec);
    g->set_mode(Gears::edit_mode);
    Gear& loose = gear(*g, 2);
    drag(*g, loose.position, {300.0f, 300.0f});
    ASSERT_EQ(g->impl().points.size(), 3u);
    // from holds where the gear was released, and the new point is put exactly there.
    EXPECT_EQ(g->impl().points[2].position, loose.from) << "the point is where the gear was released";
    EXPECT_EQ(loose.state, State::attaching);

    // Too near another axis: the point is added, the gear stays loose, and
    // the next press removes the point again.
    Gear& other = gear(*g, 3);
    // The second loose gear is released 5 px from the new axis. That is too near to take the gear,
    // yet a point is still added.
    drag(*g, other.position, {305.0f, 300.0f});
    ASSERT_EQ(g->impl().points.size(), 4u);
    EXPECT_EQ(other.state, State::free);
    EXPECT_TRUE(g->impl().points[3].is_free());
    // (10;500) holds no gear, so this press only clears the free points the earlier release added.
    point_at({10.0f, 500.0f});
    g->on_select_press();
    EXPECT_EQ(g->impl().points.size(), 3u);

    // In play mode a release without a target adds nothing.
    g->set_mode(Gears::play_mode);
    drag(*g, other.position, {450.0f, 450.0f});
    EXPECT_EQ(g->impl().points.size(), 3u);
}

class GearsLabel : public GearsFixture {
protected:
    // app_config is shared by the whole application, so the debug switch is turned off again
    // before the next test runs.
    ~GearsLabel() override { set_cheating(false); }
    static void set_cheating(bool on) {
        tovre::larkui::app_config().set_bool("debug/@cheating", on);
        // The flag is set, then the values are loaded again from the config.
        tovre::larkui::app_config().load_values();
    }
    // The top-left corner of the board as drawn.
    std::vector<std::uint32_t> corner(Gears& g) {
        // A 60 x 30 black picture, 1800 pixels, compared whole and not pixel by pixel with
        // tolerance.
        Lark::MemoryImage picture;
        varnok_test::set_pixels(picture, 60, 30, {}, 0xFF000000u);
        Lark::Graphics graphics(&picture);
        g.draw(graphics);
        return std::vector<std::uint32_t>(picture.get_bits(), picture.get_bits() + 60 * 30);
    }
    // A text as DebugFont writes it in white at (0, font height).
    static std::vector<std::uint32_t> expected(const std::string& text) {
        Lark::MemoryImage picture;
        varnok_test::set_pixels(picture, 60, 30, {}, 0xFF000000u);
        Lark::Graphics graphics(&picture);
        Lark::Font* font = tovre::larkui::Skin::primary()->font("DebugFont");
        graphics.set_font(font);
        graphics.set_color(Lark::Color(255, 255, 255));
        // The text's y is the font height, so its top stays inside the 30-pixel corner.
        graphics.draw_string(text, 0, font->get_height());
        return std::vector<std::uint32_t>(picture.get_bits(), picture.get_bits() + 60 * 30);
    }
};

TEST_F(GearsLabel, TheModeShowsInTheCornerOnlyWithTheDebugSwitch) {
    const auto g = game(NodeSpec());
    const std::vector<std::uint32_t> black(60 * 30, 0xFF000000u);
    EXPECT_EQ(corner(*g), black) << "no label without the debug switch";
    set_cheating(true);
    const auto play = expected("play");
    const auto edit = expected("edit");
    // These guards make sure the equality checks below can fail. A label drawn as nothing, or the
    // same for both modes, would pass them otherwise.
    ASSERT_NE(play, black);
    ASSERT_NE(play, edit);
    EXPECT_EQ(corner(*g), play);
    g->set_mode(Gears::edit_mode);
    EXPECT_EQ(corner(*g), edit);
    g->set_mode(Gears::play_mode);
    EXPECT_EQ(corner(*g), play);
}

TEST_F(GearsEdit, OutlinesAreBuiltOnFirstUseAndKept) {
    NodeSpec spec;
    spec.points = {"100;100", "600;100"};
    const auto g = game(spec);
    Gear& start = gear(*g, 0);
    Lark::MemoryImage picture;
    varnok_test::set_pixels(picture, 200, 200, {}, 0xFF000000u);
    Lark::Graphics graphics(&picture);
    g->draw(graphics);
    // No outline exists until outlines are switched on and a draw asks for one.
    EXPECT_FALSE(start.outline_image);
    g->toggle_outlines();
    EXPECT_TRUE(g->outlines_shown());
    g->draw(graphics);
    ASSERT_TRUE(start.outline_image);
    // The address is kept so the next draw can show that the outline was reused, not built again.
    const Lark::MemoryImage* built = start.outline_image.get();
    g->draw(graphics);
    EXPECT_EQ(start.outline_image.get(), built);

    // Side 2 trunc(R) + 2; the centre mark and tooth 0's base corner at angle 0.
    const float R = g->impl().settings().outer_radius(0), r = g->impl().settings().pitch_radius(0);
    // For example, R = 19.6 gives a side of 2 * 19 + 2 = 40.
    const int side = 2 * static_cast<int>(R) + 2;
    ASSERT_EQ(start.outline_image->get_width(), side);
    // near_colour allows for blending at the edges of the drawn marks.
    EXPECT_PRED2(near_colour, varnok_test::pixel_at(*start.outline_image, side / 2 - 1, side / 2 - 1), 0xFFFFFFFFu);
    EXPECT_PRED2(near_colour, varnok_test::pixel_at(*start.outline_image, side / 2 + static_cast<int>(r), side / 2),
                 0xFFFFFFFFu);
    // A pixel 3 px from the centre lies inside the gear and stays fully transparent.
    EXPECT_EQ(varnok_test::pixel_at(*start.outline_image, side / 2 + 3, side / 2), 0u) << "inside the gear";
    g->toggle_outlines();
    EXPECT_FALSE(g->outlines_shown());
}

TEST_F(GearsEdit, ThePointsFileHasTheFormOfTheSettingsNode) {
    NodeSpec spec;
    spec.points = {"120;45.5", "300;200"};
    spec.types = {{"a", "10", "0"}, {"b", "12", "0"}, {"c", "14", "0"}};
    spec.start_point = "0", spec.start_gear = "2", spec.speed = "1.5", spec.finish_point = "1", spec.finish_gear = "0";
    const auto g = game(spec);
    ASSERT_TRUE(g->write_points(dir.path("gears_points.xml")));
    // Each point is written as "x; y" with shortest numbers, so 45.5 stays 45.5 and 120 loses its
    // fraction.
    EXPECT_EQ(dir.read("gears_points.xml"),
              "<points\n"
              "  point0 = \"120; 45.5\"\n"
              "  point1 = \"300; 200\"\n"
              "/>\n"
              "\n"
              "<ends>\n"
              "  <start point=\"0\" gear=\"2\" speed = \"1.5\"/>\n"
              "  <finish point=\"1\" gear=\"0\"/>\n"
              "</ends>\n");

    // Six significant digits; points added in edit mode are written too.
    g->impl().add_point({1.2345678f, 1234567.0f});
    ASSERT_TRUE(g->write_points(dir.path("gears_points.xml")));
    // 1.2345678 is written as 1.23457 and 1234567 as 1.23457e+06.
    EXPECT_NE(dir.read("gears_points.xml").find("  point2 = \"1.23457; 1.23457e+06\"\n"), std::string::npos);

    // A file that cannot be written: false and a log line; nothing replaced.
    varnok_test::LogCapture log;
    // Writing a file below taken/gears_points.xml makes that path a directory, so it cannot be
    // opened as the points file.
    dir.write("taken/gears_points.xml/keep", "x");
    EXPECT_FALSE(g->write_points(dir.path("taken/gears_points.xml")));
    EXPECT_NE(log.text().find("Cannot write the gears points file"), std::string::npos) << log.text();
    // The file inside that directory still reads "x": a failed write leaves what was there.
    EXPECT_EQ(dir.read("taken/gears_points.xml/keep"), "x");
}

}  // namespace
