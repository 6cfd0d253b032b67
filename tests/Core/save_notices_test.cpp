// What the player is told about the profiles, results and stats files: a
// save that fails (a read-only folder, a full disk) keeps the earlier file
// and is told once with the system's reason; each damaged file is set aside
// under a name of its own, two damages in a row leave both copies, and the
// player is told where they lie. A new player whose save fails is current
// all the same.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/stats_file.h"
#include "core_test_support.h"
#include "platform/fs.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;
namespace fs = platform::fs;
using tovre::PlayerNotice;
using tovre::SavedThing;

struct NoticeScope {
    NoticeScope() { tovre::reset_player_notices(); }
    ~NoticeScope() {
        fs::clear_faults();
        tovre::reset_player_notices();
    }
};

std::vector<PlayerNotice> taken_notices() {
    std::vector<PlayerNotice> out;
    PlayerNotice n;
    while (tovre::take_player_notice(n)) out.push_back(n);
    return out;
}

struct StatsHolder {
    Profiles profiles;
    SingleSession session{&profiles};
};

// One kind of store: what it keeps, a good file written at a path, and a
// store opened over the path (loading it) whose save answers whether it
// wrote; `why` gets the reason a failed save gave its caller, if any.
struct NoticeStore {
    const char* name;
    SavedThing thing;
    std::function<void(const std::string& path, int variant)> write_good;
    std::function<std::function<bool(std::string& why)>(const std::string& path)> open;
};

std::vector<NoticeStore> notice_stores() {
    return {
        {"profiles", SavedThing::players,
         [](const std::string& path, int variant) {
             Profiles list;
             list.open(path);
             list.add(boost::make_shared<Profile>("Ann"));
             list.add(boost::make_shared<Profile>(variant ? "Cyril" : "Boris"));
         },
         [](const std::string& path) -> std::function<bool(std::string&)> {
             auto list = std::make_shared<Profiles>();
             list->open(path);
             list->add(boost::make_shared<Profile>("Carol"));
             return [list](std::string& why) {
                 try {
                     list->save();
                     return true;
                 } catch (const tovre::io::Failure& e) {
                     why = e.what();
                     return false;
                 }
             };
         }},
        {"results", SavedThing::best_results,
         [](const std::string& path, int variant) {
             ResultsManager results(path, 10);
             results.add("level", ResultEntry("Ann", boost::make_shared<PlayResult>(90)));
             results.add("level", ResultEntry(variant ? "Cyril" : "Boris", boost::make_shared<PlayResult>(70)));
         },
         [](const std::string& path) -> std::function<bool(std::string&)> {
             auto results = std::make_shared<ResultsManager>(path, 10);
             return [results](std::string&) { return results->save(); };
         }},
        {"stats", SavedThing::statistics,
         [](const std::string& path, int variant) {
             StatsHolder s;
             s.session.stats().counter = 9 + variant;
             s.session.stats_by_name()["level"].stored_int = 4;
             ASSERT_TRUE(save_stats_file(s.session, path, 1));
         },
         [](const std::string& path) -> std::function<bool(std::string&)> {
             auto s = std::make_shared<StatsHolder>();
             std::uint8_t leading = 0;
             load_stats_file(s->session, path, leading);
             return [s, path](std::string&) { return save_stats_file(s->session, path, 1); };
         }},
    };
}

struct SaveNotices : ::testing::Test {
    // The process log file is opened first (by an entry): opening it
    // renames an older log aside, which would take a rename failure meant
    // for a store.
    void SetUp() override { tovre::root_error_log().entry() << "save notices test" << std::endl; }

    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), fixture_levels()};
    FixedGuids guids;
    NoticeScope notices;
};

