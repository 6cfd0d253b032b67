#include "gui/play/ghost.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

namespace {

float random_fraction() { return static_cast<float>(tovre::rand()) / 32767.0f; }

float length(math::Point2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

Ghost::Ghost(GameDesktop* desktop, float scale_time) : desktop_(desktop), scale_time_(scale_time) {}
Ghost::~Ghost() = default;

math::Dimensions2<int> Ghost::cel_size() const {
    if (!image_) return {0, 0};
    return {image_->get_cel_width(), image_->get_cel_height()};
}

void Ghost::set_image(const boost::shared_ptr<Lark::MemoryImage>& image, float duration, math::Point2f p0,
                      math::Point2f p1, math::Point2f p2) {
    image_ = image;
    spot_.set_image(image.get());
    spot_.set_looped(true);
    spot_.set_duration(duration);
    spot_.set_time(random_fraction() * duration);
    spot_.play();
    p0_ = p0;
    p1_ = p1;
    p2_ = p2;
    p3_ = {p0.x + p2.x - p1.x, p0.y + p2.y - p1.y};
    if (!area_set_) {
        area_set_ = true;
        position_ = random_area_point(cel_size());
    }
    has_target_ = false;
}

void Ghost::set_motion(float speed, float rest_min, float rest_max, int /*path_points*/) {
    base_speed_ = speed_ = speed;
    base_rest_min_ = rest_min_ = rest_min;
    base_rest_max_ = rest_max_ = rest_max;
    rest_start_ = rest_end_ = std::numeric_limits<float>::infinity();
}

void Ghost::set_speed_factor(float k) {
    speed_factor_ = k;
    if (k == 0.0f) {
        speed_ = base_speed_;
        rest_min_ = base_rest_min_;
        rest_max_ = base_rest_max_;
    } else {
        rest_min_ = rest_max_ = 0.0f;
        speed_ = (k + 1.0f) * base_speed_;
    }
    rest_start_ = rest_end_ = std::numeric_limits<float>::infinity();
}

math::Point2f Ghost::random_area_point(math::Dimensions2<int> size) const {
    if (!area_set_) return {0.0f, 0.0f};
    const math::Point2f a{p1_.x - p0_.x, p1_.y - p0_.y}, b{p3_.x - p0_.x, p3_.y - p0_.y};
    const float la = length(a), lb = length(b);
    const math::Point2f ua = la > 0 ? math::Point2f{a.x / la, a.y / la} : math::Point2f{0, 0};
    const math::Point2f ub = lb > 0 ? math::Point2f{b.x / lb, b.y / lb} : math::Point2f{0, 0};
    float ma = 0.0f, mb = 0.0f;
    const float hw = static_cast<float>(size.width) / 2, hh = static_cast<float>(size.height) / 2;
    for (const math::Point2f c : {math::Point2f{hw, hh}, math::Point2f{hw, -hh}, math::Point2f{-hw, hh},
                                  math::Point2f{-hw, -hh}}) {
        ma = std::max(ma, -(c.x * ua.x + c.y * ua.y));
        mb = std::max(mb, -(c.x * ub.x + c.y * ub.y));
    }
    ma = std::min(ma, la / 2);
    mb = std::min(mb, lb / 2);
    const float db = mb + random_fraction() * (lb - 2 * mb);
    const float da = ma + random_fraction() * (la - 2 * ma);
    return {p0_.x + da * ua.x + db * ub.x, p0_.y + da * ua.y + db * ub.y};
}

void Ghost::next_target() {
    target_ = random_area_point(cel_size());
    has_target_ = true;
}

void Ghost::update(float dt) {
    now_ += dt;
    if (now_ >= rest_start_) {
        if (now_ >= rest_end_) {
            rest_start_ = rest_end_ = std::numeric_limits<float>::infinity();
            next_target();
        }
    } else {
        if (!has_target_) next_target();
        const math::Point2f d{target_.x - position_.x, target_.y - position_.y};
        const float left = length(d), q = dt * speed_;
        if (q >= left) {
            position_ = target_;
            has_target_ = false;
            if (rest_max_ > 0.0f) {
                rest_start_ = now_;
                rest_end_ = now_ + rest_min_ + random_fraction() * (rest_max_ - rest_min_);
            }
        } else if (left > 0.0f) {
            position_ = {position_.x + d.x / left * q, position_.y + d.y / left * q};
        }
    }
    spot_.update(dt);
}

void Ghost::draw(Lark::Graphics& g) {
    if (!image_) return;
    const math::Dimensions2<int> cel = cel_size();
    spot_.set_position({static_cast<int>(position_.x) - cel.width / 2, static_cast<int>(position_.y) - cel.height / 2});
    spot_.draw(g);
}

}  // namespace tovre::varnok::gui
