/*
 * Moves and draws the hint fairy. SmoothMovement holds a point that travels along a
 * CubicInterpolator path at a given speed. While wandering it builds a new path through random
 * area points whenever the current one would run out; go_to replaces that with a last path to a
 * target, after which the movement reports finished. FairyRenderer starts her at a border point
 * and lets her wander the playfield until her leave time, then sends her to another border point;
 * a click near her sends her to the tip button instead. Each update advances the movement and
 * centres the animation spot on its point, and draw adds the additive light and fades her near the
 * button.
 */
#include "gui/play/fairy_renderer.h"

#include <algorithm>
#include <cmath>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/ghost.h"
#include "gui/play/interface.h"
#include "gui/play/play_context.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "logic/game.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

using math::Point2f;

namespace {

// The seconds she stays before flying off are chosen between this value and the next one.
larkui::ConfigValueReadOnly<float> g_disappear_min("fairy/@disappear_interval_min", 20.0f);
larkui::ConfigValueReadOnly<float> g_disappear_max("fairy/@disappear_interval_max", 30.0f);
// Added to the tip's charge when the renderer of a caught fairy is destroyed.
larkui::ConfigValueReadOnly<float> g_tip_progress_inc("fairy/@tip_progress_inc", 0.25f);
// Declared with its default; the catch goes by distance alone.
larkui::ConfigValueReadOnly<unsigned> g_alpha_threshold("fairy/@alpha_threshold", 100u);

// The skin node whose attributes tune her speed, path points and animation.
const char* const fairy_node = "menu/game/fairy";
// Pixels from her centre; a click must be strictly closer than this.
constexpr int kCatchRadius = 70;

float urand() { return float(tovre::rand()); }
// Scales rand by 32767, so a rand of 0 gives a and 32767 gives b. For example, uniform(20, 30)
// with a rand of 16383 gives about 25.
float uniform(float a, float b) { return a + urand() * (b - a) / 32767.0f; }

float skin_float(const std::string& attribute, float fallback) {
    larkui::Skin* skin = larkui::Skin::primary();
    // The fallback applies when there is no primary skin or the skin lacks the attribute.
    return skin && skin->has_value(fairy_node, attribute) ? skin->float_value(fairy_node, attribute) : fallback;
}

void play(const char* name) { larkui::play_sound(std::string("data//sound//game//") + name, false); }

int distance(const math::Point2<int>& a, const math::Point2<int>& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    // The distance is truncated: (0,0) to (3,4) gives 5, and (0,0) to (1,1) gives 1.
    return int(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// ---------------------------------------------------------------- movement

SmoothMovement::SmoothMovement(float step) : step_(step) { path_.set_end_tangents({0.0f, 0.0f}, {0.0f, 0.0f}); }

void SmoothMovement::set_area(const Point2f& p0, const Point2f& p1, const Point2f& p2, const Point2f& p3) {
    p0_ = p0;
    p1_ = p1;
    p2_ = p2;
    p3_ = p3;
    area_set_ = true;
}

void SmoothMovement::set_area(const Point2f& p0, const Point2f& p1, const Point2f& p2) {
    // Completes the parallelogram: p3 = p0 + p2 - p1, the corner opposite p1.
    set_area(p0, p1, p2, p0 + p2 - p1);
}

// The corners are (x0,y0), (x1,y0), (x1,y1), and, by the three-point form, (x0,y1).
void SmoothMovement::set_area_rect(float x0, float y0, float x1, float y1) { set_area({x0, y0}, {x1, y0}, {x1, y1}); }

void SmoothMovement::set_motion(float speed, int points) {
    speed_ = speed;
    // Each path gets at least one point.
    points_ = std::max(points, 1);
}

void SmoothMovement::build_path() {
    // Each new path is walked from its start, which is the current position.
    s_ = 0.0f;
    const int count = points_;
    build_arc_length_path(path_, position_, count, step_, [&](int i) {
        // With a target, the path's last point is the target. Every other point is random in the
        // area, or a default point when no area was set.
        if (target_set_ && i == count - 1) return target_;
        return area_set_ ? random_area_point(p0_, p1_, p3_, 0.0f, 0.0f) : Point2f{};
    });
}

void SmoothMovement::go_to(const Point2f& target) {
    target_set_ = true;
    target_ = target;
    // A path of two points, the last of which is the target (see build_path).
    points_ = 2;
    build_path();
    // This is set after build_path, so update never replaces the target path with a wandering one.
    finishing_ = true;
}

void SmoothMovement::update(float dt) {
    ProfileScope scope("SmoothMovement::update()");
    const float q = dt * speed_;
    if (path_.empty()) build_path();
    // While wandering, a step that would reach the end first builds a fresh path from the current
    // position, which resets s_ to 0 before the step is added.
    if (s_ + q >= path_.last_t() && !finishing_) build_path();
    s_ += q;
    // Past the end, the position stays where the last sample put it.
    if (s_ < path_.last_t()) position_ = path_.evaluate(s_);
}

// True only after go_to, once the distance walked reaches the path's length.
bool SmoothMovement::is_finished() const { return finishing_ && (path_.empty() || s_ >= path_.last_t()); }

Point2f border_point(float w, float h) {
    // The screen rectangle grown by half the sprite on each side, clockwise from the top left.
    // With w = h = 40 the corners are (-20,-20), (820,-20), (820,620) and (-20,620).
    const Point2f c[4] = {{-w / 2, -h / 2}, {800 + w / 2, -h / 2}, {800 + w / 2, 600 + h / 2}, {-w / 2, 600 + h / 2}};
    const int i = tovre::rand() % 4;
    const Point2f from = c[i], edge = c[(i + 1) % 4] - c[i];
    // A random fraction of edge i, from corner i toward corner i + 1; in the example, edge 0 is
    // 840 long.
    return from + math::normalized(edge) * (urand() * math::length(edge) / 32767.0f);
}

// ---------------------------------------------------------------- fairy

FairyRenderer::FairyRenderer(PlayContext& context) : BasicRenderer(&context, 0), movement_(fixed_step_seconds()) {
    // The leave time is absolute game time, 20 to 30 seconds from now at the defaults.
    leave_time_ = context.game_time() + uniform(g_disappear_min.value(), g_disappear_max.value());
    set_layer(-20000);
    strip_ = images_.skin_image("data/gui/images/fairy_hint");
    int w = 0, h = 0;
    if (strip_) {
        // The strip is laid out again in the skin's row count, so the cel size below is the size
        // of one frame.
        const int rows = std::max(1, int(skin_float("animation_num_rows", 1.0f)));
        if (strip_->get_cel_rows() != rows) strip_->set_cel_layout(rows, 1);
        w = strip_->get_cel_width();
        h = strip_->get_cel_height();
    }
    // She starts fully off screen. She then wanders an area that is the playfield shrunk by half
    // her size on each side, so her centred picture stays inside the playfield.
    movement_.set_position(border_point(float(w), float(h)));
    const IntBox box = context.playfield_box();
    movement_.set_area_rect(float(box.left + w / 2), float(box.top + h / 2), float(box.right - w / 2),
                            float(box.bottom - h / 2));
    // The defaults are 80 units per second through 5 points per path.
    movement_.set_motion(skin_float("speed_average", 80.0f), int(skin_float("num_points", 5.0f)));
    spot_.set_image(strip_.get());
    spot_.set_looped(true);
    spot_.set_duration(skin_float("animation_time", 1.0f));
    spot_.play();
    light_ = images_.skin_image("data/gui/images/fairy_hint_light");
    // Every click game action reaches on_click until the destructor removes this listener.
    listener_ = context.game_action_listeners().add(
        logic::GameActionType::click, [this](const logic::GameAction& click) { on_click(click); });
}

FairyRenderer::~FairyRenderer() {
    PlayContext* d = context();
    if (!d) return;
    d->game_action_listeners().remove(listener_);
    // A caught fairy adds to the charge when her renderer is destroyed.
    if (caught_) d->game().add_tip_charge(g_tip_progress_inc.value());
}

math::Point2<int> FairyRenderer::image_size() const {
    return strip_ ? math::Point2<int>{strip_->get_cel_width(), strip_->get_cel_height()} : math::Point2<int>{};
}

boost::shared_ptr<Lark::MemoryImage> FairyRenderer::current_picture() const {
    // With no strip or an empty frame, the result is an empty pointer.
    if (!strip_ || spot_.frame_width() <= 0 || spot_.frame_height() <= 0) return {};
    boost::shared_ptr<Lark::MemoryImage> cel(new Lark::MemoryImage());
    // A fresh, cleared image of one frame's size, with the current frame of the strip copied to
    // its origin.
    cel->create(spot_.frame_width(), spot_.frame_height());
    cel->clear();
    Lark::Graphics g(cel.get());
    g.draw_image_part(strip_.get(), 0, 0,
                      Lark::IntRect(spot_.frame_x(), spot_.frame_y(), spot_.frame_width(), spot_.frame_height()));
    return cel;
}

math::Point2<int> FairyRenderer::tip_button_centre() const {
    const IntBox box = context()->tip_button_box();
    // The integer midpoint of the button's box.
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// No spot image means no strip, so such a fairy is removed at once.
bool FairyRenderer::is_expired() { return movement_.is_finished() || !spot_.image(); }

void FairyRenderer::update(float dt) {
    const math::Point2<int> size = image_size();
    // Leaving starts only once, because after go_to has_target stays true. A caught fairy already
    // has the button as her target and never turns to the border.
    if (context()->game_time() >= leave_time_ && !movement_.has_target() && spot_.image())
        movement_.go_to(border_point(float(size.x), float(size.y)));
    movement_.update(dt);
    spot_.update(dt);
    const Point2f p = movement_.position();
    // The spot's corner is the movement's point less half the cel size, halved in integers first;
    // a 41-pixel cel is offset by 20.
    spot_.set_float_position(p.x - float(size.x / 2), p.y - float(size.y / 2));
}

void FairyRenderer::on_click(const logic::GameAction& click) {
    const larkui::IntPoint mouse = context()->mouse_position();
    // Measured from the mouse position to her centre.
    if (distance({mouse.x, mouse.y}, to_int_point(movement_.position())) < kCatchRadius) {
        caught_ = true;
        // She speeds up toward the button, to 300 by default.
        movement_.set_speed(skin_float("speed_after_click", 300.0f));
        const math::Point2<int> c = tip_button_centre();
        movement_.go_to({float(c.x), float(c.y)});
        // Setting proceed to false keeps this click from being acted on further.
        if (auto* data = dynamic_cast<logic::GameActionData_OnClick*>(click.data.get())) data->proceed = false;
        play("fairy_kill");
    } else {
        play("fairy_miss");
    }
}

int FairyRenderer::alpha() const {
    if (!caught_) return 255;
    // Once caught, her alpha follows her distance to the button, capped at 100 and scaled by 2.55
    // per pixel. 50 pixels give about 127, 100 or more about full strength, and 0 gives 0.
    const int d = std::min(100, distance(to_int_point(movement_.position()), tip_button_centre()));
    return int(float(d) * 2.55f);
}

void FairyRenderer::draw(Lark::Graphics& g) {
    const Point2f p = movement_.position();
    const float lw = light_ ? float(light_->get_cel_width()) : 0.0f;
    const float lh = light_ ? float(light_->get_cel_height()) : 0.0f;
    const int a = alpha();
    // Below full strength both images are drawn by hand through a tint so that they fade.
    // push_state and pop_state restore the tint, colour and draw mode afterwards.
    if (a != 255) {
        g.push_state();
        g.set_tint_images(true);
        g.set_color(Lark::Color(255, 255, 255, a));
        if (light_) {
            g.set_draw_mode(Lark::DRAWMODE_ADDITIVE);
            g.draw_image_part_at_float(light_.get(), p.x - lw / 2, p.y - lh / 2,
                                       Lark::IntRect(0, 0, int(lw), int(lh)));
        }
        if (spot_.image()) {
            g.set_draw_mode(Lark::DRAWMODE_NORMAL);
            const Point2f at = spot_.float_position();
            g.draw_image_part_at_float(spot_.image(), at.x, at.y,
                                       Lark::IntRect(spot_.frame_x(), spot_.frame_y(), spot_.frame_width(),
                                                     spot_.frame_height()));
        }
        g.pop_state();
        return;
    }
    if (light_) {
        // At full strength only the draw mode is changed, and it is restored by hand before the
        // spot draws itself.
        const int mode = g.get_draw_mode();
        g.set_draw_mode(Lark::DRAWMODE_ADDITIVE);
        g.draw_image_at_float(light_.get(), p.x - lw / 2, p.y - lh / 2);
        g.set_draw_mode(mode);
    }
    spot_.draw(g);
}

std::shared_ptr<FairyRenderer> make_fairy_renderer(PlayContext& context) {
    auto fairy = std::make_shared<FairyRenderer>(context);
    // A zero cel width means no strip was found, and no fairy is made.
    if (!fairy->image_size().x) return nullptr;
    return fairy;
}

}  // namespace tovre::varnok::gui
