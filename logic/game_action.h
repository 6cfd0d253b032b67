// What the game logic reports to the play view: a type code with an optional
// payload, delivered synchronously through the creator's actions hook.
// Payload flags are the answer channel (listeners clear `proceed`; the
// unlock raiser reads `completed` back); deferred answers come back through
// the callbacks a payload carries. Those callbacks hold only weak handles of
// their object and do nothing once it is gone.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <string>

#include "logic/planes.h"

namespace tovre::varnok::logic {

class MaterialObj;
class DynamicObj;
class CompoundObj;

struct GameActionType {
    enum Value : int32_t {
        load_finished = 1,
        animation = 3,
        light_source_changed = 4,
        level_ready = 5,
        life_lost = 6,
        run_mini_game = 7,
        taken = 8,
        unlock = 9,
        dyn_obj_switched = 10,
        ghost = 11,
        dyn_obj_activated = 12,
        compound_obj_changed = 13,
        tip_used = 14,
        mini_game_complete = 15,
        gears_action = 16,
        puzzle_action = 17,
        pipe_action = 18,
        glide_action = 19,
        bad_click = 20,
        click = 21,
        fairy = 22,
    };
};

// Number of action codes (0 .. 22); the session keeps one listener list each.
constexpr int32_t kGameActionCodes = 23;

struct GameActionData {
    GameActionData() = default;
    GameActionData(const GameActionData&) = default;
    GameActionData& operator=(const GameActionData&) = default;
    virtual ~GameActionData() = default;
};

struct GameActionAnimation : GameActionData {
    GameActionAnimation(std::string name_, const ObjPresentation& presentation_, float time_)
        : name(std::move(name_)), presentation(presentation_), time(time_) {}
    std::string name;
    ObjPresentation presentation;
    float time;
};

struct GameActionLightSourceChange : GameActionData {
    explicit GameActionLightSourceChange(const boost::weak_ptr<MaterialObj>& obj) : object(obj) {}
    boost::weak_ptr<MaterialObj> object;
};

struct GameActionData_DynObj : GameActionData {
    explicit GameActionData_DynObj(const boost::weak_ptr<DynamicObj>& obj) : object(obj) {}
    boost::weak_ptr<DynamicObj> object;
};

struct GameActionDynObjUnlock : GameActionData {
    GameActionDynObjUnlock(DynamicObj* obj, boost::function<void()> done)
        : object(obj), on_done(std::move(done)) {}
    DynamicObj* object;               // valid during the delivery only
    boost::function<void()> on_done;  // call once when the unlock effect ends
    bool completed = false;
};

struct GameActionRunMiniGame : GameActionData {
    GameActionRunMiniGame(std::string type, std::string id, boost::function<void(bool)> finish)
        : mini_game_type(std::move(type)), mini_game_id(std::move(id)), on_finish(std::move(finish)) {}
    std::string mini_game_type;
    std::string mini_game_id;
    boost::function<void(bool)> on_finish;  // true: completed, false: closed unfinished
};

struct GameActionTakeObj : GameActionData {
    GameActionTakeObj(MaterialObj* obj, bool item_) : object(obj), item(item_) {}
    MaterialObj* object;  // valid during the delivery only
    bool item;
};

struct GameActionCompoundObjChanged : GameActionData {
    explicit GameActionCompoundObjChanged(CompoundObj* obj) : object(obj) {}
    CompoundObj* object;  // valid during the delivery only
};

struct GameActionData_BadClick : GameActionData {
    bool proceed = true;
};

struct GameActionData_OnClick : GameActionData {
    bool proceed = true;
};

class GameAction {
public:
    GameAction(int32_t type_, boost::shared_ptr<GameActionData> data_) : data(std::move(data_)), type(type_) {}

    const boost::shared_ptr<GameActionData> data;
    const int32_t type;
};

using GameActionPtr = boost::shared_ptr<GameAction>;

}  // namespace tovre::varnok::logic
