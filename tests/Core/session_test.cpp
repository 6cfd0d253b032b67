// The session: current player, best times with the skin's defaults, the
// statistics content, autosave locations and their removal, and a player
// walking the campaign fixture from its first level to its end.
#include <gtest/gtest.h>

#include "tests/common/campaign_walk.h"

#include <boost/make_shared.hpp>
#include <filesystem>
#include <map>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/level_action.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/skin_values.h"
#include "Core/stats_file.h"
#include "logic/data/objs_data_reader.h"
#include "core_test_support.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"
#include "tovre/file.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;
namespace fs = std::filesystem;

// The skin's default best times, as the best-results screen's skin holds them.
class StandInSkin : public SkinValues {
public:
    std::map<std::string, std::int32_t> times;
    std::map<std::string, std::string> texts;
    bool has_attribute(const std::string& path, const std::string& attribute) const override {
        return attribute == "time" && times.count(path);
    }
    std::int32_t get_int(const std::string& path, const std::string&) const override { return times.at(path); }
    std::string text(const std::string& key) const override {
        auto it = texts.find(key);
        return it == texts.end() ? key : it->second;
    }
};

struct SessionFixture : ::testing::Test {
    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), fixture_levels()};
    FixedGuids guids;
};

using SessionTest = SessionFixture;

TEST_F(SessionTest, CurrentPlayer) {
    Profiles profiles;
    profiles.open(profiles_file_path());
    SingleSession session(&profiles);
    EXPECT_EQ(session.profiles(), &profiles);
    EXPECT_EQ(session.last_profile_name(), "");
    EXPECT_FALSE(session.has_profile());
    EXPECT_EQ(session.campaign().num_chapters(), 2u);
    EXPECT_EQ(session.game_action_listeners().size(0), 0u);

    auto ann = boost::make_shared<Profile>("Ann");
    profiles.add(ann);
    session.set_profile(ann);
    EXPECT_TRUE(session.has_profile());
    EXPECT_EQ(session.profile(), ann);
    EXPECT_EQ(session.last_profile_name(), "Ann");
    ASSERT_TRUE(ann->has_campaign_player());
    EXPECT_EQ(ann->campaign_player()->progress[0].inventory, (std::vector<InventoryItem>{{"torch", 1}}));
    // The new player was saved with the list.
    Profiles saved;
    saved.open(profiles_file_path());
    ASSERT_EQ(saved.count(), 1u);
    EXPECT_TRUE(saved.at(0)->has_campaign_player());

    // A player with progress: the list is not written again.
    fs::remove(profiles_file_path());
    session.reset_profile();
    EXPECT_FALSE(session.has_profile());
    session.set_profile(ann);
    EXPECT_FALSE(fs::exists(profiles_file_path()));
    // An empty pointer leaves the last name alone.
    session.set_profile(nullptr);
    EXPECT_FALSE(session.has_profile());
    EXPECT_EQ(session.last_profile_name(), "Ann");
}

TEST_F(SessionTest, DefaultBestTimesFromTheSkin) {
    Profiles profiles;
    SingleSession session(&profiles);
    session.load_default_best_times();  // no skin: nothing
    EXPECT_TRUE(session.best_times(10).empty());

    StandInSkin skin;
    skin.times["menu/best-results/default/player1"] = 300;
    skin.times["menu/best-results/default/player2"] = 200;
    skin.times["menu/best-results/default/player4"] = 100;
    skin.texts["menu/best-results/default/player1"] = "Arthur";
    SkinValues* previous = set_primary_skin_values(&skin);
    session.load_default_best_times();
    set_primary_skin_values(previous);
    auto lines = session.best_times(10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "menu/best-results/default/player2");
    EXPECT_EQ(dynamic_cast<const PlayResult&>(*lines[0].result).value(), 200);
    EXPECT_EQ(lines[1].name, "Arthur");
    // Not written for themselves (they come back whenever the table is
    // empty); with a player's line, kept in the results file under the
    // best-times key.
    EXPECT_FALSE(ResultsManager(results_file_path(), 10).load());
    session.add_best_time(ResultEntry("Vera", boost::make_shared<PlayResult>(150)));
    ResultsManager file(results_file_path(), 10);
    EXPECT_EQ(file.entries(best_times_key, 10).size(), 3u);
    EXPECT_EQ(std::string(best_times_key), "A7CCE641-3829-4cbb-B7FA-0FEA98260907");

    // A full table: a line behind the tenth is not kept.
    for (int t = 1; t <= 7; ++t) session.add_best_time(ResultEntry("p", boost::make_shared<PlayResult>(t)));
    EXPECT_EQ(session.add_best_time(ResultEntry("late", boost::make_shared<PlayResult>(1000))), 0);
    EXPECT_EQ(session.best_times(10).size(), 10u);
    EXPECT_EQ(session.best_times(3).size(), 3u);
}

