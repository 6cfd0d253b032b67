// The campaign's progression rules walked without any screen over the demo
// campaign (data/logic/levels): a player goes from the first level to the
// campaign's end, each group giving its tips and lives; the profile file on
// disk holds every change of the progress as soon as it is made, so a run
// killed at any moment resumes where it was; a dialog waits for the levels
// it needs; a lost game rolls its group back; the debug cheat opens later
// groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/level_action.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "core_test_support.h"
#include "tests/common/temp_dir.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

const std::string kDemoLevels = std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels";

// The completed levels of a player, as "c-g-l" texts.
std::set<std::string> completed_level_names(const Campaign& campaign, CampaignPlayer& p) {
    std::set<std::string> done;
    for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c)
        for (std::uint32_t g = 0; g < campaign.chapter(c).num_groups(); ++g)
            for (std::uint32_t l = 0; l < campaign.chapter(c).group(g).num_levels(); ++l) {
                const LevelID id{std::int32_t(c), std::int32_t(g), std::int32_t(l)};
                if (p.is_level_completed(id)) done.insert(id.to_string());
            }
    return done;
}

// One run of the program: the profile list, the session and the rules over
// the demo campaign, with the player "Ann" chosen (made on the first run).
struct ProgramRun {
    Profiles profiles;
    std::unique_ptr<SingleSession> session;
    std::unique_ptr<CampaignProgression> rules;

    ProgramRun() {
        profiles.open(profiles_file_path());
        session = std::make_unique<SingleSession>(&profiles);
        if (!profiles.contains("Ann")) profiles.add(boost::make_shared<Profile>("Ann"));
        session->set_profile(profiles.find("Ann"));
        rules = std::make_unique<CampaignProgression>(*session);
    }
    CampaignPlayer& player() { return *session->profile()->campaign_player(); }
};

struct CampaignProgressionTest : ::testing::Test {
    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), kDemoLevels};
    FixedGuids guids;

    // The player as the profile file holds it now.
    boost::shared_ptr<CampaignPlayer> on_disk() {
        Profiles reread;
        reread.open(profiles_file_path());
        const auto profile = reread.find("Ann");
        return profile ? profile->campaign_player() : nullptr;
    }

    // The progress the rules promise to have written: completed levels,
    // choices, the next actions, the current level, tips and lives.
    void expect_saved(ProgramRun& run, const std::string& when) {
        SCOPED_TRACE(when);
        const auto stored = on_disk();
        ASSERT_TRUE(stored);
        CampaignPlayer& p = run.player();
        const Campaign& campaign = run.session->campaign();
        EXPECT_EQ(completed_level_names(campaign, *stored), completed_level_names(campaign, p));
        EXPECT_EQ(stored->choices, p.choices);
        EXPECT_EQ(stored->action_group, p.action_group);
        EXPECT_EQ(stored->action_indices, p.action_indices);
        EXPECT_EQ(stored->progress[0].current_level, p.progress[0].current_level);
        EXPECT_EQ(stored->progress[0].tips, p.progress[0].tips);
        EXPECT_EQ(stored->progress[0].lives, p.progress[0].lives);
        EXPECT_EQ(stored->progress[1], p.progress[1]);
    }

    // Plays as the campaign screen does: the first open level of the
    // current group, each action run and ended (a dialog answered with its
    // fourth answer, which the demo's next group requires; a game won after
    // 30 s with one foul), until `budget` actions have been started (the
    // last is then left running, as when the program is killed in it).
    // Every step's promise of a save is checked against the file. True when
    // the campaign ended.
    bool walk(ProgramRun& run, std::vector<std::string>& log, int budget) {
        CampaignProgression& rules = *run.rules;
        for (;;) {
            if (!rules.update_current_group()) {
                EXPECT_TRUE(rules.finish_campaign());
                expect_saved(run, "the campaign's end");
                return true;
            }
            expect_saved(run, "the group " + std::to_string(rules.chapter_index()) + "-" +
                                  std::to_string(rules.group_index()));
            std::int32_t level = 0;
            while (!rules.level_open(level)) ++level;
            rules.choose_level(level);
            for (;;) {
                const CampaignStep step = rules.next_step();
                if (step.kind == CampaignStep::level_completed) {
                    expect_saved(run, "the level's end");
                    break;
                }
                if (step.kind != CampaignStep::run_action) {
                    ADD_FAILURE() << "step " << step.kind << " in the level " << level;
                    return false;
                }
                if (budget-- == 0) return false;
                const LevelActionDescriptor& a = *step.action;
                CampaignPlayer& p = run.player();
                switch (a.type) {
                case level_action_dialog: {
                    const std::string id = a.data_as<LevelActionData_Dialog>()->id;
                    log.push_back("dialog " + id);
                    rules.choice_made(id + "-3");
                    expect_saved(run, "the answer");
                    break;
                }
                case level_action_scenario_action:
                    log.push_back("scenario " + a.data_as<LevelActionData_ScenarioAction>()->image);
                    break;
                case level_action_mini_game:
                    log.push_back("mini " + a.data_as<LevelActionData_MiniGame>()->mini_game_type);
                    EXPECT_EQ(p.progress[0].current_level, *rules.current_level());
                    break;
                case level_action_game:
                    EXPECT_EQ(p.progress[0].current_level, *rules.current_level());
                    log.push_back("game " + a.data_as<LevelActionData_Game>()->fname + " tips " +
                                  std::to_string(p.progress[0].tips) + " lives " +
                                  std::to_string(p.progress[0].lives));
                    p.level_time(*rules.current_level()) += 30.0f;
                    p.progress[0].play_time += 30.0f;
                    p.progress[0].lives -= 1;
                    break;
                case level_action_comics:
                    log.push_back("comics " + a.data_as<LevelActionData_Comics>()->images_folder);
                    break;
                default:
                    ADD_FAILURE() << "unknown action type " << a.type;
                }
                const bool last =
                    rules.action_index() + 1 >= run.session->campaign().level(*rules.current_level()).actions.size();
                rules.action_done();
                // What the action changed is on disk at once; after the
                // level's last one (a won game among them) the level is
                // completed there before the next step is asked for.
                expect_saved(run, "after " + log.back());
                if (const auto stored = last ? on_disk() : nullptr) {
                    EXPECT_TRUE(stored->is_level_completed(*rules.current_level())) << log.back();
                    EXPECT_EQ(stored->progress[0].current_level.level(), -1) << log.back();
                }
            }
            // A quest answer brings the group it opened.
            rules.take_choice();
        }
    }
};

