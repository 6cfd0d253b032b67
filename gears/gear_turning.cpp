// How turning spreads from the start gear through the chain: the phases of
// teeth and gaps, the engagement detector of a link, following a driver at
// the tooth ratio, and the alignment of neighbours while a gear lands.
#include <cmath>

#include "gears/gear.h"
#include "gears/gears_board.h"
#include "gears/gears_sounds.h"
#include "larkui/sound_helpers.h"

namespace tovre::gears {

namespace {

// Gives -1, 0 or 1, so two offsets can be compared by direction alone: sign(-0.3f) and sign(-7.0f)
// are both -1.
int sign(float v) { return (v > 0.0f) - (v < 0.0f); }

// m rounded half away from zero, as a float (m may be any size).
float round_away(float m) { return std::trunc(m + 0.5f * static_cast<float>(sign(m))); }

}  // namespace

// Finds the driver tooth centre nearest the line from p to the follower's centre, at driver_angle,
// and takes its offset u from that line. It then turns u into the follower angle it asks for,
// scaled by the tooth ratio with the sign flipped because meshing gears turn opposite ways.
// Example: driver 20 teeth, follower 10, u = 0.1 gives -0.2. The result is wrapped to [-pi, pi].
float mesh_phase(const Gear& driver, const Gear& follower, math::Point2f p, float driver_angle) {
    const float theta = std::atan2(follower.position.y - p.y, follower.position.x - p.x);
    const float base = driver_angle + driver.tooth_angle() / 2.0f;
    const float pitch = driver.pitch_angle();
    const float k = round_away((theta - base) / pitch);
    const float u = wrap_angle(base + k * pitch - theta, -kPi, kPi);
    return wrap_angle(-u * static_cast<float>(driver.teeth()) / static_cast<float>(follower.teeth()), -kPi, kPi);
}

// Like mesh_phase, but seen from the follower at its current angle. base is the centre of the gap
// after its first tooth, and the result is the offset of the nearest gap centre from the line
// towards p.
float gap_phase(const Gear&, const Gear& follower, math::Point2f p) {
    const float phi = std::atan2(p.y - follower.position.y, p.x - follower.position.x);
    const float base = follower.angle + follower.tooth_angle() + follower.gap_angle() / 2.0f;
    const float pitch = follower.pitch_angle();
    const float k = round_away((phi - base) / pitch);
    return wrap_angle(base + k * pitch - phi, -kPi, kPi);
}

// Keeps the angle from before the change so each neighbour can tell how far its driver moved. With
// no exception, every attached meshing neighbour follows.
void Gear::rotate(float delta) {
    const float old = angle;
    angle = angle + delta;
    propagate(old, nullptr);
}

// Hands each attached meshing neighbour a weak pointer to this gear as its driver. except is the
// gear that just drove this one, so the turn is not passed straight back to it.
void Gear::propagate(float old_angle, Gear* except) {
    const boost::weak_ptr<Gear> self = weak_from_this();
    for (const boost::weak_ptr<Gear>& neighbour : owner->impl().meshing_neighbours(*this, true)) {
        const boost::shared_ptr<Gear> g = neighbour.lock();
        if (g && g.get() != except && g->state == State::attached) g->follow(self, old_angle);
    }
}

void Gear::follow(const boost::weak_ptr<Gear>& driver_ptr, float driver_old) {
    const boost::shared_ptr<Gear> driver = driver_ptr.lock();
    if (!driver) return;
    const float old = angle;
    bool has_snap = false;
    float snap = 0.0f;
    const Link* link = find_link(driver.get());
    if (!link || !link->engaged) {
        const float from_phase = mesh_phase(*driver, *this, driver->position, driver_old);
        const float to_phase = mesh_phase(*driver, *this, driver->position, driver->angle);
        const float current = gap_phase(*driver, *this, driver->position);
        if (update_link(driver_ptr, current, from_phase, to_phase).engaged) {
            has_snap = true;
            snap = to_phase - current;
            larkui::play_sound(sounds::connected, false);
        }
    }
    // Looked up again because update_link may have appended a link, and a push_back can move the
    // links the earlier pointer pointed into.
    link = find_link(driver.get());
    if (link && link->engaged) {
        if (has_snap)
            angle = angle + snap;
        else
            angle = angle - (driver->angle - driver_old) * static_cast<float>(driver->teeth()) /
                                static_cast<float>(teeth());
    }
    // Only a real change travels on, and never back to the driver.
    if (angle != old) propagate(old, driver.get());
}

// t is the landing progress and s the share of it made in this step. Neighbours on points that are
// joined to the turning start gear are left alone.
void Gear::align_neighbours(float s, float t) {
    Gears::Impl_& board = owner->impl();
    for (const boost::weak_ptr<Gear>& neighbour : board.meshing_neighbours(*this, false)) {
        const boost::shared_ptr<Gear> c = neighbour.lock();
        if (!c || c->state != State::attached || board.is_driven(*c)) continue;
        // The whole misalignment between the phase this gear asks for at its landing point and the
        // neighbour's nearest gap. Example of the scaling: t = 0.5, s = 0.25 leaves 0.75 of the
        // way before this step, so a third of the remaining turn is applied now. At t == 1 all
        // that is left is applied.
        float turn = mesh_phase(*this, *c, to, angle) - gap_phase(*this, *c, to);
        // Before the end only the share of the remaining way covered now.
        if (t < 1.0f) turn = turn * s / (1.0f - (t - s));
        const float old = c->angle;
        c->angle = c->angle + turn;
        c->propagate(old, nullptr);
        // At the end of the landing the link is marked engaged in both directions, so either gear
        // can drive the other at the ratio straight away.
        if (t == 1.0f) {
            link_for(c).engaged = true;
            c->link_for(weak_from_this()).engaged = true;
        }
    }
}

// Linear search by driver address. A driver that has expired locks to null, so find_link(nullptr)
// finds its old link.
Gear::Link* Gear::find_link(const Gear* driver) {
    for (Link& link : links)
        if (link.driver.lock().get() == driver) return &link;
    return nullptr;
}

// Appends a new link when none exists, recording where the driver stood; prune_links drops the
// link once the driver is away from that spot. The returned reference lasts only until the next
// push_back.
Gear::Link& Gear::link_for(const boost::weak_ptr<Gear>& driver) {
    const boost::shared_ptr<Gear> d = driver.lock();
    if (Link* found = find_link(d.get())) return *found;
    Link link;
    link.driver = driver;
    if (d) link.driver_position = d->position;
    links.push_back(link);
    return links.back();
}

// f is where the gap lies from the old demanded phase, h is how far the demand moved. same_side
// means the demand moved towards the gap. Engagement comes when the side flips from one call to
// the next, or when the move reaches the gap: from 0, to 0.3, gap at 0.2 gives f = 0.2 and h =
// 0.3, the same sign and 0.3 >= 0.2, so the link engages.
Gear::Link& Gear::update_link(const boost::weak_ptr<Gear>& driver, float current, float from_phase,
                              float to_phase) {
    Link& link = link_for(driver);
    const bool previous = link.same_side;
    const float f = current - from_phase;
    const float h = to_phase - from_phase;
    link.same_side = sign(f) == sign(h);
    // This check is skipped while last_from is still kPi.
    if (link.last_from != kPi) {
        // The demanded phase went on from where it stopped last time (a
        // steady turn): a side kept last time means the gap was passed.
        if (sign(from_phase - link.last_to) != sign(link.last_to - link.last_from)) {
            if (previous)
                link.engaged = true;
            else
                link.same_side = true;
        }
    }
    // Kept for the continuity check on the next call.
    link.last_from = from_phase;
    link.last_to = to_phase;
    if (previous && !link.same_side)
        link.engaged = true;
    else if (sign(f) == sign(h) && std::fabs(h) >= std::fabs(f))
        link.engaged = true;
    return link;
}

// A link is removed by moving the last one into its place, so the same index is checked again and
// the order of links is not kept.
void Gear::prune_links() {
    for (std::size_t i = 0; i < links.size();) {
        const boost::shared_ptr<Gear> d = links[i].driver.lock();
        if (!d || d->position != links[i].driver_position) {
            links[i] = links.back();
            links.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace tovre::gears
