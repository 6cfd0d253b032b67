// The campaign screen over the demo skins and campaigns of the tests' own:
// which group is current, each kind of level action on its screen and the
// way on when it ends, the end of a level, of a group and of the campaign,
// a failed level's roll-back, the developer switches, the first plane's
// fade and the log of completed levels.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Core/level_action.h"
#include "Core/results.h"
#include "gui/campaign/comics_screen.h"
#include "gui/campaign/level_button.h"
#include "gui/campaign/quest_dialog_screen.h"
#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/unplayable_level_screen.h"
#include "gui/menus/best_results_screen.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/game_desktop.h"
#include "gui/play/game_screen.h"
#include "gui/play/interface_impl.h"
#include "gui/play/level_loading_screen.h"
#include "larkui/quests.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/profiler.h"
#include "tests/gui/campaign/campaign_fixture.h"

namespace {

using namespace tovre::varnok::gui;
using tovre::dunmere::QuestDialogScreen;
using tovre::dunmere::ScenarioActionScreen;
using tovre::varnok::core::LevelID;
using tovre::varnok::core::PlayResult;

// The quests the tests' dialogs and scenario actions name.
const char* const kQuests = R"(
<q>
  <sub_quests>
    <talk><dialog><phrase talker="keeper" text="Hello."/></dialog>
      <actions><set_detail text="talked"/></actions></talk>
    <scene><dialog><phrase talker="keeper" text="Look."/><phrase talker="hero" text="Never shown."/></dialog></scene>
  </sub_quests>
</q>)";

// Adds the steps that the campaign tests repeat: marking levels completed directly in the player,
// stepping past level loading, and winning the game on top as a player would, by completing its
// mission and then pressing "continue" on the level-complete dialog.
class CampaignScreenTest : public gui_test::CampaignFixture {
protected:
    // Storing any result for the level is what the later is_level_completed checks see; the
    // result's value plays no part in these tests.
    void complete(const LevelID& id) { player().set_level_result(id, boost::make_shared<PlayResult>(0)); }

    // Steps while a level-loading screen is on top, or a game screen has
    // not yet pushed it, or a request waits (the loading screen's push is
    // queued by the game screen's first step).
    void settle() {
        // The 400-step bound makes a load that never ends fail the caller's later assertions
        // instead of hanging the test.
        for (int i = 0; i < 400; ++i) {
            auto* game = top_as<GameScreen>();
            // Any of three states keeps it waiting: a queued screen request, the loading screen on
            // top, or a game screen not yet started. The last matters because a game screen that
            // has not yet pushed its loading screen would otherwise look finished.
            if (!screens().busy() && !top_as<LevelLoadingScreen>() && !(game && !game->started())) break;
            step();
        }
    }
    // The game screen on top once its loading is over (null when the top is
    // another screen).
    GameScreen* top_game() {
        settle();
        return top_as<GameScreen>();
    }

    // The desktop reports a campaign level as the levels folder plus the name, with no extension.
    std::string levels_path(const std::string& name) { return "levels/" + name; }

    // Completes the mission of the game screen on top; `dialog` is the
    // level-complete dialog that then shows.
    void complete_level(LevelCompleteScreen*& dialog) {
        GameScreen* game = top_game();
        ASSERT_NE(game, nullptr);
        // The mission is completed directly, with no play; the dialog only shows after some steps,
        // hence the bounded wait below.
        game->desktop().game().mission()->complete();
        dialog = nullptr;
        // The assignment in the condition keeps the dialog once found. If 100 steps pass without
        // one, dialog stays null and the assertion fails.
        for (int i = 0; i < 100 && !(dialog = top_as<LevelCompleteScreen>()); ++i) step();
        ASSERT_NE(dialog, nullptr);
    }

    // Wins the level of the game screen on top as the player does: its
    // mission is complete, then "continue" of the level-complete dialog.
    void win_level() {
        LevelCompleteScreen* dialog = nullptr;
        // A fatal assertion inside complete_level only returns from that helper, so the failure
        // must be checked here before dialog is used.
        ASSERT_NO_FATAL_FAILURE(complete_level(dialog));
        // The dialog's running effect is stepped out, for at most 100 steps, before its button is
        // measured and clicked.
        for (int i = 0; i < 100 && dialog->running_effect(); ++i) step();
        click_at(centre_of(*dialog->button("continue")));
    }
};

// Checks find_current_group as the completed levels and the "talk-3" choice change on one open
// screen. The second group can only be entered with that choice.
TEST_F(CampaignScreenTest, TheCurrentGroupIsTheFirstWithItsChoicesMadeAndALevelToPlay) {
    write_campaign(chapter(group(3, 3, level("a", game("a")) + level("b", game("b"))) +
                           group(2, 2, level("c", game("c")), "talk-3") + group(1, 1, level("d", game("d")))) +
                   chapter(group(1, 1, level("e", game("e"))), "demo_ch1_bg"));
    CampaignScreen& campaign = open_campaign();
    struct Case {
        std::vector<LevelID> completed;
        bool choice;
        std::pair<int, int> current;
    };
    // The indices match the numbering that write_campaign gives: b is the second level of the
    // first group, and e is the first level of the second chapter.
    const LevelID a(0, 0, 0), b(0, 0, 1), c(0, 1, 0), d(0, 2, 0), e(1, 0, 0);
    // current is a (chapter, group) pair; (-1, -1) means every level is completed.
    const Case cases[] = {
        {{}, false, {0, 0}},
        {{a}, true, {0, 0}},
        {{a, b}, false, {0, 2}},  // the group needing the choice is passed
        {{a, b}, true, {0, 1}},
        {{a, b, d}, false, {1, 0}},  // ... even with a level left in it
        {{a, b, c, d}, true, {1, 0}},
        {{a, b, c, d, e}, true, {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.completed.size() << " completed, choice " << k.choice);
        // Each row starts from an empty progress with no choice, so the rows do not depend on each
        // other.
        player().reset();
        for (const LevelID& id : k.completed) complete(id);
        if (k.choice) player().add_choice("talk-3");
        EXPECT_EQ(campaign.find_current_group(), k.current);
    }
}

// How often the profiler saw a scope of that name (anywhere in its tree).
int profiled_calls(const tovre::ProfileNode& node, const std::string& name) {
    // Counts are summed over the whole tree: a child with the name adds its count, and every
    // child's own children are searched as well.
    int calls = 0;
    for (const auto& [child_name, child] : node.children)
        calls += (child_name == name ? child.count : 0) + profiled_calls(child, name);
    return calls;
}

// Entering a group (its tips and lives given to the player) is a step of its
// own under the profiler, once per group entered.
TEST_F(CampaignScreenTest, EnteringANewGroupIsProfiledAsItsOwnStep) {
    write_campaign(chapter(group(3, 4, level("a", game("a"))) + group(2, 5, level("b", game("b")))));
    // The reset and baseline keep scopes recorded before the test's own activation out of the
    // count.
    tovre::reset_profile();
    const std::string scope = "CampaignScreen::on_new_group()";
    const int before = profiled_calls(tovre::profile_root(), scope);
    open_campaign();
    step(2);
    // A level index of -1 means the group is entered with no level chosen. The lives come from the
    // group's second number, 4 here, not from its tips, 3.
    EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, -1));
    EXPECT_EQ(player().progress[0].lives, 4);
    EXPECT_EQ(profiled_calls(tovre::profile_root(), scope), before + 1);
    // Group 0's only level is completed and no level is left current. The campaign is then popped
    // and opened again, so that activation finds group 0 done and enters group 1.
    complete(LevelID(0, 0, 0));
    player().progress[0].current_level = LevelID(0, 0, -1);
    screens().queue_pop_screen();
    step(2);
    open_campaign();
    step(2);
    // Group 1's second number, 5, becomes the lives, and the profiled scope has been counted
    // exactly once more.
    EXPECT_EQ(player().progress[0].current_level, LevelID(0, 1, -1));
    EXPECT_EQ(player().progress[0].lives, 5);
    EXPECT_EQ(profiled_calls(tovre::profile_root(), scope), before + 2);
}

