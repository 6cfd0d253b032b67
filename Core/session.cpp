#include "Core/session.h"

#include <stdexcept>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/skin_values.h"
#include "logic/data/objs_data_reader.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "tovre/log.h"

namespace tovre::varnok::core {

const char* const best_times_key = "A7CCE641-3829-4cbb-B7FA-0FEA98260907";

namespace {

constexpr const char* last_logged_key = "profiles/@last_logged";

// Registered with the application settings when the program starts, so that
// it holds the switch once they are loaded (a value first made at the end of
// the run would hold its zero, and the masks would never be written).
larkui::ConfigValueReadOnly<bool> g_session_cheating("debug/@cheating", false);

const LogChannel& session_log() {
    static LogChannel channel("Core.Session_Impl_", log_error);
    return channel;
}

SkinValues*& installed_skin() {
    static SkinValues* skin = nullptr;
    return skin;
}

}  // namespace

SkinValues* set_primary_skin_values(SkinValues* skin) {
    SkinValues* previous = installed_skin();
    installed_skin() = skin;
    return previous;
}

SkinValues* primary_skin_values() { return installed_skin(); }

Session::~Session() = default;

class Session_Impl_ {
public:
    virtual ~Session_Impl_() = default;
};

class SingleSession_Impl_ : public Session_Impl_ {
public:
    SingleSession_Impl_(SingleSession* owner_, Profiles* profiles_)
        : owner(owner_), profiles(profiles_), results(results_file_path(), 10) {
        (void)session_log();
    }

    // The current player's progress; raises when there is none.
    CampaignPlayer& player() const {
        boost::shared_ptr<CampaignPlayer> p = current_profile ? current_profile->campaign_player() : nullptr;
        if (!p) throw std::logic_error("the session has no current player with campaign progress");
        return *p;
    }
    bool has_player() const { return current_profile && current_profile->campaign_player(); }

    std::string profile_autosave_folder() const { return profile_autosave_folder_for(player().save_key()); }

    SingleSession* owner;
    Profiles* profiles;
    boost::shared_ptr<Profile> current_profile;
    Campaign campaign;
    ResultsManager results;
    StatsMap stats_by_name;
    Stats stats;
    ObjsDataReader objs_data_reader;
    GameActionListeners listeners;
};

SingleSession::SingleSession(Profiles* profiles) : impl_(std::make_unique<SingleSession_Impl_>(this, profiles)) {}

SingleSession::~SingleSession() {
    // The level editor's masks go back into the data folder at the end of
    // the run, only with the debug switch on and only over what was read.
    ObjsDataReader& reader = impl_->objs_data_reader;
    if (g_session_cheating.value() && reader.masks_read() && !reader.save_masks())
        session_log().entry() << "The masks were not written to " << ObjsDataReader::kMasksFile << std::endl;
}

Profiles* SingleSession::profiles() const { return impl_->profiles; }

void SingleSession::set_profile(const boost::shared_ptr<Profile>& profile) {
    impl_->current_profile = profile;
    if (!profile) return;
    larkui::user_config().set_string(last_logged_key, profile->name());
    if (profile->has_campaign_player()) return;
    auto player = boost::shared_ptr<CampaignPlayer>(new CampaignPlayer);
    player->init_new_player();
    profile->set_campaign_player(player);
    if (!impl_->profiles) return;
    // A list that cannot be written (a read-only or full disk) is logged and
    // told to the player by the list itself; the player is current all the
    // same and the game goes on.
    impl_->profiles->save();
}

void SingleSession::reset_profile() { impl_->current_profile.reset(); }

bool SingleSession::has_profile() const { return static_cast<bool>(impl_->current_profile); }

boost::shared_ptr<Profile> SingleSession::profile() const { return impl_->current_profile; }

std::string SingleSession::last_profile_name() const {
    return larkui::user_config().get_string(last_logged_key, std::string());
}

Campaign& SingleSession::campaign() { return impl_->campaign; }
ObjsDataReader& SingleSession::objs_data_reader() { return impl_->objs_data_reader; }
GameActionListeners& SingleSession::game_action_listeners() { return impl_->listeners; }
ResultsManager& SingleSession::results() { return impl_->results; }

std::int32_t SingleSession::add_best_time(const ResultEntry& entry) { return impl_->results.add(best_times_key, entry); }

std::vector<ResultEntry> SingleSession::best_times(std::uint32_t count) const {
    return impl_->results.entries(best_times_key, count);
}

void SingleSession::clear_results() { impl_->results.clear(); }

void SingleSession::load_default_best_times() {
    const SkinValues* skin = primary_skin_values();
    if (!skin) {
        session_log().entry() << "No skin to take the default best times from." << std::endl;
        return;
    }
    for (int n = 1;; ++n) {
        const std::string path = "menu/best-results/default/player" + std::to_string(n);
        if (!skin->has_attribute(path, "time")) break;
        const std::int32_t time = skin->get_int(path, "time");
        const std::string name = skin->text(path);
        // The defaults come back whenever the table is empty: the file need
        // not keep them.
        impl_->results.insert(best_times_key, ResultEntry(name, LevelResultPtr(new PlayResult(time))));
    }
}

void SingleSession::write_stats(io::OStream& out) const {
    io::write_byte(out, 0);
    write_stats_record(out, impl_->stats);
    write_stats_map(out, impl_->stats_by_name);
}

void SingleSession::read_stats(io::IStream& in) {
    std::uint8_t version = 0;
    io::read_byte(in, version);
    read_stats_record(in, impl_->stats);
    read_stats_map(in, impl_->stats_by_name);
}

Stats& SingleSession::stats() { return impl_->stats; }
StatsMap& SingleSession::stats_by_name() { return impl_->stats_by_name; }

std::string SingleSession::profile_autosave_folder() const { return impl_->profile_autosave_folder(); }

std::string SingleSession::level_autosave_path(std::int32_t n) const {
    return profile_autosave_folder() + "/level" + std::to_string(n);
}

bool SingleSession::has_level_autosave(std::int32_t n) const {
    if (!impl_->has_player()) return false;
    return file_exists(level_autosave_path(n));
}

void SingleSession::remove_profile_autosaves() {
    if (!impl_->has_player()) return;
    remove_profile_autosave_folder(impl_->player().save_key());
}

}  // namespace tovre::varnok::core
