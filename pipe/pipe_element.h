// One piece of the pipe board: a cell's element type turned by a rotation
// (quarter turns clockwise), fixed or rotatable. A rotatable piece answers
// a turn request with three phases: it rises (its raised picture grows from
// the resting size to full size), plays one quarter-turn animation per
// quarter turn (up to three more may be queued while it turns), and settles
// back. Without accelerated drawing the rising and settling take no time.
// While the flow of a connection reaches it, its activation picture lights
// (at once on a connection's target, else over the activation time). Its
// pictures are, below the settings' cells images folder, <id>_0 .. <id>_3
// (the quarter-turn strips from each rotation), <id>_down (resting),
// <id>_up (raised, larger) and <id>_activation.
//
// Main thread only; owned and driven by its PipeConnection.
#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <vector>

#include "larkui/spots.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_settings.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::pipe {

class PipeElement {
public:
    enum State { idle = 0, rising = 1, turning = 2, settling = 3 };
    enum Direction { clockwise = 0, counter_clockwise = 1 };

    // Further quarter turns a turning piece accepts.
    static constexpr int max_queued_turns = 3;

    PipeElement(PipeConnection& game, const Cell& cell, const PipeSettings::ElementType& type, int rotation,
                bool rotatable);
    ~PipeElement();
    PipeElement(const PipeElement&) = delete;
    PipeElement& operator=(const PipeElement&) = delete;

    // A turn request: an idle rotatable piece starts rising (with the
    // rotation sound and the player's action); a turning one queues another
    // quarter turn the same way, or empties its queue for the other way;
    // false while rising or settling, and for a fixed piece.
    bool rotate(int direction);
    void update(float seconds);
    void draw(Lark::Graphics& g);

    // The board side, turned back by the rotation, is an opening of the type.
    bool has_opening(int side) const;
    // ... or either side of one of its passages.
    bool accepts_flow(int side) const;
    // The board sides the flow leaves by when it enters at `entry`: for
    // each passage (a, b) of the type in order, turned by the rotation, b
    // when a is the entry, else a when b is.
    template <class F>
    void for_each_exit(int entry, F&& f) const {
        for (const auto& [a, b] : type_.pairs) {
            const int ta = rotate_side(a, rotation_), tb = rotate_side(b, rotation_);
            if (ta == entry)
                f(tb);
            else if (tb == entry)
                f(ta);
        }
    }
    std::vector<int> exits(int entry) const;
    // The cell is the target of some connection.
    bool is_target() const;

    // A new rotation of a piece that does not turn now (the board's
    // re-rolls); taken modulo 4.
    void set_rotation(int rotation);

    const Cell& cell() const { return cell_; }
    const PipeSettings::ElementType& type() const { return type_; }
    bool is_rotatable() const { return rotatable_; }
    int rotation() const { return rotation_; }
    State state() const { return state_; }
    bool is_idle() const { return state_ == idle; }
    int queued_turns() const { return queued_; }
    int direction() const { return direction_; }
    float scale() const { return scale_; }
    float activation_level() const { return activation_; }
    // The centre of the cell on the screen.
    math::Point2f centre() const;

private:
    void step_state(float seconds);
    void start_turn_animation(int direction);
    // The ratio of the raised picture's size to the resting one's (1 when
    // either is missing).
    float size_ratio() const;

    PipeConnection& game_;
    Cell cell_;
    PipeSettings::ElementType type_;
    bool rotatable_;
    std::array<boost::shared_ptr<Lark::MemoryImage>, 4> turn_images_;
    boost::shared_ptr<Lark::MemoryImage> down_image_;
    boost::shared_ptr<Lark::MemoryImage> up_image_;
    boost::shared_ptr<Lark::MemoryImage> activation_image_;
    std::array<larkui::AnimationSpot, 4> turn_spots_;
    larkui::AnimationSpot up_spot_;
    int rotation_ = 0;
    State state_ = idle;
    float scale_ = 0.0f;
    int queued_ = 0;
    int direction_ = clockwise;
    float activation_ = 0.0f;
};

}  // namespace tovre::pipe