// Each action kind is placed first in a level whose second action is the game "second". After the
// action's screen is finished, every case must arrive at that game with both action indices at 1.
TEST_F(CampaignScreenTest, EveryActionRunsOnItsOwnScreenAndTheLevelGoesOnWhenItEnds) {
    using Screen = tovre::screens::Screen;
    struct Case {
        const char* name;
        std::string action;
        bool modal;             // pushed modal
        bool campaign_enabled;  // the campaign calculates under it
        std::size_t stack;      // while the action's screen is up
        std::function<bool(Screen*)> is_screen;
        std::function<void(Screen*)> finish;
    };
    // stack is 2 for the campaign plus the action's screen. A dialog has its scenery game screen
    // between them, giving 3.
    const Case cases[] = {
        {"dialog", dialog("talk"), true, false, 3, [](Screen* s) { return dynamic_cast<QuestDialogScreen*>(s) != nullptr; },
         [](Screen* s) { static_cast<QuestDialogScreen*>(s)->close(); }},
        {"scenario action", scenario("scene"), true, true, 2,
         [](Screen* s) { return dynamic_cast<ScenarioActionScreen*>(s) != nullptr; },
         [](Screen* s) { static_cast<ScenarioActionScreen*>(s)->close(); }},
        {"comics", comics("data/gui/comics/start"), false, false, 2,
         [](Screen* s) { return dynamic_cast<ComicsScreen*>(s) != nullptr; },
         [](Screen* s) {
             auto* c = static_cast<ComicsScreen*>(s);
             // Pages through the comics for at most 20 pages, or until it reports that it has
             // ended.
             for (int i = 0; i < 20 && !c->ended(); ++i) c->on_next();
         }},
        {"game", game("first"), false, false, 2,
         [](Screen* s) {
             auto* g = dynamic_cast<GameScreen*>(s);
             // The game case must find the campaign level 0-0-0, not a scenery game screen, which
             // has no level id.
             return g && g->desktop().level_info().level_id && *g->desktop().level_info().level_id == LevelID(0, 0, 0);
         },
         [this](Screen*) { win_level(); }},
    };
    write_quests(kQuests);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session makes the rewritten campaign.xml be read again. The player's progress is
        // cleared separately, since it belongs to the remembered profile.
        restart_session();
        player().reset();
        write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", c.action + game("second")))));
        CampaignScreen& campaign = open_campaign();
        campaign.choose_level(0);
        // step(3) lets the first action push its screen. settle covers the game case, whose
        // loading screen must be gone before the top is checked.
        step(3);
        settle();
        Screen* screen = top();
        ASSERT_TRUE(c.is_screen(screen));
        EXPECT_EQ(screen->is_modal(), c.modal);
        EXPECT_EQ(campaign.is_enabled(), c.campaign_enabled);
        EXPECT_EQ(screens().stack().size(), c.stack);
        // Both the screen's and the player's index point at the first action while it runs.
        EXPECT_EQ(campaign.action_index(), 0u);
        EXPECT_EQ(player().action_index(LevelID(0, 0, 0)), 0);
        if (c.stack == 3) {
            // A dialog stands over a game screen of its scenery.
            auto* scenery = dynamic_cast<GameScreen*>(screens().stack()[1]);
            ASSERT_NE(scenery, nullptr);
            // The scenery is a game screen of the hall level with no campaign level id.
            EXPECT_FALSE(scenery->desktop().level_info().level_id);
            EXPECT_EQ(scenery->desktop().level_info().name, levels_path("dialogs/hall"));
        }
        c.finish(screen);
        step(2);
        GameScreen* next = top_game();
        ASSERT_NE(next, nullptr) << "the level's second action";
        EXPECT_EQ(next->desktop().level_info().name, levels_path("second")) << "the level's name has no extension";
        ASSERT_TRUE(next->desktop().level_info().level_id);
        EXPECT_EQ(*next->desktop().level_info().level_id, LevelID(0, 0, 0));
        // The action's screen, and for the dialog its scenery too, are gone, leaving the campaign
        // and the new game screen.
        EXPECT_EQ(screens().stack().size(), 2u) << "the finished screens are gone";
        EXPECT_EQ(campaign.action_index(), 1u);
        EXPECT_EQ(player().action_index(LevelID(0, 0, 0)), 1);
        // The level stays current because its second action has not ended.
        EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, 0));
    }
}

