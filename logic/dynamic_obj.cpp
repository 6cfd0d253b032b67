/*
 * Drives a clickable scene object through its cycle of states. A click on an active, unlocked
 * object advances to the next state. A locked object either consumes its key item from the
 * inventory or starts its mini-game, whose completion callback unlocks it. Unlocking clears
 * active_ and raises an unlock action; complete_unlock makes the object active again and flags a
 * switch that the next update performs. States marked separate_window open a close-up through the
 * game, and the close-up is closed before the state changes.
 */
#include "logic/dynamic_obj.h"

#include "logic/game.h"
#include "logic/tasks_list.h"

namespace tovre::varnok::logic {

void DynamicObj::lock_with_key(const std::string& key_name) {
    locked_ = true;
    key_name_ = key_name;
}

void DynamicObj::lock_with_mini_game(const std::string& type, const std::string& id) {
    locked_ = true;
    mini_game_type_ = type;
    mini_game_id_ = id;
}

void DynamicObj::add_state(const State& st) { states_.push_back(st); }

const DynamicObj::State* DynamicObj::state() const {
    // A negative or too-large index yields null; with no states, index 0 is already out of range.
    if (current_state_ < 0 || static_cast<std::size_t>(current_state_) >= states_.size()) return nullptr;
    return &states_[static_cast<std::size_t>(current_state_)];
}

bool DynamicObj::in_separate_window() const {
    const State* st = state();
    return st && st->separate_window;
}

boost::weak_ptr<DynamicObj> DynamicObj::weak_self() {
    // Empty when the object is not owned by a shared pointer.
    return boost::dynamic_pointer_cast<DynamicObj>(weak_from_this().lock());
}

void DynamicObj::refresh_shape() {
    MaterialObj::refresh_shape();
    // After the base refresh, presentation_ is overwritten with the current state's presentation,
    // so the shown image follows the state index.
    if (const State* st = state()) presentation_ = st->presentation;
}

const std::string& DynamicObj::presentation_name() const {
    const State* st = state();
    // The result is returned by reference, so the empty fallback must be a static that outlives
    // the call.
    static const std::string none;
    return st ? st->file_name : none;
}

std::vector<ObjPresentation> DynamicObj::presentations() const {
    std::vector<ObjPresentation> out;
    out.reserve(states_.size());
    for (const auto& st : states_) out.push_back(st.presentation);
    return out;
}

void DynamicObj::switch_to_next_state() {
    if (states_.empty()) return;
    // The close-up is closed and the shape reset before the index moves, because afterwards
    // in_separate_window reads the new state.
    if (in_separate_window()) {
        if (game_) game_->close_separate_window(this);
        if (shape_) shape_->reset();
    }
    ++current_state_;
    // Wraps to 0 after the last state: with 3 states, index 2 becomes 3 and then 0.
    if (current_state_ < 0 || static_cast<std::size_t>(current_state_) >= states_.size()) current_state_ = 0;
    presentation_ = states_[static_cast<std::size_t>(current_state_)].presentation;
    if (!game_) return;
    if (game_->tasks_list()) game_->tasks_list()->on_dyn_obj_switched(*this);
    // The game stores a weak handle, so this object is looked up by id in the game's own list.
    if (in_separate_window()) game_->open_separate_window(game_->find_dyn_obj(id_));
    game_->send_action(GameActionType::dyn_obj_switched,
                       boost::shared_ptr<GameActionData>(new GameActionData_DynObj(game_->find_dyn_obj(id_))));
}

void DynamicObj::set_necessary_active(bool value) {
    // Repeating the same value does nothing, so the activation action is sent only on a change
    // from false to true.
    if (value == active_) return;
    active_ = value;
    if (value && game_) {
        const auto self = boost::dynamic_pointer_cast<DynamicObj>(game_->find_object(this));
        game_->send_action(GameActionType::dyn_obj_activated,
                           boost::shared_ptr<GameActionData>(new GameActionData_DynObj(self)));
    }
}

void DynamicObj::set_state_level(int32_t i, int32_t level) {
    if (i < 0 || static_cast<std::size_t>(i) >= states_.size()) return;
    states_[static_cast<std::size_t>(i)].presentation.level = level;
    // Keeps the live presentation in step when the current state's level is edited.
    if (i == current_state_) presentation_.level = level;
}

void DynamicObj::raise_unlock() {
    // The flag is set before the raise: a listener that completes the unlock
    // synchronously clears it again through complete_unlock.
    unlock_pending_ = true;
    const boost::weak_ptr<DynamicObj> self = weak_self();
    auto payload = boost::shared_ptr<GameActionDynObjUnlock>(new GameActionDynObjUnlock(this, [self] {
        if (auto obj = self.lock()) obj->complete_unlock();
    }));
    if (game_) game_->send_action(GameActionType::unlock, payload);
    // A payload marked completed after the send also clears the pending flag here.
    if (payload->completed) unlock_pending_ = false;
}

bool DynamicObj::on_click() {
    const bool result = MaterialObj::on_click();
    // The base result is returned whenever this object does not handle the click itself.
    if (!active_) return result;
    if (!locked_) {
        // While a close-up is open a click does not switch; an object without states falls back to
        // the base result.
        if (!in_separate_window() && !states_.empty()) {
            switch_to_next_state();
            return true;
        }
        return result;
    }
    // Without both mini-game fields this is a key lock: a missing key leaves the object locked and
    // returns the base result.
    if (mini_game_type_.empty() || mini_game_id_.empty()) {
        if (!game_ || !game_->inventory().remove_item(key_name_)) return result;
        locked_ = false;
        active_ = false;
        raise_unlock();
        return true;
    }
    // The callback holds a weak handle, so a finish after the object is gone does nothing.
    const boost::weak_ptr<DynamicObj> self = weak_self();
    if (game_)
        game_->send_action(GameActionType::run_mini_game,
                           boost::shared_ptr<GameActionData>(new GameActionRunMiniGame(
                               mini_game_type_, mini_game_id_, [self](bool completed) {
                                   if (auto obj = self.lock()) obj->on_mini_game_finished(completed);
                               })));
    return true;
}

void DynamicObj::on_mini_game_finished(bool completed) {
    // A failed game or an already unlocked object changes nothing, so a repeated finish cannot
    // unlock twice.
    if (!completed || !locked_) return;
    locked_ = false;
    active_ = false;
    raise_unlock();
}

void DynamicObj::complete_unlock() {
    active_ = true;
    // The switch is deferred to the next update instead of running inside the callback.
    switch_pending_ = true;
    unlock_pending_ = false;
}

void DynamicObj::update(float dt) {
    MaterialObj::update(dt);
    if (switch_pending_) {
        switch_pending_ = false;
        switch_to_next_state();
    }
    if (!active_ || in_separate_window() || states_.empty() || !game_ || !game_->can_click(this)) return;
    if (!is_first_near_cursor()) return;
    if (locked_) {
        game_->set_cursor_kind(CursorKind::lock);
        return;
    }
    // The cursor previews the next state. For example, with 2 states at index 1 the next index is
    // 0, and the cursor is magnify if that state opens a close-up, otherwise an open lock.
    const std::size_t next = (static_cast<std::size_t>(current_state_) + 1) % states_.size();
    game_->set_cursor_kind(states_[next].separate_window ? CursorKind::magnify : CursorKind::lock_open);
}

}  // namespace tovre::varnok::logic