TEST_F(SessionTest, StatisticsContent) {
    Profiles profiles;
    SingleSession session(&profiles);
    MemOut w;
    session.write_stats(w.out);
    MemOut record;
    write_stats_record(record.out, Stats());
    EXPECT_EQ(hex(w.bytes()), hex(u8(0) + record.bytes() + le32(0)));

    session.stats().counter = 4;
    session.stats_by_name()["x"].stored_int = 9;
    MemOut filled;
    session.write_stats(filled.out);
    SingleSession other(&profiles);
    other.stats_by_name()["stale"];
    MemIn r(filled.bytes());
    other.read_stats(r.in);
    EXPECT_EQ(other.stats().counter, 4);
    ASSERT_EQ(other.stats_by_name().size(), 1u);
    EXPECT_EQ(other.stats_by_name()["x"].stored_int, 9);

    MemIn damaged(filled.bytes().substr(0, 100));
    EXPECT_THROW(other.read_stats(damaged.in), tovre::io::Failure);
}

TEST_F(SessionTest, AutosaveLocations) {
    Profiles profiles;
    profiles.open(profiles_file_path());
    SingleSession session(&profiles);
    EXPECT_FALSE(session.has_level_autosave(1));
    EXPECT_THROW(session.level_autosave_path(1), std::logic_error);
    session.remove_profile_autosaves();  // no player: nothing

    set_user_folder(dir.path() + "\\");
    auto ann = boost::make_shared<Profile>("Ann");
    session.set_profile(ann);
    auto player = ann->campaign_player();
    const std::string key = player->save_key();
    EXPECT_EQ(session.level_autosave_path(3), dir.path() + "\\saves\\autosave/" + key + "/level3");
    EXPECT_EQ(session.level_autosave_path(-1), dir.path() + "\\saves\\autosave/" + key + "/level-1");
    player->game_mode = 1;
    EXPECT_EQ(session.level_autosave_path(3), dir.path() + "\\saves\\autosave/" + key + "S/level3");
    player->game_mode = 0;

    session.remove_profile_autosaves();  // nothing there yet
    write_file(dir.path("saves/autosave/" + key + "/level3"), "x");
    write_file(dir.path("saves/autosave/" + key + "/temp"), "y");
    EXPECT_TRUE(session.has_level_autosave(3));
    EXPECT_FALSE(session.has_level_autosave(4));

    // A link inside the folder is removed as a link; what it points to stays.
    write_file(dir.path("outside/keep.txt"), "keep");
    fs::create_directory_symlink(dir.path("outside"), dir.path("saves/autosave/" + key + "/link"));
    session.remove_profile_autosaves();
    EXPECT_FALSE(fs::exists(dir.path("saves/autosave/" + key)));
    EXPECT_EQ(read_file(dir.path("outside/keep.txt")), "keep");
    EXPECT_TRUE(fs::exists(dir.path("saves/autosave")));
}

