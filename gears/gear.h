// One gear of the gears game: a loose gear the player drags, or a gear on an
// axis point, turning when its teeth have caught a turning neighbour's.
//
// The tooth model (shared by all gears of a game, from the settings): along
// the pitch circle of radius r every tooth has a base of length l0 followed
// by a gap of length d; a tooth stands h high, its top l1 wide. A gear at
// angle a has tooth k over [a + k T, a + k T + A] with A = l0 / r, gap angle
// G = d / r and pitch T = A + G = 2 pi / teeth. Angles are measured as atan2
// of board coordinates (y down); the picture is painted with tooth 0 at
// [0, A] and drawn turned by the gear's angle.
//
// Turning spreads through links: a follower keeps one link per gear it has
// reacted to; a link engages once the driver's teeth sweep over the
// follower's gap, and from then on the follower turns the other way at the
// tooth ratio.
#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <vector>

#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::gears {

class Gears;
struct AxisPoint;

// pi and 2 pi as the game's floats.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// x brought into [lo, hi): hi - lo is added while x < lo, then subtracted
// while x >= hi. A value far outside is first brought near by a remainder,
// and a value that is not finite (or an empty range) gives lo, so the loops
// always end.
float wrap_angle(float x, float lo, float hi);

class Gear : public boost::enable_shared_from_this<Gear> {
public:
    enum class State { free = 0, attaching = 1, attached = 2, detaching = 3 };

    // What this gear knows of one other gear it has reacted to.
    struct Link {
        bool engaged = false;
        bool same_side = false;  // engagement detector state
        boost::weak_ptr<Gear> driver;
        math::Point2f driver_position;  // the driver's position when the link was made
        float last_from = kPi;          // pi: no update yet
        float last_to = kPi;
    };

    // type must be a type of the game's settings ("Неверный тип шестеренки: "
    // + type otherwise). Loads the picture and its shadow (a round shadow is
    // made when there is no shadow picture).
    Gear(Gears* owner, unsigned type);
    ~Gear();
    Gear(const Gear&) = delete;
    Gear& operator=(const Gear&) = delete;

    // One step: the angle wrapped, the held gear following the pointer, the
    // attach or detach slide, link upkeep, the pointer's look and the alpha.
    void update(float dt);
    // The point lies on the gear: on an opaque pixel (alpha >= 250) of its
    // turned picture, or inside the pitch circle when it has no picture.
    bool contains(math::Point2f p);
    void on_catch();
    void on_release();
    // Starts the slide onto the point / puts the gear on it at once.
    void attach_to(const AxisPoint& point);
    void place_at(const AxisPoint& point);
    void set_position(math::Point2f p) { position = p; }
    // Starts lifting the gear off its point; it is held and loses its links.
    void detach();
    math::Point2f shadow_position() const;
    void draw(Lark::Graphics& graphics);
    void draw_shadow(Lark::Graphics& graphics);
    // The tooth outline (built on first use when outlines are shown).
    void build_outline_image();

    // ---- turning ----
    // Turns the gear by delta and passes the turn to its neighbours.
    void rotate(float delta);
    // Every attached meshing neighbour but `except` follows this gear's turn
    // from old_angle.
    void propagate(float old_angle, Gear* except);
    // This gear reacts to driver's turn from driver_old_angle.
    void follow(const boost::weak_ptr<Gear>& driver, float driver_old_angle);

    // ---- links ----
    Link* find_link(const Gear* driver);
    // The link for the driver, made when missing.
    Link& link_for(const boost::weak_ptr<Gear>& driver);
    // One step of the engagement detector for the driver's link.
    Link& update_link(const boost::weak_ptr<Gear>& driver, float current, float from, float to);
    // Drops links whose driver is gone or has moved.
    void prune_links();
    void remove_links() { links.clear(); }

    // ---- the tooth model for this gear's type ----
    unsigned teeth() const;
    float pitch_radius() const;
    float outer_radius() const;
    float tooth_angle() const;  // A
    float gap_angle() const;    // G
    float pitch_angle() const;  // T

    Gears* owner;
    unsigned type;
    boost::shared_ptr<Lark::MemoryImage> image;
    boost::shared_ptr<Lark::MemoryImage> shadow_image;
    boost::shared_ptr<Lark::MemoryImage> outline_image;
    math::Point2f position;
    float angle = 0.0f;
    bool dragging = false;
    math::Point2f grab_offset;
    State state = State::free;
    float progress = 0.0f;
    float speed = 0.0f;
    math::Point2f from;
    math::Point2f to;
    std::vector<Link> links;
    float alpha = 255.0f;

private:
    // The slide's neighbour alignment of an attaching gear (step s, progress t).
    void align_neighbours(float s, float t);
    void draw_picture(Lark::Graphics& graphics, Lark::MemoryImage* picture, math::Point2f at);
    void update_alpha();
};

// The phase the follower's gap must have to mesh with the driver when the
// driver stands at driver_position with angle driver_angle.
float mesh_phase(const Gear& driver, const Gear& follower, math::Point2f driver_position, float driver_angle);
// The phase the follower's nearest gap has now, seen from driver_position.
float gap_phase(const Gear& driver, const Gear& follower, math::Point2f driver_position);

}  // namespace tovre::gears
