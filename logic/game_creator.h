// What a Game gets at start from the outside: callbacks into the play view,
// the mission, the object catalogue, the player's starting state and the
// level to load. The play view implements it; tests use a recording one.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "logic/game_action.h"
#include "logic/geometry.h"
#include "logic/objs_data.h"

namespace tovre::varnok::logic {

class Obj;
class MaterialObj;
class Mission;
class Shape;
struct DynObjRecord;

struct GameStartState {
    int32_t first = 0;  // copied by the play view from the progress record; unused here
    int32_t lives = 0;
    std::vector<std::pair<std::string, int32_t>> items;
};

using ObjectAddedHook = boost::function<void(const boost::weak_ptr<MaterialObj>&)>;
using ObjectRefreshHook = boost::function<void(MaterialObj*)>;
using ObjectRemovedHook = boost::function<void(const boost::weak_ptr<Obj>&)>;
using ActionsHook = boost::function<void(const boost::shared_ptr<GameAction>&)>;
using CursorPositionHook = boost::function<math::Point2f()>;
using ObjShapeHook = boost::function<boost::shared_ptr<Shape>(MaterialObj*)>;
// (record being built, level file name, element path) -> presentation name.
using ReadPresentationHook =
    boost::function<std::string(const DynObjRecord&, const std::string&, const std::string&)>;
// (level file name, element path) -> object name; empty ends the list.
using ReadObjHook = boost::function<std::string(const std::string&, const std::string&)>;

class GameCreator {
public:
    virtual ~GameCreator() = default;

    virtual boost::shared_ptr<Mission> create_mission() = 0;
    virtual ObjectAddedHook object_added_hook() = 0;
    virtual ObjectRefreshHook object_refresh_hook() = 0;
    virtual ObjectRemovedHook object_removed_hook() = 0;
    virtual ActionsHook actions_hook() = 0;
    virtual CursorPositionHook cursor_position_hook() = 0;
    virtual ObjShapeHook obj_shape_hook() = 0;
    virtual ReadPresentationHook read_presentation_hook() = 0;
    virtual ReadObjHook read_dynamic_obj_hook() = 0;
    virtual ReadObjHook read_static_obj_hook() = 0;
    virtual boost::shared_ptr<ObjsDataManager> objs_data_manager() = 0;
    virtual GameStartState start_state() = 0;
    virtual std::string level_name() = 0;
};

}  // namespace tovre::varnok::logic
