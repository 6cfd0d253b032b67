// The session: the one object through which the screens and the play view
// reach the player state of the running game - the profile list and the
// current player, the campaign, the best-times table, the statistics
// records, the object-type data store and the per-action listener lists.
//
//     Profiles profiles;
//     profiles.open(profiles_file_path());
//     SingleSession session(&profiles);        // reads campaign.xml and the results
//     session.set_profile(profiles.find("Ann"));
//     CampaignPlayer& player = *session.profile()->campaign_player();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "Core/results.h"
#include "Core/stats.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::core {

class Campaign;
class GameActionListeners;
class ObjsDataReader;
class Profile;
class Profiles;
class SingleSession_Impl_;

// The key of the best-times table in the results file.
extern const char* const best_times_key;  // "A7CCE641-3829-4cbb-B7FA-0FEA98260907"

class Session {
public:
    virtual ~Session();
};

class SingleSession : public Session {
public:
    // profiles: the list the application opened; not owned, outlives the session.
    explicit SingleSession(Profiles* profiles);
    ~SingleSession() override;
    SingleSession(const SingleSession&) = delete;
    SingleSession& operator=(const SingleSession&) = delete;

    Profiles* profiles() const;

    // Makes the profile current and remembers its name in the user
    // configuration ("profiles/@last_logged"); a profile without campaign
    // progress gets a new player and the profile list is saved (a failure
    // is logged and told to the player, never raised: the profile stays
    // current and the game goes on). An empty pointer only clears the
    // current profile.
    void set_profile(const boost::shared_ptr<Profile>& profile);
    void reset_profile();
    bool has_profile() const;
    boost::shared_ptr<Profile> profile() const;
    // The user configuration's "profiles/@last_logged"; empty when absent.
    std::string last_profile_name() const;

    Campaign& campaign();
    ObjsDataReader& objs_data_reader();
    GameActionListeners& game_action_listeners();
    ResultsManager& results();

    // The best-times table (see ResultsManager::add and entries).
    std::int32_t add_best_time(const ResultEntry& entry);
    std::vector<ResultEntry> best_times(std::uint32_t count) const;
    // Adds the skin's default lines "menu/best-results/default/player<n>"
    // (n = 1, 2, ... while the node has a "time") to the best-times table,
    // without saving it (the file changes when a player's line comes).
    void load_default_best_times();
    // Empties every results table and saves the results file at once.
    void clear_results();

    // The statistics content: u8 0, the session's record, the named records.
    void write_stats(io::OStream& out) const;
    void read_stats(io::IStream& in);
    Stats& stats();
    StatsMap& stats_by_name();

    // Autosaves of the current player (who must hold campaign progress; a
    // call without one raises std::logic_error, except has_level_autosave,
    // which then answers false, and the removal, which does nothing). A
    // level's own autosave is removed by the level (a kept file).
    std::string profile_autosave_folder() const;
    std::string level_autosave_path(std::int32_t n) const;
    bool has_level_autosave(std::int32_t n) const;
    void remove_profile_autosaves();

private:
    std::unique_ptr<SingleSession_Impl_> impl_;
};

}  // namespace tovre::varnok::core
