// The scene of a demo level as the desktop draws it: the order of a frame,
// the separate window's veil, the overlays, and the object renderers with
// their pictures, shapes, tips, highlights and flames.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "gui/play/level_info.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/place_renderer.h"
#include "logic/dynamic_obj.h"
#include "logic/inventory.h"
#include "logic/obj.h"
#include "logic/objs_data.h"
#include "logic/placed_objs.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;

// Writes "shadow NAME" and "draw NAME" into a shared log; fills its box
// when it draws.
class Probe : public BasicRenderer {
public:
    // The probe joins the desktop at the given depth and then takes its layer, which is the first
    // key in the draw order.
    Probe(GameDesktop& d, std::string name, std::vector<std::string>& log, int layer, int depth)
        : BasicRenderer(&d, depth), name_(std::move(name)), log_(log) {
        set_layer(layer);
    }
    bool is_expired() override { return false; }
    // Each draw is logged. The box is filled only once a test gives it a width, and the graphics
    // state is restored so the colour does not carry over to later drawing.
    void draw(Lark::Graphics& g) override {
        log_.push_back("draw " + name_);
        if (box.width > 0) {
            g.push_state();
            g.set_color(colour);
            g.fill_rect(box.x, box.y, box.width, box.height);
            g.pop_state();
        }
    }
    void draw_shadow(Lark::Graphics&) override { log_.push_back("shadow " + name_); }
    void update(float) override {}
    // An empty weak pointer unless a test sets `obj`.
    boost::weak_ptr<lg::MaterialObj> object() override { return obj; }
    bool predicate() override { return true; }

