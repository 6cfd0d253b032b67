// A failed save of the players' file is logged by its notice for the player
// (tovre/player_notices.h) and by the save itself (tovre.io), whichever part
// of the session saved it: the part that asked for the save logs nothing of
// its own about it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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
#include "tovre/io/stream.h"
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

// A kind of player data that no stream name was registered for: the
// players' bytes cannot be made when a player holds it.
class UnnamedProperty : public ProfileProperty {
public:
    void write(tovre::io::OStream& out) const override { tovre::io::write(out, std::int32_t{7}); }
    void read(tovre::io::IStream& in) override {
        std::int32_t seven = 0;
        tovre::io::read(in, seven);
    }
};

// A new player named while the list cannot be turned into bytes: the
// player is told that the players were not saved, as for any failed save,
// the file on disk is the earlier one, and the log has the one line of
// the notice, with the cause.
TEST(PlayersBytesNotMade, AreToldAsAFailedSaveAndTheEarlierFileStays) {
    varnok_test::TempDir dir;
    ScopedFolders folders{dir.path(), kSaveFailureLevels};
    FixedGuids guids;
    SavedPlayers players;
    const std::string file = tovre::shown_path(profiles_file_path());
    const std::string earlier = read_file(file);
    ASSERT_FALSE(earlier.empty());
    tovre::reset_player_notices();
    varnok_test::LogCapture log;
    const std::string mark = "save failure test: the bytes fail from here";
    tovre::root_error_log().entry() << mark << std::endl;

    auto bea = boost::make_shared<Profile>("Bea");
    bea->properties()["unnamed"] = boost::make_shared<UnnamedProperty>();
    players.profiles->add(bea);
    players.session->set_profile(bea);

    tovre::PlayerNotice notice;
    ASSERT_TRUE(tovre::take_player_notice(notice));
    EXPECT_EQ(notice.kind, tovre::PlayerNotice::Kind::save_failed);
    EXPECT_EQ(notice.file_kind, players_file_kind);
    EXPECT_EQ(notice.path, file);
    EXPECT_EQ(notice.step, "write");
    EXPECT_FALSE(tovre::take_player_notice(notice));
    EXPECT_EQ(read_file(file), earlier);
    // No temporary file was made beside it.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    std::vector<std::string> lines;
    const std::vector<std::string> channels = channels_after(log.text(), mark, lines);
    int notices = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        EXPECT_NE(channels[i], "Core.Profiles") << "logged again by the saver: " << lines[i];
        if (channels[i] != "tovre.PlayerNotices") continue;
        ++notices;
        EXPECT_NE(lines[i].find("The players file " + file + " could not be saved (write): "),
                  std::string::npos)
            << lines[i];
        EXPECT_NE(lines[i].find("(the bytes to save could not be made: "), std::string::npos) << lines[i];
    }
    EXPECT_EQ(notices, 1) << log.text();

    // The list saves again once the player holds nothing unnamed.
    bea->properties().erase("unnamed");
    EXPECT_TRUE(players.profiles->save());
    tovre::reset_player_notices();
}

}  // namespace
