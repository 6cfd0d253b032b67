/*
 * Builds the playfield's star effects from an object picture: trace_outline gives the picture's
 * outline polylines, outline_stars spaces star places along them, and each builder turns those
 * places into SpotRenderer children with a start delay, bundled into one effect renderer. Tuning
 * comes from read-only config values read each time a builder runs, and random angles, speeds,
 * lives and scales use tovre::rand. Every star is additive, drawn in software at depth kDepth, and
 * plays its strip once over its own life.
 */
#include "gui/play/star_effects.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/outline_tracer.h"
#include "gui/play/spot_renderer.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/exception.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

using math::Point2f;

namespace {

template <class T>
using Value = larkui::ConfigValueReadOnly<T>;

Value<float> g_take_interval("effect_take_obj/@stars_interval", 1.0f);
Value<unsigned> g_take_num_max("effect_take_obj/@stars_num_max", 200u);
Value<float> g_take_life("effect_take_obj/@star_life_time", 1.0f);

Value<float> g_open_interval("effect_open_obj/@stars_interval", 1.0f);
Value<unsigned> g_open_num_max("effect_open_obj/@stars_num_max", 200u);
Value<float> g_open_life("effect_open_obj/@star_life_time", 1.0f);
Value<float> g_open_life_disp("effect_open_obj/@star_life_time_dispersion", 0.1f);
Value<float> g_open_scale_disp("effect_open_obj/@star_scale_dispersion", 0.1f);
Value<float> g_open_speed("effect_open_obj/@star_speed", 50.0f);
Value<float> g_open_speed_disp("effect_open_obj/@speed_dispersion", 0.4f);
Value<float> g_open_friction("effect_open_obj/@friction", 0.0f);
Value<float> g_open_gravitation("effect_open_obj/@gravitation", 0.0f);
Value<float> g_open_contour_time("effect_open_obj/@stars_contour_time_creation", 0.0f);
Value<float> g_open_inside_rate("effect_open_obj/@stars_inside_rate", 0.01f);
Value<float> g_open_inside_time("effect_open_obj/@stars_inside_time_creation", 0.0f);
Value<float> g_open_inside_life("effect_open_obj/@star_inside_life_time", 1.0f);
Value<float> g_open_inside_life_disp("effect_open_obj/@star_inside_life_time_dispersion", 0.1f);
Value<float> g_open_inside_scale_disp("effect_open_obj/@star_inside_scale_dispersion", 0.1f);

Value<float> g_tip_interval("effect_tip/@stars_interval", 1.0f);
Value<unsigned> g_tip_num_max("effect_tip/@stars_num_max", 200u);
Value<float> g_tip_life("effect_tip/@star_life_time", 1.0f);
// Declared with the tip's keys; the tip's stars fly by their life alone.
Value<float> g_tip_speed("effect_tip/@star_speed", 50.0f);
Value<float> g_tip_speed_disp("effect_tip/@speed_dispersion", 0.4f);

constexpr int kDepth = 5000;
constexpr float kAngleUnit = 0.00019175345f;  // 2 pi / 32767
constexpr float kPi = 3.14159265f;

float urand() { return float(tovre::rand()); }
// Maps urand() linearly, so that 0 gives lo and 32767 gives hi.
float uniform(float lo, float hi) { return lo + urand() * (hi - lo) / 32767.0f; }

// The skin's star strip (raises when the skin has none).
Lark::Image* star_image(const char* id) {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) TOVRE_THROW_RUNTIME_ERROR(std::string("Image resource not found: ") + id);
    return skin->image(id);
}

std::shared_ptr<SpotRenderer> star(PlayContext& context, Lark::Image* image, const Point2f& at, float rotation,
                                   const Point2f& velocity, const Point2f& acceleration, float life) {
    // Start 0 with end and duration both equal to life: the strip plays once across the star's
    // life and the star expires as it ends; software drawing makes it show without 3D.
    return std::make_shared<SpotRenderer>(&context, image, at, rotation, velocity, acceleration, 0.0f, life, life,
                                          true, kDepth, false, true);
}

std::vector<OutlineStar> stars_of(const boost::shared_ptr<Lark::MemoryImage>& image, float alpha, float interval,
                                  unsigned num_max) {
    const ImageOutline outline = trace_outline(*image, alpha);
    return outline_stars(outline, interval, num_max);
}

}  // namespace

std::vector<OutlineStar> outline_stars(const ImageOutline& outline, float interval, unsigned num_max) {
    float total = 0.0f;
    for (std::size_t i = 0; i < outline.polylines.size(); ++i) total += outline.outline_length(i);
    // A total of 1000 with num_max 200 and interval 1 gives spacing 5; num_max 0 makes the spacing
    // at least the total, leaving one star at the start of each polyline.
    const float spacing = std::max(interval, num_max ? total / float(num_max) : total);
    std::vector<OutlineStar> out;
    // A zero spacing (no outline and interval 0) or a NaN one yields no stars rather than an
    // endless loop below.
    if (!(spacing > 0.0f)) return out;
    for (std::size_t i = 0; i < outline.polylines.size(); ++i) {
        const float len = outline.outline_length(i);
        if (!(len > 0.0f)) continue;
        // Each polyline restarts at d = 0 and gets ceil(len / spacing) stars, so the total can
        // pass num_max by up to one per polyline.
        for (int n = 0;; ++n) {
            const float d = float(n) * spacing;
            if (!(d < len)) break;
            out.push_back({outline.outline_point_at(i, d), d, len});
        }
    }
    return out;
}

