/*
 * Draws one editor place as its object's picture and shadow through an ObjDrawer, using whichever
 * presentation of the place is current in the game. update copies the presentation's plane and
 * level into the renderer and sizes the presentation from the catalogue's picture each frame, and
 * draw and draw_shadow then read that presentation. Each method goes through presentation() and
 * image_name(), which give null or empty once the place is detached, so a detached renderer draws
 * nothing.
 */
#include "gui/play/place_renderer.h"

#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/play/level_info.h"
#include "gui/play/play_context.h"
#include "logic/game.h"
#include "logic/objs_data.h"
#include "logic/planes.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

PlaceRenderer::PlaceRenderer(PlayContext& context, lg::Place* place)
    : BasicRenderer(&context, 0), place_(place), drawer_(&context) {
    // Without a presentation the depth keeps the 0 passed to the base class until update sets it.
    if (const lg::ObjPresentation* p = presentation()) set_depth(p->level);
}

lg::ObjPresentation* PlaceRenderer::presentation() const {
    if (!place_) return nullptr;
    // The place is the editor's to change; the presentation that applies
    // now is one of its own.
    return const_cast<lg::ObjPresentation*>(place_->current_presentation(context()->game()));
}

bool PlaceRenderer::is_expired() { return !(context()->game().editor_mode() != 0 && place_); }

std::string PlaceRenderer::image_name() const {
    const auto& catalogue = context()->game().objs_data_manager();
    if (!place_ || !catalogue) return {};
    const auto data = catalogue->find_obj_data(place_->fixed_obj_name);
    return data ? object_data_image_name(*data) : std::string();
}

void PlaceRenderer::update(float /*dt*/) {
    lg::ObjPresentation* p = presentation();
    if (!p) return;
    set_layer(p->plane_index);
    set_depth(p->level);
    const std::string name = image_name();
    const auto& catalogue = context()->game().objs_data_manager();
    if (name.empty() || !catalogue) return;
    const auto pd = catalogue->find_presentation(name);
    const auto image = context()->image_cache().object_image(name);
    // The size is divided into below, so a missing presentation data, a missing picture or an
    // empty picture leaves the previous size and pivot in place.
    if (!pd || !image || image->get_width() <= 0 || image->get_height() <= 0) return;
    const float w = float(image->get_width()), h = float(image->get_height());
    // The pivot is the junction point as a fraction of the picture: a 64x32 picture with junction
    // (32, 30) gets pivot (0.5, 0.9375).
    p->drawing_params.set_size_and_pivot({w, h}, {pd->junction_point.x / w, pd->junction_point.y / h});
}

void PlaceRenderer::draw(Lark::Graphics& g) {
    const lg::ObjPresentation* p = presentation();
    const std::string name = image_name();
    if (!p || name.empty()) return;
    drawer_.draw(g, name, presentation_screen_position(context()->game(), *p), p->drawing_params, false);
}

void PlaceRenderer::draw_shadow(Lark::Graphics& g) {
    const lg::ObjPresentation* p = presentation();
    const auto& catalogue = context()->game().objs_data_manager();
    // p is null whenever place_ is, so place_ is dereferenced here only with a place.
    if (!p || !catalogue || !catalogue->has_shadow(place_->shadow_name)) return;
    // The shadow's junction point is put on the object's screen position, then the place's own
    // shadow offset shifts it.
    const Point2f q = presentation_screen_position(context()->game(), *p) -
                      catalogue->find_shadow(place_->shadow_name)->junction_point + place_->shadow_offset;
    drawer_.draw_shadow(g, place_->shadow_name, q, p->shadow_drawing_params);
}

}  // namespace tovre::varnok::gui
