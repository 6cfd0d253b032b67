// The star effects: star spacing along the outline, the open effect's
// timing, random draws and inner stars, the tip's spreading stars, and the
// reactions that build them on a level.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/graphics/memory_image.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/outline_tracer.h"
#include "gui/play/spot_renderer.h"
#include "gui/play/star_effects.h"
#include "tests/gui/play/game_screen_fixture.h"
#include "tovre/random.h"

namespace {

using namespace tovre::varnok::gui;
using tovre::math::Point2f;
namespace lg = tovre::varnok::logic;

// A straight polyline of n + 1 points along x (length n).
ImageOutline straight(int n) {
    // Unit steps from x = 0 to x = n give n + 1 points and an outline n long; for example,
    // straight(150) has 151 points and length 150.
    ImageOutline o;
    o.polylines.emplace_back();
    for (int i = 0; i <= n; ++i) o.polylines.back().push_back({i, 0});
    return o;
}

TEST(OutlineStars, TheSpacingGrowsWithTheOutlineBeyondTheMostStars) {
    // The table shows the spacing rule. With a base spacing of 1 and a cap of 200, a 150 px
    // outline keeps spacing 1 and gets 150 stars. A 600 px outline would need 600, so the spacing
    // grows to 600 / 200 = 3 and the count stops at 200.
    const struct {
        int length;
        std::size_t stars;
        float spacing;
    } table[] = {{150, 150, 1.0f}, {600, 200, 3.0f}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.length);
        const auto stars = outline_stars(straight(row.length), 1.0f, 200);
        ASSERT_EQ(stars.size(), row.stars);
        EXPECT_FLOAT_EQ(stars[1].d - stars[0].d, row.spacing);
    }
}

TEST(OutlineStars, StarsStandEverySpacingFromTheStartAndAPointGetsNone) {
    ImageOutline o;
    // The second segment runs from (1,0) to (2,1), so the stars along it are measured by distance
    // along the polyline, not by x.
    o.polylines.push_back({{0, 0}, {1, 0}, {2, 1}});  // length 1 + sqrt 2
    o.polylines.push_back({{5, 5}});                   // a lone pixel
    const auto stars = outline_stars(o, 1.0f, 200);
    // The length is about 2.414, so stars stand at d = 0, 1 and 2. The single-point polyline has
    // zero length and adds none.
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(stars[0].d, 0.0f);
    EXPECT_EQ(stars[1].d, 1.0f);
    EXPECT_EQ(stars[2].d, 2.0f);
    // The star at d = 1 lands exactly on the end of the first segment.
    EXPECT_EQ(stars[1].point, (Point2f{1.0f, 0.0f}));
}

// Draws a fixed sequence, counting them.
class Sequence : public tovre::RandomGenerator {
public:
    // Each call returns the next value and wraps around, so the values must not be empty. `count`
    // is the number of draws made so far.
    std::int32_t next() override { return values[std::size_t(count++) % values.size()]; }
    std::vector<std::int32_t> values;
    int count = 0;
};

class StarEffects : public gui_test::GameScreenFixture {
protected:
    // The global generator is cleared so that a Sequence living on a test's stack is never drawn
    // from after that test ends.
    void TearDown() override {
        tovre::set_random_generator(nullptr);
        GameScreenFixture::TearDown();
    }
    // An opaque w x h square picture with a transparent border of one pixel.
    static boost::shared_ptr<Lark::MemoryImage> square(int w, int h, bool opaque = true) {
        boost::shared_ptr<Lark::MemoryImage> image(new Lark::MemoryImage(nullptr));
        image->create(w, h);
        uint32_t* px = image->get_bits();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[y * w + x] = opaque && x > 0 && y > 0 && x < w - 1 && y < h - 1 ? 0xFFFFFFFFu : 0u;
        image->bits_changed();
        return image;
    }
    // Returns null when no material object lies on plane 0, so callers assert on the result.
    lg::MaterialObjPtr first_object() {
        for (const auto& o : game().objects())
            if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->presentation().plane_index == 0)
                return m;
        return {};
    }
    std::shared_ptr<ObjRenderer> renderer_of(const lg::MaterialObj* obj) {
        // Null when the desktop has no renderer for `obj` or the one it has is not an ObjRenderer.
        return std::dynamic_pointer_cast<ObjRenderer>(desktop().find_object_renderer(obj));
    }
};

