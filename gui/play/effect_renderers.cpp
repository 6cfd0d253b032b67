/*
 * Implements the timed-child effects. EffectRendererSimple keeps its own clock, updates and draws
 * only the children whose start time has passed, and drops each child that expires; the effect
 * expires once none are left. The three subclasses call the base update first, then measure how
 * far their anchor moved since the last frame and pass that offset to move_children, so their
 * SpotRenderer children travel with it. TakeObjRenderer and OpenObjRenderer anchor to a
 * presentation's scrolled screen position plus the offset they were created with. TakeObjRenderer
 * also fades its picture and counts itself among the desktop's live take effects for its whole
 * lifetime.
 */
#include "gui/play/effect_renderers.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/level_info.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/play_context.h"
#include "gui/play/spot_renderer.h"
#include "tovre/config/config_value.h"

namespace tovre::varnok::gui {

namespace {

// Alpha units per second: starting from 255, the picture is gone after one second at the default.
larkui::ConfigValueReadOnly<float> g_take_alpha_speed("effect_take_obj/@alpha_speed", 255.0f);

// Where the presentation stands on the screen now (its plane scrolls).
math::Point2f screen_point(PlayContext* context, const logic::ObjPresentation& p) {
    // Without a context the presentation's own, unscrolled position is used.
    return context ? presentation_screen_position(context->game(), p) : p.position;
}

}  // namespace

// ---------------------------------------------------------------- simple

EffectRendererSimple::EffectRendererSimple(PlayContext* context, EffectChildren children, int depth)
    : BasicRenderer(context, depth), children_(std::move(children)) {}

void EffectRendererSimple::update(float dt) {
    elapsed_ += dt;
    for (auto it = children_.begin(); it != children_.end();) {
        // A child starts in the first update where the effect's clock reaches its start time, and
        // it gets that frame's whole dt. For example, with a start of 0.01 and a dt of 0.016, it
        // is updated by 0.016 at once.
        if (elapsed_ >= it->first) {
            it->second->update(dt);
            if (it->second->is_expired()) {
                // erase returns the next element, so the iterator must not be advanced again.
                it = children_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void EffectRendererSimple::draw(Lark::Graphics& g) {
    for (const auto& [start, child] : children_)
        if (start <= elapsed_) child->draw(g);
}

void EffectRendererSimple::move_children(const math::Point2f& offset) {
    // An anchor that stands still gives a zero offset, and nothing moves.
    if (offset.x == 0.0f && offset.y == 0.0f) return;
    // Only SpotRenderer children follow the anchor; children of other kinds keep their place.
    for (const auto& [start, child] : children_)
        if (auto* spot = dynamic_cast<SpotRenderer*>(child.get())) spot->move_by(offset);
}

// ---------------------------------------------------------------- tip

EffectTipRenderer::EffectTipRenderer(PlayContext* context, EffectChildren children,
                                     std::weak_ptr<ObjRenderer> renderer, int depth)
    : EffectRendererSimple(context, std::move(children), depth), renderer_(std::move(renderer)) {
    // If the object's renderer is already gone, the last position stays default, and is_expired
    // ends the effect on its first check.
    if (const auto r = renderer_.lock()) last_position_ = r->image_position();
}

bool EffectTipRenderer::is_expired() { return renderer_.expired() || EffectRendererSimple::is_expired(); }

void EffectTipRenderer::update(float dt) {
    EffectRendererSimple::update(dt);
    const auto r = renderer_.lock();
    if (!r) return;
    const math::Point2f now = r->image_position();
    // Children move by the change of the picture's corner since the last update. A corner going
    // from (100, 50) to (104, 50) moves every spot by (4, 0).
    move_children(now - last_position_);
    last_position_ = now;
}

// ---------------------------------------------------------------- take

TakeObjRenderer::TakeObjRenderer(PlayContext* context, EffectChildren children,
                                 boost::shared_ptr<Lark::MemoryImage> image, const math::Point2f& position,
                                 const logic::ObjPresentation& presentation, int depth)
    : EffectRendererSimple(context, std::move(children), depth),
      image_(std::move(image)),
      presentation_(presentation),
      offset_(position - screen_point(context, presentation)),
      followed_(position) {
    // offset_ keeps the picture's start point relative to the presentation's scrolled position, so
    // followed_ = screen point + offset_ tracks scrolling. Starting counts this effect as alive,
    // which holds back the level-complete dialog until the destructor's matching call.
    if (context) context->set_take_effects_finished(false);
}

TakeObjRenderer::~TakeObjRenderer() {
    if (PlayContext* d = context()) d->set_take_effects_finished(true);
}

// Both conditions must hold: a faded picture does not end the effect while stars remain, and an
// empty child list does not end it while the picture still shows.
bool TakeObjRenderer::is_expired() { return alpha_ <= 0.0f && EffectRendererSimple::is_expired(); }

void TakeObjRenderer::update(float dt) {
    EffectRendererSimple::update(dt);
    // alpha_ may go below zero; draw clamps it.
    alpha_ -= g_take_alpha_speed.value() * dt;
    const math::Point2f now = screen_point(context(), presentation_) + offset_;
    // The picture and its children move by the presentation's scroll since the last frame.
    move_children(now - followed_);
    followed_ = now;
}

void TakeObjRenderer::draw(Lark::Graphics& g) {
    EffectRendererSimple::draw(g);
    // The alpha is truncated and clamped to 0..255, so an alpha_ of 127.8 draws with 127 and a
    // negative alpha_ skips the picture.
    const int alpha = std::clamp(int(std::trunc(std::max(alpha_, 0.0f))), 0, 255);
    if (!image_ || alpha <= 0) return;
    // The picture fades: its pixels are drawn with the alpha as a tint.
    g.push_state();
    g.set_draw_mode(0);
    g.set_tint_images(true);
    // With tinting on, the white colour keeps the picture's own colours and applies only the
    // alpha. push_state and pop_state keep these settings from reaching later draws.
    g.set_color(Lark::Color(255, 255, 255, alpha));
    g.draw_image_at_float(image_.get(), followed_.x, followed_.y);
    g.pop_state();
}

// ---------------------------------------------------------------- open

OpenObjRenderer::OpenObjRenderer(PlayContext* context, EffectChildren children, const math::Point2f& position,
                                 const logic::ObjPresentation& presentation, std::function<void()> on_complete,
                                 int depth)
    : EffectRendererSimple(context, std::move(children), depth),
      presentation_(presentation),
      offset_(position - screen_point(context, presentation)),
      followed_(position),
      on_complete_(std::move(on_complete)) {}

OpenObjRenderer::~OpenObjRenderer() {
    if (on_complete_) {
        // The callback is moved out and the member emptied before the call, so it runs once and
        // the member holds nothing while it runs.
        const std::function<void()> done = std::move(on_complete_);
        on_complete_ = nullptr;
        done();
    }
}

void OpenObjRenderer::update(float dt) {
    EffectRendererSimple::update(dt);
    const math::Point2f now = screen_point(context(), presentation_) + offset_;
    move_children(now - followed_);
    followed_ = now;
}

}  // namespace tovre::varnok::gui
