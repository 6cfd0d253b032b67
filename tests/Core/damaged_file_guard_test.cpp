// The guard of the profiles, results and stats files: a damaged file that
// cannot be kept aside (its move is refused) is never saved over; once it
// can be kept aside, saving works again.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <functional>
#include <memory>

#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/session.h"
#include "Core/stats_file.h"
#include "core_test_support.h"
#include "platform/fs.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;
namespace fs = platform::fs;

struct FaultsCleared {
    ~FaultsCleared() { fs::clear_faults(); }
};

// One kind of store: writes a good file at a path, and opens a store over
// the path (loading it) whose save answers whether it wrote.
struct Store {
    const char* name;
    std::function<void(const std::string& path)> write_good;
    std::function<std::function<bool()>(const std::string& path)> open;
};

struct StatsStore {
    Profiles profiles;
    SingleSession session{&profiles};
};

std::vector<Store> stores() {
    return {
        {"profiles",
         [](const std::string& path) {
             Profiles list;
             list.open(path);
             list.add(boost::make_shared<Profile>("Ann"));
             list.add(boost::make_shared<Profile>("Boris"));
         },
         [](const std::string& path) -> std::function<bool()> {
             auto list = std::make_shared<Profiles>();
             list->open(path);
             return [list] {
                 try {
                     list->save();
                     return true;
                 } catch (const tovre::io::Failure&) {
                     return false;
                 }
             };
         }},
        {"results",
         [](const std::string& path) {
             ResultsManager results(path, 10);
             results.add("level", ResultEntry("Ann", boost::make_shared<PlayResult>(90)));
             results.add("level", ResultEntry("Boris", boost::make_shared<PlayResult>(70)));
         },
         [](const std::string& path) -> std::function<bool()> {
             auto results = std::make_shared<ResultsManager>(path, 10);
             return [results] { return results->save(); };
         }},
        {"stats",
         [](const std::string& path) {
             StatsStore s;
             s.session.stats().counter = 9;
             s.session.stats_by_name()["level"].stored_int = 4;
             ASSERT_TRUE(save_stats_file(s.session, path, 1));
         },
         [](const std::string& path) -> std::function<bool()> {
             auto s = std::make_shared<StatsStore>();
             std::uint8_t leading = 0;
             load_stats_file(s->session, path, leading);
             return [s, path] { return save_stats_file(s->session, path, 1); };
         }},
    };
}

struct DamagedFileGuard : ::testing::Test {
    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), fixture_levels()};
    FixedGuids guids;
};

TEST_F(DamagedFileGuard, ADamagedFileThatCannotBeKeptAsideIsNeverSavedOver) {
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        FaultsCleared cleared;
        const std::string path = dir.path(std::string("saves/") + store.name + ".dat");
        store.write_good(path);
        const std::string whole = read_file(path);
        ASSERT_GT(whole.size(), 40u);
        const std::string cut = whole.substr(0, whole.size() - 12);
        write_file(path, cut);

        // The move aside is refused: the file stays where it is, and so do
        // its bytes through every save that follows.
        fs::inject_fault(fs::FaultOp::rename, EACCES, 1);
        auto save = store.open(path);
        fs::clear_faults();
        EXPECT_FALSE(read_file(path + ".bad").size());
        EXPECT_FALSE(save());
        EXPECT_FALSE(save());
        EXPECT_EQ(read_file(path), cut);

        // Opened again with the move working, the file goes aside whole and
        // saving writes a new one.
        auto save_again = store.open(path);
        EXPECT_EQ(read_file(path + ".bad"), cut);
        EXPECT_TRUE(save_again());
        EXPECT_FALSE(read_file(path).empty());
        EXPECT_NE(read_file(path), cut);
    }
}

TEST_F(DamagedFileGuard, AcrossFileSystemsTheDamagedFileIsStillKeptAside) {
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        FaultsCleared cleared;
        const std::string path = dir.path(std::string("moved/") + store.name + ".dat");
        store.write_good(path);
        const std::string cut = read_file(path).substr(0, 30);
        write_file(path, cut);
        fs::inject_fault(fs::FaultOp::rename, EXDEV, 1);
        auto save = store.open(path);
        EXPECT_EQ(read_file(path + ".bad"), cut);
        EXPECT_TRUE(save());
        EXPECT_EQ(read_file(path + ".bad"), cut);
    }
}

}  // namespace
