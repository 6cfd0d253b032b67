// Records that the level description hands to the running level: one
// dynamic object of the level as described in its file, and one object to
// create at one place in one window.
#pragma once

#include <string>
#include <vector>

#include "logic/dynamic_obj.h"
#include "logic/planes.h"

namespace tovre::varnok::logic {

// One object that stands in the level from the start.
struct DynObjRecord {
    std::string name;  // object-data name; empty when the element names none
    std::string id;
    std::vector<DynamicObj::State> states;
    bool locked = false;
    std::string key_name;
    std::string mini_game_type;
    std::string mini_game_id;
};

// One object to create at one place in one window.
struct ObjPlacement {
    std::string obj_name;
    std::string shadow_name;
    Point2f shadow_offset{0.0f, 0.0f};
    ObjPresentation presentation;
    std::string bound_obj_id;
    std::vector<ObjPresentation> presentations;
    bool light_on = false;

    ObjPlacement() = default;
    ObjPlacement(std::string name, std::string shadow, const Point2f& offset, const ObjPresentation& p,
                 std::string bound_id, std::vector<ObjPresentation> list, bool light)
        : obj_name(std::move(name)), shadow_name(std::move(shadow)), shadow_offset(offset), presentation(p),
          bound_obj_id(std::move(bound_id)), presentations(std::move(list)), light_on(light) {}
    // From an object name, a place and a window index: the place's first
    // presentation and all its presentations get that window index.
    ObjPlacement(const std::string& name, const Place& place, int32_t window);
};

}  // namespace tovre::varnok::logic