TEST_F(CampaignProgressionTest, TheDemoCampaignIsWalkedFromItsFirstLevelToItsEndAndEveryStepIsOnDisk) {
    std::vector<std::string> log;
    {
        ProgramRun run;
        ASSERT_TRUE(walk(run, log, 1000));
        // The end: the play time (eight games of 30 s) is the best time of
        // the player, whose progress starts over (and is saved so).
        const auto best = run.session->best_times(1);
        ASSERT_EQ(best.size(), 1u);
        EXPECT_EQ(best[0].name, "Ann");
        const auto* time = dynamic_cast<const PlayResult*>(best[0].result.get());
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->value(), 240);
        EXPECT_TRUE(completed_level_names(run.session->campaign(), run.player()).empty());
        EXPECT_FLOAT_EQ(run.player().progress[0].play_time, 0.0f);
        EXPECT_TRUE(run.player().choices.empty());
        EXPECT_EQ(run.rules->find_current_group(), std::make_pair(0, 0));
    }
    EXPECT_EQ(log, (std::vector<std::string>{
                       "comics data/gui/comics/demo_intro",
                       "game demo_by_title.xml tips 3 lives 3",
                       "dialog q_demo_keeper",
                       "game demo_by_image_contour.xml tips 3 lives 2",
                       "scenario data/gui/scenario/demo_scene_1",
                       "game demo_by_image_icon.xml tips 2 lives 3",
                       "mini pipe",
                       "game demo_by_image_part.xml tips 2 lives 2",
                       "game demo_dark.xml tips 2 lives 1",
                       "mini puzzle",
                       "game demo_by_keys.xml tips 3 lives 2",
                       "mini gears",
                       "game demo_pairs.xml tips 3 lives 1",
                       "mini glide",
                       "game demo_differences.xml tips 3 lives 0",
                       "comics data/gui/comics/demo_end",
                   }));
}