TEST_F(CampaignScreenTest, AMiniGameOpensModalItsCompletionLeadsOnItsCloseBackToTheMap) {
    // The mini-game settings are read from the tests' levels folder; the source's copy is reached
    // through the work folder's "data" link.
    std::filesystem::copy_file("data/logic/levels/mini_games.xml", levels.path("mini_games.xml"));
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", mini_game("pipe") + game("after")))));
    // The same level is ended both ways. Solving it goes through the level-complete notice to the
    // next action; closing it returns to the map with the level left unfinished.
    for (bool solved : {true, false}) {
        SCOPED_TRACE(solved ? "solved" : "closed");
        restart_session();
        player().reset();
        CampaignScreen& campaign = open_campaign();
        campaign.choose_level(0);
        step(3);
        auto* mini = top_as<MiniGameScreen>();
        ASSERT_NE(mini, nullptr);
        EXPECT_TRUE(mini->is_modal());
        EXPECT_EQ(mini->type(), "pipe");
        // The level is already current while the mini-game runs.
        EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, 0));
        if (solved) {
            mini->complete();
            step(2);
            auto* notice = top_as<LevelCompleteScreen>();
            ASSERT_NE(notice, nullptr);
            for (int i = 0; i < 100 && notice->running_effect(); ++i) step();
            ASSERT_NE(notice->button("continue"), nullptr);
            click_at(centre_of(*notice->button("continue")));
            GameScreen* next = top_game();
            ASSERT_NE(next, nullptr) << "the level's next action";
            EXPECT_EQ(next->desktop().level_info().name, levels_path("after"));
            EXPECT_EQ(campaign.action_index(), 1u);
        } else {
            mini->close();
            step(2);
            EXPECT_EQ(top(), &campaign);
            EXPECT_FALSE(campaign.current_level()) << "the level ends where it is";
            // Closing the mini-game leaves no level current in group 0 and the level not
            // completed.
            EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, -1));
            EXPECT_FALSE(player().is_level_completed(LevelID(0, 0, 0)));
        }
    }
}

TEST_F(CampaignScreenTest, ALevelLeftPartWayStartsAgainFromTheActionItWasLeftAt) {
    std::filesystem::copy_file("data/logic/levels/mini_games.xml", levels.path("mini_games.xml"));
    write_campaign(chapter(
        group(3, 3, level("lvl_demo_0_0_0", comics("data/gui/comics/start") + mini_game("pipe") + game("after")))));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(0);
    step(3);
    auto* comics_screen = top_as<ComicsScreen>();
    ASSERT_NE(comics_screen, nullptr) << "the level's first action";
    // Ending the comics moves the stored action index to 1 before the mini-game is closed.
    for (int i = 0; i < 20 && !comics_screen->ended(); ++i) comics_screen->on_next();
    step(3);
    auto* mini = top_as<MiniGameScreen>();
    ASSERT_NE(mini, nullptr) << "the level's second action";
    // The player closes the mini-game: the level is left part way.
    mini->close();
    step(2);
    ASSERT_EQ(top(), &campaign);
    ASSERT_FALSE(campaign.current_level());

    // Choosing the same level again starts from the stored action index 1, so the comics is
    // passed.
    campaign.choose_level(0);
    step(3);
    EXPECT_EQ(top_as<ComicsScreen>(), nullptr) << "the comics seen once is not shown again";
    mini = top_as<MiniGameScreen>();
    ASSERT_NE(mini, nullptr) << "the action the level was left at";
    EXPECT_EQ(campaign.action_index(), 1u);
    EXPECT_EQ(player().action_index(LevelID(0, 0, 0)), 1);
    // Closing the mini-game again ends the test with the campaign on top.
    mini->close();
    step(2);
}

// No mini_games.xml is copied into the levels folder here. The logged message names the type and
// the id demo_pipe_1 that mini_game() writes for every mini-game.
TEST_F(CampaignScreenTest, AMiniGameThatCannotOpenIsLoggedAndPassedOver) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", mini_game("gears") + game("after")))));
    CampaignScreen& campaign = open_campaign();
    // The capture starts after the campaign opens, so it holds only what choosing the level logs.
    varnok_test::LogCapture log;
    campaign.choose_level(0);
    step(2);
    EXPECT_NE(log.text().find("The mini-game \"gears\" (demo_pipe_1) could not be opened: "), std::string::npos)
        << log.text();
    ASSERT_NE(top_game(), nullptr);
    EXPECT_EQ(top_game()->desktop().level_info().name, levels_path("after"));
    // Passing over the mini-game keeps the level current; the next action, the game "after", runs
    // instead.
    EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, 0));
}

TEST_F(CampaignScreenTest, TheLastActionCompletesTheLevelAndItsButtonGoes) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    CampaignScreen& campaign = open_campaign();
    // Both levels have buttons before either is played.
    ASSERT_EQ(campaign.level_buttons().size(), 2u);
    campaign.choose_level(0);
    step(2);
    win_level();
    step(2);
    EXPECT_EQ(top(), &campaign);
    EXPECT_TRUE(player().is_level_completed(LevelID(0, 0, 0)));
    EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, -1));
    EXPECT_FALSE(campaign.current_level());
    ASSERT_EQ(campaign.level_buttons().size(), 1u);
    // The button list only holds levels still to play, but choose_level below takes the level's
    // index in the group: 1 is still lvl_demo_0_0_1 though only one button remains.
    EXPECT_EQ(campaign.level_buttons()[0]->name(), "lvl_demo_0_0_1");

    // Back from a level without winning it: nothing is completed.
    campaign.choose_level(1);
    step(2);
    ASSERT_NE(top_game(), nullptr);
    campaign.on_level_end(true);  // the interface's way back to the map
    step(2);
    EXPECT_EQ(top(), &campaign);
    EXPECT_FALSE(player().is_level_completed(LevelID(0, 0, 1)));
    EXPECT_EQ(player().progress[0].current_level, LevelID(0, 0, -1));
    EXPECT_FALSE(campaign.current_level());
    // The unwon level keeps its button.
    EXPECT_EQ(campaign.level_buttons().size(), 1u);
}

