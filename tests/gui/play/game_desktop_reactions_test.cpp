// The desktop's own answers to the logic's game actions, after the
// session's listeners: dialogs, the mini-game screen with its pause, sounds,
// an unlock that completes without a renderer, and the tip's camera.
#include <gtest/gtest.h>

#include "Core/game_action_listeners.h"
#include "gui/dialogs/dialogs.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/animation_renderer.h"
#include "gui/play/effect_renderers.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "larkui/buttons.h"
#include "logic/dynamic_obj.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

// act sends a game action straight to the desktop's on_game_action, as the logic would, with no
// data unless given.
class GameDesktopReactions : public gui_test::GameScreenFixture {
protected:
    void act(int code, const boost::shared_ptr<lg::GameActionData>& data = {}) {
        desktop().on_game_action(boost::shared_ptr<lg::GameAction>(new lg::GameAction(code, data)));
    }
};

TEST_F(GameDesktopReactions, ListenersHearAnActionBeforeTheDesktopAnswersIt) {
    open_level("demo_by_title", false);
    std::vector<std::string> heard;
    // The listener records how many take_obj sounds had been asked while it ran: 0 shows the
    // desktop's own sound comes after it.
    auto handle = controller().session().game_action_listeners().add(lg::GameActionType::taken, [&](const lg::GameAction&) {
        heard.push_back("listener, sounds asked " + std::to_string(asked("take_obj")));
    });
    // No object, and false for the inventory flag: the plain take, whose sound is take_obj.
    act(lg::GameActionType::taken, boost::shared_ptr<lg::GameActionData>(new lg::GameActionTakeObj(nullptr, false)));
    controller().session().game_action_listeners().remove(handle);
    EXPECT_EQ(heard, (std::vector<std::string>{"listener, sounds asked 0"}));
    EXPECT_EQ(asked("take_obj"), 1);
}

TEST_F(GameDesktopReactions, ATakeIntoTheInventoryPlaysOnlyItsOwnSound) {
    open_level("demo_by_title", false);
    // With the inventory flag set, only take_obj_to_inventory is asked, never the plain take_obj.
    act(lg::GameActionType::taken, boost::shared_ptr<lg::GameActionData>(new lg::GameActionTakeObj(nullptr, true)));
    EXPECT_EQ(asked("take_obj_to_inventory"), 1);
    EXPECT_EQ(asked("take_obj"), 0);
}

TEST_F(GameDesktopReactions, AnUnlockWithoutARendererStillCompletes) {
    open_level("demo_by_title", false);
    int done = 0;
    // The completion callback must run once even with no object and no renderer to finish the
    // unlock.
    act(lg::GameActionType::unlock,
        boost::shared_ptr<lg::GameActionData>(new lg::GameActionDynObjUnlock(nullptr, [&] { ++done; })));
    EXPECT_EQ(done, 1) << "else the object would stay locked for good";
}

