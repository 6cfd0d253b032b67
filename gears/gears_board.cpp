// The board's queries: the pointer, picking, drop rules, meshing and chains.
#include "gears/gears_board.h"

#include <limits>

#include "framework/graphics/memory_image.h"

namespace tovre::gears {

namespace {

// Squared distances avoid a square root; every threshold compared with them is squared as well.
float distance_squared(math::Point2f a, math::Point2f b) {
    const math::Point2f d = a - b;
    return d.x * d.x + d.y * d.y;
}

}  // namespace

Gears::Impl_::Impl_(Gears* owner_) : owner(owner_) {}

Gears::Impl_::~Impl_() = default;

// Without settings or without a cursor callback, the result is (0, 0).
math::Point2f Gears::Impl_::cursor_position() const {
    if (!settings_ || !settings_->cursor_position) return {};
    const math::Point2<int> p = settings_->cursor_position();
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Walks the list backwards because later gears are drawn on top.
boost::shared_ptr<Gear> Gears::Impl_::gear_under_cursor() const {
    const math::Point2f p = cursor_position();
    // Loose gears are drawn over the others: they are asked first.
    for (auto it = gears.rbegin(); it != gears.rend(); ++it)
        if ((*it)->state == Gear::State::free && (*it)->contains(p)) return *it;
    for (auto it = gears.rbegin(); it != gears.rend(); ++it)
        if ((*it)->state != Gear::State::free && (*it)->contains(p)) return *it;
    return {};
}

// Gives -1 for a gear that is not on any point.
int Gears::Impl_::point_index(const Gear& gear) const {
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].occupant().get() == &gear) return static_cast<int>(i);
    return -1;
}

// The strict < keeps the first, lower index when two points are equally near.
int Gears::Impl_::nearest_free_point(const Gear& gear) const {
    float best = std::numeric_limits<float>::infinity();
    int result = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i].is_free()) continue;
        const float d2 = distance_squared(gear.position, points[i].position);
        if (d2 < best) {
            best = d2;
            result = static_cast<int>(i);
        }
    }
    return result;
}

// A free point counts when the gear's centre or its shadow is within attach_distance of it. It is
// refused if any other point, free or not, lies inside the gear's outer circle, or if an occupied
// point is nearer than the meshing band. Example: pitch radii 30 and 20 with h = 5 refuse a
// distance of 50, mesh at 57 and ignore 70. It is also refused when two of the gears it would mesh
// with are already chained, in any state.
int Gears::Impl_::drop_target(const Gear& gear) const {
    const GearsSettings& s = settings();
    const float reach = s.attach_distance * s.attach_distance;
    const float R = s.outer_radius(gear.type), r = s.pitch_radius(gear.type), h = s.tooth_h;
    const math::Point2f shadow = gear.shadow_position();
    const int n = static_cast<int>(points.size());
    std::vector<int> meshing;  // occupied points the gear would mesh with
    for (int i = 0; i < n; ++i) {
        const math::Point2f at = points[static_cast<std::size_t>(i)].position;
        if (occupied(i)) continue;
        if (!(distance_squared(gear.position, at) <= reach) && !(distance_squared(shadow, at) <= reach)) continue;
        bool refused = false;
        meshing.clear();
        for (int j = 0; j < n && !refused; ++j) {
            if (j == i) continue;
            const float d2 = distance_squared(at, points[static_cast<std::size_t>(j)].position);
            // No other axis inside the gear's outer circle.
            if (R * R > d2) refused = true;
            const boost::shared_ptr<Gear> other = points[static_cast<std::size_t>(j)].occupant();
            if (!other || refused) continue;
            // No overlap deeper than the meshing band.
            const float band = r + s.pitch_radius(other->type) + h;
            if (band * band > d2) refused = true;
            else if (meshes(gear.type, other->type, at, points[static_cast<std::size_t>(j)].position))
                meshing.push_back(j);
        }
        // No loop: the gear may not mesh with two gears already joined.
        for (std::size_t a = 0; a < meshing.size() && !refused; ++a)
            for (std::size_t b = a + 1; b < meshing.size() && !refused; ++b)
                if (connected(meshing[a], meshing[b], false)) refused = true;
        if (!refused) return i;
    }
    return -1;
}

