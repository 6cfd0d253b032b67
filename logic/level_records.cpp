/*
 * Builds a placement from a place by copying its shadow, bound id, presentations and light flag;
 * the first presentation, or a default one when there is none, becomes the main one.
 */
#include "logic/level_records.h"

namespace tovre::varnok::logic {

ObjPlacement::ObjPlacement(const std::string& name, const Place& place, int32_t window)
    : obj_name(name), shadow_name(place.shadow_name), shadow_offset(place.shadow_offset),
      bound_obj_id(place.bound_obj_id), presentations(place.presentations), light_on(place.light_on) {
    if (!place.presentations.empty()) presentation = place.presentations.front();
    presentation.window_index = window;
    for (auto& p : presentations) p.window_index = window;
}

}  // namespace tovre::varnok::logic