TEST_F(GameDesktopReactions, ACodeTheLogicNeverSendsIsRefused) {
    open_level("demo_by_title", false);
    try {
        // Code 2 reaches the desktop's fallback, which throws a std::exception with the text NOT
        // IMPLEMENTED.
        act(2);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

TEST_F(GameDesktopReactions, TheStateSoundNamesTheStateTheObjectLeft) {
    open_level("demo_by_title", false);
    const lg::DynamicObjPtr chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    ASSERT_EQ(chest->presentations().size(), 2u);
    // With two states and the chest in state 0, the switch came from state 1, so the sound asked
    // is chest_1.
    ASSERT_EQ(chest->current_state(), 0);
    act(lg::GameActionType::dyn_obj_switched,
        boost::shared_ptr<lg::GameActionData>(new lg::GameActionData_DynObj(chest)));
    EXPECT_EQ(asked("chest_1"), 1) << "state 0 was reached from state 1";
    EXPECT_EQ(asked("chest_0"), 0);
}

TEST_F(GameDesktopReactions, ALostLifeFromASavedGameAsksAndPlayGoesOnAfterOk) {
    open_level("demo_by_title", false);
    // load_finished with no data brings up the LoseLifeScreen within 100 steps, while the level
    // stays unpaused.
    act(lg::GameActionType::load_finished);
    LoseLifeScreen* dialog = nullptr;
    for (int i = 0; i < 100 && !(dialog = dynamic_cast<LoseLifeScreen*>(top())); ++i) step();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(game().is_paused()) << "the dialog does not pause the level";
    step_until_shown(dialog);
    // Key 13, the Enter key, confirms the dialog, and the game screen comes back to the top.
    key(13);
    for (int i = 0; i < 100 && top() != screen.get(); ++i) step();
    EXPECT_EQ(top(), screen.get());
}

TEST_F(GameDesktopReactions, AMiniGamePausesTheLevelUntilItsScreenIsPopped) {
    // Run twice, once with the level already paused by the desktop, to show the mini-game's pause
    // nests inside it: 0 becomes 1, 1 becomes 2.
    for (int paused_before : {0, 1}) {
        SCOPED_TRACE(paused_before);
        open_level("demo_by_title", false);
        for (int i = 0; i < paused_before; ++i) desktop().pause();
        std::vector<bool> finished;
        act(lg::GameActionType::run_mini_game,
            boost::shared_ptr<lg::GameActionData>(new lg::GameActionRunMiniGame(
                "pipe", "demo_pipe_1", [&](bool completed) { finished.push_back(completed); })));
        EXPECT_EQ(game().pause_count(), paused_before + 1);
        MiniGameScreen* mini = nullptr;
        for (int i = 0; i < 100 && !(mini = dynamic_cast<MiniGameScreen*>(top())); ++i) step();
        ASSERT_NE(mini, nullptr);
        // Popping the screen directly, neither won nor closed: the pause is undone within two
        // steps, but the callback is not called.
        screens().queue_pop_screen();
        step(2);
        EXPECT_EQ(game().pause_count(), paused_before);
        EXPECT_TRUE(finished.empty()) << "neither won nor closed";
        for (int i = 0; i < paused_before; ++i) desktop().resume();
        // TearDown runs at the end of each pass so the second open_level starts from a clean
        // stack.
        TearDown();
    }
}

TEST_F(GameDesktopReactions, AMiniGameReportsSolvedWhenCompletedAndNotWhenClosed) {
    open_level("demo_by_title", false);
    std::vector<bool> finished;
    // Sends the run action and waits up to 100 steps for the mini-game screen, returning null if
    // it never comes.
    const auto start = [&]() -> MiniGameScreen* {
        act(lg::GameActionType::run_mini_game,
            boost::shared_ptr<lg::GameActionData>(new lg::GameActionRunMiniGame(
                "pipe", "demo_pipe_1", [&](bool completed) { finished.push_back(completed); })));
        MiniGameScreen* mini = nullptr;
        for (int i = 0; i < 100 && !(mini = dynamic_cast<MiniGameScreen*>(top())); ++i) step();
        return mini;
    };
    // Given up: the close button.
    MiniGameScreen* mini = start();
    ASSERT_NE(mini, nullptr);
    mini->close();
    for (int i = 0; i < 100 && top() != screen.get(); ++i) step();
    EXPECT_EQ(finished, (std::vector<bool>{false})) << "closing is no solution";
    EXPECT_EQ(game().pause_count(), 0);

    // Solved: the completion notice's "continue".
    mini = start();
    ASSERT_NE(mini, nullptr);
    // complete does not report at once: the LevelCompleteScreen notice comes first, and true is
    // reported only after its continue button is clicked.
    mini->complete();
    LevelCompleteScreen* notice = nullptr;
    for (int i = 0; i < 100 && !(notice = dynamic_cast<LevelCompleteScreen*>(top())); ++i) step();
    ASSERT_NE(notice, nullptr);
    step_until_shown(notice);
    ASSERT_NE(notice->button("continue"), nullptr);
    EXPECT_EQ(finished, (std::vector<bool>{false})) << "not before the notice is closed";
    click_at(centre_of(*notice->button("continue")));
    for (int i = 0; i < 100 && top() != screen.get(); ++i) step();
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(game().pause_count(), 0);
}

TEST_F(GameDesktopReactions, AMiniGameThatCannotBeBuiltLeavesTheLevelRunning) {
    open_level("demo_by_title", false);
    bool called = false;
    // A game type the desktop cannot build: no pause, no callback, and after two steps the game
    // screen is still on top.
    act(lg::GameActionType::run_mini_game,
        boost::shared_ptr<lg::GameActionData>(
            new lg::GameActionRunMiniGame("dominoes", "demo_pipe_1", [&](bool) { called = true; })));
    EXPECT_EQ(game().pause_count(), 0);
    EXPECT_FALSE(called);
    step(2);
    EXPECT_EQ(top(), screen.get());
}

TEST_F(GameDesktopReactions, EachActionMakesItsRendererAndSoundAfterTheListenersHeardIt) {
    // A campaign level: its panel keeps a small ghost for each life, which
    // a foul takes.
    open_level("demo_by_title", true);
    // Three lives and a paint, so the panel's small ghosts exist before the foul takes one.
    game().set_lives(3);
    paint();
    lg::MaterialObjPtr obj;
    // The loop does not stop at the first match, so the last material object on plane 0 is taken.
    for (const auto& o : game().objects())
        if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->presentation().plane_index == 0) obj = m;
    ASSERT_TRUE(obj);
    const lg::DynamicObjPtr chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    using Data = boost::shared_ptr<lg::GameActionData>;
    // Each row gives the action code, its data, the sound it must ask (null for none) and a test
    // for the renderer it must add (null for no renderer).
    const struct Row {
        int code;
        Data data;
        const char* sound;
        bool (*made)(BasicRenderer*);
    } table[] = {
        {lg::GameActionType::animation, Data(new lg::GameActionAnimation("jack_box_opening", obj->presentation(), 0.8f)),
         nullptr, [](BasicRenderer* r) { return dynamic_cast<AnimationRenderer*>(r) != nullptr; }},
        {lg::GameActionType::light_source_changed, Data(new lg::GameActionLightSourceChange(obj)),
         "light_source_changed", nullptr},
        {lg::GameActionType::life_lost, {}, "foul",
         [](BasicRenderer* r) { return dynamic_cast<GhostRenderer*>(r) != nullptr; }},
        {lg::GameActionType::taken, Data(new lg::GameActionTakeObj(obj.get(), false)), "take_obj",
         [](BasicRenderer* r) { return dynamic_cast<TakeObjRenderer*>(r) != nullptr; }},
        {lg::GameActionType::unlock, Data(new lg::GameActionDynObjUnlock(chest.get(), {})), "dyn_obj_unlock",
         [](BasicRenderer* r) { return dynamic_cast<OpenObjRenderer*>(r) != nullptr; }},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.code);
        std::size_t seen = 0;
        // -1 stays if the listener never ran, which fails the comparison below.
        int sounds_seen = -1;
        auto handle = controller().session().game_action_listeners().add(row.code, [&](const lg::GameAction&) {
            seen = desktop().renderers().size();
            sounds_seen = row.sound ? asked(row.sound) : 0;
        });
        const std::size_t before = desktop().renderers().size();
        const int sounds_before = row.sound ? asked(row.sound) : 0;
        act(row.code, row.data);
        controller().session().game_action_listeners().remove(handle);
        // Equal counts mean the listener ran before the desktop added its renderer and asked its
        // sound.
        EXPECT_EQ(seen, before) << "the listener ran first";
        EXPECT_EQ(sounds_seen, sounds_before);
        if (row.sound) {
            EXPECT_EQ(asked(row.sound), sounds_before + 1);
        }
        if (row.made) {
            ASSERT_EQ(desktop().renderers().size(), before + 1);
            // The desktop's newest renderer is at the back of its list.
            EXPECT_TRUE(row.made(desktop().renderers().back().get()));
        } else {
            EXPECT_EQ(desktop().renderers().size(), before);
        }
    }
}

