#include "gui/play/obj_renderer.h"

#include <cmath>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/game_desktop.h"
#include "logic/data/headless_creator.h"
#include "logic/game.h"
#include "logic/obj.h"
#include "tovre/math/float_to_int.h"

namespace tovre::varnok::gui {

namespace lg = logic;

ObjRenderer::ObjRenderer(GameDesktop& desktop, const boost::weak_ptr<lg::MaterialObj>& obj)
    : BasicRenderer(&desktop, 0), obj_(obj) {
    update(0.0f);
}

ObjRenderer::ObjRenderer() : BasicRenderer(nullptr, 0) {}

ObjRenderer::~ObjRenderer() = default;

bool ObjRenderer::is_expired() { return obj_.expired(); }

void ObjRenderer::update(float /*dt*/) {
    const auto obj = obj_.lock();
    if (!obj) return;
    set_layer(obj->presentation().plane_index);
    set_depth(obj->presentation().level);
}

void ObjRenderer::draw(Lark::Graphics& g) {
    const auto obj = obj_.lock();
    if (!obj || !desktop() || !obj->presentation().visible || obj->presentation_name().empty()) return;
    const core::PictureShape shape(desktop()->game(), *obj, desktop()->session().objs_data_reader());
    const core::PictureShape::Picture pic = shape.picture();
    if (!pic.image) return;
    g.draw_image_part(pic.image.get(), tovre::math::saturating_int<int32_t>(std::floor(pic.rect.left)),
                      tovre::math::saturating_int<int32_t>(std::floor(pic.rect.top)),
                      Lark::IntRect{0, 0, pic.image->get_width(), pic.cel_height});
}

void ObjRenderer::draw_shadow(Lark::Graphics& /*g*/) {}

void ObjRenderer::create_image_cache() {}

void ObjRenderer::start_tip() {}

boost::shared_ptr<lg::Shape> ObjRenderer::create_shape() {
    const auto obj = obj_.lock();
    if (!obj || !desktop()) return {};
    // The shape reads the object's current picture at each question; it
    // holds the object by reference, and the logic keeps it no longer than
    // the object lives.
    return boost::shared_ptr<lg::Shape>(
        new core::PictureShape(desktop()->game(), *obj, desktop()->session().objs_data_reader()));
}

}  // namespace tovre::varnok::gui