TEST_F(SessionTest, AutosaveRemovalNeverFollowsLinks) {
    Profiles profiles;
    profiles.open(profiles_file_path());
    SingleSession session(&profiles);
    auto ann = boost::make_shared<Profile>("Ann");
    session.set_profile(ann);
    const std::string key = ann->campaign_player()->save_key();
    write_file(dir.path("outside/keep.txt"), "keep");

    // The player's folder itself is a link.
    fs::create_directories(dir.path("saves/autosave"));
    fs::create_directory_symlink(dir.path("outside"), dir.path("saves/autosave/" + key));
    session.remove_profile_autosaves();
    EXPECT_EQ(read_file(dir.path("outside/keep.txt")), "keep");
    fs::remove(dir.path("saves/autosave/" + key));

    // The autosave root is a link.
    fs::remove_all(dir.path("saves/autosave"));
    fs::create_directories(dir.path("outside/" + key));
    write_file(dir.path("outside/" + key + "/level1"), "l");
    fs::create_directory_symlink(dir.path("outside"), dir.path("saves/autosave"));
    session.remove_profile_autosaves();
    EXPECT_EQ(read_file(dir.path("outside/" + key + "/level1")), "l");

    // Keys that are not keys never name a folder.
    EXPECT_FALSE(remove_profile_autosave_folder(".."));
    EXPECT_FALSE(remove_profile_autosave_folder("../outside"));
    EXPECT_THROW(profile_autosave_folder_for("../x"), std::invalid_argument);
    EXPECT_EQ(read_file(dir.path("outside/keep.txt")), "keep");
}

// ---------------------------------------------------------------- the walk

// Plays the campaign as the campaign screen does, through the progression
// rules, recording every action run, until `budget` actions have been
// started (the last one is then left running, as when the game is closed in
// the middle of it). True when the campaign was finished.
bool walk(SingleSession& session, Profiles& profiles, std::vector<std::string>& run, int budget) {
    CampaignProgression rules(session);
    CampaignPlayer& p = *session.profile()->campaign_player();
    return varnok_test::walk_campaign(rules, budget, [&](const LevelActionDescriptor& a) {
        const LevelID id = *rules.current_level();
        switch (a.type) {
            case level_action_dialog: {
                const auto* d = a.data_as<LevelActionData_Dialog>();
                run.push_back("dialog " + d->id + " over " + d->background_level_path());
                rules.choice_made("helped_smith");
                break;
            }
            case level_action_mini_game:
                run.push_back(varnok_test::action_line(a));
                p.progress[0].play_time += 5.0f;
                break;
            case level_action_game: {
                run.push_back("game " + a.data_as<LevelActionData_Game>()->level_path());
                write_file(session.level_autosave_path(id.level()), "autosave");
                p.level_time(id) += 30.0f;
                p.progress[0].play_time += 30.0f;
                p.progress[0].lives -= 1;  // one foul, then won
                p.set_saved_position(SavedPosition{id.level(), 1});
                p.set_has_saved_position(true);
                profiles.save();
                tovre::delete_file(session.level_autosave_path(id.level()));
                break;
            }
            default:
                run.push_back(varnok_test::action_line(a));
        }
    });
}

TEST_F(SessionTest, PlayerWalksTheCampaignToItsEnd) {
    std::vector<std::string> run;
    {
        Profiles profiles;
        profiles.open(profiles_file_path());
        SingleSession session(&profiles);
        auto ann = boost::make_shared<Profile>("Ann");
        profiles.add(ann);
        session.set_profile(ann);
        // Closed in the middle of the second level's mini-game.
        EXPECT_FALSE(walk(session, profiles, run, 3));
        EXPECT_EQ(run.size(), 3u);
    }
    Profiles profiles;
    profiles.open(profiles_file_path());
    SingleSession session(&profiles);
    EXPECT_EQ(session.last_profile_name(), "Ann");
    session.set_profile(profiles.find(session.last_profile_name()));
    CampaignPlayer& p = *session.profile()->campaign_player();
    EXPECT_TRUE(p.is_level_completed(LevelID(0, 0, 0)));
    EXPECT_EQ(p.action_index(LevelID(0, 0, 1)), 1);
    EXPECT_TRUE(p.has_choice("helped_smith"));
    ASSERT_TRUE(walk(session, profiles, run, 1000));

    const std::string lv = fixture_levels();
    EXPECT_EQ(run, (std::vector<std::string>{
                       "comics comics/intro",
                       "game " + lv + "/level_01.xml",
                       "dialog q_smith over " + lv + "/dialogs/forge",
                       "mini pipe",
                       "game " + lv + "/sub/level_02.xml",
                       "scenario scn_1",
                       "game " + lv + "/level_03.xml",
                       "mini gears",
                       "game " + lv + "/level_04.xml",
                       "comics comics/end",
                   }));
    // The group whose choice was never made stays unplayed.
    EXPECT_FALSE(p.is_level_completed(LevelID(0, 2, 0)));
    EXPECT_TRUE(p.is_level_completed(LevelID(1, 0, 0)));
    EXPECT_FLOAT_EQ(p.level_time(LevelID(0, 1, 0)), 30.0f);
    EXPECT_EQ(p.progress[0].current_level, LevelID(1, 0, -1));
    EXPECT_EQ(p.progress[0].lives, 1u);
    EXPECT_EQ(p.progress[1].lives, 2u);
    EXPECT_FALSE(session.has_level_autosave(0));

    // The finished campaign enters the play time into the best times.
    const int seconds = static_cast<int>(p.progress[0].play_time);
    EXPECT_EQ(seconds, 130);
    EXPECT_EQ(session.add_best_time(ResultEntry("Ann", boost::make_shared<PlayResult>(seconds))), 1);
    profiles.save();
    Profiles reread;
    reread.open(profiles_file_path());
    auto again = reread.find("Ann")->campaign_player();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->is_level_completed(LevelID(1, 0, 0)));
    EXPECT_EQ(again->raw_save_key(), p.raw_save_key());
    EXPECT_EQ(again->saved_position(), (SavedPosition{0, 1}));
}

}  // namespace

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