// A won game counts the moment it is won: while its level-complete dialog
// still shows, the player file already has the level's next action (or the
// level completed, when the game was its last action), so a program killed
// on the dialog goes on from there. Closing the dialog then runs the next
// action once.
TEST_F(CampaignScreenTest, AWonGameIsOnDiskWhileItsDialogShows) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a") + comics("data/gui/comics/start")) +
                                           level("lvl_demo_0_0_1", game("b")) + level("lvl_demo_0_0_2", game("c")))));
    CampaignScreen& campaign = open_campaign();
    // The players are saved where the test can read them back.
    varnok_test::TempDir saves;
    const std::string file = saves.path("profiles.dat");
    profiles.open(file);
    // forget is declared after saves, so its destructor runs first, before the saves folder goes.
    // This holds even when an assertion leaves the test early.
    struct Forget {
        tovre::varnok::core::Profiles& list;
        ~Forget() { list.open(""); }
    } forget{profiles};
    // A separate Profiles reads the file back, so what is checked is what was written to disk, not
    // the in-memory player.
    const auto on_disk = [&] {
        tovre::varnok::core::Profiles stored;
        stored.open(file);
        const auto profile = stored.find(controller().session().profile()->name());
        return profile ? profile->campaign_player() : nullptr;
    };
    struct Case {
        std::int32_t level;
        bool completed;          // the game was the level's last action
        std::int32_t next_action;  // stored for the level while the dialog shows
    };
    // Level 0 has a comics after its game, so winning it stores next action 1 and keeps the level
    // current. Level 1 ends with its game, so it is stored as completed, with no level current.
    for (const Case& k : {Case{0, false, 1}, Case{1, true, 0}}) {
        SCOPED_TRACE(k.level);
        const LevelID id(0, 0, k.level);
        campaign.choose_level(k.level);
        step(2);
        LevelCompleteScreen* dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(complete_level(dialog));
        // Read while the dialog is still on top, before "continue" is clicked.
        const auto stored = on_disk();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->is_level_completed(id), k.completed);
        if (k.completed) {
            EXPECT_EQ(stored->progress[0].current_level, LevelID(0, 0, -1));
        } else {
            EXPECT_EQ(stored->action_index(id), k.next_action);
            EXPECT_EQ(stored->progress[0].current_level, id);
        }
        for (int i = 0; i < 100 && dialog->running_effect(); ++i) step();
        click_at(centre_of(*dialog->button("continue")));
        // For level 0 the comics follows the click; for level 1 the campaign is back on top.
        step(3);
        if (!k.completed) {
            // The comics after the game, then the level's end.
            auto* comics_screen = top_as<ComicsScreen>();
            ASSERT_NE(comics_screen, nullptr);
            for (int i = 0; i < 20 && !comics_screen->ended(); ++i) comics_screen->on_next();
            step(3);
        }
        EXPECT_EQ(top(), &campaign);
        EXPECT_TRUE(player().is_level_completed(id));
        EXPECT_FALSE(campaign.current_level());
    }
    // The third level stays to play.
    ASSERT_EQ(campaign.level_buttons().size(), 1u);
    // Only the unplayed third level keeps a button.
    EXPECT_EQ(campaign.level_buttons()[0]->name(), "lvl_demo_0_0_2");
}

TEST_F(CampaignScreenTest, ACampaignLevelIsPreparedUnderTheLevelLoadingScreen) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")))));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(0);
    step(2);
    // After two steps the game screen's first step has queued the loading screen, which is now on
    // top; the game screen is below it at index 1.
    auto* loading = top_as<LevelLoadingScreen>();
    ASSERT_NE(loading, nullptr) << "pushed by the game screen at its first step";
    EXPECT_TRUE(loading->is_modal());
    auto* game = dynamic_cast<GameScreen*>(screens().stack()[1]);
    ASSERT_NE(game, nullptr);
    // The game screen comes back on top once the loading screen is gone.
    settle();
    EXPECT_EQ(top(), game) << "the level plays once its pictures are prepared";
}

// The levels folder is the configuration's and may be an absolute path: its
// levels are played and won like any (what the campaign names stays below
// it: a level name with ".." or an absolute one is refused as the campaign
// is read).
TEST_F(CampaignScreenTest, TheLevelsOfAnAbsoluteLevelsFolderArePlayedAndWon) {
    // An absolute levels folder replaces the fixture's relative "levels"; the desktop then names
    // the level by its absolute path.
    set_app_config("levels/@dir", levels.path());
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(0);
    GameScreen* game = top_game();
    ASSERT_NE(game, nullptr);
    // The level name is levels.path("a"), with no extension, matching the absolute folder set
    // above.
    EXPECT_EQ(game->desktop().level_info().name, levels.path("a"));
    ASSERT_TRUE(game->desktop().game().mission()) << "the level runs";
    win_level();
    step(3);
    EXPECT_EQ(top(), &campaign);
    EXPECT_TRUE(player().is_level_completed({0, 0, 0}));
}

// A level whose placed door has no picture (the objects' pictures are read
// from a copy without it) could never be won: the player is told which
// file is missing, and OK leads back to the map with nothing counted (the
// level neither completed nor failed, nothing autosaved, no time kept).
TEST_F(CampaignScreenTest, ALevelThatCannotBeDrawnIsToldAndLeftWithNothingCounted) {
    namespace fs = std::filesystem;
    // The object pictures are copied and the door's removed, so only the copy lacks it; the
    // configuration below points the object pictures at the copy.
    fs::copy(std::string(VARNOK_SOURCE_DIR) + "/data/gui/objects", levels.path("objects"), fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(levels.path("objects/door_closed.png")));
    set_app_config("data/@objects_images_folder", "levels/objects");
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(0);
    UnplayableLevelScreen* notice = nullptr;
    // The notice is awaited for at most 50 steps. The refused level's game screen stays under it,
    // at index 1.
    for (int i = 0; i < 50 && !(notice = top_as<UnplayableLevelScreen>()); ++i) step();
    ASSERT_NE(notice, nullptr) << "told instead of played";
    // A result of 0 from find requires the message to start with this sentence; more may follow
    // it.
    EXPECT_EQ(notice->message().find("The picture levels/objects/door_closed (.tga, .jpg, .gif, .png, .j2k or .jp2) "
                                     "is missing."),
              0u)
        << notice->message();
    auto* game = dynamic_cast<GameScreen*>(screens().stack()[1]);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->desktop().game().mission()) << "no mission runs";
    EXPECT_FALSE(game->desktop().is_enabled());

    for (int i = 0; i < 100 && notice->running_effect(); ++i) step();
    click_at(centre_of(*notice->button("ok")));
    step(3);
    EXPECT_EQ(top(), &campaign) << "back on the map";
    EXPECT_FALSE(campaign.current_level());
    EXPECT_FALSE(player().is_level_completed({0, 0, 0}));
    // No time is kept for the level and no autosave is made.
    EXPECT_EQ(player().level_time({0, 0, 0}), 0.0f);
    EXPECT_FALSE(session().has_level_autosave(0));
}

