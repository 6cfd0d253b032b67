/*
 * Moves a looping sprite inside a parallelogram. set_image gives the frames and area and places
 * the ghost at a random point the first time. The motion setters change speed and rests and end
 * any rest. update then walks an arc-length path through random area points, alternating with
 * timed rests, while it grows to scale 1, advances the wave phase and fades once disappearing.
 * draw chooses between banded waves, a tinted scaled frame, and the spot's own drawing.
 */
#include "gui/play/ghost.h"

#include <algorithm>
#include <cmath>

#include "framework/app/lark_app.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/play_context.h"
#include "larkui/app.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "tovre/math/float_to_int.h"
#include "larkui/skin.h"
#include "logic/game_action.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

using math::length;
using math::normalized;
using math::Point2f;

namespace {

// Fade time in seconds; zero or less makes the fade instant.
larkui::ConfigValueReadOnly<float> g_disappearing_time("game/@ghost_disappearing_time", 1.0f);

// The raw draw as a float; callers divide by 32767 to scale it over a range.
float urand() { return float(tovre::rand()); }

// Read from the user config on every call, so a change takes effect at the next draw.
bool acceleration_3d() { return larkui::user_config().get_bool("screen/@acceleration_3d", false); }

}  // namespace

math::Point2<int> to_int_point(const Point2f& p) { return {int(p.x), int(p.y)}; }

// Milliseconds to seconds: a 33 ms step gives 0.033.
float fixed_step_seconds() {
    if (auto* app = dynamic_cast<larkui::App*>(Lark::the_app())) return float(app->step_ms()) * 0.001f;
    return 0.033f;
}

// ma and mb are the sprite's half-extents measured along the two edge directions, clamped to half
// of each edge so the draw range cannot go negative. With area (0,0)-(800,0)-(0,460) and a 100x60
// sprite, ma=50 and mb=30, so da = 50 + urand()*700/32767. A sprite wider than an edge gets that
// edge's midpoint.
Point2f random_area_point(const Point2f& p0, const Point2f& p1, const Point2f& p3, float w, float h) {
    const Point2f a = p1 - p0, b = p3 - p0;
    const float la = length(a);
    const float lb = length(b);
    const Point2f ua = normalized(a), ub = normalized(b);
    float ma = 0.0f, mb = 0.0f;
    for (const Point2f c : {Point2f{w / 2, h / 2}, Point2f{w / 2, -h / 2}, Point2f{-w / 2, h / 2},
                            Point2f{-w / 2, -h / 2}}) {
        ma = std::max(ma, -(c.x * ua.x + c.y * ua.y));
        mb = std::max(mb, -(c.x * ub.x + c.y * ub.y));
    }
    ma = std::min(ma, la / 2);
    mb = std::min(mb, lb / 2);
    const float db = mb + urand() * (lb - 2 * mb) / 32767.0f;
    const float da = ma + urand() * (la - 2 * ma) / 32767.0f;
    return p0 + ua * da + ub * db;
}

Ghost::Ghost(PlayContext* context, float scale_time) : context_(context), scale_time_(scale_time) {
    path_.set_end_tangents({0.0f, 0.0f}, {0.0f, 0.0f});
}

Ghost::~Ghost() = default;

// own_clock_ always advances in update but is read only without a context.
float Ghost::clock() const { return context_ ? context_->game_time() : own_clock_; }

Point2f Ghost::random_area_point(float w, float h) const {
    // Before the first set_image the point is the origin.
    if (!area_set_) return {};
    return gui::random_area_point(p0_, p1_, p3_, w, h);
}

