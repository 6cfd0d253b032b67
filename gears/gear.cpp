// A gear's life on the board: building, the per-step update with the attach
// and detach slide, picking, catching and releasing, and drawing. Turning and
// links are in gear_turning.cpp.
#include "gears/gear.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gears/gears_board.h"
#include "gears/gears_sounds.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "tovre/exception.h"

namespace tovre::gears {

namespace {

// Squared length, for tests against a squared radius that need no square root.
float length_squared(math::Point2f v) { return v.x * v.x + v.y * v.y; }

// A picture by path, loaded afresh (not kept in the skin's cache); none
// without a skin or a file.
boost::shared_ptr<Lark::MemoryImage> load_uncached(const std::string& path) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin ? skin->image_ptr(path, true) : boost::shared_ptr<Lark::MemoryImage>();
}

// The opacity as a colour byte: clamped to 0..255, 255 when not a number.
int alpha_byte(float alpha) {
    // One negated test catches both negatives and NaN, which then split: -3.2 gives 0 and NaN
    // gives 255; after that 254.9 truncates to 254 and 300 gives 255.
    if (!(alpha >= 0.0f)) return std::isnan(alpha) ? 255 : 0;
    return alpha >= 255.0f ? 255 : static_cast<int>(alpha);
}

// A coordinate of the outline's lines, truncated; tooth sizes from the
// settings can put it anywhere, so it is held within 2^24 pixels (the
// drawing clips) and one that is not a number is 0.
int outline_pixel(float v) {
    // v == v is false only for NaN; infinities pass here and the clamp below turns them into
    // ±16777216.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -16777216.0f, 16777216.0f));
}

// Side of the made shadow and outline pictures: 2 trunc(R) + 2.
int made_picture_side(float outer_radius) { return 2 * static_cast<int>(outer_radius) + 2; }

}  // namespace

float wrap_angle(float x, float lo, float hi) {
    const float range = hi - lo;
    // range > 0 rejects a zero, negative or NaN range. Example: wrap_angle(7, 0, 2π) subtracts
    // once to give 0.7168145.
    if (!std::isfinite(x) || !(range > 0.0f) || !std::isfinite(range)) return lo;
    // Far outside, the steps would take long (or not change x at all).
    if (x < lo - 64.0f * range || x >= hi + 64.0f * range) x = lo + std::fmod(x - lo, range);
    while (x < lo) x += range;
    while (x >= hi) x -= range;
    return x;
}

Gear::Gear(Gears* owner_, unsigned type_) : owner(owner_), type(type_) {
    const GearsSettings& settings = owner->impl().settings();
    // type is unsigned, so only the upper bound needs checking.
    if (type >= settings.gear_types.size())
        throw_runtime_error_at(SourceLocation{"gears\\Gear", __LINE__, "tovre::gears::Gear::Gear"},
                               "Неверный тип шестеренки: " + std::to_string(type));
    const std::string path = settings.gears_images_dir + "/" + settings.gear_types[type].image;
    image = load_uncached(path);
    // The shadow picture is optional (a type without one gets the round
    // shadow below): it is looked for first, so that its absence is not
    // reported as a missing picture.
    if (larkui::Skin* skin = larkui::Skin::primary(); skin && skin->has_image_file(path + "_shadow"))
        shadow_image = load_uncached(path + "_shadow");
    if (!shadow_image) {
        // A round shadow: black at alpha 150 inside the outer circle. Gears of
        // one type share it.
        boost::shared_ptr<Lark::MemoryImage>& made = owner->impl().made_shadows[type];
        if (!made) {
            const float R = outer_radius();
            // Example: R = 40.7 gives side 82 and centre 41; filled pixels lie within 40.7 of (41,
            // 41), and the extra 2 keep the circle's edge inside the picture.
            const int side = made_picture_side(R);
            const float half = static_cast<float>(side / 2);
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0u);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const float dx = half - static_cast<float>(x), dy = half - static_cast<float>(y);
                    if (dx * dx + dy * dy <= R * R)
                        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                               static_cast<std::size_t>(x)] = 0x96000000u;
                }
            made = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
            made->set_bits(pixels.data(), side, side, true);
        }
        shadow_image = made;
    }
}

