/*
 * Implements the behavior of the three placed-object kinds: a static object whose picture name
 * comes from its data, an animated object that runs through a list of states, and a compound
 * object built from inventory items. AnimatedObj works in two steps. on_click starts an animation
 * and records when it ends in game time. update later finishes it, spawns the state's new object
 * once, advances to the next state and shows that state's picture. can_animate decides both
 * whether a click animates and when the open-lock cursor is shown. CompoundObj uses up its parts
 * from the front, one matching inventory item per click.
 */
#include "logic/placed_objs.h"

#include "logic/game.h"
#include "logic/inventory.h"

namespace tovre::varnok::logic {

const std::string& StaticObj::presentation_name() const {
    const ObjData* d = data();
    // A function-local static, so the reference returned stays valid when the object has no data.
    static const std::string none;
    return d ? d->presentation_name() : none;
}

void AnimatedObj::set_states(const AnimatedObjData::StateList& states) {
    states_ = states;
    // One spawn record per state, all reset to no object and count 0, so replacing the states also
    // forgets what was spawned before.
    spawned_.assign(states_.states.size(), Spawned{});
}

bool AnimatedObj::can_animate() const {
    const std::size_t n = states_.states.size();
    if (n == 0) return false;
    if (limitation_ == AnimatedObjData::kDisableParent) {
        const int32_t cur = states_.current;
        // Index of the previous state, wrapping to the last one. For n = 3, current 2 gives 1, and
        // current 0 (or a negative or out-of-range current) gives 2.
        const std::size_t prev = cur <= 0 || static_cast<std::size_t>(cur) > n ? n - 1 : static_cast<std::size_t>(cur) - 1;
        // Under kDisableParent the object stays locked while the object spawned by the previous
        // state is still alive.
        if (prev < spawned_.size() && !spawned_[prev].object.expired()) return false;
    }
    const AnimatedObjData::State* st = states_.current_state();
    return st && !st->animation.empty();
}

void AnimatedObj::refresh_shape() {
    MaterialObj::refresh_shape();
    if (const AnimatedObjData::State* st = states_.current_state()) presentation_file_ = st->presentation;
}

bool AnimatedObj::on_click() {
    const bool result = MaterialObj::on_click();
    // The dereference below relies on can_animate having seen a non-null current state.
    if (!can_animate()) return result;
    const AnimatedObjData::State& st = *states_.current_state();
    // presentation_name() returns "" until update sets the next state's file.
    presentation_file_.clear();
    if (game_)
        game_->send_action(GameActionType::animation, boost::shared_ptr<GameActionData>(new GameActionAnimation(
                                                          st.animation, presentation_, st.animation_time)));
    animating_ = true;
    animation_end_ = (game_ ? game_->elapsed_time() : 0.0f) + st.animation_time;
    return true;
}

void AnimatedObj::update(float dt) {
    MaterialObj::update(dt);
    if (!game_) return;
    if (animating_ && game_->elapsed_time() >= animation_end_) {
        animating_ = false;
        const int32_t s = states_.current;
        const AnimatedObjData::State* st = states_.current_state();
        // Spawns only for a state index within spawned_ whose state names a new object and has not
        // spawned yet, so each state spawns at most once.
        if (st && static_cast<std::size_t>(s) < spawned_.size() && !st->obj_new_name.empty() &&
            spawned_[static_cast<std::size_t>(s)].count == 0) {
            ObjPresentation p = presentation_;
            // The new object stands at this object's presentation moved by the delta: position
            // (100, 50) with delta (10, -5) gives (110, 45).
            p.position += st->obj_new_position_delta;
            std::string bound_id;
            if (auto dyn = bound_dyn_obj_.lock()) bound_id = dyn->id();
            const ObjPlacement placement(st->obj_new_name, shadow_name_, shadow_offset_, p, bound_id,
                                         bound_presentations_, false);
            const int32_t limitation = st->obj_new_limitation;
            const auto obj = game_->create_placed_obj(placement);
            Spawned& entry = spawned_[static_cast<std::size_t>(s)];
            entry.object = obj;
            entry.count += 1;
            // The spawning state's limitation governs can_animate from now on.
            limitation_ = limitation;
        }
        // The state advances after the spawn so that the spawn record is filed under the state
        // that just finished.
        states_.advance();
        if (const AnimatedObjData::State* next = states_.current_state()) presentation_file_ = next->presentation;
    }
    if (can_animate() && is_first_near_cursor()) game_->set_cursor_kind(CursorKind::lock_open);
}

void CompoundObj::set_data(const CompoundObjData& data) {
    parts_.clear();
    // Parts keep the data's order; the front one is the next item needed.
    for (const auto& p : data.parts) parts_.push_back(Part{p.item_obj_name, p.presentation});
    presentation_file_ = data.presentation;
}

bool CompoundObj::on_click() {
    const bool result = MaterialObj::on_click();
    // Only a successful inventory removal of the front part's item changes the object; otherwise
    // the base result is returned.
    if (parts_.empty() || !game_ || !game_->inventory().remove_item(parts_.front().item_obj_name)) return result;
    presentation_file_ = parts_.front().file_name;
    // With parts [A, B], a click while holding A shows A's file and leaves [B] for the next click.
    parts_.erase(parts_.begin());
    game_->send_action(GameActionType::compound_obj_changed,
                       boost::shared_ptr<GameActionData>(new GameActionCompoundObjChanged(this)));
    return true;
}

void CompoundObj::update(float dt) {
    MaterialObj::update(dt);
    if (parts_.empty() || !game_ || !game_->can_click(this)) return;
    const std::string& item = parts_.front().item_obj_name;
    if (!game_->inventory().has_item(item) || !is_first_near_cursor()) return;
    bool is_light = false;
    if (game_->objs_data_manager())
        is_light = item == LightSourceNames::get(*game_->objs_data_manager()).light_part_name;
    game_->set_cursor_kind(is_light ? CursorKind::candle : CursorKind::attach);
}

}  // namespace tovre::varnok::logic
