/*
 * Drives the big ghost that a foul lets loose over the playfield, and builds the small ghosts of
 * the interface. The constructor fits the big picture to the playfield and hands it to the Ghost
 * with the playfield's corners and the skin's speed. It also takes the desktop out of normal mode,
 * and the destructor gives normal mode back once no ghost is alive. on_click lowers life_ and arms
 * timer_; update turns timer_ into the speed factor k_ and adds level time; draw paints the ghost
 * and a life bar whose slide offset all renderers share.
 */
#include "gui/play/ghost_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/ghost.h"
#include "gui/play/play_context.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"

namespace tovre::varnok::gui {

using math::Point2f;

namespace {

// Life starts at 1.0. With 0.1001, nine hits leave 0.0991, and the tenth drops life below zero and
// kills the ghost.
larkui::ConfigValueReadOnly<float> g_click_damage("game/@ghost_click_damage", 0.1001f);
// Compared with the top byte of a 32-bit pixel, so the range that matters is 0 to 255.
larkui::ConfigValueReadOnly<unsigned> g_alpha_threshold("game/@ghost_alpha_threshold", 100u);
// While the ghost has life, update adds dt * (value - 1) to the level time; at 3 that is two extra
// seconds per second.
larkui::ConfigValueReadOnly<float> g_time_k("game/@ghost_time_k", 3.0f);
larkui::ConfigValueReadOnly<float> g_speed_k_max("game/@ghost_damage__speed_k_max", 2.0f);
larkui::ConfigValueReadOnly<float> g_time_speed_k_max("game/@ghost_damage__time_speed_k_max", 1.0f);
// Seconds for k_ to ramp between 1 and the maximum. With the defaults the rate is (2 - 1) / 0.5 =
// 2 per second, so the ramp takes 0.5 s.
larkui::ConfigValueReadOnly<float> g_time_accel("game/@ghost_damage__time_accel", 0.5f);

const char* const big_node = "menu/game/interface/fouls/ghost_big";

// Shared by every renderer and left as it is between ghosts, so a new ghost's bar starts wherever
// the last one left it.
int g_bar_offset = 150;
// Written by each constructor, so every live renderer uses the speed read by the latest one.
float g_average_speed = 0.0f;

// Falls back when there is no primary skin or the node lacks the attribute.
float skin_float(const std::string& node, const std::string& attribute, float fallback) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin && skin->has_value(node, attribute) ? skin->float_value(node, attribute) : fallback;
}

// Reads "x;y", e.g. "12.5;40" gives (12.5, 40). Text with no ';' gives y 0; a missing attribute or
// unparsable text gives the origin.
Point2f skin_point(const std::string& node, const std::string& attribute) {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin || !skin->has_value(node, attribute)) return {};
    const std::string text = skin->string_value(node, attribute);
    const std::size_t cut = text.find(';');
    try {
        return {std::stof(text.substr(0, cut)), cut == std::string::npos ? 0.0f : std::stof(text.substr(cut + 1))};
    } catch (const std::exception&) {
        return {};
    }
}

void play_ghost_sound(const char* name) { larkui::play_sound(std::string("data//sound//game//") + name, false); }

}  // namespace

int GhostRenderer::bar_offset() { return g_bar_offset; }
void GhostRenderer::set_bar_offset(int offset) { g_bar_offset = offset; }

boost::shared_ptr<Lark::MemoryImage> fit_ghost_image(const boost::shared_ptr<Lark::MemoryImage>& image, int w,
                                                     int h) {
    if (!image) return image;
    const int cw = image->get_cel_width(), ch = image->get_cel_height();
    // If the cel reaches the playfield size in either direction, the factor below is at most 0.5,
    // so the copy only ever shrinks.
    if (cw <= 0 || ch <= 0 || (cw < w && ch < h)) return image;
    // Cel 800x600 on a 1000x700 playfield: f = min(0.625, 0.583) = 0.583. A two-column image of
    // 1600x600 becomes 933x350.
    const float f = std::min(float(w) * 0.5f / float(cw), float(h) * 0.5f / float(ch));
    const int nw = int(float(image->get_width()) * f);
    const int nh = int(float(image->get_height()) * f + 0.5f);
    if (nw <= 0 || nh <= 0) return image;
    boost::shared_ptr<Lark::MemoryImage> copy(new Lark::MemoryImage());
    copy->create(nw, nh);
    copy->clear();
    {
        Lark::Graphics g(copy.get());
        g.draw_image_stretched(image.get(), Lark::IntRect(0, 0, nw, nh),
                               Lark::IntRect(0, 0, image->get_width(), image->get_height()));
    }
    // The whole sheet was scaled, so the same rows and columns cut the copy into cels that are
    // smaller by the same factor.
    copy->set_cel_layout(image->get_cel_rows(), image->get_cel_columns());
    return copy;
}

