// A row or a column of glide elements out of the grid while it moves: the
// line the player drags (it wraps round the board's edges) or a falling
// column of the refill (it does not wrap). Its offset is the board
// coordinate, along its axis, of its first element's top-left corner; it
// moves towards the aligned position `shift` (the cell number at which the
// first element lands) with an ApproachMotion.
//
// The match preview of a dragged line says which grid cells and which of the
// line's own elements a release would consume, and at which shift.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "glide/approach_motion.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
}

namespace tovre::glide {

class Glide;
class GlideElement;

// Axis 0: horizontal (step (1, 0)); axis 1: vertical (step (0, 1)).
enum Axis { horizontal = 0, vertical = 1 };

struct MatchPreview {
    std::vector<math::Point2<int>> cells;  // grid cells (column, row) to consume
    std::vector<std::int32_t> line_indices;
    std::int32_t shift = -1;  // -1: cleared

    bool empty() const { return cells.empty() && line_indices.empty(); }
    void clear() {
        cells.clear();
        line_indices.clear();
        shift = -1;
    }
};

class GlideLine {
public:
    GlideLine(Glide& game, bool wrapping);
    ~GlideLine();
    GlideLine(const GlideLine&) = delete;
    GlideLine& operator=(const GlideLine&) = delete;

    // (0, 1) for a column, (1, 0) for a row; the cross step is the other.
    math::Point2<int> step() const;
    math::Point2<int> cross_step() const;
    // The cell of the first element once landed: (index, shift) for a
    // column, (shift, index) for a row.
    math::Point2<int> start_cell() const;
    // The board coordinate along the axis of the start cell's origin.
    std::int32_t target_coordinate() const;
    math::Point2f element_position(int i) const;
    // Where element i is drawn: its position and, for a wrapping line, the
    // copies a whole board width (row) or height (column) away that reach
    // into the board; w and h are the element's frame size.
    void draw_positions(int i, int w, int h, std::vector<math::Point2f>& out) const;
    void draw(Lark::Graphics& g);

    // Starts the motion to the aligned position.
    void snap_to(std::int32_t shift);
    // Moves the offset; true when it has arrived at its target.
    bool advance(float dt);

    bool is_vertical() const { return vertical_; }
    void set_vertical(bool on) { vertical_ = on; }
    bool is_wrapping() const { return wrapping_; }
    float offset() const { return offset_; }
    void set_offset(float offset) { offset_ = offset; }
    std::int32_t index() const { return index_; }
    void set_index(std::int32_t index) { index_ = index; }
    std::int32_t shift() const { return shift_; }
    const ApproachMotion& motion() const { return motion_; }

    std::vector<boost::shared_ptr<GlideElement>>& elements() { return elements_; }
    const std::vector<boost::shared_ptr<GlideElement>>& elements() const { return elements_; }

private:
    Glide* game_;
    bool vertical_ = false;
    bool wrapping_;
    float offset_ = 0.0f;
    std::int32_t index_ = 0;
    std::vector<boost::shared_ptr<GlideElement>> elements_;
    bool moving_ = false;
    std::int32_t shift_ = 0;
    ApproachMotion motion_;
};

}  // namespace tovre::glide
