/*
 * Holds the level's outcome, which is changed by complete, fail or check and is streamed as a zero
 * version byte followed by the state. Read leaves the Game link empty, so check does nothing until
 * set_game is called again, because it reads the task list and lives from that Game.
 */
#include "logic/mission.h"

#include "logic/game.h"
#include "logic/io_helpers.h"
#include "logic/logic_config.h"
#include "logic/tasks_list.h"
#include "tovre/factory.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::logic::Mission, "class tovre::varnok::logic::Mission");

namespace tovre::varnok::logic {

void Mission::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write(s, state_);
}

void Mission::read(io::IStream& s) {
    read_version(s);
    // The Game link is not part of the stream, so a freshly read mission keeps no link left from
    // before.
    game_ = nullptr;
    io::read(s, state_);
}

void Mission::check() {
    if (!config::auto_mission_complete() || !game_) return;
    const TasksListPtr& tasks = game_->tasks_list();
    const bool no_tasks = !tasks || tasks->remaining_count() == 0;
    const bool no_action = !tasks || !tasks->necessary_action().is_set();
    if (no_tasks && no_action) state_ = won;
    if (game_->lives() == 0) state_ = lost;
}

}  // namespace tovre::varnok::logic
