// Scene objects with a cycle of states (doors, boxes, drawers), locked by a
// key item or by a mini-game, shown in the separate window in some states.
#pragma once

#include <string>
#include <vector>

#include "logic/obj.h"

namespace tovre::varnok::logic {

class DynamicObj : public MaterialObj {
public:
    struct State {
        std::string file_name;
        ObjPresentation presentation;
        bool separate_window = false;

        bool operator==(const State&) const = default;
    };

    DynamicObj() = default;
    DynamicObj(const DynamicObj&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    bool on_click() override;
    void update(float dt) override;
    void refresh_shape() override;
    const std::string& presentation_name() const override;
    std::vector<ObjPresentation> presentations() const override;

    void set_id(const std::string& id) { id_ = id; }
    const std::string& id() const { return id_; }
    void lock_with_key(const std::string& key_name);
    void lock_with_mini_game(const std::string& type, const std::string& id);
    void add_state(const State& st);

    void switch_to_next_state();
    void set_necessary_active(bool value);
    void set_state_level(int32_t i, int32_t level);

    // Completion callbacks handed to the play view (through weak handles).
    void on_mini_game_finished(bool completed);
    void complete_unlock();

    const std::vector<State>& states() const { return states_; }
    int32_t current_state() const { return current_state_; }
    // The current state, or null for an object without states.
    const State* state() const;
    bool locked() const { return locked_; }
    bool active() const { return active_; }
    bool switch_pending() const { return switch_pending_; }
    bool unlock_pending() const { return unlock_pending_; }
    const std::string& key_name() const { return key_name_; }
    const std::string& mini_game_type() const { return mini_game_type_; }
    const std::string& mini_game_id() const { return mini_game_id_; }

private:
    bool in_separate_window() const;
    void raise_unlock();
    boost::weak_ptr<DynamicObj> weak_self();

    std::string id_;
    std::vector<State> states_;
    bool locked_ = false;
    std::string key_name_;
    std::string mini_game_type_;
    std::string mini_game_id_;
    int32_t current_state_ = 0;
    bool switch_pending_ = false;
    bool active_ = true;
    bool reserved_ = true;
    bool unlock_pending_ = false;
};

using DynamicObjPtr = boost::shared_ptr<DynamicObj>;
using DynamicObjWeak = boost::weak_ptr<DynamicObj>;

}  // namespace tovre::varnok::logic