    Lark::IntRect box{0, 0, 0, 0};
    Lark::Color colour{255, 0, 0};
    boost::weak_ptr<lg::MaterialObj> obj;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class Scene : public gui_test::GameScreenFixture {
protected:
    // One frame of the whole widget tree, the desktop included (between
    // steps the game screen asks for its redraw itself).
    void paint() {
        // Asking for a redraw first makes the desktop repaint in this frame too, not only the game
        // screen.
        desktop().request_redraw();
        gui_test::GameScreenFixture::paint();
    }
    // The frame is read row by row, so (x, y) is found at y * width + x.
    uint32_t pixel(int x, int y) { return frame.get_bits()[y * frame.get_width() + x]; }
    // Shift 16 gives the channel that the red fill sets to 255, and shifts 8 and 0 give the two it
    // leaves at 0.
    static int channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

    std::shared_ptr<ObjRenderer> renderer_of(const lg::MaterialObj* obj) {
        // Null when the object has no renderer or its renderer is not an ObjRenderer.
        return std::dynamic_pointer_cast<ObjRenderer>(desktop().find_object_renderer(obj));
    }
    // The first visible object of the front plane with the given kind of
    // data (not an inventory item).
    lg::MaterialObjPtr object(int32_t kind = lg::kStaticData, const std::string& name = "") {
        for (const auto& o : game().objects()) {
            const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            // Invisible objects, objects on other planes and objects without data are skipped.
            if (!m || !m->presentation().visible || m->presentation().plane_index != 0 || !m->data()) continue;
            if (m->data()->item) continue;
            // An empty name matches any object of the kind.
            if (m->data()->kind() == kind && (name.empty() || m->name() == name)) return m;
        }
        return {};
    }
    // A screen point where the object's picture is opaque.
    std::optional<Point2f> opaque_point(const lg::MaterialObj& obj) {
        const auto r = renderer_of(&obj);
        if (!r) return std::nullopt;
        const tovre::math::RectF box = r->drawer().bounding_rect();
        // Pixel centres of the bounding box are scanned row by row. A point qualifies only inside
        // the 800 x 600 frame, where the drawer's picture covers it and where a hit test returns
        // this very object rather than one in front of it.
        for (float y = box.top + 0.5f; y < box.bottom; y += 1.0f)
            for (float x = box.left + 0.5f; x < box.right; x += 1.0f)
                if (x > 0 && y > 0 && x < 800 && y < 600 && r->drawer().contains({x, y}) && game().object_at({x, y}).get() == &obj)
                    return Point2f{x, y};
        return std::nullopt;
    }
};

TEST_F(Scene, ARunOfEqualKeysCastsEveryShadowBeforeAnyDrawAndLayerMinusOneComesLast) {
    open_level("demo_by_title", false);
    std::vector<std::string> log;
    // a and b have equal keys (layer 5, depth 7); back has layer 9; over has layer -1. They are
    // added in a mixed order, so the log shows the desktop's ordering and not the order of adding.
    auto a = std::make_shared<Probe>(desktop(), "a", log, 5, 7);
    auto b = std::make_shared<Probe>(desktop(), "b", log, 5, 7);
    auto back = std::make_shared<Probe>(desktop(), "back", log, 9, 0);
    auto over = std::make_shared<Probe>(desktop(), "over", log, -1, 0);
    desktop().add_renderer(over);
    desktop().add_renderer(a);
    desktop().add_renderer(b);
    desktop().add_renderer(back);
    paint();
    // Layer 9 is painted before layer 5. In the run of a and b, both shadows come before both
    // draws, and the a-before-b order of adding is kept. Layer -1 ends the frame even though it
    // was added first.
    const std::vector<std::string> want = {"shadow back", "draw back", "shadow a", "shadow b", "draw a", "draw b",
                                           "shadow over", "draw over"};
    EXPECT_EQ(log, want);

    // The in-game panel lies over the top of the scene: where it is opaque,
    // a scene renderer's red fill is covered, an overlay renderer's is not.
    const IntBox panel = desktop().interface().panel_box();
    ASSERT_GT(panel.right, panel.left);
    // a's red fill now spans the whole panel box.
    a->box = {panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top};
    // Every second pixel in the panel box is sampled. A pixel over the panel counts as covered
    // unless it is pure red (red above 250, green and blue below 5).
    auto covered_pixels = [&] {
        int n = 0;
        for (int y = panel.top; y < panel.bottom; y += 2)
            for (int x = panel.left; x < panel.right; x += 2)
                if (desktop().interface().is_over_panel({x, y}))
                    n += !(channel(pixel(x, y), 16) > 250 && channel(pixel(x, y), 8) < 5 && channel(pixel(x, y), 0) < 5);
        return n;
    };
    paint();
    ASSERT_GT(covered_pixels(), 100) << "the panel shows over the scene";
    over->box = a->box;
    paint();
    // Once over also fills the box and comes after the panel, every sampled panel pixel stays red.
    EXPECT_EQ(covered_pixels(), 0) << "layer -1 is drawn after the panel";
}

TEST_F(Scene, TheSeparateWindowObjectIsDrawnOverAVeilOfTheLevel) {
    open_level("demo_by_title", false);
    const auto chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    game().open_separate_window(chest);
    // The same frame without a veil, then with the configured one.
    set_app_config("draw/@dyn_obj_in_separate_window__dark_alpha", "0");
    paint();
    ASSERT_TRUE(renderer_of(chest.get()));
    // A screen point whose picture pixel and its neighbours are fully
    // opaque: nothing behind shows through there.
    std::optional<Point2f> inside;
    {
        const ObjDrawer& drawer = renderer_of(chest.get())->drawer();
        const auto image = drawer.final_image();
        ASSERT_TRUE(image);
        const int w = image->get_width(), h = image->get_height();
        // The pixel and its 8 neighbours must all have alpha 255, so neither sub-pixel placement
        // nor blending at an edge can let the background into the sample.
        auto solid = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((image->get_bits()[(y + dy) * w + x + dx] >> 24) != 255) return false;
            return true;
        };
        // The scan starts at 1 and stops one short of each edge, so the neighbour reads stay
        // inside the image.
        for (int y = 1; y + 1 < h && !inside; ++y)
            for (int x = 1; x + 1 < w && !inside; ++x)
                if (solid(x, y)) inside = drawer.position() + Point2f{float(x) + 0.5f, float(y) + 0.5f};
    }
    ASSERT_TRUE(inside);
    const uint32_t chest_unveiled = pixel(int(inside->x), int(inside->y));
    // A fixed point of the level, away from the panel box used above, serves as the sample of the
    // veiled ground.
    const uint32_t ground_unveiled = pixel(700, 60);
    set_app_config("draw/@dyn_obj_in_separate_window__dark_alpha", "150");
    paint();
    EXPECT_EQ(pixel(int(inside->x), int(inside->y)), chest_unveiled) << "the object itself is not veiled";
    const uint32_t ground = pixel(700, 60);
    for (int shift : {16, 8, 0}) {
        const int was = channel(ground_unveiled, shift);
        // A black veil of alpha 150 leaves (255 - 150) / 255 of each channel: a channel of 200
        // becomes 82. The tolerance of 2 allows for rounding in the blend.
        EXPECT_NEAR(channel(ground, shift), was * (255 - 150) / 255, 2) << "veil of alpha 150, channel " << shift;
    }
    // The window is closed so the chest is left as it was found.
    game().close_separate_window(chest.get());
}

