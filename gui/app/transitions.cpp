/*
 * Plays the animations of a pushed screen, the wave and the plain fade. Each effect's start takes
 * one picture of the pushed screen. Each step moves its progress from 0 toward 1 by the host's
 * fixed step and reports whether it is still running. on_draw lays a black veil over the screens
 * below, then draws the picture centred in the window with an alpha that follows the progress.
 * running_app_host supplies the step and window size unless a host is passed in.
 */
#include "gui/app/transitions.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "larkui/app.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

// User setting that switches the wave between its animated form and showing the dialog at once.
larkui::UserConfigValue<bool> g_acceleration_3d("screen/@acceleration_3d", true);

const char* const wave_node = "menu/wave_push_screen_effect";

// round = add 0.5 and truncate
int alpha_of(float fraction) { return int(fraction * 255.0f + 0.5f); }

// The black veil over the screens below, growing with the shade.
void draw_veil(Lark::Graphics& g, const TransitionHost& host, float shade, float progress) {
    // The colour is saved and restored because the veil only changes it for its own fill.
    const Lark::Color saved = g.get_color();
    // With shade 0.6 halfway through (progress 0.5), alpha_of(0.3) = int(76.5 + 0.5) = 77.
    g.set_color(Lark::Color(0, 0, 0, alpha_of(shade * progress)));
    g.fill_rect(0, 0, host.window_width, host.window_height);
    g.set_color(saved);
}

std::unique_ptr<Lark::MemoryImage> take_snapshot(larkui::BasicScreen& screen) {
    return std::unique_ptr<Lark::MemoryImage>(larkui::create_screen_image(screen));
}

}  // namespace

// Starts from larkui::screen_size and a 0.01 s step, then takes the running application's size. If
// that application is a larkui::App it also takes its step: step_ms 20 gives 0.02 s.
TransitionHost running_app_host() {
    TransitionHost host;
    const auto size = larkui::screen_size();
    host.window_width = size.width;
    host.window_height = size.height;
    host.step_seconds = 0.01f;
    if (Lark::LarkAppBase* base = Lark::the_app()) {
        host.window_width = base->width;
        host.window_height = base->height;
        if (auto* app = dynamic_cast<larkui::App*>(base)) host.step_seconds = float(app->step_ms()) * 0.001f;
    }
    return host;
}

bool acceleration_3d() { return g_acceleration_3d.get(); }

// ------------------------------------------------------------------- wave

WavePushScreenEffect::WavePushScreenEffect(larkui::BasicScreen& screen)
    : WavePushScreenEffect(screen, running_app_host()) {}

// The skin is read here, so a missing common skin fails at construction rather than at the first
// frame. fade_time 0.5 gives fade_speed_ 2.
WavePushScreenEffect::WavePushScreenEffect(larkui::BasicScreen& screen, const TransitionHost& host)
    : PushScreenEffect(screen), host_(host) {
    larkui::Skin* skin = larkui::Skin::secondary();
    if (!skin) throw std::runtime_error("The common skin is not loaded.");
    fade_speed_ = 1.0f / skin->float_value(wave_node, "fade_time");
    wave_speed_ = skin->float_value(wave_node, "wave_speed");
    max_amplitude_ = skin->float_value(wave_node, "wave_amplitude_max");
    stretching_ = skin->float_value(wave_node, "wave_stretching");
    // A strip height below one row would never advance through the picture.
    segment_height_ = std::max(1, skin->int_value(wave_node, "segment_height"));
}

WavePushScreenEffect::~WavePushScreenEffect() = default;

// The picture is taken at start, so it shows the screen as it stands when the push begins. Without
// acceleration, progress starts at 1, so the first step ends the effect.
void WavePushScreenEffect::start() {
    progress_ = 0.0f;
    phase_ = 0.0f;
    snapshot_ = take_snapshot(screen());
    if (!acceleration_3d()) progress_ = 1.0f;
}

