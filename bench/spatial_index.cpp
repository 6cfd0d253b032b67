// Picking in a level of 2,000 objects on three planes: the game's picking
// index (objects_near, object_at) against a plain linear scan over the
// object list that answers the same query (the window under the point, its
// planes in order until one holds a hit, the same search box, the same
// filters and the same ordering), in the same run, at the same random
// points. Before timing, the scan's answers are checked against the index's
// at every point. Then the step of an unchanged level as the level grows:
// Game::update of 1,000 and of 8,000 objects, their ratio in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "logic/game.h"
#include "logic/logic_config.h"
#include "logic/objs_data.h"
#include "logic/placed_objs.h"
#include "tovre/config/config_document.h"

namespace {

namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;
using tovre::math::RectF;

constexpr int object_count = 2000;
// The benchmarks cycle through these points with `i++ % size`, so the index and scan benchmarks
// visit the same points in the same order.
constexpr int point_count = 1024;

// A rectangle of the object's size with its top-left corner at the
// object's screen position.
class RectShape : public lg::Shape {
public:
    // The shape keeps references to the game and the object, so it must not outlive either. Its
    // width and height are fixed when it is built.
    RectShape(const lg::Game& game, const lg::MaterialObj& obj, float w, float h) : game_(game), obj_(obj), w_(w), h_(h) {}
    // Recomputed on every call, so a moved object is seen at once. The object's position goes
    // through its plane's to_screen when the plane exists, then through its window's to_screen.
    // The result is written to `out` and also returned.
    RectF bounds(RectF& out) const override {
        const lg::ObjPresentation& p = obj_.presentation();
        Point2f pos = p.position;
        if (const lg::Plane* plane = game_.plane(p.plane_index)) pos = plane->to_screen(pos);
        pos = game_.window(p.window_index).to_screen(pos);
        out = {pos.x, pos.y, pos.x + w_, pos.y + h_};
        return out;
    }
    // The trimmed box is the whole rectangle, with nothing cut away, so a take_by_box test here is
    // a plain rectangle overlap.
    RectF trimmed_box() const override {
        RectF r;
        return bounds(r);
    }
    // Left and top edges are inside, right and bottom are not. For r = {10, 10, 42, 42}, (10, 10)
    // is a hit and (42, 10) is not.
    bool contains(const Point2f& q) const override {
        RectF r;
        bounds(r);
        return q.x >= r.left && q.x < r.right && q.y >= r.top && q.y < r.bottom;
    }
    bool is_valid() const override { return true; }
    // Image coordinates are only offset from the top-left corner, with no scale or rotation.
    Point2f image_to_screen(const Point2f& q) const override {
        RectF r;
        bounds(r);
        return {r.left + q.x, r.top + q.y};
    }
    void reset() override {}

private:
    const lg::Game& game_;
    const lg::MaterialObj& obj_;
    float w_, h_;
};

// Every hook is a no-op except the shape hook. The data manager is the one Level fills with the
// kind catalogue.
class BenchCreator : public lg::GameCreator {
public:
    boost::shared_ptr<lg::Mission> create_mission() override { return boost::shared_ptr<lg::Mission>(new lg::Mission); }
    lg::ObjectAddedHook object_added_hook() override { return [](const boost::weak_ptr<lg::MaterialObj>&) {}; }
    lg::ObjectRefreshHook object_refresh_hook() override { return [](lg::MaterialObj*) {}; }
    lg::ObjectRemovedHook object_removed_hook() override { return [](const boost::weak_ptr<lg::Obj>&) {}; }
    lg::ActionsHook actions_hook() override { return [](const lg::GameActionPtr&) {}; }
    lg::CursorPositionHook cursor_position_hook() override { return [] { return Point2f(); }; }
    lg::ObjShapeHook obj_shape_hook() override {
        // The hook dereferences `game`, so Level must set it before any object is created. Each
        // shape takes its width, then its height, from the creator's seeded engine, uniform in
        // 16..64. Sizes therefore depend only on the order of creation and repeat from run to run.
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
    // The game reaches this catalogue through objs_data_manager(); Level writes the kinds and
    // presentations into its data().
    boost::shared_ptr<lg::ObjsDataManager> manager{new lg::ObjsDataManager};
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> sizes{16.0f, 64.0f};
};

struct Level {
    // `count` objects of `kinds` kinds (each with its presentation data from
    // the second kind on; the first one's presentation is unknown).
    explicit Level(int count = object_count, int kinds = 1) {
        // The app configuration is loaded before the game is set up.
        tovre::larkui::app_config().load_values();
        // This must come before take_creator and create_placed_obj, because the shape hook
        // dereferences it.
        creator.game = &game;
        // One 800x600 window and three 800x600 entries, matching the three values `i % 3` takes
        // below.
        game.set_geometry({lg::LevelWindow(0, 0, 800, 600)}, {{800, 600}, {800, 600}, {800, 600}});
        game.take_creator(creator, true);
        game.set_running(true);
        // Kind 0, "thing", has no PresentationData entry, so find_presentation in the scan finds
        // none for it. Every later kind gets a default-constructed one.
        for (int k = 0; k < kinds; ++k) {
            const std::string name = k == 0 ? "thing" : "thing_of_kind_" + std::to_string(k);
            auto* data = new lg::StaticObjData;
            data->set_name(name);
            data->presentation = name + ".png";
            creator.manager->data()->objects[name].reset(data);
            if (k > 0) creator.manager->data()->presentations[data->presentation].reset(new lg::PresentationData);
        }
        // One seeded engine gives first the object positions and then the query points, so both
        // are the same in every run. Positions put top-left corners in 0..780 by 0..580, and a
        // shape up to 64 wide can reach past the 800x600 window.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(0.0f, 780.0f), y(0.0f, 580.0f);
        for (int i = 0; i < count; ++i) {
            // `i % 3` spreads the objects over the planes and `i % kinds` over the kinds. With 100
            // kinds, object 205 is of kind 5, "thing_of_kind_5".
            const lg::ObjPresentation p(0, i % 3, {x(rng), y(rng)}, i, true);
            const int k = i % kinds;
            const std::string name = k == 0 ? "thing" : "thing_of_kind_" + std::to_string(k);
            game.create_placed_obj(lg::ObjPlacement(name, "", {0, 0}, p, "", {}, false));
        }
        game.update(0.01f);  // builds the index
        for (int i = 0; i < point_count; ++i) points.emplace_back(x(rng), y(rng));
    }