// Does nothing when the gear has no drop target. shared_from_this requires the gear to be owned by
// a shared pointer, which create ensures for every gear.
void Gears::Impl_::attach_gear(Gear& gear) {
    const int i = drop_target(gear);
    if (i < 0) return;
    AxisPoint& point = points[static_cast<std::size_t>(i)];
    point.gear = gear.shared_from_this();
    gear.attach_to(point);
    if (settings_->on_attach) settings_->on_attach();
}

void Gears::Impl_::detach_gear(Gear& gear) {
    const int i = point_index(gear);
    if (i >= 0) points[static_cast<std::size_t>(i)].gear.reset();
    gear.detach();
}

// Example: pitch radii 30 and 20, h = 5. The gears mesh for distances from 55 to 60 inclusive.
bool Gears::Impl_::meshes(unsigned type_a, unsigned type_b, math::Point2f pa, math::Point2f pb) const {
    const GearsSettings& s = settings();
    const float sum = s.pitch_radius(type_a) + s.pitch_radius(type_b);
    const float d2 = distance_squared(pa, pb);
    const float near = sum + s.tooth_h, far = sum + 2.0f * s.tooth_h;
    return near * near <= d2 && d2 <= far * far;
}

// A point is never linked to itself.
bool Gears::Impl_::linked(int a, int b, bool attached_only) const {
    if (a == b) return false;
    const boost::shared_ptr<Gear> ga = points[static_cast<std::size_t>(a)].occupant();
    const boost::shared_ptr<Gear> gb = points[static_cast<std::size_t>(b)].occupant();
    if (!ga || !gb) return false;
    if (attached_only && (ga->state != Gear::State::attached || gb->state != Gear::State::attached)) return false;
    return meshes(ga->type, gb->type, points[static_cast<std::size_t>(a)].position,
                  points[static_cast<std::size_t>(b)].position);
}

std::vector<int> Gears::Impl_::linked_points(int a, bool attached_only) const {
    std::vector<int> result;
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        if (linked(a, i, attached_only)) result.push_back(i);
    return result;
}

// A depth-first search with an explicit stack. It returns false for an index out of range and true
// at once when from == to. Each point visited scans all points through linked_points.
bool Gears::Impl_::connected(int from, int to, bool attached_only) const {
    const int n = static_cast<int>(points.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return false;
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    std::vector<int> stack{from};
    seen[static_cast<std::size_t>(from)] = true;
    while (!stack.empty()) {
        const int top = stack.back();
        stack.pop_back();
        if (top == to) return true;
        for (int i : linked_points(top, attached_only))
            if (!seen[static_cast<std::size_t>(i)]) {
                seen[static_cast<std::size_t>(i)] = true;
                stack.push_back(i);
            }
    }
    return false;
}

// Empty for a gear that sits on no point.
std::vector<boost::weak_ptr<Gear>> Gears::Impl_::meshing_neighbours(const Gear& gear, bool attached_only) const {
    std::vector<boost::weak_ptr<Gear>> result;
    const int i = point_index(gear);
    if (i < 0) return result;
    for (int j : linked_points(i, attached_only)) result.push_back(points[static_cast<std::size_t>(j)].gear);
    return result;
}

// Reads start_speed from the settings, not from the board's copy. A gear that is not on a point
// gives index -1, and connected then returns false.
bool Gears::Impl_::is_driven(const Gear& gear) const {
    if (gear.state != Gear::State::attached || settings().start_speed == 0.0f) return false;
    return connected(point_index(gear), static_cast<int>(settings().start_point), true);
}

// Gears on points count in any state here, not only attached ones.
bool Gears::Impl_::is_complete() const {
    if (!settings_) return false;
    return connected(static_cast<int>(settings_->start_point), static_cast<int>(settings_->finish_point), false);
}

}  // namespace tovre::gears
