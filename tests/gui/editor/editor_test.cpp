// The level editor in a running demo level: the debug switch, F4, the
// undo keys, picking and creating places, texture handles, plane keys, the
// lists, masks and the brush, the drawing order and the panel's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Core/campaign_player.h"
#include "Core/core_config.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/editor/moveable_point.h"
#include "gui/editor/slidebar_with_edit.h"
#include "gui/play/place_renderer.h"
#include "gui/tutor/tutor.h"
#include "larkui/buttons.h"
#include "larkui/widget_wrappers.h"
#include "logic/data/objs_data_reader.h"
#include "logic/dynamic_obj.h"
#include "logic/geometry.h"
#include "logic/level_marking.h"
#include "platform/messages.h"
#include "tests/gui/editor/editor_fixture.h"

namespace {

using namespace tovre::varnok;
using gui::EditorInterface;
namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;

// Fixture that adds mouse presses and two spatial queries to the editor fixture; each test opens a
// demo level, enters the editor and drives it through keys, clicks and panel handlers.
class EditorTest : public editor_test::EditorFixture {
protected:
    // The cursor is moved before the button-down so that the editor sees the press at the same
    // point as the message carries; a press then acts on the spot under the cursor, as a real
    // click would.
    void press_left(int x, int y) {
        mouse_at(x, y);
        screens().process_message(platform::msg::left_button_down, 0, platform::make_point_param(x, y));
    }
    // Only the button-up is sent, so callers move the cursor with mouse_at first when the release
    // should land elsewhere, as the drag test does before releasing.
    void release_left(int x, int y) {
        screens().process_message(platform::msg::left_button_up, 0, platform::make_point_param(x, y));
    }
    // The id of the first dynamic object the spatial index lists near the
    // point ("" for one without id), or none.
    std::optional<std::string> dyn_obj_near(const Point2f& at) {
        // Expired weak pointers and objects that are not dynamic both cast to null and are
        // skipped, so the loop returns the first live dynamic object the index yields near the
        // point.
        for (const auto& weak : game().objects_near(at))
            if (const auto d = boost::dynamic_pointer_cast<lg::DynamicObj>(weak.lock())) return d->id();
        return std::nullopt;
    }
    // Compares squared screen distances, so a radius of 8 counts a place lying exactly 8 pixels
    // away as near.
    bool place_near(const Point2f& at, float r) {
        for (lg::Place& p : ed().places())
            if (tovre::math::length_sq(screen_of(p) - at) <= r * r) return true;
        return false;
    }
};

// With the debug switch off, the desktop builds no editor. F4 to F7, D, Z, X and the plus key must
// then leave the editor mode at 0 and the mission running.
TEST_F(EditorTest, WithTheSwitchOffThereIsNoEditorAndItsKeysDoNothing) {
    set_app_config("debug/@cheating", "false");
    open_level("demo_by_title", false);
    EXPECT_EQ(desktop().editor(), nullptr);
    // The mission check below singles out X, since X only loses the level while the switch is on.
    for (int code : {115, 116, 117, 118, 68, 90, 88, 187}) key(code);
    step();
    EXPECT_EQ(game().editor_mode(), 0);
    EXPECT_EQ(game().mission()->state(), lg::Mission::running) << "X loses the level only with the switch";
}

// F4 toggles the editor mode between 0 and 1. On entry the editor copies the level marking's
// places and makes one renderer per place; on leaving it drops the renderers and writes its places
// back.
TEST_F(EditorTest, F4EntersWithTheLevelsPlacesAndLeavingGivesThemBack) {
    open_level("demo_by_title", false);
    ASSERT_NE(desktop().editor(), nullptr);
    EXPECT_FALSE(ed().is_shown()) << "hidden until F4";
    const std::size_t count = game().level_marking().places().size();
    // More than three places are needed because later tests index places 0, 1 and 2.
    ASSERT_GT(count, 3u);
    key(115);
    EXPECT_EQ(game().editor_mode(), 1);
    EXPECT_TRUE(ed().is_shown());
    EXPECT_EQ(ed().places().size(), count);
    EXPECT_EQ(ed().renderer_count(), count);
    ASSERT_NE(ed().list_box("/levels"), nullptr);
    EXPECT_GT(ed().list_box("/groups-list")->line_count(), 0);
    EXPECT_EQ(ed().list_box("/shadows")->line(0), "<empty>");

    // The edit is made only in the editor's copy; the check after leaving shows that the second
    // place's first presentation in the level marking took it.
    shown(nth_place(1)).position.x = 321.0f;
    key(115);
    EXPECT_EQ(game().editor_mode(), 0);
    EXPECT_FALSE(ed().is_shown());
    EXPECT_EQ(ed().renderer_count(), 0u);
    // One frame lets the game drop the renderers, so none of the renderers left in the
    // implementation is a place renderer.
    step();
    for (const auto& r : impl().renderers)
        EXPECT_EQ(dynamic_cast<gui::PlaceRenderer*>(r.get()), nullptr) << "the place renderers are gone";
    EXPECT_EQ(std::next(game().level_marking().places().begin(), 1)->presentations[0].position.x, 321.0f);
}

// A lesson that falls due while the editor is on waits: no overlay takes the
// editor's keys, F4 leaves it, and the lesson comes back in play.
TEST_F(EditorTest, NoLessonWhileTheEditorIsOnAndF4LeavesIt) {
    // The player has yet to learn about the clock (lesson 18), which is due
    // long before two minutes.
    auto& lessons = controller().session().profile()->campaign_player()->lessons;
    // Index 18 must exist before it is cleared, or the write would go past the end of the lesson
    // flags.
    ASSERT_GT(lessons.size(), 18u);
    lessons[18] = false;
    // As the campaign opens it: the desktop's tutor runs on a campaign level.
    open_level("demo_by_title", true);
    key(115);
    ASSERT_EQ(game().editor_mode(), 1);
    // Two minutes of game time pass with the editor on, so the lesson is due but must not start.
    game().update(120.0f);
    step(3);
    EXPECT_FALSE(desktop().tutor().teaching());
    key(115);
    EXPECT_EQ(game().editor_mode(), 0);
    step(3);
    EXPECT_TRUE(desktop().tutor().teaching()) << "in play the lesson comes";
}

// The history outlives F4: right after F4, Z loads the list recorded when
// the panel was built (the empty one) and X brings the level's back.
TEST_F(EditorTest, UndoRightAfterF4LoadsTheListRecordedBeforeIt) {
    // enter() leaves the editor shown with the level's places loaded, so the first undo goes back
    // past that load to the empty list.
    enter();
    const std::size_t count = ed().places().size();
    // Z is undo: the place list and the renderers both fall to zero together.
    key(90);
    EXPECT_TRUE(ed().places().empty());
    EXPECT_EQ(ed().renderer_count(), 0u);
    // X redo brings back every place and a renderer for each; in the editor X does not touch the
    // mission.
    key(88);
    EXPECT_EQ(ed().places().size(), count);
    EXPECT_EQ(ed().renderer_count(), count);
    EXPECT_EQ(game().mission()->state(), lg::Mission::running) << "X in the editor is redo";
}

// The cursor sits 20 pixels right of the first place's screen point. The cases move the place
// under the cursor: 6.0 and 0.0 pixels are picked, 6.1 is not, so the pick radius is 6 pixels
// inclusive.
TEST_F(EditorTest, APlaceIsPickedWithinSixPixels) {
    enter();
    lg::Place& target = nth_place(0);
    const Point2f s = screen_of(target);
    const int x = int(std::lround(s.x)) + 20, y = int(std::lround(s.y));
    // Guards the lone-place setup: another place near the cursor would be picked instead of the
    // target and spoil the cases.
    ASSERT_FALSE(place_near({float(x), float(y)}, 12.0f) && !place_near(s, 0.5f)) << "a lone place";
    const struct {
        float distance;
        bool picked;
    } cases[] = {{6.0f, true}, {6.1f, false}, {0.0f, true}};
    for (const auto& c : cases) {
        // The place moves so that the cursor lies `distance` to its right.
        shown(target).position = plane_point({float(x) - c.distance, float(y)}, 0);
        mouse_at(x, y);
        // The target is the first place in the list, so a pick shows as nearest_place returning
        // begin().
        const bool picked = ed().nearest_place() == ed().places().begin();
        EXPECT_EQ(picked, c.picked) << c.distance;
    }
}

// In the differences demo, (600, 300) lies in window 1 and (5, 10) in no window (-1). A click in
// either place must not add a place or select one.
TEST_F(EditorTest, AClickOutsideTheFirstWindowNeitherSelectsNorCreates) {
    enter("demo_differences");
    const std::size_t count = ed().places().size();
    ASSERT_EQ(game().window_at({600.0f, 300.0f}), 1);
    mouse_at(600, 300);
    ed().on_playfield_click();
    mouse_at(5, 10);
    ASSERT_EQ(game().window_at({5.0f, 10.0f}), -1);
    ed().on_playfield_click();
    EXPECT_EQ(ed().places().size(), count);
    EXPECT_FALSE(ed().has_selection());
}

// With two identical pictures stacked at one spot, select mode takes the one with the higher
// level. At equal levels it takes the one that comes first in the list.
TEST_F(EditorTest, SelectModePicksTheHighestPictureUnderTheCursorThenTheFirstInTheList) {
    enter();
    const std::string object = picture_object();
    ASSERT_FALSE(object.empty());
    // Two places with the same picture at the same spot, away from the rest.
    ed().places().resize(2);
    for (lg::Place& p : ed().places()) {
        p = lg::Place(lg::ObjPresentation(0, 0, plane_point({300.0f, 150.0f}, 0), 50, true));
        p.fixed_obj_name = object;
    }
    key(69);  // E
    // The direct edit of the list made no renderers; undo then redo reloads the list and rebuilds
    // one renderer per place.
    key(90);  // the renderers follow the list through undo and redo
    key(88);
    ASSERT_EQ(ed().places().size(), 2u);
    ASSERT_EQ(ed().renderer_count(), 2u);
    // One frame draws the pictures, so the drawer can tell which points its picture covers.
    step();  // the pictures are drawn once
    // A point of the picture farther than the pick radius.
    std::optional<Point2f> inside;
    auto r = ed().renderer_of(ed().places().front());
    ASSERT_NE(r, nullptr);
    // Scans a square of ±40 pixels in steps of 2. Points within 10 pixels of the centre are
    // skipped, so the pick must come from the picture's area and not from the 6-pixel radius
    // around the place.
    for (int dy = -40; dy <= 40 && !inside; dy += 2)
        for (int dx = -40; dx <= 40 && !inside; dx += 2)
            if (dx * dx + dy * dy > 100 && r->drawer().contains({300.0f + dx, 150.0f + dy}))
                inside = Point2f{300.0f + dx, 150.0f + dy};
    ASSERT_TRUE(inside.has_value());
    mouse_at(int(inside->x), int(inside->y));
    const struct {
        int first_level, second_level;
        std::size_t picked;
    } cases[] = {{50, 51, 1}, {52, 51, 0}, {51, 51, 0}};
    for (const auto& c : cases) {
        shown(nth_place(0)).level = c.first_level;
        shown(nth_place(1)).level = c.second_level;
        // Selecting end() clears the selection, so each click picks afresh.
        ed().select_place(ed().places().end());
        ed().on_playfield_click();
        ASSERT_TRUE(ed().has_selection());
        EXPECT_EQ(ed().selected(), std::next(ed().places().begin(), long(c.picked)))
            << c.first_level << " / " << c.second_level;
    }
}

// A press on empty ground makes an unbound place one level above everything on plane 0, selects it
// and grabs it, so the drag moves it.
TEST_F(EditorTest, AClickOnEmptyGroundMakesAPlaceAboveEverythingAndDragsIt) {
    enter();
    // top is one above the highest level among the dynamic objects' states and the places on plane
    // 0; the new place must get exactly this level.
    int32_t top = 0;
    for (const auto& rec : game().level_marking().dyn_objs())
        for (const auto& st : rec.states)
            if (st.presentation.plane_index == 0) top = std::max(top, st.presentation.level + 1);
    for (lg::Place& p : ed().places())
        for (const auto& pr : p.presentations)
            if (pr.plane_index == 0) top = std::max(top, pr.level + 1);
    std::optional<Point2f> empty;
    // Scans a grid of 20-pixel steps for the first point with no place within 8 pixels and no
    // dynamic object near it.
    for (int y = 100; y < 560 && !empty; y += 20)
        for (int x = 40; x < 560 && !empty; x += 20)
            if (!place_near({float(x), float(y)}, 8.0f) && !dyn_obj_near({float(x), float(y)}))
                empty = Point2f{float(x), float(y)};
    ASSERT_TRUE(empty.has_value());
    const std::size_t count = ed().places().size();
    press_left(int(empty->x), int(empty->y));
    ASSERT_EQ(ed().places().size(), count + 1);
    lg::Place& made = ed().places().back();
    EXPECT_EQ(ed().selected(), std::prev(ed().places().end()));
    EXPECT_TRUE(made.bound_obj_id.empty());
    ASSERT_EQ(made.presentations.size(), 1u);
    EXPECT_EQ(made.presentations[0].level, top);
    EXPECT_EQ(made.presentations[0].plane_index, 0);
    EXPECT_TRUE(ed().has_grabbed_handle()) << "the press grabs the new place at once";
    // A move of (30, 10) followed by one overlay frame carries the grabbed place along by the same
    // screen offset.
    mouse_at(int(empty->x) + 30, int(empty->y) + 10);
    overlay_frame();
    const Point2f s = screen_of(made);
    EXPECT_NEAR(s.x, empty->x + 30.0f, 0.01f);
    EXPECT_NEAR(s.y, empty->y + 10.0f, 0.01f);
    // The coordinate field follows the drag and shows the plane x coordinate truncated to an
    // integer.
    EXPECT_EQ(ed().edit_box("/coord_x")->text(), std::to_string(int(made.presentations[0].position.x)));
    release_left(int(empty->x) + 30, int(empty->y) + 10);
    EXPECT_FALSE(ed().has_grabbed_handle());
}

// Clicking on a dynamic object makes a place bound to it, with one presentation for each of the
// object's states and no fixed object name.
TEST_F(EditorTest, AClickOnADynamicObjectMakesAPlaceBoundToIt) {
    enter();
    std::optional<Point2f> on;
    // Scans in 4-pixel steps for a dynamic object that has an id and no place within 8 pixels, so
    // the click binds and cannot select.
    for (int y = 60; y < 580 && !on; y += 4)
        for (int x = 20; x < 580 && !on; x += 4) {
            const auto id = dyn_obj_near({float(x), float(y)});
            if (id && !id->empty() && !place_near({float(x), float(y)}, 8.0f)) on = Point2f{float(x), float(y)};
        }
    ASSERT_TRUE(on.has_value());
    mouse_at(int(on->x), int(on->y));
    ed().on_playfield_click();
    const lg::Place& made = ed().places().back();
    ASSERT_FALSE(made.bound_obj_id.empty());
    const auto obj = game().find_dyn_obj(made.bound_obj_id).lock();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(made.presentations.size(), obj->states().size());
    EXPECT_TRUE(made.fixed_obj_name.empty());
}

// A corner handle leaves its corner in place until the cursor has travelled along one edge, then
// locks to that edge's far corner. The first case fails because 0.98² = 0.9604 falls below 0.97,
// while 0.985² = 0.970225 reaches it; the diagonal gives only 0.49 along each edge.
TEST_F(EditorTest, ACornerHandleWaitsForATravelAlongAnEdgeThenLocksIt) {
    enter();
    lg::Place& place = nth_place(0);
    const struct {
        Point2f delta;
        int locked;
    } cases[] = {
        {{0.98f, 0.0f}, -1},   // 0.9604 < 0.97
        {{0.7f, 0.7f}, -1},    // diagonal: 0.49 both ways
        {{0.985f, 0.0f}, 1},   // along the edge to corner 1
        {{0.0f, 0.99f}, 3},    // along the edge to corner 3
    };
    for (const auto& c : cases) {
        const lg::ObjDrawingParams before = shown(place).drawing_params;
        // A fresh handle for corner 0 is made in each case, starting with the cursor at (100,
        // 100); the deltas are measured from that point.
        gui::MoveablePoint_TextureCorner handle(game(), place, {0.0f, 0.0f}, {100.0f, 100.0f}, 0);
        handle.move_to(Point2f{100.0f, 100.0f} + c.delta);
        EXPECT_EQ(handle.locked_neighbour(), c.locked) << c.delta.x << ", " << c.delta.y;
        EXPECT_EQ(shown(place).drawing_params, before) << "the corner does not move before the lock";
        if (c.locked < 0) continue;
        // Six times the delta carries the cursor well past the lock point, so the locked corner
        // must now move.
        handle.move_to(Point2f{100.0f, 100.0f} + c.delta * 6.0f);
        EXPECT_NE(shown(place).drawing_params, before) << "after the lock the edge tilts";
        // The drawing parameters are restored so the next case starts from the same quad.
        shown(place).drawing_params = before;
    }
}

// The right edge (corner 2 toward corner 1) and the left edge of this quad
// meet at X = (50, -75); corner 1 stands half a unit short of X. Pushing
// corner 1 on toward X, by sliding the edge (its handle) or tilting it (the
// corner's handle, locked along the edge), leaves it 1 short of X.
TEST_F(EditorTest, AnEdgeHandleStopsItsCornerOneShortOfTheOppositeEdgesLine) {
    // along is the unit vector from corner 2 (100, 50) toward (80, 0). Corner 1 starts half a unit
    // short of X on that line; both ways of pushing it must leave it at distance 1 along the line,
    // neither beside it nor past X.
    enter();
    lg::Place& place = nth_place(0);
    const Point2f x(50.0f, -75.0f);
    const Point2f along = tovre::math::normalized(Point2f(80.0f, 0.0f) - Point2f(100.0f, 50.0f));
    const struct {
        const char* what;
        std::size_t handle;  // 0-3 corners, 4 + a the edge from corner a
        bool lock_first;
    } cases[] = {{"sliding the right edge", 5, false}, {"tilting it at corner 1", 1, true}};
    for (const auto& c : cases) {
        lg::ObjDrawingParams& d = shown(place).drawing_params;
        const lg::ObjDrawingParams before = d;
        // The corners are set by hand so the two edge lines meet at X; the handle is built after
        // this so that it works on this quad.
        d.corners.corners = {Point2f(20, 0), x - along * 0.5f, Point2f(100, 50), Point2f(0, 50)};
        gui::MoveablePoint_TextureCorner handle(game(), place, {0.0f, 0.0f}, {100.0f, 100.0f}, c.handle);
        Point2f cursor(100.0f, 100.0f);
        if (c.lock_first) {
            cursor = cursor + along;
            handle.move_to(cursor);
            // A travel of one unit along the edge is enough to lock corner 1 to its neighbour,
            // corner 2.
            ASSERT_EQ(handle.locked_neighbour(), 2) << c.what;
        }
        // Three more units would carry corner 1 well past X without the stop.
        handle.move_to(cursor + along * 3.0f);
        const lg::ObjDrawingParams& moved = shown(place).drawing_params;
        // A distance of 1 together with a projection of 1 on along means corner 1 lies on the
        // edge's line, one unit behind X.
        EXPECT_NEAR(tovre::math::dot(x - moved.corner(1), along), 1.0f, 1e-3f) << c.what;
        EXPECT_NEAR(tovre::math::length(x - moved.corner(1)), 1.0f, 1e-3f) << c.what;
        shown(place).drawing_params = before;
    }
}

// The plus key (187) raises the current plane and the minus key (189) lowers it; with two planes,
// the value stays at 0 below and at 1 above.
TEST_F(EditorTest, ThePlaneKeysStopAtBothEnds) {
    enter();
    ASSERT_EQ(game().planes().size(), 2u);
    const struct {
        int key;
        unsigned plane;
    } presses[] = {{189, 0}, {187, 1}, {187, 1}, {189, 0}, {189, 0}};
    for (const auto& p : presses) {
        key(p.key);
        EXPECT_EQ(ed().current_plane(), p.plane) << p.key;
    }
    // With the increase button shown, calling next_plane directly twice also stops at the last
    // plane.
    ed().push_button("/plane_inc")->set_shown(true);
    ed().next_plane();
    ed().next_plane();
    EXPECT_EQ(ed().current_plane(), 1u);
}

TEST_F(EditorTest, TheEmptyLineEmptiesTheObjectAndTheShadow) {
    enter();
    lg::Place& place = nth_place(0);
    place.fixed_obj_name = picture_object();
    ASSERT_FALSE(place.fixed_obj_name.empty());
    ASSERT_FALSE(place.shadow_name.empty());
    ed().select_place(ed().places().begin());
    // The place's own object is chosen when it is selected, so its line comes after the "<empty>"
    // line.
    ASSERT_GE(ed().list_box("/group-list")->selected_index(), 1) << "the place's object is chosen in the lists";
    ASSERT_EQ(ed().list_box("/group-list")->line(0), "<empty>");
    ed().choose_in_list("/group-list", 0);
    EXPECT_EQ(place.fixed_obj_name, "");
    ed().choose_in_list("/shadows", 0);
    EXPECT_EQ(place.shadow_name, "");
}

// The kernel for size 5 covers offsets -3..3 in both axes, 49 cells. Exactly the 21 cells within
// 2.5 of the centre get a value: 1 centre, 4 at distance 1, 4 at √2, 4 at 2 and 8 at √5. None of
// them is full, and the centre is 219.
TEST(EditorBrush, KernelValues) {
    const auto five = EditorInterface::brush(5.0f);
    EXPECT_EQ(five.size(), 49u);
    int full = 0, painted = 0;
    for (const auto& e : five) {
        full += e.value == 255;
        painted += e.value > 0;
        const double d = std::sqrt(double(e.dx * e.dx + e.dy * e.dy));
        if (d > 2.5) {
            EXPECT_EQ(e.value, 0) << e.dx << ", " << e.dy;
        }
        if (e.dx == 0 && e.dy == 0) {
            EXPECT_EQ(e.value, 219);
        }
    }
    EXPECT_EQ(full, 0);
    EXPECT_EQ(painted, 21);
    // Elements hold dx, dy, value; dx is the outer loop, so dy changes first between neighbours in
    // the list.
    EXPECT_EQ(five.front(), (EditorInterface::BrushElement{-3, -3, 0})) << "outer loop first";
    EXPECT_EQ(five[1], (EditorInterface::BrushElement{-3, -2, 0}));

    // Size 20 spans offsets -11..11, and every cell within 6 of the centre is full at 255.
    const auto twenty = EditorInterface::brush(20.0f);
    EXPECT_EQ(twenty.size(), 23u * 23u);
    for (const auto& e : twenty)
        if (e.dx * e.dx + e.dy * e.dy <= 36) {
            EXPECT_EQ(e.value, 255) << e.dx << ", " << e.dy;
        }
}

// hue_colour maps 0 to red, -1/3 to yellow, 1/3 to magenta and -1 to cyan, always opaque. The ramp
// step is 10 for a width of 150 and 1 for widths of 1530 or more, and a width of 0 yields 1530.
TEST(EditorHue, ColoursAndRampSteps) {
    const struct {
        float x;
        Lark::Color colour;
    } colours[] = {{0.0f, Lark::Color(255, 0, 0, 255)},
                   {-1.0f / 3.0f, Lark::Color(255, 255, 0, 255)},
                   {1.0f / 3.0f, Lark::Color(255, 0, 255, 255)},
                   {-1.0f, Lark::Color(0, 255, 255, 255)}};
    for (const auto& c : colours) {
        const Lark::Color got = EditorInterface::hue_colour(c.x);
        EXPECT_EQ(got.red, c.colour.red) << c.x;
        EXPECT_EQ(got.green, c.colour.green) << c.x;
        EXPECT_EQ(got.blue, c.colour.blue) << c.x;
        EXPECT_EQ(got.alpha, 255) << c.x;
    }
    const struct {
        int w, step;
    } steps[] = {{150, 10}, {1530, 1}, {2000, 1}, {0, 1530}};
    for (const auto& s : steps) EXPECT_EQ(EditorInterface::hue_ramp_step(s.w), s.step) << s.w;
}

// S, then a click on another place, cuts a mask named "mask_..." from that source and gives it to
// the selected place. A second click replaces it. In paint mode, M, the brush raises bytes with
// the left button and lowers them with the right.
TEST_F(EditorTest, AMaskIsCutFromASourceAndPaintedWithTheBrush) {
    enter();
    const std::string object = picture_object(40);
    ASSERT_FALSE(object.empty());
    auto& reader = controller().session().objs_data_reader();
    lg::Place& masked = nth_place(0);
    lg::Place& source = nth_place(1);
    lg::Place& other = nth_place(2);
    for (lg::Place* p : {&masked, &source, &other}) p->fixed_obj_name = object;
    ed().select_place(ed().places().begin());
    key(83);  // S
    ASSERT_EQ(ed().mode(), EditorInterface::mode_mask_source_choosing);
    const Point2f s = screen_of(source);
    mouse_at(int(std::lround(s.x)), int(std::lround(s.y)));
    ed().on_playfield_click();
    const std::string first = masked.fixed_obj_name;
    ASSERT_EQ(first.rfind("mask_", 0), 0u) << first;
    ASSERT_NE(reader.find_mask(first), nullptr);
    EXPECT_EQ(reader.find_mask(first)->source_position(), shown(source).position);

    // A new source replaces the mask.
    const Point2f o = screen_of(other);
    mouse_at(int(std::lround(o.x)), int(std::lround(o.y)));
    ed().on_playfield_click();
    // The second source replaces the first mask, so the reader still holds only one.
    EXPECT_EQ(reader.masks().size(), 1u);
    const auto mask = reader.find_mask(masked.fixed_obj_name);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->source_position(), shown(other).position);
    ASSERT_EQ(mask->crop().width, uint32_t(mask->width())) << "expanded";

