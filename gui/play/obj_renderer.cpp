/*
 * Implements the object renderers: BasicObjRenderer keeps layer and depth in step with the
 * object's presentation, and ObjRenderer draws the object's picture through its ObjDrawer, then
 * the flame of a lit light source and an optional debug outline, and it also draws the shadow.
 * update notices a changed presentation name or presentation by comparing them with the last ones
 * it saw; on a change it rebuilds the flame and, for dynamic data, resizes the drawing parameters.
 * It also places the flame and starts due tip stars, so draw shows the flame where the last update
 * put it. ObjShape forwards hit questions to the renderer's drawer through a weak pointer and
 * gives empty answers once the renderer is gone.
 */
#include "gui/play/obj_renderer.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/play/level_info.h"
#include "gui/play/outline_tracer.h"
#include "gui/play/play_context.h"
#include "gui/play/star_effects.h"
#include "tovre/config/config_value.h"
#include "larkui/spots.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/obj.h"
#include "logic/objs_data.h"
#include "logic/play_params.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

namespace {

// Star effects per tip (default 3); start_tip caps the value at 1000.
larkui::ConfigValueReadOnly<unsigned> g_tips_lights_num("game-tips_lights/@tips_lights_num", 3u);
// Seconds between two tip stars (default 1).
larkui::ConfigValueReadOnly<float> g_tips_lights_dtime("game-tips_lights/@tips_lights_dtime", 1.0f);
// When set, draw marks every outline pixel of the final picture in white over it.
larkui::ConfigValueReadOnly<bool> g_draw_images_contours("debug/@draw_images_contours", false);

// A flame without a play time of its own cycles once a second.
constexpr float kDefaultFlameTime = 1.0f;

// Null without a context, so every caller checks before using the catalogue.
const lg::ObjsDataManager* catalogue_of(PlayContext* context) {
    return context ? context->game().objs_data_manager().get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- basic

BasicObjRenderer::BasicObjRenderer(PlayContext* context, const boost::weak_ptr<lg::MaterialObj>& obj)
    : BasicRenderer(context, 0), m_obj(obj) {
    // The qualified call sets layer and depth from the presentation before the first frame; a
    // lapsed object leaves them untouched.
    BasicObjRenderer::update(0.0f);
}

void BasicObjRenderer::update(float /*dt*/) {
    const auto obj = m_obj.lock();
    if (!obj) return;
    set_layer(obj->presentation().plane_index);
    set_depth(obj->presentation().level);
}

// ---------------------------------------------------------------- object

ObjRenderer::ObjRenderer(PlayContext& context, const boost::weak_ptr<lg::MaterialObj>& obj)
    : BasicObjRenderer(&context, obj), m_drawer(&context) {}

// With a null context and no object, update, draw and start_tip all return at once.
ObjRenderer::ObjRenderer() : BasicObjRenderer(nullptr, {}), m_drawer(nullptr) {}

ObjRenderer::~ObjRenderer() = default;

void ObjRenderer::update(float dt) {
    ProfileScope scope("ObjRenderer::update");
    BasicObjRenderer::update(dt);
    const auto obj = m_obj.lock();
    PlayContext* d = context();
    if (!obj || !d) return;
    const lg::ObjsDataManager* catalogue = catalogue_of(d);
    const std::string name = obj->presentation_name();

    // A dynamic object's state shows a picture of its own size: the
    // parameters get that size and the picture's junction as pivot.
    const lg::ObjData* data = obj->data();
    // This runs only when the presentation differs from the last one seen, so set_presentation
    // does not run every frame; the changed presentation then also fails the check below, which
    // rebuilds the flame.
    if (!(obj->presentation() == last_presentation_) && data && data->kind() == lg::kDynamicData && catalogue) {
        const auto pd = catalogue->find_presentation(name);
        const auto image = d->image_cache().object_image(name);
        if (pd && image && image->get_width() > 0 && image->get_height() > 0) {
            const float w = float(image->get_width()), h = float(image->get_height());
            lg::ObjPresentation p = obj->presentation();
            // The pivot is the junction as a fraction of the image: a 200×100 image with junction
            // (50, 80) gets pivot (0.25, 0.8).
            p.drawing_params.set_size_and_pivot({w, h}, {pd->junction_point.x / w, pd->junction_point.y / h});
            obj->set_presentation(p);
        }
    }

    // Any change drops the flame; it comes back only if the new presentation has a light source
    // whose fire presentation and image are both found.
    if (name != last_name_ || !(obj->presentation() == last_presentation_)) {
        last_name_ = name;
        last_presentation_ = obj->presentation();
        flame_.reset();
        flame_image_.reset();
        const auto pd = catalogue ? catalogue->find_presentation(name) : nullptr;
        if (pd && pd->light_source) {
            const auto fire = catalogue->find_presentation(pd->light_source->fire_presentation);
            const auto image = fire ? d->image_cache().object_image(fire->file_name) : nullptr;
            if (image) {
                // A fire presentation with 0 rows still gets one row; the column count is kept.
                image->set_cel_layout(std::max(fire->num_rows, 1), image->get_cel_columns());
                flame_image_ = image;
                flame_ = std::make_shared<larkui::AnimationSpot>();
                flame_->set_image(image.get());
                flame_->set_duration(fire->play_time.value_or(kDefaultFlameTime));
                if (fire->additive) flame_->set_additive();
                // The flame's scale is taken from the drawing scale when the flame is built and is
                // not followed afterwards.
                flame_->set_scale(obj->presentation().drawing_params.scale);
                flame_->set_looped(true);
                flame_->play();
            }
        }
    }

    // The flame stands on the picture's flame point and burns only while
    // the light is on; put out, it keeps its frame.
    if (flame_ && obj->light_on()) {
        // catalogue is non-null here, because flame_ is only made after it was found.
        const auto pd = catalogue->find_presentation(name);
        const auto fire = pd && pd->light_source ? catalogue->find_presentation(pd->light_source->fire_presentation)
                                                 : nullptr;
        if (fire) {
            const float s = flame_->scale();
            const float w = float(flame_image_->get_cel_width()), h = float(flame_image_->get_cel_height());
            const float k = obj->presentation().drawing_params.scale;
            // This renderer's drawer is the object's shape, also after a
            // refresh that left the logic holding an older one.
            const Point2f p = m_drawer.image_to_screen(pd->light_source->fire_point);
            // The flame point on screen minus the fire junction scaled by k, minus half of what
            // scale s takes off the cel: p=(100,200), junction (32,60), k=1, s=1 gives (68,140).
            const Point2f at = p - fire->junction_point * k - Point2f{w, h} * ((1.0f - s) * 0.5f);
            flame_->set_float_position(at.x, at.y);
            flame_->update(dt);
        }
    }

    // next_tip_light_ starts at infinity, so no star comes before start_tip; at most one star
    // starts per update, and stars wait until the drawer has a final picture.
    if (tip_lights_left_ > 0 && d->game_time() >= next_tip_light_ && m_drawer.final_image()) {
        --tip_lights_left_;
        next_tip_light_ = d->game_time() + g_tips_lights_dtime.value();
        // The effect gets a shared pointer to this renderer, found in the context's list.
        const auto self = std::static_pointer_cast<ObjRenderer>(d->find_renderer(this));
        d->add_renderer(create_tip_effect(*d, m_drawer.final_image(), obj->presentation().drawing_params, self));
    }
}

void ObjRenderer::start_tip() {
    const auto obj = m_obj.lock();
    PlayContext* d = context();
    if (!obj || !d) return;
    if (obj->presentation().visible) {
        tip_lights_left_ = int(std::min(g_tips_lights_num.value(), 1000u));
        // The first star is due at the next update.
        next_tip_light_ = d->game_time();
        return;
    }
    // Inside another object: the tip shows the one that holds it.
    if (const auto holder = obj->bound_dyn_obj().lock())
        d->show_tip({static_cast<lg::MaterialObj*>(holder.get())});
}

void ObjRenderer::draw(Lark::Graphics& g) {
    ProfileScope scope("ObjRenderer::draw");
    const auto obj = m_obj.lock();
    PlayContext* d = context();
    if (!obj || !d) return;
    const std::string name = obj->presentation_name();
    const lg::ObjPresentation& p = obj->presentation();
    // A hidden or nameless presentation also draws no flame and no outline.
    if (!p.visible || name.empty()) return;
    const lg::Game& game = d->game();
    const Point2f anchor = presentation_screen_position(game, p);
    // Highlighting happens only in pair-search mode and only for the selected object.
    const bool highlight = game.level_marking().play_params().play_mode() == lg::PlayMode::search_pairs &&
                           game.pairs_processor().selected().lock() == obj;
    {
        ProfileScope drawing("m_drawer.draw()");
        m_drawer.draw(g, name, anchor, p.drawing_params, highlight);
    }
    if (flame_ && obj->light_on()) flame_->draw(g);
    if (g_draw_images_contours.value()) {
        if (const auto picture = m_drawer.final_image()) {
            const ImageOutline outline = trace_outline(*picture, p.drawing_params.alpha);
            // Drawn over the picture where it stands.
            const int32_t ox = int32_t(std::trunc(m_drawer.position().x)), oy = int32_t(std::trunc(m_drawer.position().y));
            g.push_state();
            g.set_color(Lark::Color(255, 255, 255, 255));
            for (const auto& line : outline.polylines)
                for (const IntPoint& q : line) g.draw_line(ox + q.x, oy + q.y, ox + q.x, oy + q.y);
            g.pop_state();
        }
    }
}

void ObjRenderer::draw_shadow(Lark::Graphics& g) {
    const auto obj = m_obj.lock();
    PlayContext* d = context();
    if (!obj || !d) return;
    const lg::ObjPresentation& p = obj->presentation();
    if (!p.visible || obj->presentation_name().empty()) return;
    const lg::ObjsDataManager* catalogue = catalogue_of(d);
    const std::string& shadow = obj->shadow_name();
    if (!catalogue || !catalogue->has_shadow(shadow)) return;
    // The presentation's screen position, moved so that the shadow's junction lands on it, then
    // moved by the object's shadow offset.
    const Point2f q = presentation_screen_position(d->game(), p) - catalogue->find_shadow(shadow)->junction_point +
                      obj->shadow_offset();
    m_drawer.draw_shadow(g, shadow, q, p.shadow_drawing_params);
}

void ObjRenderer::create_image_cache() {
    // The second log entry tells whether the object itself has expired.
    if (is_expired()) {
        static const LogChannel renderer_error_log("Varnok.ObjRenderer", log_error);
        renderer_error_log.entry() << "ObjRenderer::create_image_cache() expired()" << std::endl;
        if (m_obj.expired())
            renderer_error_log.entry() << "ObjRenderer::create_image_cache() m_obj.expired()" << std::endl;
        return;
    }
    const auto obj = m_obj.lock();
    if (!obj) return;
    const lg::ObjData* data = obj->data();
    if (!data) return;
    const std::vector<std::string> names = data->presentation_names();
    const std::vector<lg::ObjPresentation> presentations = obj->presentations();
    // Every name is built for every visible presentation: 3 names and 2 visible presentations make
    // 6 cache requests.
    for (const std::string& name : names)
        for (const lg::ObjPresentation& p : presentations)
            if (p.visible) m_drawer.get_presentation_cache(name, p.drawing_params);
}

// ---------------------------------------------------------------- shape

bool ObjShape::is_valid() const {
    const auto r = renderer_.lock();
    // Valid only while the renderer lives and its drawer reports ready.
    return r && r->drawer().is_ready();
}

// Writes the rectangle to out and returns it too; it is empty once the renderer is gone.
math::RectF ObjShape::bounds(math::RectF& out) const {
    const auto r = renderer_.lock();
    out = r ? r->drawer().bounding_rect() : math::RectF{};
    return out;
}

math::RectF ObjShape::trimmed_box() const {
    const auto r = renderer_.lock();
    return r ? r->drawer().visible_rect() : math::RectF{};
}

bool ObjShape::contains(const Point2f& p) const {
    const auto r = renderer_.lock();
    return r && r->drawer().contains(p);
}

Point2f ObjShape::image_to_screen(const Point2f& p) const {
    const auto r = renderer_.lock();
    return r ? r->drawer().image_to_screen(p) : Point2f{};
}

void ObjShape::reset() {
    if (const auto r = renderer_.lock()) r->drawer().reset();
}

}  // namespace tovre::varnok::gui