Gear::~Gear() = default;

unsigned Gear::teeth() const { return owner->impl().settings().gear_types[type].teeth; }
float Gear::pitch_radius() const { return owner->impl().settings().pitch_radius(type); }
float Gear::outer_radius() const { return owner->impl().settings().outer_radius(type); }
// Angles are arc lengths over the pitch radius. Example: l0 = 12, d = 8, r = 40 gives A = 0.3, G =
// 0.2 and T = 0.5.
float Gear::tooth_angle() const { return owner->impl().settings().tooth_l0 / pitch_radius(); }
float Gear::gap_angle() const { return owner->impl().settings().tooth_d / pitch_radius(); }
float Gear::pitch_angle() const { return tooth_angle() + gap_angle(); }

void Gear::update(float dt) {
    Gears::Impl_& board = owner->impl();
    const GearsSettings& settings = board.settings();
    // Wrapping every step keeps the accumulated turning in [0, 2π).
    angle = wrap_angle(angle, 0.0f, kTwoPi);

    if (dragging) {
        const math::Point2f held = board.cursor_position() + grab_offset;
        if (state == State::free) {
            position = held;
        } else {
            // A held gear that is not free is being lifted. The slide's ends follow the pointer,
            // so the lift ends at the pointer offset by -shadow_shift_free.
            from = held;
            to = from - settings.shadow_shift_free;
        }
    }

    if (state == State::attaching || state == State::detaching) {
        // Accelerate until the braking distance reaches the rest of the way;
        // a braking of 0 makes the distance not a number: it accelerates.
        const float back = settings.attach_back_acceleration;
        // a is the time to stop at deceleration back; b = speed² / (2 back) is the distance
        // covered meanwhile. Example: speed 2 and back 4 give a = 0.5 and b = 0.5, so at progress
        // 0.6 the gear brakes.
        const float a = speed / back;
        const float b = a * speed - 0.5f * back * a * a;
        if (progress + b >= 1.0f) {
            speed = speed - dt * back;
        } else {
            speed = speed + dt * settings.attach_acceleration;
            if (speed >= settings.attach_speed_max) speed = settings.attach_speed_max;
        }
        const float s = dt * speed;
        progress = progress + s;
        // Clamping stops the gear from overshooting to, and lets the exact test against 1.0 below
        // be reached.
        if (progress > 1.0f) progress = 1.0f;
        position = from + (to - from) * progress;
        if (state == State::attaching) align_neighbours(s, progress);
        if (progress == 1.0f) {
            // The offset is taken from the lifted gear's final position, so on later steps the
            // free held gear follows the pointer without a jump.
            if (state == State::detaching) grab_offset = position - board.cursor_position();
            state = state == State::attaching ? State::attached : State::free;
        }
    }

    // Runs on every step, so links to a gone or moved driver never outlive the step in which that
    // happened.
    prune_links();

    if (dragging) {
        // 2 marks a held gear. 1 marks a hovered gear that could be caught; gears on the start and
        // finish points are left out, as on_catch refuses to detach them.
        owner->set_pointer_state(2);
    } else if (state == State::attached || state == State::free) {
        if (board.gear_under_cursor().get() == this) {
            const int at = board.point_index(*this);
            if (at != static_cast<int>(settings.start_point) && at != static_cast<int>(settings.finish_point))
                owner->set_pointer_state(1);
        }
    }

    // Computed last, once state, progress and position are final for this step.
    update_alpha();
}

void Gear::update_alpha() {
    const GearsSettings& settings = owner->impl().settings();
    const float m = settings.alpha_min;
    switch (state) {
        case State::free: {
            const int i = owner->impl().nearest_free_point(*this);
            const float R = outer_radius();
            alpha = 255.0f;
            if (i >= 0) {
                const float d2 = length_squared(owner->impl().points[static_cast<std::size_t>(i)].position - position);
                // A free gear fades as it nears a free point: alpha is m at the point and 255 at
                // distance R or beyond. Example: m = 100, R = 40, d = 10 gives 100 + 10 · 155 / 40
                // = 138.75.
                if (R * R > d2) alpha = m + std::sqrt(d2) * (255.0f - m) / R;
            }
            break;
        }
        // Attaching climbs from m to 255 over the slide; detaching falls from 255 to m.
        case State::attaching: alpha = m + (255.0f - m) * progress; break;
        case State::attached: alpha = 255.0f; break;
        case State::detaching: alpha = m + (1.0f - progress) * (255.0f - m); break;
    }
}