    // Paint at a point 10 pixels into the source picture.
    key(77);  // M
    // Hiding the panel keeps it from covering the paint point, which lies in the right part of the
    // screen.
    ed().hide();  // the panel would cover the right of the screen
    const Point2f paint_plane = shown(other).position + Point2f{10.0f, 10.0f};
    // The paint point is 10 units into the source in plane coordinates, turned into screen
    // coordinates through plane 0 and then window 0.
    const Point2f paint_screen = game().window(0).to_screen(game().plane(0)->to_screen(paint_plane));
    const int px = int(paint_screen.x), py = int(paint_screen.y);
    mouse_at(px, py);
    overlay_frame();  // the last cursor is now here
    // Maps a screen offset from the paint point back to plane coordinates, then to a mask index
    // relative to the mask's source position, row by row across the mask's width; at() throws if
    // the point falls outside the mask.
    auto byte_at = [&](int dx, int dy) {
        const Point2f q = plane_point({float(px + dx), float(py + dy)}, 0);
        const int mx = int(q.x) - int(mask->source_position().x), my = int(q.y) - int(mask->source_position().y);
        return int(mask->bytes().at(std::size_t(my) * std::size_t(mask->width()) + std::size_t(mx)));
    };
    auto painted = [&] {
        int n = 0;
        for (uint8_t b : mask->bytes()) n += b != 0;
        return n;
    };
    ASSERT_EQ(painted(), 0);
    // Two frames with a still mouse: the first paints the 21 cells of brush 5, and the second must
    // add nothing. The centre byte is 219, the kernel's centre value.
    ed().on_left_press();
    overlay_frame();
    overlay_frame();
    EXPECT_EQ(byte_at(0, 0), 219) << "the centre of brush 5";
    EXPECT_EQ(byte_at(3, 0), 0);
    EXPECT_EQ(painted(), 21) << "a still mouse paints once, the same place again changes nothing";
    ed().on_left_release();
    // At size 20, the centre and a point 6 pixels right are both within the full disc of that
    // kernel, so both reach 255.
    ed().slider("/brush_size")->set_value(20.0f);
    ed().on_left_press();
    overlay_frame();
    ed().on_left_release();
    EXPECT_EQ(byte_at(0, 0), 255);
    EXPECT_EQ(byte_at(6, 0), 255);
    // The smaller brush's 219 does not lower the 255 already there, because the left button only
    // raises.
    ed().slider("/brush_size")->set_value(5.0f);
    ed().on_left_press();
    overlay_frame();
    ed().on_left_release();
    EXPECT_EQ(byte_at(0, 0), 255) << "the left button only raises";
    ed().slider("/brush_size")->set_value(20.0f);
    // The right button with brush 20 lowers the centre to 255 - 255 = 0.
    ed().on_right_press();
    overlay_frame();
    ed().on_right_release();
    EXPECT_EQ(byte_at(0, 0), 0) << "the right button lowers to 255 - value";
}

