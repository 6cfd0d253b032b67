#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "logic/game.h"
#include "logic/hash_ranger.h"
#include "logic/placed_objs.h"
#include "logic/spatial_index.h"
#include "logic_test_support.h"

using namespace logic_test;
using tovre::hashranger::HashRanger;
using tovre::hashranger::Rect;

namespace {

std::vector<int> visited(const HashRanger<float, int>& r, const Rect<float>& q) {
    std::vector<int> out;
    r.for_each_overlapping(q, [&](const HashRanger<float, int>::Entry& e) { out.push_back(e.value); });
    return out;
}

TEST(HashRanger, VisitsExactlyTheStrictlyOverlappingRectangles) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(-50.0f, 250.0f), size(0.0f, 40.0f);
    for (float cell : {1.0f, 7.5f}) {
        HashRanger<float, int> ranger(cell);
        std::vector<Rect<float>> rects;
        std::vector<HashRanger<float, int>::Position> positions;
        for (int i = 0; i < 400; ++i) {
            const float x = pos(rng), y = pos(rng);
            rects.push_back({x, y, x + size(rng), y + size(rng)});
            positions.push_back(ranger.insert(rects.back(), i));
        }
        std::set<int> erased;
        for (int i = 0; i < 400; i += 3) {
            ranger.erase(positions[static_cast<std::size_t>(i)]);
            erased.insert(i);
        }
        for (int k = 0; k < 300; ++k) {
            const float x = pos(rng), y = pos(rng);
            const Rect<float> q = k % 3 == 0 ? Rect<float>{x, y, x, y} : Rect<float>{x, y, x + size(rng), y + size(rng)};
            std::multiset<int> want;
            for (int i = 0; i < 400; ++i) {
                const auto& r = rects[static_cast<std::size_t>(i)];
                if (!erased.count(i) && r.x2 > q.x1 && r.x1 < q.x2 && r.y2 > q.y1 && r.y1 < q.y2) want.insert(i);
            }
            const auto got = visited(ranger, q);
            EXPECT_EQ(std::multiset<int>(got.begin(), got.end()), want) << "cell " << cell << " query " << k;
        }
    }
}

TEST(HashRanger, EqualKeysKeepInsertionOrderAndSizesOnlyGrow) {
    HashRanger<float, int> ranger(1.0f);
    const auto big = ranger.insert({0, 0, 30, 20}, 0);
    ranger.insert({5, 0, 10, 5}, 1);
    ranger.insert({5, 0.5f, 12, 5}, 2);  // same band, same left edge: after 1
    EXPECT_EQ(visited(ranger, {6, 1, 7, 2}), (std::vector<int>{0, 1, 2}));
    ranger.erase(big);
    EXPECT_EQ(ranger.max_width(), 30.0f);
    EXPECT_EQ(ranger.max_height(), 20.0f);
    EXPECT_EQ(visited(ranger, {6, 1, 7, 2}), (std::vector<int>{1, 2}));
    // A point on a border is outside (strict comparisons).
    EXPECT_TRUE(visited(ranger, {5, 2, 5, 2}).empty());
    EXPECT_TRUE(visited(ranger, {10, 5, 10, 5}).empty());
    ranger.clear();
    EXPECT_TRUE(visited(ranger, {6, 1, 7, 2}).empty());
}

// A shape that never holds a point; only its trimmed box (the square of
// side 20 around the object) can make it a candidate.
class BoxOnlyShape : public SquareShape {
public:
    using SquareShape::SquareShape;
    bool contains(const tovre::math::Point2f&) const override { return false; }
};

class PickingCreator : public RecordingCreator {
public:
    using RecordingCreator::RecordingCreator;
    lg::ObjShapeHook obj_shape_hook() override {
        return [this](lg::MaterialObj* o) -> boost::shared_ptr<lg::Shape> {
            if (o->name().rfind("box_", 0) == 0) return boost::shared_ptr<lg::Shape>(new BoxOnlyShape(game, o, 20.0f));
            return boost::shared_ptr<lg::Shape>(new SquareShape(game, o, shape_size));
        };
    }
};