    // The plain scan: the index's query answered by visiting every object
    // of the level (exact: object_at's query, else objects_near's).
    std::vector<lg::MaterialObjWeak> scan(const Point2f& point, bool exact) const {
        std::vector<lg::MaterialObjWeak> out;
        // A point in no window gets an empty answer.
        const int32_t w = game.window_at(point);
        if (w < 0) return out;
        const Point2f lp = game.window(w).to_window(point);
        // The search box is a square of side s centred on the point, in screen coordinates. With s
        // = 10 at (100, 100) it spans 95..105. Its corners are tested against shape->contains,
        // which works in screen space, while `q` is the same square in plane space for the
        // plane_rect test.
        const float s = lg::config::objs_box_search_size();
        const float half = s * 0.5f;
        const RectF box{point.x - half, point.y - half, point.x - half + s, point.y - half + s};
        const lg::ObjsDataManager* catalogue = game.objs_data_manager().get();
        const auto planes = static_cast<int32_t>(game.planes().size());
        // Planes are visited in index order, and the search stops at the first plane holding an
        // object under the point.
        for (int32_t i = 0; i < planes; ++i) {
            const lg::Plane* plane = game.plane(i);
            const Point2f pp = plane ? plane->to_plane(lp) : lp;
            // In exact mode the query is the point itself. With the strict tests below, a
            // rectangle must straddle the point on both axes.
            const RectF q = exact ? RectF{pp.x, pp.y, pp.x, pp.y} : RectF{pp.x - half, pp.y - half, pp.x - half + s, pp.y - half + s};
            lg::MaterialObjPtr best;
            std::vector<lg::MaterialObjPtr> near;
            for (const auto& o : game.objects()) {
                // Objects that are not MaterialObj, or are not in a game, are skipped.
                auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
                if (!m || !m->game()) continue;
                const lg::ObjPresentation& pr = m->presentation();
                if (pr.window_index != w || pr.plane_index != i || !pr.visible || !m->shape()) continue;
                const RectF r = m->plane_rect();
                // The negated comparisons also reject NaN edges, since every comparison with NaN
                // is false.
                if (!(r.right > r.left) || !(r.bottom > r.top) || !std::isfinite(r.left) || !std::isfinite(r.top) ||
                    !std::isfinite(r.right) || !std::isfinite(r.bottom))
                    continue;
                // Strict overlap: a rectangle that only touches the query edge is not a candidate.
                if (!(r.left < q.right && r.right > q.left && r.bottom > q.top && r.top < q.bottom)) continue;
                const auto& shape = m->shape();
                // The containing object with the highest level becomes `best`; on equal levels the
                // first one seen stays. It never goes into `near`.
                if (shape->contains(point)) {
                    if (!best || best->presentation().level < pr.level) best = m;
                    continue;
                }
                // Near mode only: a hit is any of the search box's four corners inside the shape.
                bool hit = !exact && (shape->contains({box.left, box.top}) || shape->contains({box.right, box.bottom}) ||
                                      shape->contains({box.left, box.bottom}) || shape->contains({box.right, box.top}));
                // Presentations with take_by_box also hit when their trimmed box overlaps the
                // search box. In exact mode this is worked out too, but `near` is then never read.
                if (catalogue) {
                    const auto pd = catalogue->find_presentation(m->presentation_name());
                    if (pd && pd->take_by_box) {
                        const RectF t = shape->trimmed_box();
                        hit = hit || (t.right > box.left && t.left < box.right && t.bottom > box.top && t.top < box.bottom);
                    }
                }
                if (hit) near.push_back(m);
            }
            // Exact mode: the first plane with a containing object gives the answer, otherwise the
            // next plane is tried.
            if (exact) {
                if (best) {
                    out.push_back(best);
                    break;
                }
                continue;
            }
            // Near mode: `best` is placed before the near objects whose level is not below its
            // own, and the whole list is sorted by level, highest first. Best at level 5 with near
            // levels 3 and 7 gives [7, 5]. Without a best, this plane's near objects are added and
            // the next plane is searched.
            std::vector<lg::MaterialObjPtr> seq;
            if (best) seq.push_back(best);
            for (const auto& c : near)
                if (!best || c->presentation().level >= best->presentation().level) seq.push_back(c);
            std::stable_sort(seq.begin(), seq.end(), [](const lg::MaterialObjPtr& a, const lg::MaterialObjPtr& b) {
                return a->presentation().level > b->presentation().level;
            });
            out.insert(out.end(), seq.begin(), seq.end());
            if (best) break;
        }
        return out;
    }

