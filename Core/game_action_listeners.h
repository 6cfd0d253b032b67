// Per-action-code listener lists: parts of the presentation subscribe a
// callback to one game-action code and are called, in subscription order,
// for every action of that code that is dispatched.
//
//     handle_ = session.game_action_listeners().add(GameActionType::fairy,
//                   boost::bind(&FairyRenderer::on_fairy, this, _1));
//     ...
//     session.game_action_listeners().remove(handle_);   // in the destructor
//
// A listener may add or remove subscriptions (its own included) while it
// is being called: removed entries are no longer called and are freed when
// the outermost dispatch ends.
#pragma once

#include <array>
#include <cstdint>
#include <list>

#include <boost/function.hpp>

#include "logic/game_action.h"

namespace tovre::varnok::core {

class GameActionListeners {
public:
    using Listener = boost::function<void(const logic::GameAction&)>;

    // Identifies one subscription; stays valid while it exists. A handle of
    // a removed subscription identifies nothing.
    class Handle {
    public:
        Handle() = default;
        bool valid() const { return id_ != 0; }
        bool operator==(const Handle&) const = default;

    private:
        friend class GameActionListeners;
        explicit Handle(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };

    static constexpr std::int32_t list_count = logic::kGameActionCodes;  // 23

    GameActionListeners() = default;
    GameActionListeners(const GameActionListeners&) = delete;
    GameActionListeners& operator=(const GameActionListeners&) = delete;

    // Appends a copy of the listener to the list of the code (0 to 22;
    // another code raises std::out_of_range).
    Handle add(std::int32_t code, Listener listener);
    // Removes the subscription; a handle that identifies none changes nothing.
    void remove(const Handle& handle);
    // Calls every listener of the action's code in list order. An empty
    // function raises boost::bad_function_call; an exception from a listener
    // ends the dispatch. An action of a code outside 0 to 22 calls nothing.
    void dispatch(const logic::GameAction& action);

    // Subscriptions of one code.
    std::size_t size(std::int32_t code) const;

private:
    struct Entry {
        std::uint64_t id;
        Listener listener;
        bool removed = false;
    };

    void purge();

    std::array<std::list<Entry>, list_count> lists_;
    std::uint64_t next_id_ = 1;
    int dispatching_ = 0;
    bool pending_removals_ = false;
};

}  // namespace tovre::varnok::core