class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new lg::ObjsDataManager);
        creator.reset(new PickingCreator(manager));
        game.reset(new lg::Game);
        start_game(*game, *creator);
    }
    lg::MaterialObjPtr place(const std::string& name, lg::ObjPresentation p, bool take_by_box = false) {
        if (!manager->has_obj_data(name)) {
            add_presentation(*manager, name + ".png")->take_by_box = take_by_box;
            add_static(*manager, name, name + ".png");
        }
        return game->create_placed_obj(lg::ObjPlacement(name, "", {0, 0}, p, "", {}, false));
    }
    static lg::ObjPresentation on(int32_t window, int32_t plane, float x, float y, int32_t level) {
        return lg::ObjPresentation(window, plane, {x, y}, level, true);
    }
    std::vector<std::string> near(float x, float y) {
        std::vector<std::string> out;
        for (const auto& w : game->objects_near({x, y}))
            if (auto p = w.lock()) out.push_back(p->name());
        return out;
    }

    boost::shared_ptr<lg::ObjsDataManager> manager;
    std::unique_ptr<PickingCreator> creator;
    std::unique_ptr<lg::Game> game;
};

TEST_F(Picking, FrontToBackWithBoxCandidates) {
    // Squares of side 20 around their positions.
    place("low", on(0, 0, 100, 100, 3));
    place("high", on(0, 0, 100, 100, 5));
    place("corner_front", on(0, 0, 111, 100, 7));  // its square holds a corner of the 5 x 5 box only
    place("corner_back", on(0, 0, 89, 100, 1));
    place("hidden", on(0, 0, 100, 101, 9)).get()->set_presentation(lg::ObjPresentation(0, 0, {100, 101}, 9, false));
    game->update(0.01f);
    EXPECT_EQ(game->object_at({100, 100})->name(), "high");
    // The level-3 object is never listed; box candidates below the best are
    // dropped.
    EXPECT_EQ(near(100, 100), (std::vector<std::string>{"corner_front", "high"}));
    // Nothing holds this point: only the box candidates, front first.
    EXPECT_EQ(near(100, 111), (std::vector<std::string>{"corner_front", "high", "low", "corner_back"}));
    // An exact pick on the picture's border finds nothing, though the
    // square's own test would hold the point.
    place("alone", on(0, 0, 500, 500, 0));
    game->update(0.01f);
    EXPECT_FALSE(game->object_at({490, 495}));
    EXPECT_EQ(game->object_at({490.5f, 495})->name(), "alone");
}

TEST_F(Picking, TakeByBoxAndZeroSizedObjects) {
    place("box_taken", on(0, 0, 300, 300, 0), true);
    place("box_plain", on(0, 0, 300, 400, 0), false);
    creator->shape_size = 0.0f;  // a picture without size is never indexed
    auto flat = place("flat", on(0, 0, 600, 300, 0));
    creator->shape_size = 20.0f;
    game->update(0.01f);
    // Neither shape holds a point; the box of a presentation taken by box
    // meets the search box, so that object is near.
    EXPECT_EQ(near(312, 300), (std::vector<std::string>{"box_taken"}));
    EXPECT_TRUE(near(300, 400).empty());
    EXPECT_FALSE(game->object_at({300, 300}));  // exact picks need the shape
    EXPECT_TRUE(near(600, 300).empty());
    EXPECT_FALSE(game->index().indexed(flat.get()));
}

