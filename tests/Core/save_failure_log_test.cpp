// A failed save of the players' file is logged by its notice for the player
// (tovre/player_notices.h) and by the save itself (tovre.io), whichever part
// of the session saved it: the part that asked for the save logs nothing of
// its own about it.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "core_test_support.h"
#include "platform/fs.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

const std::string kSaveFailureLevels = std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels";

// The players' list on disk with "Ann" in it, and a session over it.
struct SavedPlayers {
    std::unique_ptr<Profiles> profiles = std::make_unique<Profiles>();
    std::unique_ptr<SingleSession> session;

    SavedPlayers() {
        profiles->open(profiles_file_path());
        profiles->add(boost::make_shared<Profile>("Ann"));
        session = std::make_unique<SingleSession>(profiles.get());
        session->set_profile(profiles->find("Ann"));
    }
};

struct SaverCase {
    const char* name;
    std::function<void(SavedPlayers&)> save;
};

void PrintTo(const SaverCase& c, std::ostream* out) { *out << c.name; }

class PlayersSaveFailure : public ::testing::TestWithParam<SaverCase> {
protected:
    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), kSaveFailureLevels};
    FixedGuids guids;
};

// The channel of each line of the log after `mark` ("[channel] text").
std::vector<std::string> channels_after(const std::string& log, const std::string& mark,
                                        std::vector<std::string>& lines) {
    std::vector<std::string> channels;
    const std::size_t from = log.find(mark);
    if (from == std::string::npos) return channels;
    std::istringstream in(log.substr(from + mark.size()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::size_t close = line.find(']');
        channels.push_back(line[0] == '[' && close != std::string::npos ? line.substr(1, close - 1) : "");
        lines.push_back(line);
    }
    return channels;
}

TEST_P(PlayersSaveFailure, IsLoggedByItsNoticeAndNotAgainByTheSaver) {
    const SaverCase& c = GetParam();
    SavedPlayers players;
    varnok_test::LogCapture log;
    const std::string mark = "save failure test: the saves fail from here";
    tovre::root_error_log().entry() << mark << std::endl;
    tovre::reset_player_notices();
    platform::fs::inject_fault(platform::fs::FaultOp::create, EROFS, 100);
    c.save(players);
    platform::fs::clear_faults();

    std::vector<std::string> lines;
    const std::vector<std::string> channels = channels_after(log.text(), mark, lines);
    int notices = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i] == "tovre.PlayerNotices") {
            ++notices;
            EXPECT_NE(lines[i].find("The players file " + tovre::shown_path(profiles_file_path()) +
                                    " could not be saved (create): read-only file system"),
                      std::string::npos)
                << lines[i];
        } else {
            EXPECT_EQ(channels[i], "tovre.io") << "logged again by the saver: " << lines[i];
        }
    }
    EXPECT_GE(notices, 1) << log.text();
    // Told to the player once.
    tovre::PlayerNotice notice;
    ASSERT_TRUE(tovre::take_player_notice(notice));
    EXPECT_EQ(notice.file_kind, players_file_kind);
    EXPECT_FALSE(tovre::take_player_notice(notice));
    tovre::reset_player_notices();
}

INSTANTIATE_TEST_SUITE_P(
    Savers, PlayersSaveFailure,
    ::testing::Values(SaverCase{"ANewPlayer",
                                [](SavedPlayers& p) {
                                    auto bea = boost::make_shared<Profile>("Bea");
                                    p.profiles->add(bea);
                                    p.session->set_profile(bea);
                                }},
                      SaverCase{"TheCampaignProgress",
                                [](SavedPlayers& p) {
                                    p.profiles->find("Ann")->campaign_player()->progress[0].tips += 1;
                                    CampaignProgression rules(*p.session);
                                    EXPECT_FALSE(rules.save_progress());
                                }},
                      SaverCase{"TheListAtItsEnd",
                                [](SavedPlayers& p) {
                                    p.profiles->find("Ann")->campaign_player()->progress[0].tips += 1;
                                    p.session.reset();
                                    p.profiles.reset();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