std::shared_ptr<TakeObjRenderer> create_take_obj_effect(PlayContext& context,
                                                        const boost::shared_ptr<Lark::MemoryImage>& image,
                                                        const Point2f& position,
                                                        const logic::ObjPresentation& presentation) {
    if (!image) return nullptr;
    Lark::Image* strip = star_image("effect_take_obj");
    EffectChildren children;
    const float life = g_take_life.value();
    for (const OutlineStar& s :
         stars_of(image, presentation.drawing_params.alpha, g_take_interval.value(), g_take_num_max.value()))
        children.push_back({0.0f, star(context, strip, position + s.point, 0.0f, {}, {}, life)});
    return std::make_shared<TakeObjRenderer>(&context, std::move(children), image, position, presentation, kDepth);
}

std::shared_ptr<OpenObjRenderer> create_open_obj_effect(PlayContext& context,
                                                        const boost::shared_ptr<Lark::MemoryImage>& image,
                                                        const Point2f& position,
                                                        const logic::ObjPresentation& presentation,
                                                        std::function<void()> on_complete) {
    if (!image) return nullptr;
    Lark::Image* moving = star_image("effect_open_obj__star_moving");
    Lark::Image* inside = star_image("effect_open_obj__star_inside");
    EffectChildren children;
    const float contour_time = g_open_contour_time.value();
    const float speed = g_open_speed.value(), speed_disp = g_open_speed_disp.value();
    const float life = g_open_life.value(), life_disp = g_open_life_disp.value();
    const float scale_disp = g_open_scale_disp.value();
    for (const OutlineStar& s :
         stars_of(image, presentation.drawing_params.alpha, g_open_interval.value(), g_open_num_max.value())) {
        const float half = s.polyline_length * 0.5f;
        // e is the distance to the nearer end of the polyline; half is positive because
        // outline_stars skips polylines of zero length.
        const float e = s.d < half ? s.d : s.polyline_length - s.d;
        // Stars near the ends start first and those in the middle last: length 100, contour time
        // 0.5 and d 25 give e 25 and start 0.26.
        const float start = contour_time / half * e + 0.01f;
        const float rotation = urand() * kAngleUnit;
        // a lies in [-pi, 0], so sin(a) is never positive and the star's vertical speed is zero or
        // negative.
        const float a = -(urand() * kPi / 32767.0f);
        const Point2f dir{std::cos(a), std::sin(a)};
        const float v = uniform(speed * (1 - speed_disp), speed * (1 + speed_disp));
        // Gravitation acts along +y and friction against the star's starting direction, as one
        // constant acceleration for its whole life.
        const Point2f acceleration = Point2f{0.0f, g_open_gravitation.value()} - dir * g_open_friction.value();
        const float l = life * uniform(1 - life_disp, 1 + life_disp);
        const float scale = uniform(1 - scale_disp, 1 + scale_disp);
        auto spot = star(context, moving, position + s.point, rotation, dir * v, acceleration, l);
        spot->set_scale(scale);
        children.push_back({start, spot});
    }
    const int cw = image->get_cel_width(), ch = image->get_cel_height();
    // One inside star per 1/rate pixels of the cel, truncated: rate 0.01 on a 64x32 cel gives 20.
    const int count = int(g_open_inside_rate.value() * float(cw) * float(ch));
    const float inside_time = g_open_inside_time.value();
    const float in_life = g_open_inside_life.value(), in_life_disp = g_open_inside_life_disp.value();
    const float in_scale_disp = g_open_inside_scale_disp.value();
    for (int i = 0; i < count; ++i) {
        const float start = uniform(0.0f, inside_time);
        // Inside stars are scattered uniformly over the cel rectangle whose corner is position,
        // each starting at a random time up to inside_time.
        const float x = position.x + uniform(0.0f, float(cw));
        const float y = position.y + uniform(0.0f, float(ch));
        const float rotation = urand() * kAngleUnit;
        const float l = in_life * uniform(1 - in_life_disp, 1 + in_life_disp);
        const float scale = uniform(1 - in_scale_disp, 1 + in_scale_disp);
        auto spot = star(context, inside, {x, y}, rotation, {}, {}, l);
        spot->set_scale(scale);
        children.push_back({start, spot});
    }
    return std::make_shared<OpenObjRenderer>(&context, std::move(children), position, presentation,
                                             std::move(on_complete), kDepth);
}

std::shared_ptr<EffectTipRenderer> create_tip_effect(PlayContext& context,
                                                     const boost::shared_ptr<Lark::MemoryImage>& image,
                                                     const logic::ObjDrawingParams& params,
                                                     std::weak_ptr<ObjRenderer> renderer) {
    const auto r = renderer.lock();
    if (!image || !r) return nullptr;
    Lark::Image* strip = star_image("effect_tip_star");
    const Point2f p = r->image_position();
    // to = p + 1.75 s - 0.375 c equals the cel centre plus 1.75 times the star's offset from that
    // centre, so stars fly outwards from the centre: in a 64x32 cel, s (40, 20) ends at (46, 23)
    // from p, which is 1.75 times (8, 4) off centre (32, 16).
    const Point2f half{float(image->get_cel_width()) * 0.375f, float(image->get_cel_height()) * 0.375f};
    const float life = g_tip_life.value();
    EffectChildren children;
    for (const OutlineStar& s : stars_of(image, params.alpha, g_tip_interval.value(), g_tip_num_max.value())) {
        const Point2f from = p + s.point;
        const Point2f to = p + s.point * 1.75f - half;
        // The velocity covers from-to in exactly the star's life; a non-positive life leaves the
        // star still instead of dividing by zero.
        const Point2f velocity = life > 0.0f ? (to - from) * (1.0f / life) : Point2f{};
        children.push_back({0.0f, star(context, strip, from, 0.0f, velocity, {}, life)});
    }
    return std::make_shared<EffectTipRenderer>(&context, std::move(children), std::move(renderer), kDepth);
}

}  // namespace tovre::varnok::gui
