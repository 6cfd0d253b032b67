/*
 * Positions and moves a line of elements that is out of the grid. The axis, index and shift give
 * the cell and board coordinate the line lands at, and element_position lays the elements one cell
 * apart from the offset. draw_positions adds the copies a board width or height away for a
 * wrapping line. snap_to fixes the target shift and starts the motion, after which advance is
 * called each step until it returns true.
 */
#include "glide/glide_line.h"

#include "glide/glide.h"
#include "glide/glide_element.h"

namespace tovre::glide {

GlideLine::GlideLine(Glide& game, bool wrapping) : game_(&game), wrapping_(wrapping) {}

GlideLine::~GlideLine() = default;

math::Point2<int> GlideLine::step() const { return vertical_ ? math::Point2<int>(0, 1) : math::Point2<int>(1, 0); }

math::Point2<int> GlideLine::cross_step() const {
    return vertical_ ? math::Point2<int>(1, 0) : math::Point2<int>(0, 1);
}

math::Point2<int> GlideLine::start_cell() const {
    return vertical_ ? math::Point2<int>(index_, shift_) : math::Point2<int>(shift_, index_);
}

// For example, a column on a board whose top is 100, with cells 50 high and shift 2, targets 200.
std::int32_t GlideLine::target_coordinate() const {
    const BoardRect board = game_->board_rect();
    const math::Dimensions2<int> cell = game_->cell_size();
    return vertical_ ? board.top + cell.height * shift_ : board.left + cell.width * shift_;
}

math::Point2f GlideLine::element_position(int i) const {
    const BoardRect board = game_->board_rect();
    const math::Dimensions2<int> cell = game_->cell_size();
    if (vertical_)
        return {float(board.left + cell.width * index_), offset_ + float(i) * float(cell.height)};
    return {offset_ + float(i) * float(cell.width), float(board.top + cell.height * index_)};
}

void GlideLine::draw_positions(int i, int w, int h, std::vector<math::Point2f>& out) const {
    const math::Point2f p = element_position(i);
    out.push_back(p);
    if (!wrapping_) return;
    const BoardRect board = game_->board_rect();
    const float left = float(board.left), top = float(board.top);
    const float right = float(board.right), bottom = float(board.bottom);
    const float width = right - left, height = bottom - top;
    // Copies are added on the opposite side of the board; for example, on a board spanning 0..300,
    // an element 50 wide at x -20 gets a copy at 280. Only the right and bottom tests use the
    // frame size.
    if (left > p.x)
        for (float x = p.x + width; x < right; x += width) out.push_back({x, p.y});
    if (top > p.y)
        for (float y = p.y + height; y < bottom; y += height) out.push_back({p.x, y});
    if (right <= p.x + float(w))
        for (float x = p.x - width; left <= x + float(w); x -= width) out.push_back({x, p.y});
    if (bottom <= p.y + float(h))
        for (float y = p.y - height; top <= y + float(h); y -= height) out.push_back({p.x, y});
}

void GlideLine::draw(Lark::Graphics& g) {
    for (const boost::shared_ptr<GlideElement>& element : elements_) element->draw(g);
}

void GlideLine::snap_to(std::int32_t shift) {
    moving_ = true;
    shift_ = shift;
    const float target = float(target_coordinate());
    // The speed and acceleration take the sign of the direction towards the target; when the line
    // is already there, both are zero.
    const float s = target > offset_ ? 1.0f : (target < offset_ ? -1.0f : 0.0f);
    const GlideSettings& settings = game_->settings();
    motion_.start(s * settings.line_initial_speed, settings.line_speed_max, s * settings.line_acceleration,
                  settings.line_back_accel_path);
}

bool GlideLine::advance(float dt) {
    // A line that was never snapped keeps returning false. Arrival is reported only when the
    // offset equals the target exactly.
    if (!moving_) return false;
    const float target = float(target_coordinate());
    offset_ = motion_.step(dt, offset_, target);
    return offset_ == target;
}

}  // namespace tovre::glide
