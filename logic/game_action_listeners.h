// Listener lists for game actions: one list per action code, called in the
// order of subscription. The session keeps one table for the play view and
// the tutorial; a listener answers through the payload's flags.
#pragma once

#include <array>
#include <boost/function.hpp>
#include <cstdint>
#include <vector>

#include "logic/game_action.h"

namespace tovre::varnok::logic {

class GameActionListenerLists {
public:
    using Listener = boost::function<void(const GameAction&)>;
    // Identifies one subscription; 0 is never handed out.
    using Handle = uint64_t;

    // Appends the listener to the list of `code` (0 .. 22); 0 for another code.
    Handle add(int32_t code, Listener listener);
    // Removes the subscription wherever it is; false when it is unknown.
    bool remove(Handle handle);
    // Calls every listener of the action's code in subscription order. A
    // listener may add or remove subscriptions while it runs: those added
    // are called from the next dispatch on, those removed are not called.
    void dispatch(const GameAction& action);
    std::size_t size(int32_t code) const;

private:
    struct Entry {
        Handle handle;
        Listener listener;
    };
    std::array<std::vector<Entry>, kGameActionCodes> lists_;
    Handle next_ = 1;
};

}  // namespace tovre::varnok::logic