TEST_F(Scene, TheStatsOverlayWritesLivesAndPointsAt30By100) {
    open_level("demo_by_title", false);
    auto white_near_stats = [&] {
        int n = 0;
        // The box from (30, 85) to (110, 126) surrounds the text's spot; only pixels whose three
        // channels are all above 200 count.
        for (int y = 85; y < 126; ++y)
            for (int x = 30; x < 110; ++x)
                n += channel(pixel(x, y), 16) > 200 && channel(pixel(x, y), 8) > 200 && channel(pixel(x, y), 0) > 200;
        return n;
    };
    paint();
    const int without = white_near_stats();
    set_app_config("debug/@draw_stats", "true");
    paint();
    // At least 20 more white pixels must show with the overlay on than with it off.
    EXPECT_GT(white_near_stats(), without + 20);
    // The flag is set back so later frames are drawn without the overlay.
    set_app_config("debug/@draw_stats", "false");
}

TEST_F(Scene, TheDifferencesModeMirrorsTheCursorIntoTheOtherWindow) {
    open_level("demo_differences", false);
    set_user_config("screen/@custom_cursors", true);
    CursorManager& cursors = screens().cursor_manager();
    cursors.reload();
    cursors.set_enabled(true);
    step();
    ASSERT_TRUE(cursors.cursor_data() && cursors.cursor_data()->image) << "the demo data has a pointer picture";
    pointer = tovre::larkui::IntPoint(100, 300);  // window 0: (0, 60, 395, 480)
    move(100, 300);
    paint();
    // The frame is copied, so it can be compared with the next one, in which the pointer is
    // outside both windows and has no mirror.
    Lark::MemoryImage with(frame);
    pointer = tovre::larkui::IntPoint(100, 580);  // below both windows
    move(100, 580);
    paint();
    // Window 1 starts at x = 405: the second cursor stands at (505, 300)
    // less its hot spot.
    const auto hot = cursors.hot_spot();
    int changed = 0;
    // An 8 x 8 block at the mirrored cursor's top-left is compared, indexed with the frame width
    // of 800; any differing pixel shows the mirror was drawn.
    for (int y = 300 - hot.y; y < 300 - hot.y + 8; ++y)
        for (int x = 505 - hot.x; x < 505 - hot.x + 8; ++x)
            changed += with.get_bits()[y * 800 + x] != pixel(x, y);
    EXPECT_GT(changed, 0);
    set_user_config("screen/@custom_cursors", false);
}

TEST_F(Scene, ObjectsAreDrawnWithTheirPlacesParametersAndHitByTheirPixels) {
    open_level("demo_by_title", false);
    paint();
    int drawn = 0;
    for (const auto& o : game().objects()) {
        const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        if (!m || !m->presentation().visible) continue;
        const auto r = renderer_of(m.get());
        ASSERT_TRUE(r) << m->name();
        // Objects whose picture is not ready yet have no shape to compare.
        if (!r->drawer().is_ready()) continue;
        ++drawn;
        // The logic's shape answers from the picture as drawn.
        ASSERT_TRUE(m->shape());
        EXPECT_TRUE(m->shape()->is_valid());
        tovre::math::RectF box;
        m->shape()->bounds(box);
        // The logic's bounds must match the rectangle the renderer drew exactly.
        EXPECT_EQ(box, r->drawer().bounding_rect());
    }
    EXPECT_GE(drawn, 12);
    // A takeable object under a click point is found by its pixels.
    const auto obj = object();
    ASSERT_TRUE(obj);
    const auto at = opaque_point(*obj);
    ASSERT_TRUE(at) << obj->name();
    // A hit test at a pixel of the object's own picture finds that object.
    EXPECT_EQ(game().object_at(*at), obj);
}