// The same refusal for a level resumed from its autosave: the level was
// left for the map with its door drawn, and the door's picture is gone when
// it is chosen again. Told alike, back to the map with nothing counted;
// the autosave stays as it was, to go on once the picture is back.
TEST_F(CampaignScreenTest, ALevelResumedFromItsAutosaveThatCannotBeDrawnIsToldAndLeftWithNothingCounted) {
    namespace fs = std::filesystem;
    fs::copy(std::string(VARNOK_SOURCE_DIR) + "/data/gui/objects", levels.path("objects"), fs::copy_options::recursive);
    set_app_config("data/@objects_images_folder", "levels/objects");
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    CampaignScreen& first = open_campaign();
    first.choose_level(0);
    GameScreen* played = top_game();
    ASSERT_NE(played, nullptr);
    // Ten steps let the mission start before the interface's map button is clicked.
    step(10);
    ASSERT_TRUE(played->desktop().game().mission());
    // "Map": saved and left.
    click_at(centre_of(played->desktop().interface().impl().campaign_button));
    step(3);
    ASSERT_EQ(top(), &first);
    ASSERT_TRUE(session().has_level_autosave(0));
    // The autosave's path as the file system names it.
    std::string autosave = session().level_autosave_path(0);
    // Backslashes in the session's path are turned into '/' so the file can be opened here.
    std::replace(autosave.begin(), autosave.end(), '\\', '/');
    const auto bytes_of = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The autosave's bytes, the level's time and its completion are kept, to show that the refused
    // resume changes none of them.
    const std::string saved = bytes_of(autosave);
    ASSERT_FALSE(saved.empty());
    const float time = player().level_time({0, 0, 0});
    const bool completed = player().is_level_completed({0, 0, 0});

    // The next run lacks the picture.
    restart_session();
    ASSERT_TRUE(fs::remove(levels.path("objects/door_closed.png")));
    CampaignScreen& map = open_campaign();
    map.choose_level(0);
    UnplayableLevelScreen* notice = nullptr;
    for (int i = 0; i < 50 && !(notice = top_as<UnplayableLevelScreen>()); ++i) step();
    ASSERT_NE(notice, nullptr) << "told instead of played";
    EXPECT_EQ(notice->message().find("The picture levels/objects/door_closed (.tga, .jpg, .gif, .png, .j2k or .jp2) "
                                     "is missing."),
              0u)
        << notice->message();
    auto* game = dynamic_cast<GameScreen*>(screens().stack()[1]);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->desktop().game().mission()) << "no mission runs";
    EXPECT_FALSE(game->desktop().is_enabled());
    // The stack is campaign, refused game screen and notice.
    EXPECT_EQ(screens().stack().size(), 3u) << "the notice alone over the level";

    for (int i = 0; i < 100 && notice->running_effect(); ++i) step();
    click_at(centre_of(*notice->button("ok")));
    step(3);
    EXPECT_EQ(top(), &map) << "back on the map";
    EXPECT_EQ(screens().stack().size(), 1u);
    EXPECT_FALSE(map.current_level());
    EXPECT_EQ(player().is_level_completed({0, 0, 0}), completed);
    EXPECT_EQ(player().level_time({0, 0, 0}), time);
    ASSERT_TRUE(session().has_level_autosave(0));
    EXPECT_EQ(bytes_of(autosave), saved) << "the autosave stays as it was";
    // No file with ".bad" added to the autosave's name is left beside it.
    EXPECT_FALSE(fs::exists(autosave + ".bad"));
}

TEST_F(CampaignScreenTest, ADialogWaitsForTheLevelsItNeedsAndTheSwitchSkipsDialogs) {
    write_quests(kQuests);
    // Level 1's dialog needs "0", which the second choose_level shows is met once level 0-0-0 is
    // completed. Level 2 is made of dialogs only.
    write_campaign(chapter(group(3, 3,
                                 level("lvl_demo_0_0_0", game("a")) +
                                     level("lvl_demo_0_0_1", dialog("talk", "0") + game("b")) +
                                     level("lvl_demo_0_0_2", dialog("talk") + dialog("talk")))));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(1);
    step(2);
    // With the need unmet, the level becomes current at action 0 but no screen opens.
    EXPECT_EQ(top(), &campaign) << "level 0 is not completed: nothing opens";
    EXPECT_EQ(screens().stack().size(), 1u);
    ASSERT_TRUE(campaign.current_level());
    EXPECT_EQ(*campaign.current_level(), LevelID(0, 0, 1));
    EXPECT_EQ(campaign.action_index(), 0u);

    complete(LevelID(0, 0, 0));
    campaign.choose_level(1);
    step(2);
    EXPECT_NE(top_as<QuestDialogScreen>(), nullptr) << "the same action, now open";

    restart_session();
    player().reset();
    // Set before the new session's campaign opens; choosing the dialogs-only level then completes
    // it during choose_level itself, before any step.
    set_app_config("debug/@skip_dialogs", "true");
    CampaignScreen& skipping = open_campaign();
    skipping.choose_level(2);
    EXPECT_TRUE(player().is_level_completed(LevelID(0, 0, 2))) << "a level of dialogs only ends at once";
    step(2);
    EXPECT_EQ(top(), &skipping);
    EXPECT_EQ(screens().stack().size(), 1u);
}