GhostRenderer::GhostRenderer(PlayContext& context, std::shared_ptr<Ghost> ghost)
    : BasicRenderer(&context, 0), ghost_(std::move(ghost)) {
    set_layer(-20000);
    images_.set_reader(nullptr);
    const IntBox box = context.playfield_box();
    const auto big = fit_ghost_image(images_.skin_image("data/gui/images/ghost_big"), box.right - box.left,
                                     box.bottom - box.top);
    const Point2f p0{float(box.left), float(box.top)}, p1{float(box.right), float(box.top)},
        p2{float(box.right), float(box.bottom)};
    // The three points are the playfield's top-left, top-right and bottom-right corners, so the
    // ghost roams the whole playfield. The animation time is 0.
    ghost_->set_image(big, 0.0f, p0, p1, p2);
    ghost_->set_wave(true);
    g_average_speed = skin_float(big_node, "speed_average", 100.0f);
    // Where make_small_ghost passes the skin's wait times, the big ghost gets 0 and 0. The point
    // count comes from the skin, with 5 as the default.
    ghost_->set_motion(g_average_speed, 0.0f, 0.0f, int(skin_float(big_node, "num_points", 5.0f)));
    // Clicks stop reaching the logic until the destructor finds no ghost alive.
    context.set_normal_mode(false);
}

GhostRenderer::~GhostRenderer() {
    // Another ghost may still roam: the desktop stays out of normal mode
    // until the last one is gone (this one no longer counts as alive).
    if (PlayContext* d = context()) d->set_normal_mode(!d->is_ghost_alive());
}

bool GhostRenderer::is_clickable() const { return ghost_->scale() == 1.0f && life_ > 0.0f; }

// The ghost's position is the centre of its cel. With a 200x100 cel at (500, 300), a click at
// (450, 280) becomes the local point (50, 30).
bool GhostRenderer::hit_test(int px, int py) const {
    const auto& image = ghost_->image();
    if (!image) return false;
    const int cw = image->get_cel_width(), ch = image->get_cel_height();
    const int lx = px + cw / 2 - int(ghost_->position().x);
    const int ly = py + ch / 2 - int(ghost_->position().y);
    if (lx < 0 || lx >= cw || ly < 0 || ly >= ch) return false;
    const uint32_t* bits = image->get_bits();
    if (!bits) return false;
    // The row is stepped by the full image width, so only the top-left cel of the sheet is tested.
    const uint32_t pixel = bits[std::size_t(ly) * std::size_t(image->get_width()) + std::size_t(lx)];
    return (pixel >> 24) >= g_alpha_threshold.value();
}

void GhostRenderer::on_click(int x, int y) {
    // Same test as is_clickable: a shrunken, growing or dead ghost ignores clicks without any
    // sound.
    if (ghost_->scale() != 1.0f || life_ <= 0.0f) return;
    if (!hit_test(x, y)) {
        play_ghost_sound("ghost_miss");
        return;
    }
    life_ -= g_click_damage.value();
    if (life_ <= 0.0f) {
        life_ = 0.0f;
        ghost_->start_disappearing();
    } else {
        // Hits add up: two quick hits at the default of 1 keep k_ at its maximum for 2 seconds
        // once the ramp ends.
        timer_ += g_time_speed_k_max.value();
    }
    play_ghost_sound(life_ > 0.0f ? "ghost_damage" : "ghost_kill");
    if (PlayContext* d = context()) d->note_ghost_kick();
}