bool Gear::contains(math::Point2f p) {
    const math::Point2f d = p - position;
    // Without a picture the test falls back to the pitch circle.
    if (!image) return pitch_radius() * pitch_radius() >= length_squared(d);
    const int w = image->get_width(), h = image->get_height();
    const float rho = std::sqrt(length_squared(d));
    // The point is turned back by the gear's angle into picture coordinates, with the picture
    // centred on position. Example: angle 0, an 80×80 picture and d = (10, 0) give column 50 and
    // row 40.
    const float phi = std::atan2(d.y, d.x) - angle;
    const float column = rho * std::cos(phi) + static_cast<float>(w) / 2.0f;
    const float row = rho * std::sin(phi) + static_cast<float>(h) / 2.0f;
    // Truncation toward zero keeps (-1, 0) in column 0.
    if (!(column > -1.0f && column < static_cast<float>(w)) || !(row > -1.0f && row < static_cast<float>(h)))
        return false;
    const std::uint32_t* bits = image->get_bits();
    const std::size_t at = static_cast<std::size_t>(static_cast<int>(row)) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(static_cast<int>(column));
    // The top byte of the 32-bit pixel is its alpha; the threshold 250 keeps faint edge pixels
    // from catching clicks.
    return (bits[at] >> 24) >= 250u;
}

void Gear::on_catch() {
    Gears::Impl_& board = owner->impl();
    switch (state) {
        case State::attached: {
            const int at = board.point_index(*this);
            const GearsSettings& settings = board.settings();
            if (at != static_cast<int>(settings.start_point) && at != static_cast<int>(settings.finish_point))
                board.detach_gear(*this);
            // The sound plays for any attached gear, including one on the start or finish point
            // that stays put.
            larkui::play_sound(sounds::catch_attached, false);
            break;
        }
        case State::free:
            dragging = true;
            // Keeps the grabbed spot under the pointer instead of snapping the gear's centre to
            // it.
            grab_offset = position - board.cursor_position();
            larkui::play_sound(sounds::catch_free, false);
            break;
        // A gear in mid-slide ignores the catch.
        case State::attaching:
        case State::detaching: break;
    }
}

void Gear::on_release() {
    // Nothing happens for a release without a hold, such as after catching a gear on the start
    // point.
    if (!dragging) return;
    dragging = false;
    Gears::Impl_& board = owner->impl();
    if (state == State::free && board.can_attach(*this)) board.attach_gear(*this);
    // The sound is chosen after the attach attempt, so it reflects whether attach_gear left the
    // gear attaching.
    larkui::play_sound(state == State::attaching ? sounds::release_attaching : sounds::release_free, false);
}

void Gear::attach_to(const AxisPoint& point) {
    // The slide starts from wherever the gear stands; update advances progress from 0 at the
    // settings' initial speed.
    from = position;
    to = point.position;
    state = State::attaching;
    progress = 0.0f;
    speed = owner->impl().settings().attach_initial_speed;
}

void Gear::place_at(const AxisPoint& point) {
    // No slide and no fade; alpha is recomputed as 255 on the next update.
    state = State::attached;
    position = point.position;
}

void Gear::detach() {
    const Gears::Impl_& board = owner->impl();
    from = position;
    to = position - board.settings().shadow_shift_free;
    // The gear is held at once. Clearing its links stops it from following its former neighbours.
    dragging = true;
    grab_offset = position - board.cursor_position();
    state = State::detaching;
    progress = 0.0f;
    speed = board.settings().attach_initial_speed;
    remove_links();
}

math::Point2f Gear::shadow_position() const {
    const GearsSettings& settings = owner->impl().settings();
    const math::Point2f f = settings.shadow_shift_free, a = settings.shadow_shift_attached;
    switch (state) {
        case State::free: return position + f;
        case State::attached: return position + a;
        // Interpolates between the free and attached shadow shifts. Example: f = (8, 8), a = (2,
        // 2) and progress 0.5 while attaching give position + (5, 5).
        case State::attaching: return position + f + (a - f) * progress;
        case State::detaching: return position + a + (f - a) * progress;
    }
    // Reached only by a state value outside the four named ones.
    return position;
}

