// Picking in a level of 2,000 objects on three planes: the game's picking
// index (objects_near, object_at) against a plain linear scan over the
// object list (hit test of every object, then a sort by level) in the same
// run, at the same random points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "logic/game.h"
#include "logic/placed_objs.h"
#include "tovre/larkui/config/config_document.h"

namespace {

namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;
using tovre::math::RectF;

constexpr int object_count = 2000;
constexpr int point_count = 1024;

// A rectangle of the object's size with its top-left corner at the
// object's screen position.
class RectShape : public lg::Shape {
public:
    RectShape(const lg::Game& game, const lg::MaterialObj& obj, float w, float h) : game_(game), obj_(obj), w_(w), h_(h) {}
    RectF bounds(RectF& out) const override {
        const lg::ObjPresentation& p = obj_.presentation();
        Point2f pos = p.position;
        if (const lg::Plane* plane = game_.plane(p.plane_index)) pos = plane->to_screen(pos);
        pos = game_.window(p.window_index).to_screen(pos);
        out = {pos.x, pos.y, pos.x + w_, pos.y + h_};
        return out;
    }
    RectF trimmed_box() const override {
        RectF r;
        return bounds(r);
    }
    bool contains(const Point2f& q) const override {
        RectF r;
        bounds(r);
        return q.x >= r.left && q.x < r.right && q.y >= r.top && q.y < r.bottom;
    }
    void reset() override {}

private:
    const lg::Game& game_;
    const lg::MaterialObj& obj_;
    float w_, h_;
};

class BenchCreator : public lg::GameCreator {
public:
    boost::shared_ptr<lg::Mission> create_mission() override { return boost::shared_ptr<lg::Mission>(new lg::Mission); }
    lg::ObjectAddedHook object_added_hook() override { return [](const boost::weak_ptr<lg::MaterialObj>&) {}; }
    lg::ObjectRefreshHook object_refresh_hook() override { return [](lg::MaterialObj*) {}; }
    lg::ObjectRemovedHook object_removed_hook() override { return [](const boost::weak_ptr<lg::Obj>&) {}; }
    lg::ActionsHook actions_hook() override { return [](const lg::GameActionPtr&) {}; }
    lg::CursorPositionHook cursor_position_hook() override { return [] { return Point2f(); }; }
    lg::ObjShapeHook obj_shape_hook() override {
        return [this](lg::MaterialObj* o) -> boost::shared_ptr<lg::Shape> {
            const float w = sizes(rng), h = sizes(rng);
            return boost::shared_ptr<lg::Shape>(new RectShape(*game, *o, w, h));
        };
    }
    lg::ReadPresentationHook read_presentation_hook() override {
        return [](const lg::DynObjRecord&, const std::string&, const std::string&) { return std::string(); };
    }
    lg::ReadObjHook read_dynamic_obj_hook() override { return [](const std::string&, const std::string&) { return std::string(); }; }
    lg::ReadObjHook read_static_obj_hook() override { return read_dynamic_obj_hook(); }
    boost::shared_ptr<lg::ObjsDataManager> objs_data_manager() override { return manager; }
    lg::GameStartState start_state() override { return {0, 3, {}}; }
    std::string level_name() override { return "bench"; }

    lg::Game* game = nullptr;
    boost::shared_ptr<lg::ObjsDataManager> manager{new lg::ObjsDataManager};
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> sizes{16.0f, 64.0f};
};

struct Level {
    Level() {
        tovre::larkui::app_config().load_values();
        creator.game = &game;
        game.set_geometry({lg::LevelWindow(0, 0, 800, 600)}, {{800, 600}, {800, 600}, {800, 600}});
        game.take_creator(creator, true);
        game.set_running(true);
        auto* data = new lg::StaticObjData;
        data->set_name("thing");
        data->presentation = "thing.png";
        creator.manager->data()->objects["thing"].reset(data);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(0.0f, 780.0f), y(0.0f, 580.0f);
        for (int i = 0; i < object_count; ++i) {
            const lg::ObjPresentation p(0, i % 3, {x(rng), y(rng)}, i, true);
            game.create_placed_obj(lg::ObjPlacement("thing", "", {0, 0}, p, "", {}, false));
        }
        game.update(0.01f);  // builds the index
        for (int i = 0; i < point_count; ++i) points.emplace_back(x(rng), y(rng));
    }

    // The plain scan: every object's hit test at the point and at the
    // corners of the search box, then the hits ordered front to back.
    std::vector<lg::MaterialObjWeak> scan(const Point2f& p) const {
        const float half = 2.5f;
        const Point2f probes[5] = {p, {p.x - half, p.y - half}, {p.x + half, p.y + half}, {p.x - half, p.y + half},
                                   {p.x + half, p.y - half}};
        std::vector<lg::MaterialObjPtr> hits;
        for (const auto& o : game.objects()) {
            auto m = boost::static_pointer_cast<lg::MaterialObj>(o);
            if (!m->presentation().visible || !m->shape()) continue;
            for (const auto& q : probes)
                if (m->shape()->contains(q)) {
                    hits.push_back(m);
                    break;
                }
        }
        std::stable_sort(hits.begin(), hits.end(), [](const lg::MaterialObjPtr& a, const lg::MaterialObjPtr& b) {
            return a->presentation().level > b->presentation().level;
        });
        return {hits.begin(), hits.end()};
    }

    BenchCreator creator;
    lg::Game game;
    std::vector<Point2f> points;
};

Level& level() {
    static Level l;
    return l;
}

void BM_IndexObjectsNear(benchmark::State& state) {
    Level& l = level();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto r = l.game.objects_near(l.points[i++ % l.points.size()]);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["hits_per_pick"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IndexObjectsNear);

void BM_IndexObjectAt(benchmark::State& state) {
    Level& l = level();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(l.game.object_at(l.points[i++ % l.points.size()]).get());
}
BENCHMARK(BM_IndexObjectAt);

void BM_LinearScan(benchmark::State& state) {
    Level& l = level();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto r = l.scan(l.points[i++ % l.points.size()]);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["hits_per_pick"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinearScan);

// The per-step refresh of an unchanged level.
void BM_IndexRefreshUnchanged(benchmark::State& state) {
    Level& l = level();
    for (auto _ : state) l.game.update(0.0f);
}
BENCHMARK(BM_IndexRefreshUnchanged);

}  // namespace