TEST_F(Scene, AShapeOfAReplacedRendererAnswersNothing) {
    open_level("demo_by_title", false);
    paint();
    const auto obj = object();
    ASSERT_TRUE(obj);
    const boost::shared_ptr<lg::Shape> old_shape = obj->shape();
    ASSERT_TRUE(old_shape && old_shape->is_valid());
    // The refresh hook replaces the object's renderer, so the shape taken before it belongs to the
    // old one.
    impl().creator.object_refresh_hook()(obj.get());
    paint();
    EXPECT_FALSE(old_shape->is_valid());
    EXPECT_FALSE(old_shape->contains({400, 300}));
    tovre::math::RectF box{1, 1, 1, 1};
    // A box that is not empty is passed in, yet the old shape still returns an empty rectangle.
    EXPECT_EQ(old_shape->bounds(box), tovre::math::RectF{});
    old_shape->reset();
    // The desktop hands out a fresh shape that is valid, bound to the new renderer.
    const auto fresh = desktop().obj_shape_function(obj.get());
    EXPECT_TRUE(fresh->is_valid());
}

TEST_F(Scene, ATipLightsThreeTimesASecondApartAndAHiddenObjectsTipGoesToItsHolder) {
    open_level("demo_by_title", false);
    paint();
    const auto obj = object();
    ASSERT_TRUE(obj);
    const auto r = renderer_of(obj.get());
    r->start_tip();
    EXPECT_EQ(r->tip_lights_left(), 3);
    const float t0 = desktop().game_time();
    std::vector<float> lit;
    // 70 steps of 0.05 cover 3.5 seconds. update(0) lets the renderer read the game clock without
    // advancing it, and a drop in lights_left marks a flash at the current game time.
    for (int i = 0; i < 70; ++i) {
        const int before = r->tip_lights_left();
        r->update(0.0f);
        if (r->tip_lights_left() < before) lit.push_back(desktop().game_time() - t0);
        game().update(0.05f);
    }
    ASSERT_EQ(lit.size(), 3u) << "three, then no more";
    EXPECT_NEAR(lit[0], 0.0f, 1e-4f) << "the first at once";
    // The tolerance is one game step (0.05) plus a little slack, since a flash can land only on a
    // step.
    EXPECT_NEAR(lit[1], 1.0f, 0.051f);
    EXPECT_NEAR(lit[2], 2.0f, 0.051f);

    // An object inside the chest is not shown: its tip shows the chest.
    const auto chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    const auto other = object(lg::kStaticData);
    lg::ObjPresentation hidden = other->presentation();
    hidden.visible = false;
    // Binding the object into the chest with a hidden presentation and then showing that
    // presentation leaves it not drawn.
    other->bind(chest, {hidden});
    other->set_presentation(hidden);
    renderer_of(other.get())->start_tip();
    // The tip request is passed on: the hidden object keeps no flashes, and the chest gets all
    // three.
    EXPECT_EQ(renderer_of(other.get())->tip_lights_left(), 0);
    EXPECT_EQ(renderer_of(chest.get())->tip_lights_left(), 3);
}

TEST_F(Scene, OnlyTheFirstObjectOfAPairIsHighlighted) {
    open_level("demo_pairs", false);
    paint();
    const auto first = object();
    ASSERT_TRUE(first);
    const auto at = opaque_point(*first);
    ASSERT_TRUE(at);
    // The click selects the object as the first of a pair; the selection is checked only after the
    // step that handles it.
    click(int(at->x), int(at->y));
    step();
    ASSERT_EQ(game().pairs_processor().selected().lock(), first);
    paint();
    int contoured = 0;
    for (const auto& o : game().objects()) {
        const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        const auto r = m ? renderer_of(m.get()) : nullptr;
        if (!r || !r->drawer().is_ready()) continue;
        // A contour is looked for in the cache for each object's current picture name and
        // parameters.
        const auto cache = r->drawer().get_presentation_cache(m->presentation_name(), m->presentation().drawing_params);
        if (cache && cache->contour) {
            ++contoured;
            EXPECT_EQ(m, first);
        }
    }
    // Exactly one cached picture has a contour, and the loop above checked that it is the selected
    // object's.
    EXPECT_EQ(contoured, 1);
}

