// Plain-text descriptions of a running level for tools and golden tests:
// the task list, the objects, a game action and the mission state.
#pragma once

#include <string>

#include "logic/game.h"

namespace tovre::varnok::core {

// "taken", "bad_click", ... for action codes 0..22; "action<N>" otherwise.
std::string action_name(int32_t code);
// One line: code, name and the payload's contents.
std::string describe_action(const logic::GameAction& action);
// The task list: its kind, every task (with "*" for shown, "x" for done)
// and the necessary action. Refills the shown set when it is due.
std::string describe_tasks(logic::TasksList* list);
// One line per object in list order: kind, name (and id), window, plane,
// position and level.
std::string describe_objects(const logic::Game& game);
// "running", "won" or "lost" with lives, tasks left, tip charge and the
// bad-click error.
std::string describe_state(const logic::Game& game);

}  // namespace tovre::varnok::core