TEST_F(SessionTest, StatsFileSavedAtomicallyAndDamageKeptAside) {
    Profiles profiles;
    SingleSession session(&profiles);
    session.stats().counter = 6;
    session.stats_by_name()["level"].stored_int = 2;
    const std::string path = stats_file_path();
    EXPECT_EQ(path, dir.path() + "/saves\\stats.dat");
    ASSERT_TRUE(save_stats_file(session, path, 1));
    const std::string bytes = read_file(dir.path("saves/stats.dat"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(0, 23), std::string("tovre::io::Stream", 17) + le32(2) + u8(1) + u8(0));

    SingleSession other(&profiles);
    std::uint8_t leading = 0;
    ASSERT_TRUE(load_stats_file(other, path, leading));
    EXPECT_EQ(leading, 1);
    EXPECT_EQ(other.stats().counter, 6);
    EXPECT_EQ(other.stats_by_name().at("level").stored_int, 2);

    // A damaged file: what was read stays, the file is kept aside.
    const std::string cut = bytes.substr(0, bytes.size() - 20);
    write_file(dir.path("saves/stats.dat"), cut);
    SingleSession third(&profiles);
    EXPECT_FALSE(load_stats_file(third, path, leading));
    EXPECT_EQ(third.stats().counter, 6);
    EXPECT_EQ(read_file(dir.path("saves/stats.dat.bad")), cut);
    EXPECT_FALSE(load_stats_file(third, path, leading));  // no file any more
}

}  // namespace

namespace {

// With "debug/@cheating" on, the session writes the level editor's masks
// back to the data folder at the end of a run; never with it off, and never
// over a masks file it did not read.
TEST_F(SessionTest, TheMasksGoBackToTheDataFolderOnlyWithTheDebugSwitch) {
    const struct {
        const char* cheating;
        bool read;
        bool written;
    } cases[] = {{"true", true, true}, {"false", true, false}, {"true", false, false}};
    const std::string masks = "data/logic/objects/mask_data.dat";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cheating) + (c.read ? " read" : " not read"));
        varnok_test::TempDir tree;
        varnok_test::ScopedCurrentFolder here(tree.path());
        fs::create_directories("data/logic/objects");
        // A file the session never reads stays as it is.
        if (!c.read) tree.write(masks, "not a masks file");
        tovre::larkui::app_config().set_string("debug/@cheating", c.cheating);
        tovre::larkui::app_config().load_values();
        {
            Profiles profiles;
            SingleSession session(&profiles);
            if (c.read) session.objs_data_reader().read_masks();
        }
        tovre::larkui::app_config().set_string("debug/@cheating", "false");
        tovre::larkui::app_config().load_values();
        if (!c.read) {
            EXPECT_EQ(tree.read(masks), "not a masks file");
            continue;
        }
        EXPECT_EQ(fs::exists(masks), c.written);
        if (!c.written) continue;
        // An empty table, read back as such.
        tovre::varnok::core::ObjsDataReader reader;
        reader.read_masks();
        EXPECT_TRUE(reader.masks().empty());
        EXPECT_TRUE(reader.masks_read());
    }
}

}  // namespace