bool GhostRenderer::is_expired() { return ghost_->is_finished(); }

// timer_ only counts down after k_ reaches kmax; k_ ramps back to 1 once timer_ is exactly 0,
// which the clamp to 0 makes possible. With the defaults, one hit gives 0.5 s of ramp up, 1 s at
// 2x and 0.5 s of ramp down. With an accel of 0 or less the rate is infinite and k_ jumps in one
// step.
void GhostRenderer::update(float dt) {
    const float kmax = g_speed_k_max.value();
    const float accel = g_time_accel.value();
    const float r = accel > 0.0f ? (kmax - 1.0f) / accel : std::numeric_limits<float>::infinity();
    if (timer_ > 0.0f) {
        if (k_ < kmax)
            k_ = std::min(kmax, k_ + dt * r);
        else
            timer_ = std::max(0.0f, timer_ - dt);
    }
    if (timer_ == 0.0f && k_ > 1.0f) k_ = std::max(1.0f, k_ - dt * r);
    ghost_->set_speed(g_average_speed * k_);
    ghost_->update(dt);
    if (life_ > 0.0f)
        if (PlayContext* d = context()) d->add_level_time(dt * (g_time_k.value() - 1.0f));
}

void GhostRenderer::draw(Lark::Graphics& g) {
    ghost_->draw(g);
    PlayContext* d = context();
    const auto fill = images_.skin_image("data\\Gui\\Images\\ghost_life");
    const auto frame = images_.skin_image("data\\Gui\\Images\\ghost_life_background");
    // The offset moves on every draw of every renderer, and it moves even when the bar picture is
    // missing, before the early return below.
    int& o = g_bar_offset;
    // Sliding in from 150 gives 150, 129, 111, and so on; the offset settles once o / 7 reaches 0.
    // The +1 when sliding out keeps a small offset moving until it reaches at least 150.
    if (life_ > 0.0f && o > 1)
        o -= o / 7;
    else if (o < 150)
        o += o / 7 + 1;
    if (!fill || !d) return;
    const IntBox box = d->playfield_box();
    const int bw = fill->get_cel_width(), bh = fill->get_cel_height();
    const int x = (box.left + box.right) / 2 - bw / 2;
    // The bar rests two bar heights above the playfield bottom, and the offset pushes it down, off
    // the playfield when it is large.
    const int y = box.bottom - 2 * bh + o;
    if (frame) g.draw_image(frame.get(), x, y);
    // Life 0.5 on a 300 px bar fills the left 150 px.
    const int part = int(life_ * float(bw));
    if (part > 0) g.draw_image_part(fill.get(), x, y, Lark::IntRect(0, 0, part, bh));
}

std::shared_ptr<GhostRenderer> make_ghost_renderer(PlayContext& context, std::shared_ptr<Ghost> ghost) {
    if (!ghost) return nullptr;
    return std::make_shared<GhostRenderer>(context, std::move(ghost));
}

// Uses its own images cache. The cel layout (at least one row, one column) is set on the image
// that the cache returns.
std::shared_ptr<Ghost> make_small_ghost(PlayContext& context) {
    const std::string fouls = "menu/game/interface/fouls", node = fouls + "/ghost";
    core::ImagesCache cache;
    const auto image = cache.skin_image("data/gui/images/ghost");
    if (!image) return nullptr;
    image->set_cel_layout(std::max(1, static_cast<int>(skin_float(node, "num_rows", 1.0f))), 1);
    // The fouls box's p0, p1, p2 are points of the screen.
    auto ghost = std::make_shared<Ghost>(&context, skin_float(node, "scale_time", 1.0f));
    ghost->set_image(image, skin_float(node, "time_animation", 1.0f), skin_point(fouls, "p0"),
                     skin_point(fouls, "p1"), skin_point(fouls, "p2"));
    ghost->set_motion(skin_float(node, "speed_average", 20.0f), skin_float(node, "wait_time_min", 1.0f),
                      skin_float(node, "wait_time_max", 3.0f), 5);
    return ghost;
}

}  // namespace tovre::varnok::gui
