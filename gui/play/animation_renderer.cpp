/*
 * Plays a presentation's strip once over the given time, at its plane and level. Each update
 * places it at the presentation's screen point minus its junction point. Without presentation data
 * or a picture, the spot never plays.
 */
#include "gui/play/animation_renderer.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/play/level_info.h"
#include "gui/play/play_context.h"
#include "logic/game.h"
#include "logic/objs_data.h"

namespace tovre::varnok::gui {

AnimationRenderer::AnimationRenderer(PlayContext& context, const std::string& presentation_name,
                                     const logic::ObjPresentation& presentation, float play_time)
    : BasicRenderer(&context, 0), presentation_(presentation) {
    set_depth(presentation.level);
    set_layer(presentation.plane_index);
    if (const auto& manager = context.game().objs_data_manager())
        data_ = manager->find_presentation(presentation_name);
    if (!data_) return;
    image_ = context.image_cache().object_image(presentation_name);
    if (!image_) return;
    // At least one row: num_rows 0 gives a single row. The picture's column count is kept.
    image_->set_cel_layout(std::max(data_->num_rows, 1), image_->get_cel_columns());
    spot_.set_image(image_.get());
    spot_.set_looped(false);
    spot_.set_duration(play_time);
    spot_.play();
}

void AnimationRenderer::update(float dt) {
    // Stepped even without data, so an unplayed spot still reports itself as stopped.
    spot_.update(dt);
    if (!data_) return;
    // Screen point (300, 200) with junction (16, 40) puts the spot at (284, 160); each coordinate
    // is truncated toward zero.
    const math::Point2f p = presentation_screen_position(context()->game(), presentation_) - data_->junction_point;
    spot_.set_position({int(std::trunc(p.x)), int(std::trunc(p.y))});
}

void AnimationRenderer::draw(Lark::Graphics& g) {
    if (spot_.is_visible()) spot_.draw(g);
}

}  // namespace tovre::varnok::gui