// A run killed in the middle of any action leaves the file as the last
// change wrote it: the next run goes on with that action, and the walk ends
// as an unbroken one does.
TEST_F(CampaignProgressionTest, ARunKilledInAnyActionGoesOnWhereItWas) {
    std::vector<std::string> whole;
    {
        ProgramRun run;
        ASSERT_TRUE(walk(run, whole, 1000));
    }
    for (int killed_at : {1, 2, 3, 6, 7, 15}) {
        SCOPED_TRACE("killed in action " + std::to_string(killed_at));
        std::filesystem::remove_all(dir.path("saves"));
        std::vector<std::string> log;
        std::string left;
        {
            ProgramRun run;
            ASSERT_FALSE(walk(run, log, killed_at));
            // What the kill leaves: the file as it is now (the list saves
            // itself again when it is dropped, which a kill never does).
            left = read_file(profiles_file_path());
        }
        write_file(profiles_file_path(), left);
        // The killed action (not logged) runs again, then the rest.
        ProgramRun next;
        ASSERT_TRUE(walk(next, log, 1000));
        EXPECT_EQ(log, whole);
    }
}

TEST_F(CampaignProgressionTest, ADialogWaitsForTheLevelsItNeeds) {
    ProgramRun run;
    CampaignProgression& rules = *run.rules;
    ASSERT_TRUE(rules.update_current_group());
    // The keeper's dialog opens once the group's first level is completed.
    rules.choose_level(1);
    CampaignStep step = rules.next_step();
    EXPECT_EQ(step.kind, CampaignStep::wait);
    ASSERT_NE(step.action, nullptr);
    EXPECT_EQ(step.action->type, level_action_dialog);
    ASSERT_TRUE(rules.current_level());
    EXPECT_EQ(*rules.current_level(), LevelID(0, 0, 1));
    EXPECT_EQ(rules.action_index(), 0u);
    EXPECT_FALSE(run.player().is_level_completed(LevelID(0, 0, 1)));

    run.player().set_level_result(LevelID(0, 0, 0), boost::make_shared<PlayResult>(0));
    step = rules.next_step();
    EXPECT_EQ(step.kind, CampaignStep::run_action);
    EXPECT_EQ(step.action->type, level_action_dialog);
}

TEST_F(CampaignProgressionTest, ALostGameRollsTheGroupBackToHowItWasEnteredAndSavesIt) {
    ProgramRun run;
    CampaignProgression& rules = *run.rules;
    CampaignPlayer& p = run.player();
    // The first group done, the keeper answered: the second group.
    p.set_level_result(LevelID(0, 0, 0), boost::make_shared<PlayResult>(0));
    p.set_level_result(LevelID(0, 0, 1), boost::make_shared<PlayResult>(0));
    rules.choice_made("q_demo_keeper-3");
    ASSERT_TRUE(rules.take_choice());
    ASSERT_TRUE(rules.update_current_group());
    EXPECT_EQ(rules.find_current_group(), std::make_pair(0, 1));
    EXPECT_EQ(p.progress[0].tips, 2u);
    EXPECT_EQ(p.progress[0].lives, 3u);
    EXPECT_EQ(p.progress[1], p.progress[0]);
    // Its first level won with a foul, the second one lost.
    p.set_level_result(LevelID(0, 1, 0), boost::make_shared<PlayResult>(0));
    p.progress[0].lives = 1;
    p.progress[0].play_time = 50.0f;
    rules.choose_level(1);
    ASSERT_EQ(rules.next_step().kind, CampaignStep::run_action);
    rules.level_failed();
    EXPECT_FALSE(rules.current_level());
    EXPECT_FALSE(p.is_level_completed(LevelID(0, 1, 0)));
    EXPECT_TRUE(p.is_level_completed(LevelID(0, 0, 0)));
    EXPECT_EQ(p.progress[0], p.progress[1]);
    EXPECT_EQ(p.progress[0].lives, 3u);
    expect_saved(run, "the roll-back");
}

TEST_F(CampaignProgressionTest, TheCheatCompletesTheGroupsBeforeTheStartGroup) {
    ProgramRun run;
    CampaignProgression& rules = *run.rules;
    rules.complete_groups_before(0, 1);
    EXPECT_EQ(completed_level_names(run.session->campaign(), run.player()),
              (std::set<std::string>{"0-0-0", "0-0-1"}));
    // The second group still needs the keeper's answer: the first chapter's
    // groups, then the second chapter's first.
    rules.complete_groups_before(1, 0);
    EXPECT_EQ(completed_level_names(run.session->campaign(), run.player()).size(), 5u);
    ASSERT_TRUE(rules.update_current_group());
    EXPECT_EQ(rules.chapter_index(), 1);
    EXPECT_EQ(rules.group_index(), 0);
    EXPECT_EQ(run.player().progress[0].current_level, LevelID(1, 0, -1));
    EXPECT_EQ(run.player().progress[0].lives, 2u);
}

}  // namespace
