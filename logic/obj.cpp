/*
 * Links runtime objects to their Game and carries the behaviour of a placed, visible object. A
 * MaterialObj finds its type data and presentation data in the Game's catalogue through cached
 * weak records. It maps its picture bounds into plane coordinates. On each update it takes its
 * presentation from a bound dynamic object's state and shows a light-switch cursor when it is
 * first under the cursor. A click flips the light and sends a light_source_changed action to the
 * Game.
 */
#include "logic/obj.h"

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/objs_data.h"

namespace tovre::varnok::logic {

void Obj::attach(Game* g) {
    game_ = g;
    // game_ must be set first, because MaterialObj::refresh_shape asks the Game for the shape and
    // does nothing without it.
    refresh_shape();
}

void Obj::detach() {
    // on_detach runs while game_ is still set, so an override can still reach the Game.
    on_detach();
    game_ = nullptr;
}

void MaterialObj::bind(const boost::weak_ptr<DynamicObj>& obj, const std::vector<ObjPresentation>& presentations) {
    bound_dyn_obj_ = obj;
    bound_presentations_ = presentations;
}

namespace {

// The entry of `name` through the record (null when there is none), found
// with `find` when the record holds another name or catalogue or its entry
// is gone. Misses are not kept: an entry may be added to the catalogue later.
// The catalogue holds the entry while the record's weak pointer lives.
template <class T, class Find>
T* resolve(const ObjsDataManager& catalogue, const std::string& name, ResolvedCatalogueEntry<T>& record,
           std::string* kept_name, Find find) {
    // The catalogue is identified by its shared Data, so a manager made over the same Data (as
    // whole() does) still matches a record, while a new Data forces a fresh lookup.
    const void* source = catalogue.data().get();
    // With no kept name, the caller must clear the record itself when the name changes; set_name
    // and MaterialObj::read do this for resolved_data_.
    if (record.catalogue == source && (!kept_name || *kept_name == name) && !record.entry.expired())
        return record.found;
    boost::shared_ptr<T> entry = find(name);
    if (entry) {
        record.catalogue = source;
        if (kept_name) kept_name->assign(name.data(), name.size());
        record.entry = entry;
        // A hit returns this raw pointer without locking; the expiry check above is what keeps it
        // pointing at a live entry.
        record.found = entry.get();
    }
    return entry.get();
}

}  // namespace

ObjData* MaterialObj::data() const {
    if (!game_ || !game_->objs_data_manager()) return nullptr;
    const ObjsDataManager& catalogue = *game_->objs_data_manager();
    return resolve(catalogue, name_, resolved_data_, nullptr,
                   [&](const std::string& n) { return catalogue.find_obj_data(n); });
}

const PresentationData* MaterialObj::presentation_entry() const {
    if (!game_ || !game_->objs_data_manager()) return nullptr;
    const ObjsDataManager& catalogue = *game_->objs_data_manager();
    // presentation_name can change as the object's state changes, so the record keeps the name it
    // was found under and compares it on every call.
    return resolve(catalogue, presentation_name(), resolved_presentation_, &resolved_presentation_.name,
                   [&](const std::string& n) { return catalogue.find_presentation(n); });
}

boost::shared_ptr<PresentationData> MaterialObj::presentation_data() const {
    // presentation_entry has just checked that the record's weak pointer is live or refreshed it,
    // so the lock yields the same entry it returned.
    return presentation_entry() ? resolved_presentation_.entry.lock() : boost::shared_ptr<PresentationData>();
}

math::RectF MaterialObj::plane_rect() const {
    if (!shape_) return {};
    math::RectF b;
    shape_->bounds(b);
    Point2f top_left(b.left, b.top);
    if (game_) {
        // Only the top-left corner is mapped, first into the window when the Game has one, then
        // into the plane; width and height come unchanged from the bounds. Example: bounds 10,20
        // to 40,60, with the corner mapped to 110,220, give 110,220 to 140,260.
        if (game_->has_window(presentation_.window_index))
            top_left = game_->window(presentation_.window_index).to_window(top_left);
        if (const Plane* p = game_->plane(presentation_.plane_index)) top_left = p->to_plane(top_left);
    }
    return {top_left.x, top_left.y, top_left.x + (b.right - b.left), top_left.y + (b.bottom - b.top)};
}

bool MaterialObj::is_first_near(const std::vector<boost::weak_ptr<MaterialObj>>& list) const {
    for (const auto& w : list) {
        // The first live entry decides. Expired entries before it are skipped, and a live
        // different object ends the search with false.
        if (auto p = w.lock()) return p.get() == this;
    }
    return false;
}

bool MaterialObj::is_first_near_cursor() const {
    if (!game_) return false;
    return is_first_near(game_->objects_near(game_->cursor_position()));
}

void MaterialObj::refresh_shape() {
    if (game_) shape_ = game_->obj_shape(this);
}

bool MaterialObj::switch_light() {
    if (!game_) return false;
    const auto pdata = presentation_data();
    if (!pdata || !pdata->light_source) return false;
    const PresentationData::LightSource& light = *pdata->light_source;
    // The earlier value detects a change. A turn-on whose key item is not in the inventory, or a
    // turn-off that is not available, leaves the light as it was; then the method returns false
    // and sends no action.
    const bool before = light_on_;
    if (!light_on_) {
        // An empty key turns the light on freely; otherwise it turns on only when
        // remove_item_with_key reports success.
        if (light.turn_on_obj_key.empty() || game_->inventory().remove_item_with_key(light.turn_on_obj_key))
            light_on_ = true;
    } else if (light.turn_off_available) {
        light_on_ = false;
    }
    if (light_on_ == before) return false;
    // The action carries the Game's own shared pointer to this object, found through find_object
    // and cast to MaterialObj.
    const auto self = boost::dynamic_pointer_cast<MaterialObj>(game_->find_object(this));
    game_->send_action(GameActionType::light_source_changed,
                       boost::shared_ptr<GameActionData>(new GameActionLightSourceChange(self)));
    return true;
}

bool MaterialObj::on_click() { return switch_light(); }

void MaterialObj::update(float) {
    if (auto dyn = bound_dyn_obj_.lock()) {
        const int32_t st = dyn->current_state();
        // Keep the current presentation when the binding lacks the state.
        if (st >= 0 && static_cast<std::size_t>(st) < bound_presentations_.size())
            presentation_ = bound_presentations_[static_cast<std::size_t>(st)];
    }
    // Cursor hints are shown only for a clickable object whose presentation has a light source and
    // which is the first object near the cursor.
    if (!game_ || !game_->can_click(this)) return;
    const PresentationData* pdata = presentation_entry();
    if (!pdata || !pdata->light_source) return;
    if (!is_first_near_cursor()) return;
    const PresentationData::LightSource& light = *pdata->light_source;
    // Each branch matches a click that switch_light would carry out, with match when the needed
    // key item is in the inventory; in every other case the cursor kind is left as it is.
    if (!light_on_ && light.turn_on_obj_key.empty())
        game_->set_cursor_kind(CursorKind::turn_on);
    else if (!light_on_ && game_->inventory().has_item_with_key(light.turn_on_obj_key))
        game_->set_cursor_kind(CursorKind::match);
    else if (light_on_ && light.turn_off_available)
        game_->set_cursor_kind(CursorKind::turn_off);
}

std::vector<ObjPresentation> MaterialObj::own_presentations() const {
    if (!bound_presentations_.empty()) return bound_presentations_;
    return {presentation_};
}

}  // namespace tovre::varnok::logic
