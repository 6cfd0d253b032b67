/*
 * Indexes the material objects' plane rectangles in one HashRanger per window and plane, and
 * answers point picks against them. refresh walks the object list once per update. It reuses the
 * entry found at the same list position in the last pass, and touches a ranger only when an
 * object's window, plane or rectangle changed or its stored weak pointer expired. query maps the
 * screen point into the window, then into each plane in turn, and runs one PickSearch per plane.
 * It stops after the first plane that has a shape hit. Nothing is saved, so after read a query
 * finds nothing until refresh runs again.
 */
#include "logic/spatial_index.h"

#include <algorithm>
#include <cmath>

#include "logic/game.h"
#include "logic/io_helpers.h"
#include "logic/logic_config.h"
#include "logic/objs_data.h"
#include "logic/services.h"

namespace tovre::varnok::logic {

namespace {

using RectT = hashranger::Rect<float>;

// refresh refuses any plane rectangle with a NaN or infinite edge, so such objects are never
// filed.
bool finite_rect(const math::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: a.right ==
// b.left gives false.
bool rects_overlap(const math::RectF& a, const math::RectF& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

// One ranger's pick: the best object (its shape holds the point) and the
// candidates near the point.
class PickSearch {
public:
    // The box is a square of side objs_box_search_size centred on the given point. With s = 10 and
    // point (100, 50), the box is (95, 45)-(105, 55).
    PickSearch(const ObjsDataManager* catalogue, const Point2f& point, bool exact)
        : catalogue_(catalogue), point_(point), exact_(exact) {
        const float s = config::objs_box_search_size();
        const float half = s * 0.5f;
        box_ = {point.x - half, point.y - half, point.x - half + s, point.y - half + s};
    }

    void visit(const ObjsSpatialIndex::Ranger::Entry& entry) {
        const MaterialObjPtr obj = entry.value.lock();
        // Objects removed from the level are skipped even while something
        // else still holds them, and so are those taken and awaiting the
        // removal pass: a second click in the same step must not find (and
        // take) them again.
        if (!obj || !obj->game() || obj->game()->is_pending_removal(obj.get())) return;
        // Hidden objects and objects without a shape can never be picked, not even as candidates.
        if (!obj->presentation().visible) return;
        const boost::shared_ptr<Shape>& shape = obj->shape();
        if (!shape) return;
        // A new hit replaces the best only when its draw level is strictly higher, so on a tie the
        // first one visited stays best.
        if (shape->contains(point_)) {
            const MaterialObjPtr b = best_.lock();
            if (b && b->presentation().level >= obj->presentation().level) return;
            best_ = obj;
            return;
        }
        bool near = false;
        // Exact picks skip the corner test. Candidates added by the box test below are still
        // dropped by collect in exact mode.
        if (!exact_) {
            near = shape->contains({box_.left, box_.top}) || shape->contains({box_.right, box_.bottom}) ||
                   shape->contains({box_.left, box_.bottom}) || shape->contains({box_.right, box_.top});
        }
        // With no catalogue, or a presentation that is not taken by box, only the corner test can
        // make an object near.
        if (catalogue_) {
            const auto pd = catalogue_->find_presentation(obj->presentation_name());
            if (pd && pd->take_by_box) near = near || rects_overlap(shape->trimmed_box(), box_);
        }
        if (near) candidates_.push_back(obj);
    }

    // This is false when nothing was hit and also when the best object has since been destroyed.
    bool found_best() const { return !best_.expired(); }

    void collect(ObjsSpatialIndex::Result& out) {
        const MaterialObjPtr best = best_.lock();
        // Candidates drawn below the best are dropped by swapping in the last element. i is not
        // advanced after a swap, so the moved element is checked too, but the swap changes the
        // candidates' order.
        if (best && !candidates_.empty()) {
            const int32_t level = best->presentation().level;
            for (std::size_t i = 0; i < candidates_.size();) {
                const MaterialObjPtr c = candidates_[i].lock();
                if (!c || c->presentation().level < level) {
                    candidates_[i] = candidates_.back();
                    candidates_.pop_back();
                } else {
                    ++i;
                }
            }
        }
        // An exact pick yields at most the best object for this plane.
        if (exact_) {
            if (best) out.push_back(best);
            return;
        }
        std::vector<MaterialObjPtr> seq;
        if (best) seq.push_back(best);
        for (const auto& c : candidates_)
            if (auto p = c.lock()) seq.push_back(p);
        // Highest level first; among equal levels the later one first.
        std::reverse(seq.begin(), seq.end());
        // The reverse followed by a stable sort on level, descending, puts later entries first
        // among equal levels. For example, A(2), B(5), C(2) becomes C, B, A after the reverse,
        // then B, C, A after the sort.
        std::stable_sort(seq.begin(), seq.end(), [](const MaterialObjPtr& a, const MaterialObjPtr& b) {
            return a->presentation().level > b->presentation().level;
        });
        // The results are appended, so objects from planes searched earlier stay ahead.
        out.insert(out.end(), seq.begin(), seq.end());
    }

private:
    const ObjsDataManager* catalogue_;
    Point2f point_;
    bool exact_;
    math::RectF box_;
    MaterialObjWeak best_;
    std::vector<MaterialObjWeak> candidates_;
};

}  // namespace

ObjsSpatialIndex::ObjsSpatialIndex() { rangers_.reserve(3); }

// order_ holds pointers into entries_, so both must be cleared together.
void ObjsSpatialIndex::clear() {
    rangers_.clear();
    order_.clear();
    entries_.clear();
}

const ObjsSpatialIndex::Ranger* ObjsSpatialIndex::ranger(std::size_t window, std::size_t plane) const {
    if (window >= rangers_.size() || plane >= rangers_[window].size()) return nullptr;
    return rangers_[window][plane].get();
}

void ObjsSpatialIndex::refresh(const std::list<ObjPtr>& objects, std::size_t window_limit,
                               std::size_t plane_limit) {
    std::size_t seen = 0;
    for (const ObjPtr& o : objects) {
        auto* obj = dynamic_cast<MaterialObj*>(o.get());
        if (!obj) continue;
        Entry* e = nullptr;
        // When the same object sits at the same list position as in the last refresh, its cached
        // Entry pointer is used. Otherwise operator[] finds or creates the entry and the order
        // slot is overwritten.
        if (seen < order_.size() && order_[seen].first == obj) {
            e = order_[seen].second;
        } else {
            e = &entries_[obj];
            if (seen < order_.size())
                order_[seen] = {obj, e};
            else
                order_.emplace_back(obj, e);
        }
        ++seen;
        const int32_t w = obj->presentation().window_index;
        const int32_t p = obj->presentation().plane_index;
        const math::RectF pr = obj->plane_rect();
        const RectT r{pr.left, pr.top, pr.right, pr.bottom};
        // A filed object keeps its place only when window, plane and rectangle are unchanged and
        // its weak pointer is still live. Otherwise it is erased from its old ranger first, so an
        // object that moves out of the limits ends up unfiled.
        if (e->filed) {
            if (e->window == w && e->plane == p && e->rect == r && !e->position->second.value.expired()) continue;
            rangers_[static_cast<std::size_t>(e->window)][static_cast<std::size_t>(e->plane)]->erase(e->position);
            e->filed = false;
        }
        // Skipped objects keep an unfiled entry. The !(x > 0) form also rejects a NaN extent, so a
        // zero-width rectangle such as x1 = x2 = 3 is skipped.
        if (w < 0 || p < 0 || static_cast<std::size_t>(w) >= window_limit ||
            static_cast<std::size_t>(p) >= plane_limit || !(r.x2 - r.x1 > 0.0f) || !(r.y2 - r.y1 > 0.0f) || !finite_rect(pr)) continue;
        const auto wi = static_cast<std::size_t>(w);
        const auto pi = static_cast<std::size_t>(p);
        // Rangers are created lazily for every missing plane up to p, and windows are resized to w
        // + 1.
        if (rangers_.size() <= wi) rangers_.resize(wi + 1);
        auto& planes = rangers_[wi];
        while (planes.size() <= pi) planes.push_back(RangerPtr(new Ranger(1.0f)));
        const auto self = boost::dynamic_pointer_cast<MaterialObj>(o);
        e->position = planes[pi]->insert(r, self);
        e->rect = r;
        e->window = w;
        e->plane = p;
        e->filed = true;
    }
    // order_ is cut to the number of material objects seen, so a shorter list leaves no stale
    // slots.
    order_.resize(seen);
}

ObjsSpatialIndex::Result ObjsSpatialIndex::query(const Game& game, const Point2f& point, bool exact) const {
    Result out;
    const int32_t w = game.window_at(point);
    // A point outside every window, or on a window that has no rangers, gives an empty result.
    if (w < 0 || static_cast<std::size_t>(w) >= rangers_.size()) return out;
    const Point2f lp = game.window(w).to_window(point);
    const auto& planes = rangers_[static_cast<std::size_t>(w)];
    const float s = config::objs_box_search_size();
    const float half = s * 0.5f;
    const ObjsDataManager* catalogue = game.objs_data_manager().get();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const Plane* plane = game.plane(static_cast<int32_t>(i));
        // Without a Plane object for the index, window coordinates are used as they are.
        const Point2f pp = plane ? plane->to_plane(lp) : lp;
        // An exact query is a zero-size rectangle at the point.
        const RectT q = exact ? RectT{pp.x, pp.y, pp.x, pp.y}
                              : RectT{pp.x - half, pp.y - half, pp.x - half + s, pp.y - half + s};
        PickSearch search(catalogue, point, exact);
        planes[i]->for_each_overlapping(q, [&](const Ranger::Entry& e) { search.visit(e); });
        const bool stop = search.found_best();
        search.collect(out);
        if (stop) break;
    }
    return out;
}

MaterialObjPtr ObjsSpatialIndex::object_at(const Game& game, const Point2f& point) const {
    // query in exact mode yields at most one object, so this returns it if it is still alive.
    for (const auto& w : query(game, point, true))
        if (auto p = w.lock()) return p;
    return {};
}

// Only a version byte is written. read consumes it and rebuilds nothing.
void ObjsSpatialIndex::write(io::OStream& s) const { io::write_byte(s, 0); }

void ObjsSpatialIndex::read(io::IStream& s) {
    read_version(s);
    clear();
}

}  // namespace tovre::varnok::logic
