// The darkness layer's light: the software cut (grey threshold, complete
// opening) and the additive 3D light, both clipped at the screen's edges
// exactly where an unclipped light would fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/graphics.h"
#include "gui/app/game_files.h"
#include "gui/play/lighting.h"
#include "tovre/config/config_document.h"
#include "larkui/skin.h"
#include "logic/geometry.h"
#include "logic/inventory.h"
#include "logic/objs_data.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using tovre::varnok::gui::Lighting;
namespace lg = tovre::varnok::logic;

// Packs the four channels into one word, alpha in the top byte: argb(200, 10, 20, 30) is
// 0xC80A141E. Each channel is expected in 0..255; a larger one would spill into the next byte.
uint32_t argb(int a, int r, int g, int b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A w x h image of one colour.
Lark::MemoryImage filled(int w, int h, uint32_t colour) {
    // The bits are written one by one below, then bits_changed() is called, as every test here
    // does after writing through get_bits().
    Lark::MemoryImage image;
    image.create(w, h);
    uint32_t* bits = image.get_bits();
    for (int i = 0; i < w * h; ++i) bits[i] = colour;
    image.set_image_mode(true, true);
    image.bits_changed();
    return image;
}

// Row-major read with no bounds check, so callers keep x and y inside the image: (3, 3) of an
// 8-wide image is index 27.
uint32_t pixel(Lark::MemoryImage& image, int x, int y) { return image.get_bits()[y * image.get_width() + x]; }

// The settings these rules read (threshold, screen size) hold zero until
// loaded: take their values whatever ran before in this process.
void load_settings() { tovre::larkui::app_config().load_values(); }

// Both boundaries sit where r+g+b reaches 90: grey 30 (30+30+30) and red 90 open, while grey 29
// (87) and red 89 stay closed. White checks the top of the range.
TEST(LightingSoftware, GreyThirtyOpensCompletelyTwentyNineDoesNot) {
    load_settings();
    const struct {
        int r, g, b;
        bool opens;
    } cases[] = {{30, 30, 30, true}, {29, 29, 29, false}, {90, 0, 0, true}, {89, 0, 0, false}, {255, 255, 255, true}};
    for (const auto& c : cases) {
        // A 2 x 2 light at (3, 3) covers (3, 3) to (4, 4), so (2, 3) just left of it must keep the
        // layer's alpha of 200. Only the alpha may change, never the colour 10, 20, 30.
        Lark::MemoryImage dark = filled(8, 8, argb(200, 10, 20, 30));
        Lark::MemoryImage light = filled(2, 2, argb(255, c.r, c.g, c.b));
        Lighting::apply_light(dark, light, 3, 3, true);
        const uint32_t p = pixel(dark, 3, 3);
        EXPECT_EQ(p >> 24, c.opens ? 0u : 200u) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(p & 0xffffffu, argb(0, 10, 20, 30)) << "the colour stays";
        EXPECT_EQ(pixel(dark, 2, 3) >> 24, 200u) << "outside the light";
    }
}

// The places put the bright pixel at (0, 0), (0, 4), (6, 0) and, unclipped, (5, 3), so the left
// and top clips are checked at each corner against a light that needs no clip.
TEST(LightingClip, ALightPastTheLeftOrTopEdgeOpensWhereAnUnclippedOneWould) {
    load_settings();
    // One bright pixel at (2, 1) of the light; the light placed at (x, y).
    const struct {
        int x, y;
    } places[] = {{-2, -1}, {-2, 3}, {4, -1}, {3, 2}};
    for (bool software : {true, false}) {
        for (const auto& at : places) {
            Lark::MemoryImage dark = filled(8, 8, argb(255, 0, 0, 0));
            Lark::MemoryImage light = filled(4, 3, argb(255, 0, 0, 0));
            // Only the pixel at (2, 1) of the 4 x 3 light is bright; every other pixel is black.
            light.get_bits()[1 * 4 + 2] = argb(255, 120, 120, 120);
            light.bits_changed();
            Lighting::apply_light(dark, light, at.x, at.y, software);
            // Where the bright pixel must land: the placement plus its offset (2, 1) inside the
            // light.
            const int ex = at.x + 2, ey = at.y + 1;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint32_t p = pixel(dark, x, y);
                    // The software cut opens by zeroing alpha; the 3D light adds colour to the
                    // black layer. Each mode's sign of light differs, and exactly one of the 64
                    // pixels may show it.
                    const bool lit = software ? (p >> 24) == 0 : (p & 0xffffffu) != 0;
                    EXPECT_EQ(lit, x == ex && y == ey)
                        << (software ? "software" : "3D") << " light at " << at.x << "," << at.y << ": pixel " << x
                        << "," << y;
                }
        }
    }
}

