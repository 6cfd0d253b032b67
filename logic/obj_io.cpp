// Object-stream bodies of the runtime objects and their factories.
#include "logic/dynamic_obj.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "logic/placed_objs.h"
#include "tovre/factory.h"
#include "tovre/shared_ref.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::logic::DynamicObj, "class tovre::varnok::logic::DynamicObj");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::StaticObj, "class tovre::varnok::logic::StaticObj");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::AnimatedObj, "class tovre::varnok::logic::AnimatedObj");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::CompoundObj, "class tovre::varnok::logic::CompoundObj");

namespace tovre::varnok::logic {

namespace {

// Fails the stream with a logged reason (a damaged or foreign save).
void refuse(io::IStream& s, const std::string& why) {
    // Setting failbit makes the caller's s.good() false, so the readers stop before their later
    // checks.
    log_error("Logic.Objects", why);
    s.set_state(io::Stream::failbit);
}

}  // namespace

// Each level writes its own version byte after its base's fields, so write and read must walk base
// to derived in the same order.
void Obj::write(io::OStream& s) const { io::write_byte(s, 0); }

void Obj::read(io::IStream& s) {
    // The Game link is not stored; the object stays unattached until attach is called after
    // loading.
    game_ = nullptr;
    read_version(s);
}

void MaterialObj::write(io::OStream& s) const {
    Obj::write(s);
    io::write_byte(s, 0);
    io::write(s, name_);
    io::write(s, shadow_name_);
    write_point(s, shadow_offset_);
    presentation_.write(s);
    io::write(s, light_on_);
    io::write_weak_ptr(s, bound_dyn_obj_);
    write_presentations(s, bound_presentations_);
}

void MaterialObj::read(io::IStream& s) {
    Obj::read(s);
    read_version(s);
    io::read(s, name_);
    // The name may differ from the cached one, so the type-data record is dropped; the
    // presentation record keeps its own name and needs no reset.
    resolved_data_ = {};
    io::read(s, shadow_name_);
    read_point(s, shadow_offset_);
    presentation_.read(s);
    io::read(s, light_on_);
    io::read_weak_ptr(s, bound_dyn_obj_);
    read_presentations(s, bound_presentations_);
}

void DynamicObj::write(io::OStream& s) const {
    MaterialObj::write(s);
    // DynamicObj writes 1 as its version byte, where the other levels in this file write 0.
    io::write_byte(s, 1);
    io::write(s, id_);
    io::write_count(s, states_.size());
    for (const State& st : states_) {
        io::write_byte(s, 0);
        io::write(s, st.file_name);
        st.presentation.write(s);
        io::write(s, st.separate_window);
    }
    io::write(s, current_state_);
    io::write(s, locked_);
    io::write(s, key_name_);
    io::write(s, mini_game_type_);
    io::write(s, mini_game_id_);
    io::write(s, switch_pending_);
    io::write(s, active_);
    io::write(s, reserved_);
    io::write(s, unlock_pending_);
}

void DynamicObj::read(io::IStream& s) {
    MaterialObj::read(s);
    read_version(s);
    io::read(s, id_);
    states_.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 1 + 4 + 170 + 1)) {
        // The loop stops at the first failure, and a state that was read only in part is not
        // added.
        for (int32_t i = 0; i < count && s.good(); ++i) {
            State st;
            read_version(s);
            io::read(s, st.file_name);
            st.presentation.read(s);
            io::read(s, st.separate_window);
            if (s.good()) states_.push_back(std::move(st));
        }
    }
    io::read(s, current_state_);
    io::read(s, locked_);
    io::read(s, key_name_);
    io::read(s, mini_game_type_);
    io::read(s, mini_game_id_);
    io::read(s, switch_pending_);
    io::read(s, active_);
    io::read(s, reserved_);
    io::read(s, unlock_pending_);
    // The consistency check runs only on a fully read stream; after a failure the fields keep
    // whatever was read.
    if (!s.good()) return;
    // current_state_ must index states_. For example, with 3 states only 0 to 2 pass, and 3 is
    // refused as "state 3 of 3 states"; an empty list is always refused.
    if (states_.empty() || current_state_ < 0 || static_cast<std::size_t>(current_state_) >= states_.size()) {
        refuse(s, "dynamic object \"" + id_ + "\": state " + std::to_string(current_state_) + " of " +
                      std::to_string(states_.size()) + " states");
        return;
    }
    // An unlock saved as pending is completed as soon as a valid object has been read.
    if (unlock_pending_) complete_unlock();
}

void StaticObj::write(io::OStream& s) const {
    MaterialObj::write(s);
    io::write_byte(s, 0);
}

void StaticObj::read(io::IStream& s) {
    MaterialObj::read(s);
    read_version(s);
}

void AnimatedObj::write(io::OStream& s) const {
    MaterialObj::write(s);
    io::write_byte(s, 0);
    io::write(s, presentation_file_);
    states_.write(s);
    io::write_count(s, spawned_.size());
    for (const Spawned& sp : spawned_) {
        io::write_weak_ptr(s, sp.object);
        io::write(s, sp.count);
    }
    io::write(s, animating_);
    io::write(s, animation_end_);
    io::write(s, limitation_);
}

void AnimatedObj::read(io::IStream& s) {
    MaterialObj::read(s);
    read_version(s);
    io::read(s, presentation_file_);
    states_.read(s);
    // Clearing first means that a failed count leaves an empty list instead of entries from
    // before.
    spawned_.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 8 + 4)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            Spawned sp;
            io::read_weak_ptr(s, sp.object);
            io::read(s, sp.count);
            if (s.good()) spawned_.push_back(sp);
        }
    }
    io::read(s, animating_);
    io::read(s, animation_end_);
    io::read(s, limitation_);
    if (!s.good()) return;
    const std::size_t n = states_.states.size();
    // There must be one spawned entry per animation state, and when there are states, current must
    // index them. For example, 2 states, 2 entries and current 2 are refused, while no states and
    // no entries pass with any current.
    if (spawned_.size() != n || (n != 0 && (states_.current < 0 || static_cast<std::size_t>(states_.current) >= n)))
        refuse(s, "animated object \"" + name_ + "\": inconsistent animation states");
}

void CompoundObj::write(io::OStream& s) const {
    MaterialObj::write(s);
    io::write_byte(s, 0);
    io::write_count(s, parts_.size());
    for (const Part& p : parts_) {
        io::write(s, p.item_obj_name);
        io::write(s, p.file_name);
    }
    io::write(s, presentation_file_);
}

void CompoundObj::read(io::IStream& s) {
    MaterialObj::read(s);
    read_version(s);
    parts_.clear();
    int32_t count = 0;
    // A part is added only while the stream is good, and presentation_file_ is still read
    // afterwards; the stream state carries any failure.
    if (io::read_count(s, count, 8)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            Part p;
            io::read(s, p.item_obj_name);
            io::read(s, p.file_name);
            if (s.good()) parts_.push_back(std::move(p));
        }
    }
    io::read(s, presentation_file_);
}

}  // namespace tovre::varnok::logic