// amplitude_ is computed from the progress before this step's increase. With a 0.01 s step and
// fade_speed_ 2, progress grows 0.02 per step, and the sway shrinks from max_amplitude_ to nearly
// zero over about 50 steps. The effect ends on the step where the progress reaches 1.
bool WavePushScreenEffect::step() {
    const float dt = host_.step_seconds;
    phase_ += wave_speed_ * dt;
    amplitude_ = (1.0f - progress_) * max_amplitude_;
    progress_ = std::min(1.0f, progress_ + dt * fade_speed_);
    return progress_ < 1.0f;
}

void WavePushScreenEffect::on_draw(Lark::Graphics& g) {
    ProfileScope scope("WavePushScreenEffect::on_draw");
    draw_veil(g, host_, screen().shade(), progress_);
    if (!snapshot_) return;
    // A 600-pixel picture in a 1024-pixel window gives x0 = 512 - 300 = 212.
    const int w = snapshot_->get_width(), h = snapshot_->get_height();
    const int x0 = host_.window_width / 2 - w / 2;
    const int y0 = host_.window_height / 2 - h / 2;
    const bool software = !acceleration_3d();
    g.push_state();
    g.set_tint_images(true);
    g.set_draw_mode(Lark::DRAWMODE_NORMAL);
    g.set_color(Lark::Color(255, 255, 255, alpha_of(progress_)));
    // Strips of segment_height_ rows; with 8 and a 20-row picture they start at 0, 8 and 16, and
    // the last is 4 rows high.
    for (int e = 0; e < h; e += segment_height_) {
        const int bottom = std::min(e + segment_height_, h);
        Lark::IntRect source(0, e, w, bottom - e);
        // In software mode each strip but the last takes one more row and column of the picture,
        // so it overlaps its neighbour by one pixel.
        if (software && bottom < h) {
            source.width += 1;
            source.height += 1;
        }
        // Each strip gets its own sine phase from its top row, so the sway travels down the
        // picture as phase_ grows.
        const float x = float(x0) + amplitude_ * std::sin(phase_ + stretching_ * float(e));
        g.draw_image_part_at_float(snapshot_.get(), x, float(y0 + e), source);
    }
    g.pop_state();
}

}  // namespace tovre::varnok::gui

namespace tovre::dunmere {

FaderPushScreenEffect::FaderPushScreenEffect(larkui::BasicScreen& screen, float fade_seconds)
    : FaderPushScreenEffect(screen, varnok::gui::running_app_host(), fade_seconds) {}

// fade_speed_ is the inverse of the fade time, so 0.25 s at a 0.01 s step ends after about 25
// steps.
FaderPushScreenEffect::FaderPushScreenEffect(larkui::BasicScreen& screen, const varnok::gui::TransitionHost& host,
                                             float fade_seconds)
    : PushScreenEffect(screen), host_(host), fade_speed_(1.0f / fade_seconds) {}

FaderPushScreenEffect::~FaderPushScreenEffect() = default;

void FaderPushScreenEffect::start() {
    progress_ = 0.0f;
    snapshot_ = varnok::gui::take_snapshot(screen());
}

bool FaderPushScreenEffect::step() {
    progress_ = std::min(1.0f, progress_ + fade_speed_ * host_.step_seconds);
    return progress_ < 1.0f;
}

// The same veil and centring as the wave, with the whole picture drawn in one piece.
void FaderPushScreenEffect::on_draw(Lark::Graphics& g) {
    ProfileScope scope("FaderPushScreenEffect::on_draw");
    varnok::gui::draw_veil(g, host_, screen().shade(), progress_);
    if (!snapshot_) return;
    g.push_state();
    g.set_tint_images(true);
    g.set_draw_mode(Lark::DRAWMODE_NORMAL);
    g.set_color(Lark::Color(255, 255, 255, varnok::gui::alpha_of(progress_)));
    g.draw_image(snapshot_.get(), host_.window_width / 2 - snapshot_->get_width() / 2,
                 host_.window_height / 2 - snapshot_->get_height() / 2);
    g.pop_state();
}

}  // namespace tovre::dunmere