void Ghost::set_image(const Image& image, float duration, const Point2f& p0, const Point2f& p1, const Point2f& p2) {
    if (!image) return;
    const float nw = float(image->get_cel_width()), nh = float(image->get_cel_height());
    if (image_ && nw > 0 && nh > 0) {
        // The new image is shown at the old one's size. An old 100x100 image and a new 200x200 one
        // give sqrt(10000/40000) = 0.5, and with a scale time of 1 s the ghost grows by 0.5 per
        // second back to 1.
        scale_ = std::sqrt(float(image_->get_cel_width()) * float(image_->get_cel_height()) / (nw * nh));
        scale_speed_ = scale_time_ > 0.0f ? (1.0f - scale_) / scale_time_ : 0.0f;
        if (scale_time_ <= 0.0f) scale_ = 1.0f;
    } else {
        scale_ = 1.0f;
        scale_speed_ = 0.0f;
    }
    image_ = image;
    spot_.set_image(image_.get());
    spot_.set_looped(true);
    spot_.set_duration(duration);
    spot_.play();
    // Starts at a random point of the loop, so that ghosts do not animate in step.
    spot_.set_time(urand() * duration / 32767.0f);
    p0_ = p0;
    p1_ = p1;
    p2_ = p2;
    // Completes the parallelogram: p3 is the corner opposite p1.
    p3_ = p0 + p2 - p1;
    if (!area_set_) {
        area_set_ = true;
        position_ = random_area_point(nw, nh);
    }
    // update rebuilds the path from the current position when it next needs one.
    path_.clear();
}

void Ghost::set_motion(float speed, float rest_min, float rest_max, int points) {
    base_speed_ = speed_ = speed;
    base_rest_min_ = rest_min_ = rest_min;
    base_rest_max_ = rest_max_ = rest_max;
    // A path needs one point at least; 0 stands still like 1.
    points_ = std::max(points, 1);
    end_rest();
}

void Ghost::set_speed(float speed) {
    base_speed_ = speed_ = speed;
    end_rest();
}

void Ghost::set_speed_factor(float k) {
    speed_factor_ = k;
    if (k == 0.0f) {
        speed_ = base_speed_;
        rest_min_ = base_rest_min_;
        rest_max_ = base_rest_max_;
    } else {
        rest_min_ = rest_max_ = 0.0f;
        // For example, k = 1 doubles the base speed.
        speed_ = (k + 1.0f) * base_speed_;
    }
    end_rest();
}

void Ghost::set_wave(bool on) {
    wave_ = on;
    if (!on) return;
    if (larkui::Skin* skin = larkui::Skin::primary()) {
        const std::string node = "menu/game/interface/fouls/ghost_big/wave";
        // At least 1, so the band loop in draw always moves on.
        segment_height_ = std::max(1, skin->int_value(node, "segment_height"));
        wave_speed_ = skin->float_value(node, "wave_speed");
        wave_amplitude_ = skin->float_value(node, "wave_amplitude_max");
        wave_stretching_ = skin->float_value(node, "wave_stretching");
    }
    phase_ = 0.0f;
}

void Ghost::build_path() {
    // The new path starts at the current position, so the ghost does not jump.
    s_ = 0.0f;
    const float w = image_ ? float(image_->get_cel_width()) : 0.0f;
    const float h = image_ ? float(image_->get_cel_height()) : 0.0f;
    build_arc_length_path(path_, position_, points_, fixed_step_seconds(),
                          [&](int) { return random_area_point(w, h); });
}

void Ghost::update(float dt) {
    ProfileScope scope("Ghost::update()");
    own_clock_ += dt;
    const float now = clock();
    // end_rest sets rest_start_ to infinity, which keeps this branch off until a rest begins.
    if (now >= rest_start_) {
        if (now >= rest_end_) {
            end_rest();
            build_path();
        }
    } else {
        const float q = dt * speed_;
        if (path_.empty()) build_path();
        // When this step would pass the path's end, the ghost either rests or starts a new path
        // from 0. While resting, s_ has run past the end, so the position stays at the last
        // evaluated point.
        if (s_ + q >= path_.last_t()) {
            if (rest_max_ > 0.0f) {
                rest_start_ = now;
                // The rest lasts rest_min_ plus a random share of the span up to rest_max_.
                rest_end_ = now + rest_min_ + urand() * (rest_max_ - rest_min_) / 32767.0f;
            } else {
                build_path();
            }
        }
        s_ += q;
        if (s_ < path_.last_t()) position_ = path_.evaluate(s_);
    }
    const float grow = dt * scale_speed_;
    // Snaps to 1 once the gap is no more than one step's growth, and reports the action only on
    // that step. After that the gap stays 0, so no second report follows.
    if (std::fabs(scale_ - 1.0f) <= std::fabs(grow)) {
        if (scale_ != 1.0f) {
            scale_ = 1.0f;
            ++grown_reports_;
            if (context_)
                context_->on_game_action(boost::shared_ptr<logic::GameAction>(
                    new logic::GameAction(logic::GameActionType::ghost, {})));
        }
    } else {
        scale_ += grow;
    }
    spot_.update(dt);
    phase_ += dt * wave_speed_;
    if (disappearing_) {
        const float t = g_disappearing_time.value();
        // Drops 255 over t seconds: with t=1 and dt=0.1 it falls 25.5 per step, and is_finished
        // turns true at 0.
        alpha_ = t > 0.0f ? std::max(0.0f, alpha_ - dt / t * 255.0f) : 0.0f;
    }
}