TEST_F(GameDesktopReactions, AFoulSendsAGhostThatHoldsTheLogicsClicksUntilClickedAway) {
    // A campaign level: its panel keeps a small ghost for each life, which
    // a foul takes.
    open_level("demo_by_title", true);
    game().set_lives(3);
    paint();
    act(lg::GameActionType::life_lost);
    auto ghost = std::dynamic_pointer_cast<GhostRenderer>(desktop().renderers().back());
    ASSERT_TRUE(ghost);
    // While the ghost lives the desktop leaves normal mode and holds the logic's clicks.
    EXPECT_FALSE(desktop().normal_mode());
    EXPECT_TRUE(desktop().is_ghost_alive());
    // The ghost grows for up to 300 steps before clicks can reach it.
    for (int i = 0; i < 300 && !ghost->is_clickable(); ++i) step();
    ASSERT_TRUE(ghost->is_clickable()) << "grown";
    // Each click at the ghost's current position lowers its life; up to 400 clicks are allowed to
    // bring it to 0.
    for (int i = 0; i < 400 && ghost->life() > 0.0f; ++i) {
        const auto p = ghost->ghost()->position();
        click(int(p.x), int(p.y));
    }
    EXPECT_EQ(ghost->life(), 0.0f);
    EXPECT_GE(asked("ghost_kill"), 1);
    // Only a weak_ptr is kept, so the ghost lives on solely in the desktop, which drops it once
    // faded, within 200 steps.
    const std::weak_ptr<GhostRenderer> watch = ghost;
    ghost.reset();
    for (int i = 0; i < 200 && !watch.expired(); ++i) step();
    EXPECT_TRUE(watch.expired()) << "faded out and dropped";
    EXPECT_TRUE(desktop().normal_mode());
}

