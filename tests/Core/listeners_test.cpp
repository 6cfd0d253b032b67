// Per-code listener lists: order, removal by handle, changes made while a
// dispatch runs, and failures leaving a dispatch.
#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <stdexcept>
#include <string>

#include "Core/game_action_listeners.h"

namespace {

using tovre::varnok::core::GameActionListeners;
using tovre::varnok::logic::GameAction;

GameAction action(int code) { return GameAction(code, nullptr); }

// Dispatch with no listeners does nothing. Adding the same listener twice gives two handles and
// two calls, and calls follow the order of adding. Codes 23 and -1 dispatch nothing, while add
// throws std::out_of_range for 23; codes 0 and 22 are accepted.
TEST(ActionListenerLists, OrderRemovalAndCodes) {
    GameActionListeners lists;
    std::string calls;
    auto record = [&calls](char c) { return [&calls, c](const GameAction&) { calls.push_back(c); }; };
    lists.dispatch(action(5));  // nobody listens
    const GameActionListeners::Listener same = record('s');
    auto h1 = lists.add(8, same);
    auto h2 = lists.add(8, same);
    lists.add(8, record('x'));
    lists.add(22, record('z'));
    lists.add(0, record('0'));
    lists.dispatch(action(8));
    EXPECT_EQ(calls, "ssx");
    lists.remove(h1);
    calls.clear();
    lists.dispatch(action(8));
    lists.dispatch(action(22));
    lists.dispatch(action(0));
    // Removing h1 drops only the first 's', so code 8 gives "sx".
    EXPECT_EQ(calls, "sxz0");
    // A handle already removed is ignored.
    lists.remove(h1);  // no longer registered: nothing changes
    EXPECT_EQ(lists.size(8), 2u);
    lists.remove(h2);
    calls.clear();
    lists.dispatch(action(8));
    EXPECT_EQ(calls, "x");
    lists.dispatch(action(23));
    lists.dispatch(action(-1));
    EXPECT_EQ(calls, "x");
    EXPECT_THROW(lists.add(23, record('!')), std::out_of_range);
}

// A listener removed during a dispatch is skipped if it has not run yet. Here a removes b before
// b's turn, so only a and c run, and c is the one left.
TEST(ActionListenerLists, ChangesDuringADispatch) {
    GameActionListeners lists;
    std::string calls;
    GameActionListeners::Handle self, next;
    self = lists.add(3, [&](const GameAction&) {
        calls += "a";
        lists.remove(self);
        lists.remove(next);
    });
    next = lists.add(3, [&](const GameAction&) { calls += "b"; });
    lists.add(3, [&](const GameAction&) { calls += "c"; });
    lists.dispatch(action(3));
    EXPECT_EQ(calls, "ac");
    EXPECT_EQ(lists.size(3), 1u);
    calls.clear();
    lists.dispatch(action(3));
    EXPECT_EQ(calls, "c");
}

// A listener that is empty or throws ends the dispatch: the exception leaves dispatch and later
// listeners are not called. The list is left unchanged, so after the thrower is removed the next
// listener runs.
TEST(ActionListenerLists, FailuresEndTheDispatch) {
    GameActionListeners lists;
    int after = 0;
    lists.add(1, GameActionListeners::Listener());
    lists.add(1, [&](const GameAction&) { ++after; });
    // Calling the empty boost::function throws bad_function_call before the second listener is
    // reached.
    EXPECT_THROW(lists.dispatch(action(1)), boost::bad_function_call);
    EXPECT_EQ(after, 0);
    GameActionListeners other;
    auto h = other.add(2, [&](const GameAction&) { throw std::runtime_error("x"); });
    other.add(2, [&](const GameAction&) { ++after; });
    EXPECT_THROW(other.dispatch(action(2)), std::runtime_error);
    EXPECT_EQ(after, 0);
    other.remove(h);
    other.dispatch(action(2));
    EXPECT_EQ(after, 1);
}

}  // namespace
