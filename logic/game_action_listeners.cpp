/*
 * Keeps one vector of handle and listener entries per action code. add hands out handles from a
 * counter that starts at 1, and remove searches the lists of every code. dispatch copies the
 * handles of one list first, then looks each one up again before calling it.
 */
#include "logic/game_action_listeners.h"

#include <algorithm>

namespace tovre::varnok::logic {

GameActionListenerLists::Handle GameActionListenerLists::add(int32_t code, Listener listener) {
    // An out-of-range code or an empty listener returns 0, which the counter, starting at 1, never
    // produces.
    if (code < 0 || code >= kGameActionCodes || !listener) return 0;
    const Handle h = next_++;
    lists_[static_cast<std::size_t>(code)].push_back({h, std::move(listener)});
    return h;
}

bool GameActionListenerLists::remove(Handle handle) {
    for (auto& list : lists_) {
        // Handles are unique over all lists, so the first match ends the search.
        const auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.handle == handle; });
        if (it != list.end()) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void GameActionListenerLists::dispatch(const GameAction& action) {
    if (action.type < 0 || action.type >= kGameActionCodes) return;
    const auto& list = lists_[static_cast<std::size_t>(action.type)];
    // The handles are taken first: the list may change while listeners run.
    std::vector<Handle> handles;
    handles.reserve(list.size());
    for (const Entry& e : list) handles.push_back(e.handle);
    for (const Handle h : handles) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.handle == h; });
        if (it == list.end()) continue;
        const Listener listener = it->listener;  // survives its own removal
        listener(action);
    }
}

std::size_t GameActionListenerLists::size(int32_t code) const {
    if (code < 0 || code >= kGameActionCodes) return 0;
    return lists_[static_cast<std::size_t>(code)].size();
}

}  // namespace tovre::varnok::logic