TEST_F(CampaignScreenTest, TheCheatCompletesTheChaptersAndGroupsUpToTheStartIndices) {
    // With cheating on, opening the campaign completes every level before chapter 1, group 2. That
    // is all of chapter 0 and chapter 1's groups 0 and 1, while 1-2-0 and chapter 2 stay open.
    set_app_config("debug/@cheating", "true");
    set_app_config("debug/@start_chapter_index", "1");
    set_app_config("debug/@start_group_index", "2");
    const std::string one = level("lvl_demo_0_0_0", game("a"));
    write_campaign(chapter(group(1, 1, one + one) + group(1, 1, one)) +
                   chapter(group(1, 1, one) + group(1, 1, one + one) + group(1, 1, one), "demo_ch1_bg") +
                   chapter(group(1, 1, one), "demo_ch1_bg"));
    CampaignScreen& campaign = open_campaign();
    const LevelID done[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (const LevelID& id : done) EXPECT_TRUE(player().is_level_completed(id)) << id.to_string();
    EXPECT_FALSE(player().is_level_completed(LevelID(1, 2, 0)));
    EXPECT_FALSE(player().is_level_completed(LevelID(2, 0, 0)));
    EXPECT_EQ(campaign.chapter_index(), 1);
    EXPECT_EQ(campaign.group_index(), 2);
}

TEST_F(CampaignScreenTest, AFailedLevelRollsTheGroupBackToHowItWasEntered) {
    write_campaign(chapter(group(4, 2, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")) +
                                           level("lvl_demo_0_0_2", game("c")))));
    // Set before opening, so this play time is part of the progress copied when the group is
    // entered.
    player().progress[0].play_time = 40.0f;
    CampaignScreen& campaign = open_campaign();
    const tovre::varnok::core::GameProgress entered = player().progress[0];
    EXPECT_EQ(entered.current_level, LevelID(0, 0, -1));
    EXPECT_EQ(entered.tips, 4u);
    EXPECT_EQ(entered.lives, 2u);
    // progress[1] holds the copy taken at entry and equals the live progress[0] at this point.
    EXPECT_TRUE(player().progress[1] == entered) << "the copy taken when the group was entered";

    // Each of the first two levels changes the time, the tips and the inventory, and is then won,
    // so the roll-back has something to undo.
    for (int l = 0; l < 2; ++l) {
        campaign.choose_level(l);
        step(2);
        ASSERT_NE(top_game(), nullptr);
        // The game's lives equal the group's second number, 2.
        EXPECT_EQ(top_game()->desktop().game().lives(), entered.lives) << "the level starts with the group's lives";
        player().progress[0].play_time += 30.0f;
        player().progress[0].tips -= 1;
        player().progress[0].inventory.push_back({"key", 1});
        win_level();
        step(2);
    }
    ASSERT_TRUE(player().is_level_completed(LevelID(0, 0, 1)));
    campaign.choose_level(2);
    step(2);
    ASSERT_NE(top_game(), nullptr);
    // The mission-failed dialog's way out: the game screen goes, then the
    // campaign hears of it.
    screens().queue_pop_screen();
    // The pop is queued before on_level_failed_exit is called; both take effect in the following
    // steps.
    campaign.on_level_failed_exit();
    step(2);
    for (int l = 0; l < 3; ++l) EXPECT_FALSE(player().is_level_completed(LevelID(0, 0, l))) << l;
    // The live progress is back to the entered copy: 40 seconds, 4 tips, 2 lives, no added items
    // and no level completed.
    EXPECT_TRUE(player().progress[0] == entered);
    EXPECT_TRUE(player().progress[1] == entered);
    EXPECT_FALSE(campaign.current_level());
    EXPECT_EQ(top(), &campaign);
    EXPECT_EQ(campaign.level_buttons().size(), 3u) << "the whole group comes back";
}

TEST_F(CampaignScreenTest, AtTheEndThePlayTimeGoesIntoTheBestResultsAndTheProgressStartsOver) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", mini_game()))));
    complete(LevelID(0, 0, 0));
    // 123.9 seconds must be stored as best time 123.
    player().progress[0].play_time = 123.9f;
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(1);  // a mini-game without settings is passed over at once
    // Checked right after choose_level, without stepping.
    EXPECT_TRUE(player().is_level_completed(LevelID(0, 0, 1)));
    step(3);
    // The best times are searched by the player's name, since other entries may be listed too.
    const std::vector<tovre::varnok::core::ResultEntry> best = session().best_times(10);
    const auto found = std::find_if(best.begin(), best.end(), [](const auto& e) { return e.name == "Tester"; });
    ASSERT_NE(found, best.end());
    auto* time = dynamic_cast<PlayResult*>(found->result.get());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->value(), 123) << "truncated";
    EXPECT_EQ(player().progress[0].play_time, 0.0f) << "the campaign starts over";
    EXPECT_FALSE(player().is_level_completed(LevelID(0, 0, 0)));
    EXPECT_NE(top_as<BestResultsScreen>(), nullptr);
    EXPECT_FALSE(screens().contains(&campaign)) << "the best results replace the campaign";
}

TEST_F(CampaignScreenTest, LevelButtonsTakeClicksOnlyInTheCampaignMode) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    CampaignScreen& campaign = open_campaign();
    // After 110 steps the button's alpha is checked to be fully opaque.
    step(110);  // faded in
    ASSERT_EQ(campaign.level_buttons().size(), 2u);
    const LevelButton& button = *campaign.level_buttons()[1];
    EXPECT_EQ(button.alpha(), 255.0f);
    const tovre::larkui::IntPoint middle = centre_of(button);
    // Any mode other than 0 must leave the button click without effect; mode 0 is the campaign
    // mode that the test's name refers to.
    player().game_mode = 1;
    click(middle.x, middle.y);
    step(2);
    EXPECT_FALSE(campaign.current_level()) << "another mode: the click does nothing";
    EXPECT_EQ(top(), &campaign);
    player().game_mode = 0;
    click(middle.x, middle.y);
    step(2);
    ASSERT_TRUE(campaign.current_level());
    EXPECT_EQ(*campaign.current_level(), LevelID(0, 0, 1));
    EXPECT_NE(top_game(), nullptr);
}

TEST_F(CampaignScreenTest, TheHoveredLevelNamesItselfCentredOnItsPlace) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")))));
    CampaignScreen& campaign = open_campaign();
    step(110);
    EXPECT_EQ(campaign.chosen_level_text().text(), "");
    const tovre::larkui::IntPoint middle = centre_of(*campaign.level_buttons()[0]);
    move(middle.x, middle.y);
    step();
    const tovre::larkui::TextSpot& text = campaign.chosen_level_text();
    EXPECT_EQ(text.text(), tovre::larkui::Skin::primary()->text("menu/campaign/levels/lvl_demo_0_0_0"));
    EXPECT_NE(text.text(), "menu/campaign/levels/lvl_demo_0_0_0") << "the demo names the level";
    const auto centre = tovre::larkui::Skin::primary()->position("menu/campaign/choosed_level/position_center_by_x");
    // The text is centred horizontally on the skin's point. For example, a centre x of 400 and a
    // width of 120 put the text at x 340, with y taken as is.
    EXPECT_EQ(text.position().x, centre.x - text.width() / 2);
    EXPECT_EQ(text.position().y, centre.y);
    // The pointer is moved away from every button, and the text empties.
    move(5, 5);
    step();
    EXPECT_EQ(campaign.chosen_level_text().text(), "");
}

TEST_F(CampaignScreenTest, TheFirstPlaneStaysInTheFirstChapterAndFadesInTwoSecondsElsewhere) {
    struct Case {
        bool second_chapter;
        int steps;
    };
    // In the first chapter the first plane stays at 255. In the second it falls by 127.5 per
    // second, 255 over two seconds, clamped at 0.
    for (const Case c : {Case{false, 50}, Case{true, 50}, Case{true, 250}}) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.second_chapter << ", " << c.steps << " steps");
        restart_session();
        player().reset();
        write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")))) +
                       chapter(group(3, 3, level("lvl_demo_1_0_0", game("b"))), "demo_ch1_bg"));
        if (c.second_chapter) complete(LevelID(0, 0, 0));
        CampaignScreen& campaign = open_campaign();
        // open_campaign already stepped twice, so steps - 2 makes c.steps steps in all.
        step(c.steps - 2);
        EXPECT_EQ(campaign.chapter_index(), c.second_chapter ? 1 : 0);
        float expected = 255.0f;
        // The expectation repeats the per-step decrease using the screens' frame time. With 20 ms
        // frames, each step removes 2.55: 50 steps leave 127.5, and 250 steps hit the clamp at 0.
        const float dt = float(screens().frame_time_ms()) * 0.001f;
        if (c.second_chapter)
            for (int i = 0; i < c.steps; ++i) expected = std::max(0.0f, expected - dt * 127.5f);
        EXPECT_FLOAT_EQ(campaign.first_plane_alpha(), expected);
    }
}

