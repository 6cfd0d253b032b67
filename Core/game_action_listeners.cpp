/*
 * Keeps one std::list of entries per game-action code. add hands out a handle holding a unique id,
 * and remove finds the entry by that id. While any dispatch runs, removal only marks entries, and
 * the outermost dispatch frees them through purge.
 */
#include "Core/game_action_listeners.h"

#include <stdexcept>
#include <string>

namespace tovre::varnok::core {

GameActionListeners::Handle GameActionListeners::add(std::int32_t code, Listener listener) {
    if (code < 0 || code >= list_count) throw std::out_of_range("game action code " + std::to_string(code));
    // Ids start at 1, which leaves 0 to the empty handle.
    const std::uint64_t id = next_id_++;
    // Appending to a std::list keeps a running dispatch's iterator valid, so a listener added to
    // the code being dispatched is called in that same dispatch.
    lists_[static_cast<std::size_t>(code)].push_back(Entry{id, std::move(listener)});
    return Handle(id);
}

void GameActionListeners::remove(const Handle& handle) {
    if (!handle.valid()) return;
    for (auto& list : lists_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id != handle.id_ || it->removed) continue;
            // Erasing here could invalidate the iterator a dispatch stands on, so the entry is
            // only marked.
            if (dispatching_ > 0) {
                it->removed = true;
                pending_removals_ = true;
            } else {
                list.erase(it);
            }
            return;
        }
    }
}

void GameActionListeners::dispatch(const logic::GameAction& action) {
    if (action.type < 0 || action.type >= list_count) return;
    auto& list = lists_[static_cast<std::size_t>(action.type)];
    struct Depth {
        GameActionListeners& owner;
        explicit Depth(GameActionListeners& o) : owner(o) { ++owner.dispatching_; }
        // This also runs when a listener throws, so the depth returns to zero and marked entries
        // are still freed.
        ~Depth() {
            if (--owner.dispatching_ == 0 && owner.pending_removals_) owner.purge();
        }
    } depth(*this);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->removed) continue;
        it->listener(action);
    }
}

std::size_t GameActionListeners::size(std::int32_t code) const {
    if (code < 0 || code >= list_count) return 0;
    std::size_t n = 0;
    for (const auto& entry : lists_[static_cast<std::size_t>(code)])
        if (!entry.removed) ++n;
    return n;
}

void GameActionListeners::purge() {
    pending_removals_ = false;
    for (auto& list : lists_) list.remove_if([](const Entry& e) { return e.removed; });
}

}  // namespace tovre::varnok::core