TEST_F(GameDesktopReactions, ATipSoundsLightsItsObjectWithStarsAndTurnsTheCameraTowardItBeyondTheEdge) {
    open_level("demo_by_title", false);
    paint();
    // An empty tip asks no sound and starts no scrolling.
    desktop().show_tip({});
    EXPECT_EQ(asked("tip"), 0) << "nothing to show";
    EXPECT_FALSE(impl().auto_scroll);
    lg::MaterialObjPtr obj;
    // The first visible plane-0 object with data and a shape that is not an item: one the tip can
    // point at.
    for (const auto& o : game().objects()) {
        const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        if (m && m->presentation().visible && m->presentation().plane_index == 0 && m->data() && !m->data()->item &&
            m->shape()) {
            obj = m;
            break;
        }
    }
    ASSERT_TRUE(obj);
    // The object put beyond the right edge.
    lg::ObjPresentation moved = obj->presentation();
    moved.position.x += 1000.0f;
    obj->set_presentation(moved);
    // Redrawn and painted before its bounds are read; the assert then checks its left edge is past
    // the 800-pixel screen.
    desktop().request_redraw();
    paint();
    tovre::math::RectF box;
    obj->shape()->bounds(box);
    ASSERT_GT(box.left, 800.0f);
    const auto stars = [&] {
        int n = 0;
        for (const auto& r : desktop().renderers()) n += std::dynamic_pointer_cast<EffectTipRenderer>(r) != nullptr;
        return n;
    };
    ASSERT_EQ(stars(), 0);

    desktop().show_tip({obj.get()});
    EXPECT_EQ(asked("tip"), 1);
    EXPECT_TRUE(impl().auto_scroll) << "the camera turns";
    // The camera scrolls until the right edge is in: a right edge at 1100 leaves 1100 - 800 = 300
    // to go.
    EXPECT_FLOAT_EQ(impl().auto_scroll_remaining, box.right - 800.0f) << "until the object's right edge is in";
    // Two steps let the desktop add at least one star effect on the object.
    step(2);
    EXPECT_GE(stars(), 1) << "the object lights with stars";
}

TEST(TipCamera, TheCameraTurnsTowardTheObjectFarthestBeyondAnEdge) {
    using tovre::math::RectF;
    const float w = 800.0f;
    // Both boxes lie within 0 to 800, and the empty list has nothing to show: no scroll in either
    // case.
    EXPECT_FALSE(tip_camera_scroll({{100, 100, 200, 200}, {600, 50, 700, 90}}, w)) << "all on screen";
    EXPECT_FALSE(tip_camera_scroll({}, w));
    // One object's right edge at -300, another's left edge at W + 100: the
    // first lies farther out, the camera goes left by its left edge.
    const auto left = tip_camera_scroll({{-380, 100, -300, 200}, {900, 100, 980, 200}}, w);
    ASSERT_TRUE(left);
    EXPECT_FLOAT_EQ(*left, -380.0f);
    // Only the right one beyond its edge: right by its right edge past W.
    const auto right = tip_camera_scroll({{100, 100, 200, 200}, {900, 100, 980, 200}}, w);
    ASSERT_TRUE(right);
    EXPECT_FLOAT_EQ(*right, 180.0f);
}

}  // namespace