TEST_F(Scene, ALightPutOutKeepsItsFlameStillAndUndrawn) {
    open_level("demo_dark", false);
    const auto stick = object(lg::kCompoundData, "candlestick");
    ASSERT_TRUE(stick);
    // With a candle in the inventory, clicking the candlestick puts it in, which switches the
    // picture name.
    game().inventory().add_item("candle");
    ASSERT_TRUE(stick->on_click());
    ASSERT_EQ(stick->presentation_name(), "candlestick_candle");
    stick->set_light_on(true);
    paint();
    const auto r = renderer_of(stick.get());
    // The first update after the light is lit creates the flame; the 0.25 that follows sets its
    // animation going.
    r->update(0.0f);
    ASSERT_TRUE(r->flame());
    r->update(0.25f);
    const int burnt = r->flame()->elapsed_ms();
    EXPECT_GT(burnt, 0);
    const auto where = r->flame()->position();
    // The flame stands on the candle's wick (the picture's point (24, 4)).
    const Point2f wick = r->drawer().image_to_screen({24, 4});
    // The flame's left edge plus half its frame width must lie within 2 pixels of the wick's x,
    // and its top must stand above the wick.
    EXPECT_NEAR(float(where.x) + float(r->flame()->frame_width()) * 0.5f, wick.x, 2.0f);
    EXPECT_LT(float(where.y), wick.y);

    stick->set_light_on(false);
    // Once the light is out, updates no longer advance the flame.
    r->update(0.3f);
    EXPECT_TRUE(r->flame()) << "the flame is kept";
    EXPECT_EQ(r->flame()->elapsed_ms(), burnt) << "and stands still";
    // Undrawn: the picture drawn alone looks the same.
    Lark::MemoryImage a(nullptr), b(nullptr);
    a.create(800, 600);
    b.create(800, 600);
    a.clear();
    b.clear();
    Lark::Graphics ga(&a), gb(&b);
    // Drawing through the renderer must give the same pixels as drawing the picture alone with the
    // same name, position and parameters; any flame pixel would differ.
    r->draw(ga);
    r->drawer().draw(gb, stick->presentation_name(), presentation_screen_position(game(), stick->presentation()),
                     stick->presentation().drawing_params, false);
    for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(a.get_bits()[i], b.get_bits()[i]);

    stick->set_light_on(true);
    r->update(0.1f);
    // When relit, the flame resumes from where it stopped rather than being replaced.
    EXPECT_GT(r->flame()->elapsed_ms(), burnt) << "lit again, it burns on";
}

TEST_F(Scene, ADynamicObjectsStateTakesItsPicturesSizeAndJunction) {
    open_level("demo_by_title", false);
    paint();
    const auto door = game().find_dyn_obj("door").lock();
    ASSERT_TRUE(door);
    const lg::ObjDrawingParams& p = door->presentation().drawing_params;
    EXPECT_EQ(p.size, (Point2f{96, 160}));
    // The pivot is the junction divided by the size: 48 / 96 = 0.5 and 158 / 160 = 0.9875.
    EXPECT_EQ(p.pivot, (Point2f{48.0f / 96.0f, 158.0f / 160.0f}));
    const auto r = renderer_of(door.get());
    ASSERT_TRUE(r->drawer().is_ready());
    EXPECT_EQ(r->drawer().final_image()->get_width(), 96) << "drawn at its own size";
}

TEST_F(Scene, APlaceOverADynamicObjectsDataDrawsNothing) {
    open_level("demo_by_title", false);
    // A place on plane 0 at (300, 300) at depth 50 holds the chest, a dynamic object.
    lg::Place place(lg::ObjPresentation(0, 0, {300, 300}, 50, true));
    place.fixed_obj_name = "chest";
    place.shadow_name = "shadow_round";
    PlaceRenderer renderer(desktop(), &place);
    EXPECT_TRUE(renderer.is_expired()) << "not in editor mode";
    Lark::MemoryImage canvas(nullptr);
    canvas.create(800, 600);
    canvas.clear();
    Lark::Graphics g(&canvas);
    renderer.update(0.0f);
    renderer.draw(g);
    // A dynamic object's data gives the place no picture name, so nothing is drawn.
    EXPECT_EQ(renderer.image_name(), "");
    // Every pixel must keep alpha 0 on the cleared canvas.
    for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(canvas.get_bits()[i] >> 24, 0u);
    EXPECT_FALSE(renderer.drawer().is_ready());

    // A place of a static object shows its picture, fitted to it.
    place.fixed_obj_name = "vase";
    // Changing the name takes effect on the next update, which builds the vase's picture.
    renderer.update(0.0f);
    renderer.draw(g);
    EXPECT_TRUE(renderer.drawer().is_ready());
    // The fitted size is written back into the place's own presentation.
    EXPECT_EQ(place.presentations[0].drawing_params.size, (Point2f{64, 80}));
}