void Gear::draw_picture(Lark::Graphics& graphics, Lark::MemoryImage* picture, math::Point2f at) {
    if (!picture) return;
    const float w = static_cast<float>(picture->get_width()), h = static_cast<float>(picture->get_height());
    Lark::Image* destination = graphics.get_destination();
    // Without a destination image nothing is drawn.
    if (!destination) return;
    // The picture is centred on at, shifted by the graphics' translation, rotated by -angle about
    // its centre, and tinted with the gear's alpha.
    destination->draw_image_rotated(picture, at.x - w / 2.0f + graphics.trans_x, at.y - h / 2.0f + graphics.trans_y,
                                    Lark::IntRect(0, 0, picture->get_width(), picture->get_height()),
                                    graphics.get_clip_rect(), Lark::Color(255, 255, 255, alpha_byte(alpha)),
                                    Lark::DRAWMODE_NORMAL, -angle, w / 2.0f, h / 2.0f);
}

void Gear::draw(Lark::Graphics& graphics) {
    draw_picture(graphics, image.get(), position);
    if (!owner->impl().outlines_shown) return;
    // Built once on the first draw with outlines shown, then reused for every later draw.
    if (!outline_image) build_outline_image();
    const float half = static_cast<float>(outline_image->get_width()) / 2.0f;
    graphics.draw_image_rotated_at_float(outline_image.get(), position.x - half, position.y - half, -angle, half,
                                         half);
}

void Gear::draw_shadow(Lark::Graphics& graphics) { draw_picture(graphics, shadow_image.get(), shadow_position()); }

void Gear::build_outline_image() {
    const GearsSettings& settings = owner->impl().settings();
    const int side = made_picture_side(outer_radius());
    outline_image = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
    outline_image->create(side, side);
    outline_image->clear();
    Lark::Graphics g(outline_image.get());
    g.set_color(Lark::Color(255, 255, 255));
    const int half = side / 2;
    // A 3×3 square marks the axis at the picture's centre.
    g.draw_rect(half - 1, half - 1, 3, 3);
    const math::Point2f c(static_cast<float>(half), static_cast<float>(half));
    const float r = pitch_radius(), A = tooth_angle(), G = gap_angle(), T = pitch_angle();
    auto on_circle = [&](float a) { return c + math::Point2f(std::cos(a), std::sin(a)) * r; };
    auto unit = [](math::Point2f v) {
        const float l = std::sqrt(length_squared(v));
        // A zero vector comes back unchanged, which avoids a division by zero when two points
        // coincide.
        return l > 0.0f ? v * (1.0f / l) : v;
    };
    auto line = [&](math::Point2f p, math::Point2f q) {
        g.draw_line(outline_pixel(p.x), outline_pixel(p.y), outline_pixel(q.x), outline_pixel(q.y));
    };
    const unsigned n = teeth();
    // Tooth i starts at angle i·T; the loop draws its two sloped sides and top, then the gap as a
    // straight chord from p2 to p3.
    for (unsigned i = 0; i < n; ++i) {
        float a = static_cast<float>(i) * T;
        const math::Point2f p1 = on_circle(a);
        a = a + A;
        const math::Point2f p2 = on_circle(a);
        a = a + G;
        const math::Point2f p3 = on_circle(a);
        const math::Point2f m = (p1 + p2) * 0.5f;
        const math::Point2f normal = unit(m - c), along = unit(p2 - p1);
        // The top corners stand tooth_h out along the normal at the base's midpoint, l1/2 to each
        // side of it along the base.
        const math::Point2f top_left = m + normal * settings.tooth_h - along * (settings.tooth_l1 / 2.0f);
        const math::Point2f top_right = m + normal * settings.tooth_h + along * (settings.tooth_l1 / 2.0f);
        line(p1, top_left);
        line(top_left, top_right);
        line(top_right, p2);
        line(p2, p3);
    }
}

}  // namespace tovre::gears
