// Handles of the level editor that follow the mouse while the left button
// is held: a whole place, or a corner or edge middle of the quad its
// picture is drawn into. Main thread only.
#pragma once

#include "logic/geometry.h"

namespace tovre::varnok::logic {
class Game;
class Place;
}  // namespace tovre::varnok::logic

namespace tovre::varnok::gui {

class MoveablePoint {
public:
    // grab: the cursor minus the handle's screen position at the grab.
    MoveablePoint(logic::Game& game, logic::Place& place, const math::Point2f& grab, const math::Point2f& cursor)
        : grab_offset_(grab), last_cursor_(cursor), game_(game), place_(place) {}
    virtual ~MoveablePoint() = default;

    // Calls move with the cursor less the grab offset and the cursor's
    // travel since the last call.
    void move_to(const math::Point2f& cursor);

protected:
    virtual void move(const math::Point2f& target, const math::Point2f& delta) = 0;

    math::Point2f grab_offset_;
    math::Point2f last_cursor_;
    logic::Game& game_;
    logic::Place& place_;
};

// The place itself: its current presentation goes to the target.
class MoveablePoint_Place : public MoveablePoint {
public:
    using MoveablePoint::MoveablePoint;

protected:
    void move(const math::Point2f& target, const math::Point2f& delta) override;
};

// Handle 0 to 3: a corner of the picture's quad; 4 to 7: the middle of the
// edge from corner i - 4 to corner (i - 3) mod 4.
class MoveablePoint_TextureCorner : public MoveablePoint {
public:
    MoveablePoint_TextureCorner(logic::Game& game, logic::Place& place, const math::Point2f& grab,
                                const math::Point2f& cursor, unsigned index)
        : MoveablePoint(game, place, grab, cursor), index_(index) {}

    int locked_neighbour() const { return locked_; }

protected:
    // An edge handle shifts its edge along the mouse's travel across it. A
    // corner waits until the mouse has travelled (almost) straight along
    // one of its two edges, locks that neighbour, and then tilts the edge
    // between them.
    void move(const math::Point2f& target, const math::Point2f& delta) override;

private:
    unsigned index_;
    int locked_ = -1;
};

}  // namespace tovre::varnok::gui