TEST_F(StarEffects, OutlineStarsOfTheOpenEffectStartFromBothEndsTowardTheMiddle) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    // With inside stars turned off, the effect's only children are the outline stars. Their count
    // and order then match outline_stars.
    set_app_config("effect_open_obj/@stars_contour_time_creation", "1.0");
    set_app_config("effect_open_obj/@stars_inside_rate", "0");
    const auto image = square(12, 12);
    auto effect = create_open_obj_effect(desktop(), image, {100.0f, 50.0f}, obj->presentation(), {});
    ASSERT_TRUE(effect);
    const ImageOutline outline = trace_outline(*image, 0.0f);
    ASSERT_EQ(outline.polylines.size(), 1u);
    const float len = outline.outline_length(0);
    const auto stars = outline_stars(outline, 1.0f, 200);
    ASSERT_EQ(effect->children().size(), stars.size());
    float latest = 0.0f;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // `e` is the distance to the nearer end of the outline. The expected start is e / (len /
        // 2) + 0.01 with a creation time of 1.0. For example, a star at d = len / 4 starts at 0.5
        // + 0.01 = 0.51.
        const float e = std::min(stars[i].d, len - stars[i].d);
        EXPECT_NEAR(effect->children()[i].first, e / (len * 0.5f) + 0.01f, 1e-5f);
        latest = std::max(latest, effect->children()[i].first);
    }
    EXPECT_EQ(effect->children()[0].first, 0.01f) << "the end";
    // A star stands within half a spacing (1 px) of the middle.
    EXPECT_NEAR(latest, 1.01f, 1.0f / len + 1e-4f) << "the middle";
}

TEST_F(StarEffects, AnOpenStarDrawsRotationDirectionSpeedLifeScaleInThisOrder) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    set_app_config("effect_open_obj/@stars_inside_rate", "0");
    Sequence seq;
    // rotation, direction (straight up: a = -pi / 2), speed (top of the
    // spread), life (bottom), scale (middle).
    seq.values = {1000, 16383, 32767, 0, 16383};
    seq.values.resize(5);
    tovre::set_random_generator(&seq);
    auto effect = create_open_obj_effect(desktop(), square(6, 6), {0.0f, 0.0f}, obj->presentation(), {});
    // Cleared straight after creation, so later code never draws from the stack-local Sequence.
    tovre::set_random_generator(nullptr);
    ASSERT_TRUE(effect);
    ASSERT_FALSE(effect->children().empty());
    // Each star makes exactly five draws. Because the sequence wraps, every star receives the same
    // five values.
    EXPECT_EQ(seq.count, int(effect->children().size()) * 5);
    auto* star = dynamic_cast<SpotRenderer*>(effect->children()[0].second.get());
    ASSERT_TRUE(star);
    EXPECT_NEAR(star->velocity().x, 0.0f, 0.01f);
    EXPECT_NEAR(star->velocity().y, -70.0f, 0.01f) << "50 * (1 + 0.4), upwards";
    EXPECT_NEAR(star->life(), 0.9f, 1e-5f);
    EXPECT_NEAR(star->spot().scale(), 1.0f, 1e-4f);
}

TEST_F(StarEffects, ATransparentTinyPictureMakesAnEmptyOpenEffectThatCallsBackWhenDropped) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    int done = 0;
    auto effect = create_open_obj_effect(desktop(), square(9, 9, false), {0.0f, 0.0f}, obj->presentation(),
                                         [&] { ++done; });
    ASSERT_TRUE(effect);
    // A fully transparent picture has no outline, so the effect has no stars and is expired from
    // the start.
    EXPECT_TRUE(effect->children().empty());
    EXPECT_TRUE(effect->is_expired());
    desktop().add_renderer(effect);
    // The desktop now holds the only reference. The callback must run when the desktop drops the
    // expired effect during the steps, not when this handle goes.
    effect.reset();
    step(3);
    EXPECT_EQ(done, 1);
}