    // The scan gives the index's answers (the same objects; objects of one
    // level may come in another order) at every point.
    bool scan_agrees() {
        for (const Point2f& p : points) {
            // Answers are compared as sorted (level, pointer) pairs, so only the order within one
            // level is ignored. Every object must still be alive for lock() to work.
            auto keys = [](const std::vector<lg::MaterialObjWeak>& v) {
                std::vector<std::pair<int32_t, const void*>> k;
                for (const auto& w : v) k.emplace_back(w.lock()->presentation().level, w.lock().get());
                std::sort(k.begin(), k.end());
                return k;
            };
            if (keys(scan(p, false)) != keys(game.objects_near(p))) return false;
            const auto at = scan(p, true);
            // An empty scan must match a null object_at, and otherwise its one object must match.
            if ((at.empty() ? nullptr : at.front().lock().get()) != game.object_at(p).get()) return false;
        }
        return true;
    }

    // The creator is declared before the game, so it is built first and destroyed after it.
    BenchCreator creator;
    lg::Game game;
    std::vector<Point2f> points;
};

// Built on the first call, before any timed loop. All index and scan benchmarks share this one
// 2,000-object level.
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
    // Average length of an answer, for comparison with the scan's.
    state.counters["hits_per_pick"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IndexObjectsNear);

void BM_IndexObjectAt(benchmark::State& state) {
    Level& l = level();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(l.game.object_at(l.points[i++ % l.points.size()]).get());
}
BENCHMARK(BM_IndexObjectAt);

void BM_LinearScanNear(benchmark::State& state) {
    Level& l = level();
    // This runs in every call of the benchmark function, checking all 1,024 points in both modes,
    // and only outside the timed loop.
    if (!l.scan_agrees()) {
        state.SkipWithError("the scan answers another query than the index");
        return;
    }
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto r = l.scan(l.points[i++ % l.points.size()], false);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["hits_per_pick"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinearScanNear);

void BM_LinearScanAt(benchmark::State& state) {
    Level& l = level();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto r = l.scan(l.points[i++ % l.points.size()], true);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_LinearScanAt);

// The per-step refresh of an unchanged level.
void BM_IndexRefreshUnchanged(benchmark::State& state) {
    Level& l = level();
    for (auto _ : state) l.game.update(0.0f);
}
BENCHMARK(BM_IndexRefreshUnchanged);

// Levels of 1,000 and 8,000 objects of 100 kinds.
constexpr int small_count = 1000, large_count = 8000, step_kinds = 100;

Level& sized_level(int count) {
    // Both levels are built on the first call, whichever size is asked for. Any count other than
    // small_count gets the large level.
    static Level small(small_count, step_kinds), large(large_count, step_kinds);
    return count == small_count ? small : large;
}

// Game::update of an unchanged level by its size.
void BM_GameUpdateUnchanged(benchmark::State& state) {
    Level& l = sized_level(static_cast<int>(state.range(0)));
    for (auto _ : state) l.game.update(0.0f);
    // Items are objects stepped, so items per second reads as objects per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GameUpdateUnchanged)->Arg(small_count)->Arg(large_count)->Unit(benchmark::kMicrosecond);

// The two sizes stepped in turn in one run: "growth" is the time of the
// 8,000-object step over the 1,000-object one's (8 where the step is linear
// in the objects; the goal is at most 9).
void BM_GameUpdateGrowth(benchmark::State& state) {
    Level& small = sized_level(small_count);
    Level& large = sized_level(large_count);
    using Clock = std::chrono::steady_clock;
    // Each size is timed by hand with a steady clock within one iteration, so both see the same
    // machine conditions. The benchmark's own time covers both steps plus the clock reads.
    Clock::duration small_time{}, large_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        small.game.update(0.0f);
        const auto t1 = Clock::now();
        large.game.update(0.0f);
        const auto t2 = Clock::now();
        small_time += t1 - t0;
        large_time += t2 - t1;
    }
    const double small_s = std::chrono::duration<double>(small_time).count();
    const double large_s = std::chrono::duration<double>(large_time).count();
    // A zero small time reports 0 rather than dividing by zero. For example, 40 µs and 330 µs give
    // a growth of 8.25.
    state.counters["growth"] = small_s > 0.0 ? large_s / small_s : 0.0;
    state.counters["small_us"] = small_s * 1e6 / static_cast<double>(state.iterations());
    state.counters["large_us"] = large_s * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameUpdateGrowth)->Unit(benchmark::kMicrosecond);

}  // namespace