TEST_F(Picking, PlanesAndWindowsAreSearchedSeparately) {
    game->set_geometry({lg::LevelWindow(0, 0, 400, 600), lg::LevelWindow(400, 0, 400, 600)},
                       {{800, 600}, {800, 600}, {800, 600}});
    auto back = place("back", on(0, 2, 100, 100, 9));
    game->update(0.01f);
    EXPECT_EQ(game->index().plane_count(0), 3u);  // rangers for planes 0, 1 and 2
    EXPECT_EQ(game->index().ranger(0, 2)->size(), 1u);
    EXPECT_EQ(game->index().ranger(0, 0)->size(), 0u);
    place("front", on(0, 0, 100, 100, 0));
    place("right", on(1, 0, 100, 100, 0));
    game->update(0.01f);
    // Plane 0 is searched first, and the search stops at the plane that
    // holds the point: the level-9 object on plane 2 is not reached.
    EXPECT_EQ(near(100, 100), (std::vector<std::string>{"front"}));
    EXPECT_EQ(near(500, 100), (std::vector<std::string>{"right"}));
    EXPECT_TRUE(near(-5, 100).empty());  // outside every window
    // Objects on windows or planes the level does not have are never
    // indexed (a damaged save cannot grow the index).
    auto lost = place("lost", on(1000000, 0, 10, 10, 0));
    auto deep = place("deep", on(0, 1 << 30, 10, 10, 0));
    game->update(0.01f);
    EXPECT_FALSE(game->index().indexed(lost.get()));
    EXPECT_FALSE(game->index().indexed(deep.get()));
    EXPECT_EQ(game->index().window_count(), 2u);

    // Moving re-inserts; the old place is empty.
    back->set_presentation(on(0, 2, 200, 200, 9));
    game->update(0.01f);
    EXPECT_EQ(near(200, 200), (std::vector<std::string>{"back"}));
    // A removed object is gone from the picks even while it is still held.
    game->take(back.get());
    game->update(0.01f);
    EXPECT_TRUE(near(200, 200).empty());
}

// Objects moved, taken, placed and sent off the level's planes between
// steps: after every step the index answers every pick as an index built
// afresh from the same objects does.
TEST_F(Picking, AChangingLevelKeepsTheIndexInStep) {
    game->set_geometry({lg::LevelWindow(0, 0, 400, 300)}, {{400, 300}, {400, 300}});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(0.0f, 400.0f), y(0.0f, 300.0f);
    std::vector<lg::MaterialObjPtr> placed;
    int32_t level = 0;
    auto add = [&] {
        placed.push_back(place("o" + std::to_string(level), on(0, level % 2, x(rng), y(rng), level)));
        ++level;
    };
    for (int i = 0; i < 40; ++i) add();
    for (int step = 0; step < 25; ++step) {
        for (int k = 0; k < 6; ++k) {
            const lg::MaterialObjPtr& o = placed[rng() % placed.size()];
            const int32_t plane = rng() % 5 == 0 ? 7 : int32_t(rng() % 2);
            o->set_presentation(on(0, plane, x(rng), y(rng), o->presentation().level));
        }
        if (step % 3 == 1) {
            for (int k = 0; k < 3; ++k) game->take(placed[rng() % placed.size()].get());
        }
        for (int k = 0; k < 2; ++k) add();
        game->update(0.01f);
        lg::ObjsSpatialIndex fresh;
        fresh.refresh(game->objects(), 1, 2);
        auto names = [](const lg::ObjsSpatialIndex::Result& r) {
            std::vector<std::string> out;
            for (const auto& w : r)
                if (auto p = w.lock()) out.push_back(p->name());
            return out;
        };
        int hits = 0;
        for (float px = 2.5f; px < 400.0f; px += 5.0f)
            for (float py = 2.5f; py < 300.0f; py += 5.0f) {
                const auto want = names(fresh.objects_near(*game, {px, py}));
                ASSERT_EQ(names(game->objects_near({px, py})), want) << "step " << step << " at " << px << "," << py;
                hits += int(want.size());
            }
        EXPECT_GT(hits, 250);
        for (const auto& o : placed) {
            if (o->game()) {  // taken objects are skipped by the picks, not dropped
                EXPECT_EQ(game->index().indexed(o.get()), fresh.indexed(o.get())) << o->name() << " step " << step;
            }
        }
    }
}

}  // namespace
