// The Game's picking index: one range index per level window and plane over
// the objects' picture rectangles (plane coordinates), kept in step with the
// objects once per update, and the pick search that turns a screen point
// into the objects under or near it, front (highest draw level) first.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/geometry.h"
#include "logic/hash_ranger.h"
#include "logic/obj.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class Game;

class ObjsSpatialIndex {
public:
    using Ranger = hashranger::HashRanger<float, MaterialObjWeak>;
    using RangerPtr = boost::shared_ptr<Ranger>;
    using Result = std::vector<MaterialObjWeak>;

    ObjsSpatialIndex();

    // Drops every ranger and entry.
    void clear();
    // Brings the index in step with the objects: only objects that are new,
    // moved or changed window or plane touch a ranger. Objects on a window
    // or plane index at or above the limits (the level's counts) cannot be
    // picked and are not indexed, so a damaged index never grows the lists.
    void refresh(const std::list<ObjPtr>& objects, std::size_t window_limit, std::size_t plane_limit);

    // The objects at the screen point: planes in index order, front to back
    // within a plane; the walk stops at the first plane where an object's
    // hit shape holds the point. Not exact: objects whose shape holds a
    // corner of the search square (or whose trimmed box meets it, for
    // presentations taken by box) are listed too.
    Result query(const Game& game, const Point2f& screen_point, bool exact) const;
    Result objects_near(const Game& game, const Point2f& screen_point) const {
        return query(game, screen_point, false);
    }
    // The front object whose hit shape holds the point, or empty.
    MaterialObjPtr object_at(const Game& game, const Point2f& screen_point) const;

    // Saved as the byte 0 only; reading clears the index.
    void write(io::OStream& s) const;
    void read(io::IStream& s);

    std::size_t window_count() const { return rangers_.size(); }
    std::size_t plane_count(std::size_t window) const {
        return window < rangers_.size() ? rangers_[window].size() : 0;
    }
    const Ranger* ranger(std::size_t window, std::size_t plane) const;
    bool indexed(const MaterialObj* obj) const {
        const auto it = entries_.find(obj);
        return it != entries_.end() && it->second.filed;
    }

private:
    // An object's place in its ranger, and the rectangle it was filed with.
    // Objects seen but not filed (outside the limits, or without a
    // rectangle) keep an entry that is not filed.
    struct Entry {
        Ranger::Position position;
        hashranger::Rect<float> rect;
        int32_t window = 0;
        int32_t plane = 0;
        bool filed = false;
    };

    std::vector<std::vector<RangerPtr>> rangers_;
    // Entries never move while the map grows, so the list of the last
    // refresh can point at them: an unchanged object list finds every entry
    // in its own place, without a lookup.
    std::unordered_map<const MaterialObj*, Entry> entries_;
    std::vector<std::pair<const MaterialObj*, Entry*>> order_;
};

}  // namespace tovre::varnok::logic