// Drawing the layer with the light cut in on the fly must give the same pixels as cutting a copy
// with apply_light and drawing that copy whole. (-20, 5) and (41, 3) put the 12-wide light fully
// off the 40-wide layer, and the others cut it at one edge or corner.
TEST(LightingSoftware, TheTorchDrawnInPartsShowsTheCutLayerDrawnWhole) {
    load_settings();
    // A layer of varied alpha and colour, a light with a bright round middle.
    const int w = 40, h = 30, n = 12;
    Lark::MemoryImage layer = filled(w, h, 0);
    // Alpha and colour differ from pixel to pixel, so a part drawn at a wrong offset changes the
    // result.
    for (int i = 0; i < w * h; ++i) layer.get_bits()[i] = argb(i * 7 % 256, i % 200, i * 3 % 256, 90);
    layer.bits_changed();
    Lark::MemoryImage light = filled(n, n, argb(255, 0, 0, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if ((x - 6) * (x - 6) + (y - 6) * (y - 6) < 20)
                light.get_bits()[y * n + x] = argb(255, 200, 200, 200);
            else if ((x * y) % 3 != 1)  // scattered pixels just at and just under the threshold
                light.get_bits()[y * n + x] = (x + y) % 2 ? argb(255, 30, 30, 30) : argb(255, 29, 29, 29);
    light.bits_changed();
    const struct {
        int x, y;
    } places[] = {{10, 8}, {-5, -4}, {33, 24}, {-3, 20}, {35, -7}, {0, 0}, {-20, 5}, {41, 3}};
    for (bool opaque_canvas : {false, true}) {
        for (const auto& at : places) {
            const auto canvas = [&] {
                Lark::MemoryImage c = filled(w, h, 0);
                for (int i = 0; i < w * h; ++i) c.get_bits()[i] = argb(opaque_canvas ? 255 : 100 + i % 150, 250 - i % 250, 60, i % 256);
                // Each placement runs once on a translucent canvas and once on an opaque one.
                c.set_image_mode(!opaque_canvas, !opaque_canvas);
                c.bits_changed();
                return c;
            };
            Lark::MemoryImage expected = canvas(), drawn = canvas();
            // The cut is done on a copy, so layer stays uncut for draw_with_software_light.
            Lark::MemoryImage cut(layer);
            cut.set_image_mode(true, true);
            Lighting::apply_light(cut, light, at.x, at.y, true);
            Lark::Graphics(&expected).draw_image(&cut, 0, 0);
            Lark::Graphics g(&drawn);
            Lighting::draw_with_software_light(g, layer, light, at.x, at.y);
            const std::vector<uint32_t> e(expected.get_bits(), expected.get_bits() + w * h);
            const std::vector<uint32_t> d(drawn.get_bits(), drawn.get_bits() + w * h);
            EXPECT_EQ(d, e) << "light at " << at.x << "," << at.y << (opaque_canvas ? " on an opaque canvas" : "");
            Lark::MemoryImage fresh = canvas();
            // If neither drawing did anything, both results would still match. Differing from a
            // fresh canvas shows that the layer was really drawn.
            EXPECT_NE(d, std::vector<uint32_t>(fresh.get_bits(), fresh.get_bits() + w * h)) << "the layer is drawn";
        }
    }
}

// The dark demo level on its game screen.
class DarkLevelTest : public gui_test::GameScreenFixture {
protected:
    // Every test starts in software lighting on an 800 x 600 canvas, whatever the user settings
    // held before.
    void SetUp() override {
        GameScreenFixture::SetUp();
        // The resource root the application sets from "data/@path".
        tovre::varnok::set_resource_root("Data/");
        tovre::larkui::user_config().set_bool("screen/@acceleration_3d", false);
        canvas.create(800, 600);
    }
    // 3D is switched off before the fixture's own teardown, so a test that turned it on leaves it
    // off for the next one. The resource root is cleared last.
    void TearDown() override {
        tovre::larkui::user_config().set_bool("screen/@acceleration_3d", false);
        GameScreenFixture::TearDown();
        tovre::varnok::set_resource_root("");
    }
    Lighting& light() { return desktop().lighting(); }
    void draw() {
        Lark::Graphics g(&canvas);
        light().draw(g);
    }
    // The alpha of the shown layer at a point.
    int alpha_at(int x, int y) { return static_cast<int>(pixel(*light().shown(), x, y) >> 24); }
    std::vector<uint32_t> layer_pixels() {
        Lark::MemoryImage& l = *light().layer();
        return std::vector<uint32_t>(l.get_bits(), l.get_bits() + l.get_width() * l.get_height());
    }
    Lark::MemoryImage canvas;
};

TEST_F(DarkLevelTest, TheDarkLevelIsDarkAndALitLevelHasNoLayer) {
    open_level("demo_dark", true);
    ASSERT_TRUE(light().is_dark());
    draw();
    ASSERT_NE(light().shown(), nullptr);
    EXPECT_GT(alpha_at(400, 300), 0) << "no light burns yet";
    // The pop is only queued; the three steps let it take effect before the next level opens.
    screens().queue_pop_screen();
    step(3);
    open_level("demo_by_title", true);
    EXPECT_FALSE(light().is_dark());
    draw();
    EXPECT_EQ(light().shown(), nullptr);
}

TEST_F(DarkLevelTest, ALightPointAddedThenRemovedRestoresTheLayer) {
    open_level("demo_dark", true);
    draw();
    const std::vector<uint32_t> before = layer_pixels();
    light().add_light_point({300, 200});
    // A light point cuts the layer, and at its own position the alpha drops to 0.
    EXPECT_NE(layer_pixels(), before);
    EXPECT_EQ(pixel(*light().layer(), 300, 200) >> 24, 0u) << "open at the point";
    light().remove_light_point({300, 200});
    EXPECT_EQ(layer_pixels(), before);
    // Removing a point that was never added still rebuilds the layer, and the rebuild gives the
    // same pixels.
    light().remove_light_point({1, 1});  // not there: only rebuilt
    EXPECT_EQ(layer_pixels(), before);
}

TEST_F(DarkLevelTest, TheTorchNeedsTheItemFollowsTheMouseAndRestsWhilePaused) {
    open_level("demo_dark", true);
    // Each mouse move is followed by a step before drawing, so the torch is placed from the moved
    // position.
    move(200, 300);
    step();
    draw();
    EXPECT_GT(alpha_at(200, 300), 0) << "no torch in the inventory";
    game().inventory().add_item("torch");
    draw();
    EXPECT_EQ(alpha_at(200, 300), 0) << "the torch lights round the mouse";
    EXPECT_GT(alpha_at(600, 300), 0);
    move(600, 300);
    step();
    draw();
    EXPECT_EQ(alpha_at(600, 300), 0) << "and follows it";
    EXPECT_GT(alpha_at(200, 300), 0);
    desktop().pause();
    draw();
    EXPECT_GT(alpha_at(600, 300), 0) << "no torch while paused";
    // Resumed so the fixture is not left paused.
    desktop().resume();
}

TEST_F(DarkLevelTest, SwitchingTo3DRebuildsFromTheLevelsLightMapDrawnMultiplied) {
    open_level("demo_dark", true);
    draw();
    ASSERT_TRUE(light().software());
    const uint32_t software_pixel = pixel(*light().layer(), 10, 10);
    // Changing the setting between draws is enough: the next draw switches the lighting to 3D and
    // rebuilds the layer.
    tovre::larkui::user_config().set_bool("screen/@acceleration_3d", true);
    draw();
    EXPECT_FALSE(light().software());
    EXPECT_NE(pixel(*light().layer(), 10, 10), software_pixel) << "the layer now copies the light map";
    EXPECT_EQ(pixel(*light().layer(), 10, 10) >> 24, 255u) << "the light map is opaque";
    // The layer goes over the scene in draw mode 2 (multiply), and the
    // caller's mode comes back.
    struct Recording : Lark::MemoryImage {
        void draw_image(Lark::Image* src, int32_t x, int32_t y, const Lark::IntRect& r, const Lark::Color& c,
                        int32_t mode) override {
            modes.push_back(mode);
            Lark::MemoryImage::draw_image(src, x, y, r, c, mode);
        }
        std::vector<int32_t> modes;
    } scene;
    scene.create(800, 600);
    Lark::Graphics g(&scene);
    light().draw(g);
    EXPECT_EQ(scene.modes, std::vector<int32_t>{2});
    EXPECT_EQ(g.get_draw_mode(), 0);
    tovre::larkui::user_config().set_bool("screen/@acceleration_3d", false);
    // Back in software, the same Graphics draws the layer in mode 0, which is appended after the
    // 2.
    light().draw(g);
    EXPECT_EQ(scene.modes, (std::vector<int32_t>{2, 0})) << "software: the normal mode";
}

// The candlestick's light stands on its flame where the picture, as drawn,
// puts the wick: turned, the light follows the turned wick.
TEST_F(DarkLevelTest, ATurnedCandlestickLightsRoundItsWickAsDrawn) {
    load_settings();
    // The candle click puts a shape on the stick; the upright wick point (24, 4) is taken from
    // that shape before the turn.
    open_level("demo_dark", false);
    draw();
    const std::vector<uint32_t> dark = layer_pixels();
    lg::MaterialObjPtr stick;
    for (const auto& o : game().objects())
        if (const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->name() == "candlestick") stick = m;
    ASSERT_TRUE(stick);
    game().inventory().add_item("candle");
    ASSERT_TRUE(stick->on_click());
    ASSERT_TRUE(stick->shape());
    desktop().request_redraw();
    paint();
    const tovre::math::Point2f upright = stick->shape()->image_to_screen({24, 4});
    lg::ObjPresentation turned = stick->presentation();
    // Rotation 2.5 turns the picture; the matches click then lights it, and a redraw with paint
    // places the turned shape.
    ASSERT_TRUE(turned.drawing_params.set_rotation(2.5f));
    stick->set_presentation(turned);
    game().inventory().add_item("matches");
    ASSERT_TRUE(stick->on_click());
    ASSERT_TRUE(stick->light_on());
    desktop().request_redraw();
    paint();
    draw();
    // The wick of the turned picture, moved well away from the upright one.
    const tovre::math::Point2f wick = stick->shape()->image_to_screen({24, 4});
    // More than 40 pixels apart, so a light left at the upright wick would fail below.
    ASSERT_GT(tovre::math::length(wick - upright), 40.0f) << wick.x << ", " << wick.y << " from " << upright.x << ", " << upright.y;
    tovre::math::Point2f centre = wick;
    const auto flame = game().objs_data_manager()->find_presentation("flame");
    ASSERT_TRUE(flame);
    // The flame's lighting centre lies away from its junction point by an offset scaled like the
    // stick. With no lighting centre the light stands on the wick itself.
    if (flame->lighting_center) centre = centre + (*flame->lighting_center - flame->junction_point) * turned.drawing_params.scale;
    // The layer: the darkness with the light round that point.
    const auto glow = tovre::larkui::Skin::primary()->image_ptr(tovre::varnok::data_path("gui//lightings/light_round"), true);
    ASSERT_TRUE(glow);
    Lark::MemoryImage& layer = *light().layer();
    Lark::MemoryImage expected;
    expected.create(layer.get_width(), layer.get_height());
    std::copy(dark.begin(), dark.end(), expected.get_bits());
    const Lark::IntRect cel = glow->get_cel_rect(0);
    // The expected layer is the dark one with the round glow's first cel centred on that point,
    // cut in software.
    Lighting::apply_light(expected, *glow, int(centre.x) - cel.width / 2, int(centre.y) - cel.height / 2, true);
    const std::vector<uint32_t> lit = layer_pixels();
    ASSERT_EQ(lit.size(), dark.size());
    int differing = 0;
    // The differing pixels are counted, so a failure reports how many there are instead of
    // printing two whole layers.
    for (std::size_t i = 0; i < lit.size(); ++i) differing += lit[i] != expected.get_bits()[i];
    EXPECT_EQ(differing, 0);
    EXPECT_NE(lit, dark) << "the light opens the darkness";
}

}  // namespace

