/*
 * Checks the per-type listener lists for game actions and the initial flags of the action
 * payloads. Listeners for a type run in the order they were added. A listener can remove itself
 * while a dispatch is running, and handles let a later removal drop one listener. Listeners share
 * the payload with the code that raised the action, so an answer such as clearing proceed is
 * visible to that code afterwards. Codes outside 0 to 22 are rejected when a listener is added but
 * ignored when an action is dispatched.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/game_action_listeners.h"
#include "logic/services.h"

namespace lg = tovre::varnok::logic;
using tovre::varnok::core::GameActionListeners;

TEST(GameActionListeners, OrderRemovalAndAnswers) {
    GameActionListeners lists;
    std::vector<int> calls;
    const auto first = lists.add(lg::GameActionType::bad_click, [&](const lg::GameAction&) { calls.push_back(1); });
    // Declared before assignment so the lambda can capture its own handle by reference.
    GameActionListeners::Handle second;
    second = lists.add(lg::GameActionType::bad_click, [&](const lg::GameAction& a) {
        calls.push_back(2);
        static_cast<lg::GameActionData_BadClick&>(*a.data).proceed = false;
        // Listener 3 still runs in this same dispatch after this removal.
        lists.remove(second);  // removes itself while running
    });
    lists.add(lg::GameActionType::bad_click, [&](const lg::GameAction&) { calls.push_back(3); });
    lists.add(lg::GameActionType::taken, [&](const lg::GameAction&) { calls.push_back(9); });
    // 23 equals kGameActionCodes, so it is one past the last valid code.
    EXPECT_THROW(lists.add(23, [](const lg::GameAction&) {}), std::out_of_range);
    EXPECT_THROW(lists.add(-1, [](const lg::GameAction&) {}), std::out_of_range);

    boost::shared_ptr<lg::GameActionData_BadClick> payload(new lg::GameActionData_BadClick);
    EXPECT_TRUE(payload->proceed);
    lists.dispatch(lg::GameAction(lg::GameActionType::bad_click, payload));
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(payload->proceed);  // the raiser reads the answer back

    calls.clear();
    lists.remove(first);
    lists.remove(first);  // a second removal changes nothing
    lists.dispatch(lg::GameAction(lg::GameActionType::bad_click, payload));
    EXPECT_EQ(calls, (std::vector<int>{3}));
    lists.dispatch(lg::GameAction(lg::GameActionType::life_lost, {}));  // no payload, no listener
    // An unknown code is dispatched without throwing.
    lists.dispatch(lg::GameAction(99, {}));
    EXPECT_EQ(lists.size(lg::GameActionType::bad_click), 1u);
}

TEST(GameActionListeners, PayloadFlagsStart) {
    lg::GameActionDynObjUnlock unlock(nullptr, {});
    EXPECT_FALSE(unlock.completed);
    lg::GameActionData_OnClick click;
    EXPECT_TRUE(click.proceed);
    EXPECT_EQ(lg::kGameActionCodes, 23);
    EXPECT_STREQ(lg::CursorKind::name(lg::CursorKind::ghost_outside), "ghost_outside");
    // A code with no name is expected to give an empty string rather than fail.
    EXPECT_STREQ(lg::CursorKind::name(13), "");
}
