// The play view's answer to everything the logic game asks from outside:
// the mission, hooks bound to the desktop (objects added and refreshed,
// actions, the cursor, hit shapes, the level element readers), the object
// catalogue, the start state from the campaign player and the level's name.
// It also starts the game, new or from a saved stream.
//
// Main thread only.
#pragma once

#include "logic/data/headless_creator.h"
#include "logic/game_creator.h"

namespace tovre::io {
class IStream;
}

namespace tovre::varnok::gui {

class GameDesktop;

class SimpleGameCreator : public logic::GameCreator {
public:
    // The desktop outlives the creator.
    SimpleGameCreator(GameDesktop& desktop, core::ObjsDataReader& reader) : desktop_(desktop), readers_(reader) {}

    boost::shared_ptr<logic::Mission> create_mission() override;
    logic::ObjectAddedHook object_added_hook() override;
    logic::ObjectRefreshHook object_refresh_hook() override;
    logic::ObjectRemovedHook object_removed_hook() override;
    logic::ActionsHook actions_hook() override;
    logic::CursorPositionHook cursor_position_hook() override;
    logic::ObjShapeHook obj_shape_hook() override;
    logic::ReadPresentationHook read_presentation_hook() override;
    logic::ReadObjHook read_dynamic_obj_hook() override;
    logic::ReadObjHook read_static_obj_hook() override;
    boost::shared_ptr<logic::ObjsDataManager> objs_data_manager() override;
    logic::GameStartState start_state() override;
    std::string level_name() override;

    // Starts the level anew: lives and points carried from the last won
    // campaign level, the mode's statistics record reset.
    void start_new_game();
    // Starts the level from a saved game.
    void start_from_stream(io::IStream& in);

private:
    GameDesktop& desktop_;
    // Each level file is parsed once per creator.
    core::LevelFileReaders readers_;
};

}  // namespace tovre::varnok::gui