Lark::MemoryImage* Ghost::frame_image(std::unique_ptr<Lark::MemoryImage>& scratch) const {
    if (!image_) return nullptr;
    // A single-frame image at scale 1 needs no scaled copy.
    if (scale_ == 1.0f && spot_.frame_count() <= 1) return image_.get();
    // Rounded to whole pixels; a size that rounds to 0 draws nothing.
    const int w = int(float(spot_.frame_width()) * scale_ + 0.5f);
    const int h = int(float(spot_.frame_height()) * scale_ + 0.5f);
    if (w <= 0 || h <= 0) return nullptr;
    // The returned pointer is valid only while the caller's scratch lives.
    scratch = std::make_unique<Lark::MemoryImage>();
    scratch->create(w, h);
    scratch->clear();
    Lark::Graphics g(scratch.get());
    g.draw_image_stretched(image_.get(), Lark::IntRect(0, 0, w, h),
                           Lark::IntRect(spot_.frame_x(), spot_.frame_y(), spot_.frame_width(), spot_.frame_height()));
    return scratch.get();
}

void Ghost::draw(Lark::Graphics& g) {
    ProfileScope scope("Ghost::draw()");
    if (!image_) return;
    const float cw = float(image_->get_cel_width()), ch = float(image_->get_cel_height());
    const bool accel = acceleration_3d();
    spot_.set_scale(scale_);
    // position_ is the centre; the cel size gives the top-left corner.
    const float left = position_.x - cw / 2, top = position_.y - ch / 2;
    if (accel)
        spot_.set_float_position(left, top);
    else
        spot_.set_position({int(left), int(top)});
    const int a = int(alpha_);
    if (wave_ && accel) {
        std::unique_ptr<Lark::MemoryImage> scratch;
        Lark::MemoryImage* frame = frame_image(scratch);
        if (!frame) return;
        const int w = frame->get_width(), h = frame->get_height();
        // The bands are put down at whole pixels: drawn at a fraction of a
        // pixel, each band's picture is filtered with the clear outside of
        // its own rows, and the ghost shows a seam at every band.
        const float x0 = position_.x - float(w) / 2, y0f = std::floor(position_.y - float(h) / 2);
        g.push_state();
        g.set_draw_mode(0);
        g.set_tint_images(true);
        g.set_color(Lark::Color(255, 255, 255, a));
        for (int y0 = 0; y0 < h;) {
            const int y1 = std::min(y0 + segment_height_, h);
            // Dividing the row by scale_ and multiplying the amplitude by scale_ keep the wave the
            // same size relative to the picture as it grows. With a band height of 4 and h=10, the
            // bands are rows 0–4, 4–8 and 8–10.
            const float dx = std::sin(float(y0) * wave_stretching_ / scale_ + phase_) * wave_amplitude_ * scale_;
            g.draw_image_part(frame, math::saturating_int<int>(std::floor(x0 + dx)),
                              math::saturating_int<int>(y0f) + y0, Lark::IntRect(0, y0, w, y1 - y0));
            y0 = y1;
        }
        g.pop_state();
    } else if (alpha_ != 255.0f && accel) {
        std::unique_ptr<Lark::MemoryImage> scratch;
        Lark::MemoryImage* frame = frame_image(scratch);
        if (!frame) return;
        g.push_state();
        g.set_tint_images(true);
        g.set_color(Lark::Color(255, 255, 255, a));
        g.draw_image_at_float(frame, position_.x - float(frame->get_width()) / 2,
                              position_.y - float(frame->get_height()) / 2);
        g.pop_state();
    } else {
        // Without acceleration, neither the wave nor alpha_ is applied here; the spot draws as
        // last set.
        spot_.draw(g);
    }
}

}  // namespace tovre::varnok::gui