// All five places lie on plane 1, so next_plane makes that plane current. Raising moves the
// selected place from 3 to 6, right above the overlapping place at 5. The far places at 6 and 7
// move up to 7 and 8, the empty place stays at 6, and one snapshot is taken.
TEST_F(EditorTest, RaisingPutsThePlaceRightAboveTheLowestOverlapAndMakesRoom) {
    enter();
    ASSERT_EQ(game().planes().size(), 2u);
    const std::string object = picture_object();
    ASSERT_FALSE(object.empty());
    // Far below the level's objects, which therefore overlap none of these.
    const Point2f at{300.0f, 5000.0f}, far{300.0f + 600.0f, 5000.0f};
    auto make = [&](const Point2f& p, int level, const std::string& name) {
        lg::Place place(lg::ObjPresentation(0, 1, p, level, true));
        place.fixed_obj_name = name;
        return place;
    };
    // The selected place at 3; over it at 5; far away at 6 and 7; an empty
    // place at 6.
    ed().document().set_places({make(at, 3, object), make(at, 5, object), make(far, 6, object),
                                make(far, 7, object), make(at, 6, "")});
    ed().next_plane();
    ed().select_place(ed().places().begin());
    std::size_t history = ed().document().snapshot_count();
    ed().raise_place();
    EXPECT_EQ(ed().document().snapshot_count(), history + 1);
    std::vector<int> levels;
    for (lg::Place& p : ed().places()) levels.push_back(p.presentations[0].level);
    EXPECT_EQ(levels, (std::vector<int>{6, 5, 7, 8, 6}));
    // The level field shows the selected place's new level.
    EXPECT_EQ(ed().edit_box("/level")->text(), "6");

    // Lowering from 6 puts the place at 4, right below the overlapping place at 5; the other
    // levels stay unchanged.
    ed().lower_place();
    levels.clear();
    for (lg::Place& p : ed().places()) levels.push_back(p.presentations[0].level);
    EXPECT_EQ(levels, (std::vector<int>{4, 5, 7, 8, 6})) << "right below the highest overlap at or under it";

    // Nothing overlaps above: only the snapshot.
    ed().document().set_places({make(at, 3, object), make(far, 9, object)});
    ed().select_place(ed().places().begin());
    history = ed().document().snapshot_count();
    ed().raise_place();
    EXPECT_EQ(ed().document().snapshot_count(), history + 1);
    EXPECT_EQ(ed().places().front().presentations[0].level, 3);
    EXPECT_EQ(ed().places().back().presentations[0].level, 9);
}

