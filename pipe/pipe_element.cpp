/*
 * Implements one board piece. The constructor fetches its pictures through the game's image cache
 * and places one animation spot per quarter-turn strip, plus the raised picture, centred on the
 * cell. rotate takes requests, and update, called on every frame by the game, drives the state
 * machine idle, rising, turning (one strip per quarter turn, repeated for queued turns), settling,
 * idle; it then sets the activation level from the game's flow search. The two directions change
 * the stored rotation at different moments: counter-clockwise when its strip starts, clockwise
 * only when the next strip starts or settling ends. draw chooses its pictures by state.
 */
#include "pipe/pipe_element.h"

#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "larkui/app.h"
#include "larkui/sound_helpers.h"
#include "tovre/math/float_to_int.h"

namespace tovre::pipe {

namespace {

constexpr float quarter_turn = 1.5707964f;
const char* const rotation_sound = "data//sound//game//pipe//rotation";

// A bit mask, so negative values wrap as well: modulo4(-1) is 3.
int modulo4(int value) { return value & 3; }

// The cel's area of an image, 0 without one.
float cel_area(const boost::shared_ptr<Lark::MemoryImage>& image) {
    return image ? float(image->get_cel_width()) * float(image->get_cel_height()) : 0.0f;
}

}  // namespace

PipeElement::PipeElement(PipeConnection& game, const Cell& cell, const PipeSettings::ElementType& type,
                         int rotation, bool rotatable)
    : game_(game), cell_(cell), type_(type), rotatable_(rotatable), rotation_(modulo4(rotation)) {
    const PipeSettings& s = game_.settings();
    const std::string stem = s.cells_images_folder + "/" + type_.id;
    if (rotatable_) {
        for (int i = 0; i < 4; ++i) {
            // Strip i is played forward for a clockwise turn from rotation i, and backward for a
            // counter-clockwise turn to rotation i.
            turn_images_[std::size_t(i)] = game_.image(stem + "_" + std::to_string(i));
            Lark::MemoryImage* strip = turn_images_[std::size_t(i)].get();
            larkui::AnimationSpot& spot = turn_spots_[std::size_t(i)];
            // The strip is split into frame_rows cels stacked vertically only when that many rows
            // fit in its height.
            if (strip && type_.frame_rows > 0 && type_.frame_rows <= unsigned(strip->get_height()))
                strip->set_cel_layout(int(type_.frame_rows), 1);
            spot.set_image(strip);
            spot.set_duration(type_.animation_time);
            const int cel_w = strip ? strip->get_cel_width() : s.cell_size.width;
            const int cel_h = strip ? strip->get_cel_height() : s.cell_size.height;
            // A cel larger than the cell is moved back by half the excess so that it stays
            // centred: with 40-pixel cells and a 60-pixel cel the spot starts 10 pixels left of
            // and above the cell. A missing strip uses the cell size, so it is not moved.
            spot.set_position({s.board_position.x + s.cell_size.width * cell_.x - (cel_w - s.cell_size.width) / 2,
                               s.board_position.y + s.cell_size.height * cell_.y - (cel_h - s.cell_size.height) / 2});
        }
    }
    down_image_ = game_.image(stem + "_down");
    if (rotatable_) {
        up_image_ = game_.image(stem + "_up");
        up_spot_.set_image(up_image_.get());
        up_spot_.set_looped(true);
        const math::Point2f c = centre();
        const float half_w = up_image_ ? float(up_image_->get_cel_width()) / 2.0f : 0.0f;
        const float half_h = up_image_ ? float(up_image_->get_cel_height()) / 2.0f : 0.0f;
        up_spot_.set_float_position(c.x - half_w, c.y - half_h);
        up_spot_.play();
    }
    activation_image_ = game_.image(stem + "_activation");
}

PipeElement::~PipeElement() = default;

math::Point2f PipeElement::centre() const {
    const PipeSettings& s = game_.settings();
    return {float(s.board_position.x) + (float(cell_.x) + 0.5f) * float(s.cell_size.width),
            float(s.board_position.y) + (float(cell_.y) + 0.5f) * float(s.cell_size.height)};
}

float PipeElement::size_ratio() const {
    const float up = cel_area(up_image_), down = cel_area(down_image_);
    // The square root of the area ratio gives a linear ratio: a 60×60 raised cel over a 40×40
    // resting one gives sqrt(3600 / 1600) = 1.5.
    return up > 0.0f && down > 0.0f ? std::sqrt(up / down) : 1.0f;
}

void PipeElement::set_rotation(int rotation) { rotation_ = modulo4(rotation); }

bool PipeElement::has_opening(int side) const {
    // The board side is turned back into the type's own frame: with rotation 1, board side 2
    // (down) becomes own side 1, so a type that opens to the right opens downward after one turn.
    const int own = rotate_side(side, -rotation_);
    for (int opening : type_.openings)
        if (opening == own) return true;
    return false;
}

bool PipeElement::accepts_flow(int side) const {
    if (has_opening(side)) return true;
    const int own = rotate_side(side, -rotation_);
    for (const auto& [a, b] : type_.pairs)
        if (a == own || b == own) return true;
    return false;
}

std::vector<int> PipeElement::exits(int entry) const {
    std::vector<int> result;
    for_each_exit(entry, [&](int side) { result.push_back(side); });
    return result;
}

bool PipeElement::is_target() const {
    for (const PipeSettings::Connection& c : game_.settings().connections)
        if (c.target_column == cell_.x && c.target_row == cell_.y) return true;
    return false;
}

bool PipeElement::rotate(int direction) {
    if (!rotatable_) return false;
    switch (state_) {
        case idle: {
            direction_ = direction;
            state_ = rising;
            // The raised picture starts at 1/k of its size, which is the resting size, so the lift
            // does not jump; with a ratio of 1, rising ends on its first step.
            scale_ = 1.0f / size_ratio();
            queued_ = 0;
            up_spot_.set_rotation(-(float(rotation_) * quarter_turn));
            larkui::play_sound(rotation_sound, false);
            const PipeSettings& s = game_.settings();
            if (s.player_action) s.player_action();
            return true;
        }
        case turning:
            // A request in the other direction only empties the queue; the quarter turn in
            // progress still finishes in its own direction.
            if (direction != direction_)
                queued_ = 0;
            else if (queued_ < max_queued_turns)
                ++queued_;
            return true;
        case rising:
        case settling:
            break;
    }
    return false;
}

void PipeElement::start_turn_animation(int direction) {
    // Both branches leave rotation_ naming the strip that step_state and draw use while turning;
    // the counter-clockwise one first steps it back to the strip of the turn it undoes, then plays
    // that strip backward from its end.
    if (direction == clockwise) {
        larkui::AnimationSpot& spot = turn_spots_[std::size_t(rotation_)];
        spot.stop();
        spot.set_direction(0);
        spot.play();
        spot.set_time(0.0f);
    } else {
        rotation_ = modulo4(rotation_ - 1);
        larkui::AnimationSpot& spot = turn_spots_[std::size_t(rotation_)];
        spot.stop();
        spot.set_direction(1);
        spot.play();
        spot.set_time(1.0f);
    }
}

void PipeElement::step_state(float seconds) {
    // Rising and settling take time only with accelerated drawing; otherwise each ends in the step
    // that reaches it.
    const bool accelerated = larkui::is_3d_active();
    const float k = size_ratio();
    switch (state_) {
        case idle:
            return;
        case rising: {
            const PipeSettings& s = game_.settings();
            if (s.rise_time > 0.0f)
                scale_ += seconds * (1.0f - 1.0f / k) / s.rise_time;
            else
                scale_ = 1.0f;
            if (scale_ < 1.0f && accelerated) {
                up_spot_.set_scale(scale_);
                return;
            }
            start_turn_animation(direction_);
            state_ = turning;
            return;
        }
        case turning: {
            larkui::AnimationSpot& spot = turn_spots_[std::size_t(rotation_)];
            spot.update(seconds);
            if (spot.is_playing()) return;
            if (queued_ > 0) {
                // A finished clockwise strip commits its quarter turn before the next one starts;
                // a counter-clockwise one committed it when it started.
                if (direction_ == clockwise) rotation_ = modulo4(rotation_ + 1);
                start_turn_animation(direction_);
                --queued_;
            } else {
                state_ = settling;
                scale_ = 1.0f;
                // For a clockwise turn rotation_ is not advanced yet, so the raised picture is set
                // to the rotation the piece will rest at; the increment happens when settling
                // ends.
                const int final_rotation = direction_ == clockwise ? modulo4(rotation_ + 1) : rotation_;
                up_spot_.set_rotation(-(float(final_rotation) * quarter_turn));
            }
            // Without acceleration the step repeats at zero time, so in the same update the piece
            // passes through settling to idle, or the newly started strip advances by nothing.
            if (!accelerated) step_state(0.0f);
            return;
        }
        case settling: {
            const PipeSettings& s = game_.settings();
            if (s.settle_time > 0.0f)
                scale_ += seconds * (1.0f / k - 1.0f) / s.settle_time;
            else
                scale_ = 1.0f / k;
            if (1.0f / k < scale_ && accelerated) {
                up_spot_.set_scale(scale_);
                return;
            }
            state_ = idle;
            queued_ = 0;
            if (direction_ == clockwise) rotation_ = modulo4(rotation_ + 1);
            return;
        }
    }
}

void PipeElement::update(float seconds) {
    step_state(seconds);
    // Only idle pieces can light; losing the flow or starting to turn drops the level to 0 at once
    // instead of fading.
    if (state_ == idle && game_.is_fed(cell_)) {
        const float time = game_.settings().activation_time;
        if (is_target() || time <= 0.0f)
            activation_ = 255.0f;
        else
            activation_ = std::min(255.0f, activation_ + seconds / time * 255.0f);
    } else {
        activation_ = 0.0f;
    }
    if (rotatable_ && state_ == idle && game_.element_at_cursor() == this) game_.set_state(1);
}

void PipeElement::draw(Lark::Graphics& g) {
    switch (state_) {
        case idle: {
            const math::Point2f c = centre();
            const double angle = -(double(rotation_) * double(quarter_turn));
            const auto draw_rotated = [&](Lark::MemoryImage* image) {
                const int w = image->get_cel_width(), h = image->get_cel_height();
                const Lark::IntRect whole(0, 0, image->get_width(), image->get_height());
                // Each picture is rotated about its own cel centre and placed on the cell centre,
                // truncated to whole pixels.
                g.draw_image_rotated_about(image, tovre::math::saturating_int<int>(std::trunc(double(c.x)) - w / 2),
                                           tovre::math::saturating_int<int>(std::trunc(double(c.y)) - h / 2), angle,
                                           w / 2, h / 2, &whole);
            };
            if (down_image_) draw_rotated(down_image_.get());
            if (activation_image_ && activation_ != 0.0f) {
                // The light fades in with the activation level.
                g.push_state();
                g.set_tint_images(true);
                g.set_color(Lark::Color(255, 255, 255, int(activation_)));
                draw_rotated(activation_image_.get());
                g.pop_state();
            }
            return;
        }
        case rising:
        case settling: {
            const bool quick = g.get_quick_stretch();
            // Quick stretching is turned off for the scaled raised picture, and the caller's
            // setting is restored afterwards.
            g.set_quick_stretch(false);
            up_spot_.draw(g);
            g.set_quick_stretch(quick);
            return;
        }
        case turning:
            // While turning, rotation_ indexes the strip that start_turn_animation started.
            turn_spots_[std::size_t(rotation_)].draw(g);
            return;
    }
}

}  // namespace tovre::pipe