TEST_F(Scene, ObjectsAndPlacesCastTheirShadows) {
    open_level("demo_by_title", false);
    paint();
    Lark::MemoryImage canvas(nullptr);
    canvas.create(800, 600);
    const auto shaded_pixels = [&canvas] {
        int n = 0;
        // A shaded pixel is any pixel whose top byte is not 0.
        for (int i = 0; i < 800 * 600; ++i) n += (canvas.get_bits()[i] >> 24) != 0u;
        return n;
    };
    int objects = 0;
    for (const auto& o : game().objects()) {
        const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        if (!m || !m->presentation().visible || m->shadow_name().empty()) continue;
        const auto r = renderer_of(m.get());
        if (!r) continue;
        ++objects;
        // The canvas is cleared for each object, so each count covers one shadow only.
        canvas.clear();
        Lark::Graphics g(&canvas);
        // Only the shadow pass is drawn, so the pixels come from the shadow named by the object.
        r->draw_shadow(g);
        EXPECT_GT(shaded_pixels(), 100) << m->name() << " casts " << m->shadow_name();
    }
    EXPECT_GE(objects, 1) << "the level has objects with shadows";

    lg::Place place(lg::ObjPresentation(0, 0, {300, 300}, 50, true));
    place.fixed_obj_name = "vase";
    place.shadow_name = "shadow_round";
    PlaceRenderer renderer(desktop(), &place);
    // The update loads the vase and its shadow before the shadow pass.
    renderer.update(0.0f);
    canvas.clear();
    Lark::Graphics g(&canvas);
    renderer.draw_shadow(g);
    EXPECT_GT(shaded_pixels(), 100) << "the place casts its shadow";
}

TEST_F(Scene, TheWorkerBuildsEveryPictureOfTheBusiestLevelWhileTheLoadingScreenSteps) {
    // Here the level is opened with true, so loading runs through the loading screen while a
    // worker builds the pictures.
    open_level("demo_by_title", true);
    std::size_t object_renderers = 0;
    for (const auto& r : desktop().renderers()) {
        const auto obj_renderer = std::dynamic_pointer_cast<ObjRenderer>(r);
        const auto obj = r->object().lock();
        if (!obj_renderer || !obj || !obj->data()) continue;
        ++object_renderers;
        // What the worker built, counted before the lookups below (a lookup
        // builds what is missing).
        const std::size_t built_ahead = obj_renderer->drawer().cache_count();
        EXPECT_GT(built_ahead, 0u) << obj->name() << ": nothing built ahead";
        // A dynamic object's states come from the level file with the
        // parameters' defaults; its first update fits the shown one, which
        // is then built again for the first draw.
        const bool dynamic = obj->data()->kind() == lg::kDynamicData;
        // Every picture name of the object was built ahead, also the ones
        // not drawn yet (a chest's open state).
        for (const std::string& name : obj->data()->presentation_names()) {
            for (const auto& p : obj->presentations()) {
                if (!p.visible) continue;
                // Every picture name is looked up with every visible presentation's parameters,
                // and each must already have a finished picture.
                const auto cache = obj_renderer->drawer().get_presentation_cache(name, p.drawing_params);
                ASSERT_TRUE(cache) << name;
                EXPECT_TRUE(cache->final_picture) << name;
                if (!dynamic) {
                    EXPECT_EQ(cache->build_count, 1) << name << ": built once, by the worker";
                }
            }
        }
        // An unchanged count after all these lookups shows that no lookup had to build anything.
        EXPECT_EQ(obj_renderer->drawer().cache_count(), built_ahead)
            << obj->name() << ": every picture name was built ahead, none by the lookups";
    }
    EXPECT_GE(object_renderers, 12u);
    // Drawing the others needs no build.
    paint();
    for (const auto& r : desktop().renderers()) {
        const auto o = std::dynamic_pointer_cast<ObjRenderer>(r);
        const auto obj = r->object().lock();
        if (!o || !obj || !o->drawer().is_ready() || obj->data()->kind() == lg::kDynamicData) continue;
        // After the frame, each non-dynamic object's current picture still has a build count of 1,
        // so drawing reused what the worker built.
        EXPECT_EQ(o->drawer().get_presentation_cache(obj->presentation_name(), obj->presentation().drawing_params)->build_count, 1)
            << obj->name();
    }
}

}  // namespace