TEST_F(SaveNotices, AFailedSaveKeepsTheEarlierFileAndIsToldOnceWithTheReason) {
    struct Fault {
        const char* name;
        fs::FaultOp op;
        int error;
        const char* reason;
    };
    const Fault faults[] = {{"read-only folder", fs::FaultOp::create, EROFS, "read-only file system"},
                            {"read-only at the rename", fs::FaultOp::rename, EROFS, "read-only file system"},
                            {"full disk", fs::FaultOp::write, ENOSPC, "no space left on device"}};
    for (const NoticeStore& store : notice_stores()) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(store.name) + ", " + f.name);
            tovre::reset_player_notices();
            // The game's own form of the path: doubled and mixed separators.
            const std::string path = dir.path() + "//saves\\" + store.name + ".dat";
            const std::string shown = dir.path("saves/") + store.name + ".dat";
            std::filesystem::remove(shown);
            store.write_good(shown, 0);
            const std::string earlier = read_file(shown);
            ASSERT_FALSE(earlier.empty());
            auto save = store.open(path);
            fs::inject_fault(f.op, f.error, 1000);
            std::string why;
            EXPECT_FALSE(save(why));
            EXPECT_FALSE(save(why));
            fs::clear_faults();
            EXPECT_EQ(read_file(shown), earlier);
            const std::vector<PlayerNotice> told = taken_notices();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].kind, PlayerNotice::Kind::save_failed);
            EXPECT_EQ(told[0].thing, store.thing);
            EXPECT_EQ(told[0].path, shown);
            EXPECT_EQ(told[0].reason, f.reason);
            // The profiles raise: the caller's text names the file and why.
            if (store.thing == SavedThing::players) {
                EXPECT_EQ(why, "the players could not be saved to " + shown + ": " + f.reason);
            }
            // The fault gone, the store saves again.
            EXPECT_TRUE(save(why));
            EXPECT_FALSE(read_file(shown).empty());
        }
    }
}

TEST_F(SaveNotices, TwoDamagesInARowLeaveBothCopiesAndTellWhereTheyLie) {
    for (const NoticeStore& store : notice_stores()) {
        SCOPED_TRACE(store.name);
        tovre::reset_player_notices();
        const std::string path = dir.path("saves/") + store.name + ".dat";
        std::string cuts[2];
        for (int round = 0; round < 2; ++round) {
            store.write_good(path, round);
            const std::string whole = read_file(path);
            ASSERT_GT(whole.size(), 40u);
            cuts[round] = whole.substr(0, whole.size() - 12 - round);
            write_file(path, cuts[round]);
            std::string why;
            auto save = store.open(path);
            EXPECT_TRUE(save(why)) << why;  // a new file where the damaged one was
        }
        EXPECT_EQ(read_file(path + ".bad"), cuts[0]);
        EXPECT_EQ(read_file(path + ".bad-2"), cuts[1]);
        const std::vector<PlayerNotice> told = taken_notices();
        ASSERT_EQ(told.size(), 2u);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(told[round].kind, PlayerNotice::Kind::damaged_file);
            EXPECT_EQ(told[round].thing, store.thing);
            EXPECT_EQ(told[round].path, path);
            EXPECT_EQ(told[round].copy, round == 0 ? path + ".bad" : path + ".bad-2");
        }
    }
}

TEST_F(SaveNotices, ANewPlayerWhoseSaveFailsIsCurrentAndTheRunGoesOn) {
    Profiles profiles;
    profiles.open(profiles_file_path());
    profiles.add(boost::make_shared<Profile>("Ann"));
    profiles.save();
    const std::string earlier = read_file(dir.path("saves/profiles.dat"));
    SingleSession session(&profiles);
    profiles.add(boost::make_shared<Profile>("Carol"));
    fs::inject_fault(fs::FaultOp::create, EROFS, 1000);
    EXPECT_NO_THROW(session.set_profile(profiles.find("Carol")));
    fs::clear_faults();
    ASSERT_TRUE(session.has_profile());
    EXPECT_EQ(session.profile()->name(), "Carol");
    EXPECT_TRUE(session.profile()->has_campaign_player());
    EXPECT_EQ(read_file(dir.path("saves/profiles.dat")), earlier);
    const std::vector<PlayerNotice> told = taken_notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].reason, "read-only file system");
}

}  // namespace