// Each list line must come back unchanged from the ellipsis shortening at the list width less 30.
// The group list is checked after each group is chosen, since choosing a group fills it.
TEST_F(EditorTest, ThePanelShowsEveryListLineWholeAndNamesEachSliderOnItsTrack) {
    open_level("demo_by_title", false);
    key(115);
    ASSERT_TRUE(ed().is_shown());
    // A line is drawn shortened with "..." unless it fits the list's width
    // less the 30 pixels of its scroll bar.
    const auto expect_whole = [this](const std::string& name) {
        tovre::larkui::ListBox& list = *ed().list_box(name);
        ASSERT_NE(list.font, nullptr) << name;
        ASSERT_GT(list.line_count(), 0) << name;
        for (int i = 0; i < list.line_count(); ++i)
            EXPECT_EQ(tovre::larkui::shorten_with_ellipsis(*list.font, list.line(i), list.width - 30), list.line(i))
                << name;
    };
    for (const char* name : {"/groups-list", "/shadows", "/levels"}) expect_whole(name);
    tovre::larkui::ListBox& groups = *ed().list_box("/groups-list");
    for (int i = 0; i < groups.line_count(); ++i) {
        SCOPED_TRACE(groups.line(i));
        ed().choose_in_list("/groups-list", i);
        expect_whole("/group-list");
    }
    // Each slider its own track picture (its name painted on it), as wide
    // as the slider, so that it is drawn unstretched.
    std::vector<Lark::Image*> tracks;
    for (const char* name : {"/brightness", "/contrast", "/saturation", "/colors_shift", "/alpha", "/angle", "/scale",
                             "/shadow_alpha", "/shadow_angle", "/shadow_scale", "/brush_size"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(ed().slider(name), nullptr);
        tovre::larkui::Slidebar& slider = ed().slider(name)->slider();
        ASSERT_NE(slider.track_image, nullptr);
        EXPECT_EQ(slider.track_image->get_width(), slider.width);
        EXPECT_EQ(std::count(tracks.begin(), tracks.end(), slider.track_image), 0) << "a track of its own";
        tracks.push_back(slider.track_image);
    }
}

// show_right puts the 240-wide panel at x = 560. F5 moves it to the left edge, F6 hides it, and F7
// shows it on the right again.
TEST_F(EditorTest, ThePanelShowsOnEitherSideAndListsTheLevels) {
    enter();
    ed().show_right();
    EXPECT_EQ(ed().position(), (tovre::larkui::IntPoint{560, 0}));
    EXPECT_EQ(ed().dimensions().width, 240);
    key(116);  // F5
    EXPECT_EQ(ed().position(), (tovre::larkui::IntPoint{0, 0}));
    key(117);  // F6
    EXPECT_FALSE(ed().is_shown());
    key(118);  // F7
    EXPECT_TRUE(ed().is_shown());
    EXPECT_EQ(ed().position(), (tovre::larkui::IntPoint{560, 0}));

    tovre::larkui::ListBox& levels = *ed().list_box("/levels");
    int hall = -1, current = -1;
    // Finds the dialog level's line by its short name, and the edited level's line by comparing
    // full names in level_infos, which runs in step with the list lines.
    for (int i = 0; i < levels.line_count(); ++i) {
        if (levels.line(i) == "demo_hall") hall = i;
        if (ed().level_infos()[std::size_t(i)].name == desktop().level_info().name) current = i;
    }
    ASSERT_GE(hall, 0) << "a dialog level, less \".xml\"";
    // The list shows the short name, while the level info holds the full path under the levels
    // folder and has no level id.
    EXPECT_EQ(ed().level_infos()[std::size_t(hall)].name, core::levels_folder() + "/dialogs/demo_hall");
    EXPECT_FALSE(ed().level_infos()[std::size_t(hall)].has_level_id());
    ASSERT_GE(current, 0) << "the campaign's game levels and the one being edited";
    EXPECT_EQ(levels.selected_index(), current);

    // The level being edited chosen again: nothing happens.
    shown(nth_place(0)).position.x = 777.0f;
    ed().choose_in_list("/levels", current);
    EXPECT_EQ(shown(nth_place(0)).position.x, 777.0f);

    // Another level: its places, without a snapshot.
    const std::size_t history = ed().document().snapshot_count();
    // Choosing another level loads its places into the editor with renderers and leaves the editor
    // on. The load adds no snapshot, so undo history stays where it was.
    ed().choose_in_list("/levels", hall);
    EXPECT_EQ(desktop().level_info().name, core::levels_folder() + "/dialogs/demo_hall");
    EXPECT_EQ(game().editor_mode(), 1);
    EXPECT_EQ(ed().places().size(), game().level_marking().places().size());
    EXPECT_EQ(ed().renderer_count(), ed().places().size());
    EXPECT_EQ(ed().document().snapshot_count(), history);
}

// Choosing a campaign level runs its loading screen, during which the desktop is disabled and the
// editor holds no renderers. Once loading is done, every place has a renderer.
TEST_F(EditorTest, ACampaignLevelGetsItsPlaceRenderersWhenItsLoadingScreenIsDone) {
    enter();
    int line = -1;
    // Takes the last level in the list that has a level id and is not the level being edited.
    for (std::size_t i = 0; i < ed().level_infos().size(); ++i)
        if (ed().level_infos()[i].has_level_id() &&
            !ed().level_infos()[i].same_name(desktop().level_info().name))
            line = int(i);
    ASSERT_GE(line, 0);
    ed().choose_level(line);
    ASSERT_FALSE(desktop().is_enabled()) << "the loading screen runs";
    EXPECT_EQ(ed().renderer_count(), 0u) << "the loading worker walks the renderer list";
    // Steps up to 400 frames until the loading screen ends and the desktop is enabled again.
    for (int i = 0; i < 400 && !desktop().is_enabled(); ++i) step();
    ASSERT_TRUE(desktop().is_enabled());
    EXPECT_EQ(ed().renderer_count(), ed().places().size());
    EXPECT_FALSE(ed().places().empty());
}

// Coordinate fields keep their old value for infinities and NaN, including 1e400, which overflows.
// Text that is not a number, or is empty, gives 0. Both set_text and type_text on the fields are
// tried.
TEST_F(EditorTest, FieldsTakeNumbersAndKeepTheOldValueForInfinities) {
    enter();
    ed().select_place(ed().places().begin());
    lg::ObjPresentation& p = shown(nth_place(0));
    p.position = {12.0f, 34.0f};
    const struct {
        const char* x;
        const char* y;
        Point2f result;
    } cases[] = {
        {"56", "78.5", {56.0f, 78.5f}},
        {"inf", "-9", {56.0f, -9.0f}},
        {"nan", "1e400", {56.0f, -9.0f}},
        {"abc", "", {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        ed().edit_box("/coord_x")->set_text(c.x);
        ed().type_text("/coord_y", c.y);
        EXPECT_EQ(p.position, c.result) << c.x << " " << c.y;
    }

    // Unlike the coordinate fields, the brightness field keeps 0.5 for "x" as well as for the
    // infinities and NaN.
    gui::SlidebarWithEdit& brightness = *ed().slider("/brightness");
    brightness.text_edited("0.5");
    EXPECT_FLOAT_EQ(p.drawing_params.brightness, 0.5f);
    for (const char* text : {"inf", "nan", "-inf", "x"}) {
        brightness.text_edited(text);
        EXPECT_FLOAT_EQ(brightness.value(), 0.5f) << text;
        EXPECT_FLOAT_EQ(p.drawing_params.brightness, 0.5f) << text;
    }
    // A slider position of 0.25 gives brightness -0.5, and the slider's edit box is updated to
    // match.
    brightness.slider_moved(0.25);
    EXPECT_FLOAT_EQ(p.drawing_params.brightness, -0.5f);
    EXPECT_EQ(brightness.edit().text(), "-0.5");
}

// With no place selected, deleting a key and toggling visibility each still add one snapshot, but
// leave the key and the visible flag unchanged.
TEST_F(EditorTest, WithoutASelectionHandlersChangeNothingButTakeTheirSnapshot) {
    enter();
    ed().select_place(ed().places().begin());
    ed().edit_box("/key-curr")->set_text("brass");
    // add_key takes the key name from the "/key-curr" field and appends it as the last line of the
    // keys list.
    ed().add_key();
    EXPECT_TRUE(nth_place(0).keys.contains("brass"));
    const int line = ed().list_box("/keys-list")->line_count() - 1;
    ASSERT_EQ(ed().list_box("/keys-list")->line(line), "brass");
    ed().select_place(ed().places().end());
    ed().list_box("/keys-list")->set_selected_index(line);
    const std::size_t history = ed().document().snapshot_count();
    ed().del_key();
    ed().toggle("/visible", false);
    EXPECT_EQ(ed().document().snapshot_count(), history + 2);
    EXPECT_TRUE(nth_place(0).keys.contains("brass")) << "no selection: the key stays";
    EXPECT_TRUE(shown(nth_place(0)).visible);
    ed().select_place(ed().places().begin());
    tovre::larkui::ListBox& keys = *ed().list_box("/keys-list");
    // The key's line is looked up again after reselecting, since selecting a place refills the
    // keys list.
    for (int i = 0; i < keys.line_count(); ++i)
        if (keys.line(i) == "brass") keys.set_selected_index(i);
    ed().del_key();
    EXPECT_FALSE(nth_place(0).keys.contains("brass"));
}

// Selecting a coloured place shows its colouring flag without recolouring
// it; the user's toggle takes the hue of the shift slider.
TEST_F(EditorTest, SelectingAColouredPlaceKeepsItsColour) {
    enter();
    lg::ObjDrawingParams& d = shown(nth_place(1)).drawing_params;
    d.colouring = true;
    d.colour = {90, 170, 255};
    ed().select_place(ed().places().begin());
    ASSERT_FALSE(ed().check_button("/colouring")->is_checked());
    ed().select_place(std::next(ed().places().begin()));
    EXPECT_TRUE(ed().check_button("/colouring")->is_checked());
    EXPECT_EQ(d.colour, (std::array<int32_t, 3>{90, 170, 255}));
    ed().toggle("/colouring", false);
    ed().slider("/colors_shift")->set_value(-1.0f / 3.0f);
    ed().toggle("/colouring", true);
    EXPECT_TRUE(d.colouring);
    // -1/3 on the shift slider gives yellow, the same value hue_colour returns for -1/3.
    EXPECT_EQ(d.colour, (std::array<int32_t, 3>{255, 255, 0}));
}

// Only data of picture kind yields image info; dynamic object data and unknown names give none.
TEST_F(EditorTest, DynamicObjectDataHasNoPictureOfItsOwn) {
    enter();
    std::string dynamic;
    // Keeps the last dynamic entry in the map's order; any dynamic entry serves.
    for (const auto& [name, data] : game().objs_data_manager()->data()->objects)
        if (data && data->kind() == lg::kDynamicData) dynamic = name;
    ASSERT_FALSE(dynamic.empty());
    EXPECT_FALSE(ed().object_image_info(dynamic));
    EXPECT_FALSE(ed().object_image_info("no such object"));
    EXPECT_TRUE(ed().object_image_info(picture_object()));
}

// C copies the selected place's drawing parameters and V pastes them into the newly selected
// place. Delete removes the selected place and clears the selection.
TEST_F(EditorTest, CopiedParametersPasteIntoAnotherPlace) {
    enter();
    shown(nth_place(0)).drawing_params.brightness = 0.25f;
    ed().select_place(ed().places().begin());
    key(67);  // C
    // In the editor, C is taken by the copy, so the mission keeps running.
    EXPECT_EQ(game().mission()->state(), lg::Mission::running) << "C in the editor copies";
    ed().select_place(std::next(ed().places().begin()));
    key(86);  // V
    EXPECT_EQ(shown(nth_place(1)).drawing_params, shown(nth_place(0)).drawing_params);
    // The paste also refreshes the panel, so the slider shows the pasted brightness.
    EXPECT_FLOAT_EQ(ed().slider("/brightness")->value(), 0.25f);
    key(46);  // Delete
    // The level marking still holds the old count, because the editor writes its list back only
    // when it is left.
    EXPECT_EQ(ed().places().size(), game().level_marking().places().size() - 1);
    EXPECT_FALSE(ed().has_selection());
}

}  // namespace