TEST_F(StarEffects, TipStarsSpreadAwayFromThePicturesCentreAndFollowIt) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    const auto r = renderer_of(obj.get());
    ASSERT_TRUE(r);
    const auto image = square(20, 10);
    auto effect = create_tip_effect(desktop(), image, obj->presentation().drawing_params, r);
    ASSERT_TRUE(effect);
    ASSERT_FALSE(effect->children().empty());
    const Point2f corner = r->image_position();
    // The centre is the picture's corner plus half of its 20 x 10 size.
    const Point2f centre = corner + Point2f{10.0f, 5.0f};
    for (const auto& [start, child] : effect->children()) {
        auto* star = dynamic_cast<SpotRenderer*>(child.get());
        ASSERT_TRUE(star);
        EXPECT_EQ(start, 0.0f);
        const Point2f from = star->position() - centre;
        // In one life (1 s) it goes three quarters of its distance further out.
        EXPECT_NEAR(star->velocity().x, 0.75f * from.x, 1e-3f);
        EXPECT_NEAR(star->velocity().y, 0.75f * from.y, 1e-3f);
    }
}

TEST_F(StarEffects, ATakeOnALevelFadesThePictureAmongStarsAnUnlockCallsBackAfterItsEffect) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    ASSERT_TRUE(renderer_of(obj.get()));
    ASSERT_TRUE(renderer_of(obj.get())->drawer().final_image()) << "drawn once";
    const std::size_t before = desktop().renderers().size();
    desktop().on_game_action(boost::shared_ptr<lg::GameAction>(new lg::GameAction(
        lg::GameActionType::taken, boost::shared_ptr<lg::GameActionData>(new lg::GameActionTakeObj(obj.get(), false)))));
    // A take adds exactly one renderer, and it is placed last.
    ASSERT_EQ(desktop().renderers().size(), before + 1);
    auto* take = dynamic_cast<TakeObjRenderer*>(desktop().renderers().back().get());
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->children().empty()) << "stars on the outline";
    EXPECT_EQ(asked("take_obj"), 1);
    EXPECT_FALSE(impl().take_effects_finished);

    const lg::DynamicObjPtr chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    int done = 0;
    desktop().on_game_action(boost::shared_ptr<lg::GameAction>(new lg::GameAction(
        lg::GameActionType::unlock,
        boost::shared_ptr<lg::GameActionData>(new lg::GameActionDynObjUnlock(chest.get(), [&] { ++done; })))));
    ASSERT_TRUE(dynamic_cast<OpenObjRenderer*>(desktop().renderers().back().get()));
    EXPECT_EQ(asked("dyn_obj_unlock"), 1);
    EXPECT_EQ(done, 0) << "not before the effect is over";
    // Up to 200 steps are allowed for the effect to run out. The loop stops as soon as the
    // callback has fired.
    for (int i = 0; i < 200 && done == 0; ++i) step();
    EXPECT_EQ(done, 1);
}

TEST_F(StarEffects, EffectsAliveWhenTheDesktopGoesCallIntoAWholeDesktopAndGame) {
    open_level("demo_by_title", false);
    const auto obj = first_object();
    ASSERT_TRUE(obj);
    GameDesktop* d = &desktop();
    int calls = 0;
    float charge_seen = -1.0f;
    // `d` is captured by value, so the callback reaches the game through the desktop pointer that
    // was taken while the level was open.
    auto open = create_open_obj_effect(desktop(), square(12, 12), {10.0f, 10.0f}, obj->presentation(), [&, d] {
        ++calls;
        charge_seen = d->game().tip_charge();
    });
    desktop().add_renderer(open);
    desktop().add_renderer(create_take_obj_effect(desktop(), square(12, 12), {10.0f, 10.0f}, obj->presentation()));
    // After the reset, both effects are owned only by the desktop, so they are still running when
    // the level closes.
    open.reset();
    // The level closes with both effects running.
    TearDown();
    EXPECT_EQ(calls, 1);
    // A charge of 1.0 shows that the game was still whole and readable when the callback ran
    // during teardown.
    EXPECT_EQ(charge_seen, 1.0f);
}

}  // namespace