TEST_F(CampaignScreenTest, TheCompletedLevelsAreLoggedInUtf8AtEveryActivation) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")))));
    complete(LevelID(0, 0, 1));
    // level_time returns a reference, so the time logged for 0-0-1 is set directly.
    player().level_time(LevelID(0, 0, 1)) = 12.5f;
    varnok_test::LogCapture log;
    open_campaign();
    const std::string text = log.text();
    // The expected heading and line are given as escaped UTF-8 bytes, so the log must carry them
    // unchanged.
    EXPECT_NE(text.find("\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 "
                        "\xD1\x83\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBD\xD0\xB8:"),
              std::string::npos)
        << text;
    // The completed level's line starts with a tab and ends with its time, 12.5.
    EXPECT_NE(text.find("\t\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C 0-0-1 "
                        "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD \xD0\xB7\xD0\xB0 "
                        "\xD0\xB2\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F: 12.5"),
              std::string::npos)
        << text;
    // Level 0-0-0 is not completed and must not appear at all.
    EXPECT_EQ(text.find("0-0-0"), std::string::npos) << "only completed levels";
}

// Each line of the list is an entry of its own, named by its channel.
TEST_F(CampaignScreenTest, EveryCompletedLevelIsALogLineOfItsOwnWithTheChannelsName) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) + level("lvl_demo_0_0_1", game("b")) +
                                           level("lvl_demo_0_0_2", game("c")))));
    complete(LevelID(0, 0, 0));
    complete(LevelID(0, 0, 2));
    varnok_test::LogCapture log;
    open_campaign();
    const std::string text = log.text();
    std::vector<std::string> listed;
    std::size_t start = 0;
    // The capture is split at newlines. A line lists a level when it holds the id followed by a
    // space.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        for (const char* id : {"0-0-0", "0-0-1", "0-0-2"}) {
            if (line.find(std::string(id) + " ") == std::string::npos) continue;
            listed.push_back(id);
            // rfind with position 0 returns 0 only when the line starts with the prefix: the
            // channel in brackets, then the tab.
            EXPECT_EQ(line.rfind("[Varnok.Campaign] \t\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C " +
                                     std::string(id) + " ",
                                 0),
                      0u)
                << line;
        }
    }
    // Listed at the campaign's activation, which may come more than once.
    ASSERT_FALSE(listed.empty()) << text;
    // Activation may list the levels more than once, so the ids alternate 0-0-0, 0-0-2 across
    // repeats, and 0-0-1 never shows.
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], i % 2 ? "0-0-2" : "0-0-0") << text;
}

TEST_F(CampaignScreenTest, AChoiceOpensItsGroupWhoseFirstLevelStartsOnceTheDialogsLevelEnds) {
    write_quests(R"(<q><sub_quests><talk><dialog>
        <question talker="keeper" text="Help?"><answer text="No."/><answer text="Yes."/></question>
      </dialog></talk></sub_quests></q>)");
    // The second group opens only with the choice "talk-1", which choosing the second answer,
    // index 1, records.
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", dialog("talk") + game("a"))) +
                           group(2, 2, level("lvl_demo_0_1_0", game("b")), "talk-1")));
    CampaignScreen& campaign = open_campaign();
    campaign.choose_level(0);
    step(40);
    auto* talk = top_as<QuestDialogScreen>();
    ASSERT_NE(talk, nullptr);
    ASSERT_EQ(talk->root_page().buttons().size(), 2u);
    // The answer is chosen through the root page directly rather than by clicking its button.
    talk->root_page().on_answer_chosen(*talk->sub_quest().dialog()->items[0].question->answers[1]);
    step(3);
    EXPECT_TRUE(player().has_choice("talk-1"));
    GameScreen* game = top_game();
    ASSERT_NE(game, nullptr) << "the dialog's level goes on first";
    EXPECT_EQ(game->desktop().level_info().name, levels_path("a"));
    // The choice stays pending until the dialog's level is won. Only then does the campaign move
    // to group 1 and start its first level without a click.
    EXPECT_TRUE(campaign.choice_pending());
    win_level();
    step(3);
    EXPECT_TRUE(player().is_level_completed(LevelID(0, 0, 0)));
    EXPECT_FALSE(campaign.choice_pending());
    EXPECT_EQ(campaign.group_index(), 1) << "the group the choice opened";
    game = top_game();
    ASSERT_NE(game, nullptr) << "its first level starts at once";
    EXPECT_EQ(game->desktop().level_info().name, levels_path("b"));
}

TEST_F(CampaignScreenTest, TheBackButtonOpensTheBreakDialogWhoseExitLeavesTheCampaign) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")))));
    CampaignScreen& campaign = open_campaign();
    struct Case {
        GameBreakScreen::ButtonId button;
        bool campaign_stays;
    };
    // Resume and options leave the campaign on the stack; exit removes it.
    for (const Case c : {Case{GameBreakScreen::resume, true}, Case{GameBreakScreen::options, true},
                         Case{GameBreakScreen::exit, false}}) {
        SCOPED_TRACE(int(c.button));
        click_at(centre_of(campaign.back_button()));
        step(30);
        ASSERT_NE(top_as<GameBreakScreen>(), nullptr);
        // The break dialog's result is given to the campaign directly instead of clicking a
        // button.
        campaign.on_game_break_result(c.button);
        step(2);
        // Options pushes its own screen, which is popped so the next case starts from the
        // campaign.
        if (c.button == GameBreakScreen::options) {
            EXPECT_NE(top_as<tovre::varnok::gui::OptionsScreen>(), nullptr);
            screens().queue_pop_screen();
            step(2);
        }
        EXPECT_EQ(screens().contains(&campaign), c.campaign_stays);
    }
}

