// The board of the gears game (Gears::Impl_): the axis points, the gears,
// the pictures and the board's queries: where a gear may be dropped, which
// points hold meshing gears, whether a chain joins two points.
//
// Meshing: two gears of pitch radii ra, rb on points at distance d mesh when
// (ra + rb + h)^2 <= d^2 <= (ra + rb + 2h)^2: their outer circles overlap by
// no less than 0 and no more than one tooth height.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "gears/gear.h"
#include "gears/gears.h"
#include "gears/gears_settings.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::gears {

struct AxisPoint {
    math::Point2f position;
    boost::weak_ptr<Gear> gear;  // the gear on the point; free when it does not lock

    boost::shared_ptr<Gear> occupant() const { return gear.lock(); }
    bool is_free() const { return gear.expired(); }
};

class Gears::Impl_ {
public:
    explicit Impl_(Gears* owner);
    ~Impl_();

    // ---- state ----
    Gears* owner;
    int mode = Gears::play_mode;
    bool outlines_shown = false;
    boost::shared_ptr<GearsSettings> settings_;
    // Start gear, finish gear, then the loose gears: the update order and the
    // drawing order within a layer.
    std::vector<boost::shared_ptr<Gear>> gears;
    std::vector<AxisPoint> points;
    boost::shared_ptr<Lark::MemoryImage> axis_image;
    boost::shared_ptr<Lark::MemoryImage> busy_axis_image;
    int start_point = 0;  // the game's copy of the settings' start point
    float start_speed = 0.0f;
    int rotation_sound = -1;
    boost::shared_ptr<Lark::MemoryImage> border_image;
    // The round shadows made for types without a shadow picture, by type.
    std::map<unsigned, boost::shared_ptr<Lark::MemoryImage>> made_shadows;

    // ---- queries used by the gears ----
    const GearsSettings& settings() const { return *settings_; }
    GearsSettings& settings() { return *settings_; }
    // The pointer in board coordinates (0, 0 without a callback).
    math::Point2f cursor_position() const;
    // The gear under the pointer: loose gears first, topmost first.
    boost::shared_ptr<Gear> gear_under_cursor() const;
    // The point the gear sits on, or -1.
    int point_index(const Gear& gear) const;
    // The free point nearest to the gear's centre (lower index on a tie), or -1.
    int nearest_free_point(const Gear& gear) const;
    // The first point in index order where the gear may be dropped, or -1.
    int drop_target(const Gear& gear) const;
    bool can_attach(const Gear& gear) const { return drop_target(gear) >= 0; }
    // Puts the gear on its drop target and starts its slide there.
    void attach_gear(Gear& gear);
    // Frees the gear's point and starts lifting the gear.
    void detach_gear(Gear& gear);

    // ---- meshing and chains ----
    bool meshes(unsigned type_a, unsigned type_b, math::Point2f pa, math::Point2f pb) const;
    // Points a and b hold gears that mesh (with attached_only, both attached).
    bool linked(int a, int b, bool attached_only) const;
    std::vector<int> linked_points(int a, bool attached_only) const;
    // A chain of linked points joins from to to (every point joins itself).
    bool connected(int from, int to, bool attached_only) const;
    // The gears on the points linked to the gear's point, in index order.
    std::vector<boost::weak_ptr<Gear>> meshing_neighbours(const Gear& gear, bool attached_only) const;
    // The gear is attached and a chain of attached gears joins it to the
    // turning start gear.
    bool is_driven(const Gear& gear) const;
    bool is_complete() const;

    // ---- edit mode ----
    // Removes every free point but the start and finish points (the last
    // point moves into a removed one's place; start and finish renumbered).
    void remove_free_points();
    void add_point(math::Point2f position);

    void draw_mode_label(Lark::Graphics& graphics) const;

private:
    bool occupied(int i) const { return !points[static_cast<std::size_t>(i)].is_free(); }
};

}  // namespace tovre::gears