// With one bracket picture missing, the other still shows beside the lit
// back button (the demo brackets are 22 x 54; the button is 200 x 40 at
// (34, 548)).
TEST_F(CampaignScreenTest, TheBackButtonShowsTheBracketWhosePictureIsThere) {
    namespace fs = std::filesystem;
    // The links down to the buttons' folder become folders of links, so
    // that one picture can be taken away.
    fs::path folder = fs::current_path();
    // Each of data, gui and buttons is a link to the source in turn. Each is replaced by a real
    // folder of links to its entries, so removing a picture touches only the work folder. folder
    // grows one part per pass.
    for (const char* part : {"data", "gui", "buttons"}) {
        folder /= part;
        const fs::path target = fs::read_symlink(folder);
        fs::remove(folder);
        fs::create_directory(folder);
        for (const fs::directory_entry& e : fs::directory_iterator(target))
            fs::create_symlink(e.path(), folder / e.path().filename());
    }
    const fs::path pictures = fs::path(VARNOK_SOURCE_DIR) / "data/gui/buttons";
    // Pixels of the left and the right bracket's outer stroke (6 from its
    // outer side) that the lit button changes clearly (the opening's fade
    // may still move the background by a unit).
    const auto lit_brackets = [&](CampaignScreen& campaign) {
        // The pointer first rests away from the back button so the frame before the hover is
        // unlit.
        move(400, 300);
        step(30);
        // The frame is 800 by 600 32-bit pixels, copied before the hover to compare against.
        const std::vector<uint32_t> before(frame.get_bits(), frame.get_bits() + 800 * 600);
        const tovre::larkui::IntPoint back = centre_of(campaign.back_button());
        move(back.x, back.y);
        step(2);
        EXPECT_TRUE(campaign.back_button().is_activated());
        const auto changed = [&](int x, int y) {
            const uint32_t a = frame.get_bits()[y * 800 + x], b = before[size_t(y) * 800 + size_t(x)];
            int most = 0;
            // The largest change of the three low bytes' channels must exceed 16, above the
            // one-unit drift of the fade.
            for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            return most > 16 ? 1 : 0;
        };
        std::pair<int, int> count{0, 0};
        // Rows 541 to 594 are the brackets' 54 rows, centred on the 40-row button at y 548.
        // Columns 14 to 21 and 246 to 253 lie in the 22-wide brackets just left of x 34 and right
        // of x 233.
        for (int y = 541; y < 595; ++y) {
            for (int x = 14; x < 22; ++x) count.first += changed(x, y);
            for (int x = 246; x < 254; ++x) count.second += changed(x, y);
        }
        return count;
    };
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")))));
    // Each case removes both links and restores only the bracket that is not the missing one.
    for (const char* missing : {"campaign-bracket-left.png", "campaign-bracket-right.png"}) {
        SCOPED_TRACE(missing);
        restart_session();
        // A skin of its own, whose picture cache has not yet seen the brackets.
        load_demo_skins();
        tovre::larkui::Skin::primary()->load_resources("Common");
        for (const char* name : {"campaign-bracket-left.png", "campaign-bracket-right.png"}) {
            fs::remove(folder / name);
            if (std::string(name) != missing) fs::create_symlink(pictures / name, folder / name);
        }
        // More than 20 changed pixels counts as a shown bracket; the missing bracket's columns
        // must not change at all.
        const auto [left, right] = lit_brackets(open_campaign());
        const bool left_there = std::string(missing) != "campaign-bracket-left.png";
        EXPECT_EQ(left > 20, left_there) << left;
        EXPECT_EQ(right > 20, !left_there) << right;
        EXPECT_EQ(left_there ? right : left, 0);
    }
}

TEST_F(CampaignScreenTest, ResumingRunsTheRememberedActionOfTheRememberedLevelWithTheMapHidden) {
    write_campaign(chapter(group(3, 3, level("lvl_demo_0_0_0", game("a")) +
                                           level("lvl_demo_0_0_1", comics("data/gui/comics/start") + game("b")))));
    // The remembered level 0-0-1 at action 1 skips its comics.
    player().progress[0].current_level = LevelID(0, 0, 1);
    player().set_action_index(LevelID(0, 0, 1), 1);
    player().progress[0].lives = 3;  // as the group gave them (without lives the level fails at once)
    // The campaign opens resuming and runs the remembered action straight away; afterwards nothing
    // is left pending.
    CampaignScreen& campaign = open_campaign(true);
    EXPECT_FALSE(campaign.resume_pending());
    EXPECT_FALSE(campaign.control().is_shown()) << "hidden while the level runs";
    GameScreen* game = top_game();
    ASSERT_NE(game, nullptr) << "the remembered action: the game, not the comics";
    EXPECT_EQ(game->desktop().level_info().name, levels_path("b"));
    EXPECT_EQ(game->desktop().game().lives(), 3u) << "the remembered progress's lives";
    win_level();
    step(2);
    EXPECT_EQ(top(), &campaign);
    EXPECT_TRUE(campaign.control().is_shown()) << "shown again at the next activation";
    EXPECT_TRUE(player().is_level_completed(LevelID(0, 0, 1)));

    key(27);
    step(2);
    EXPECT_FALSE(screens().contains(&campaign)) << "Escape leaves the campaign";
}

// Names from the campaign file that become paths are refused; the quest
// parts a dialog needs are checked before it opens.
TEST_F(CampaignScreenTest, BadNamesAndMissingQuestsAreLoggedAndPassedOver) {
    struct Case {
        const char* name;
        std::string quests;
        std::string chapters;
        const char* logged;
    };
    const std::string quests = kQuests;
    // Each bad entry sits in the level's first action or in a chapter or button name, followed by
    // game a. Every case must therefore still reach game a after the refusal is logged.
    const Case cases[] = {
        {"no quest q", "<other/>", chapter(group(1, 1, level("lvl_demo_0_0_0", dialog("talk") + game("a")))),
         "has no quest \"q\""},
        {"no such sub-quest", quests, chapter(group(1, 1, level("lvl_demo_0_0_0", dialog("nobody") + game("a")))),
         "No sub-quest \"nobody\""},
        {"scenario picture outside the data", quests,
         chapter(group(1, 1, level("lvl_demo_0_0_0", scenario("scene", "../../etc/passwd") + game("a")))),
         "Refused the scenario picture"},
        {"comics folder outside the data", quests,
         chapter(group(1, 1, level("lvl_demo_0_0_0", comics("/etc") + game("a")))), "Refused the comics folder"},
        {"chapter picture outside the data", quests,
         chapter(group(1, 1, level("lvl_demo_0_0_0", game("a"))), "../../secret"), "Refused the chapter background"},
        {"button picture outside the data", quests, chapter(group(1, 1, level("../../evil", game("a")))),
         "Refused the level button id"},
    };
    // Every case starts a new session, so the rewritten quests and campaign are read again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_session();
        player().reset();
        write_quests(c.quests);
        write_campaign(c.chapters);
        varnok_test::LogCapture log;
        CampaignScreen& campaign = open_campaign();
        campaign.choose_level(0);
        step(3);
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        GameScreen* game = top_game();
        ASSERT_NE(game, nullptr) << "the level goes on with its game";
        EXPECT_EQ(game->desktop().level_info().name, levels_path("a"));
    }
}

}  // namespace
