#include "Core/profiles.h"

#include "Core/campaign_player.h"
#include "Core/results.h"
#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_bytes.h"
#include "tovre/io/stream_file.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"
#include "tovre/shared_ref.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::core::Profile, "class tovre::varnok::core::Profile");

namespace tovre::varnok::core {

namespace {

const LogChannel& profiles_log() {
    static LogChannel channel("Core.Profiles", log_error);
    return channel;
}

}  // namespace

// ---------------------------------------------------------------- Profile

boost::shared_ptr<CampaignPlayer> Profile::campaign_player() const {
    auto found = properties_.find(campaign_player_type_name);
    if (found == properties_.end()) return {};
    return boost::dynamic_pointer_cast<CampaignPlayer>(found->second);
}

// A damaged file may hold an empty reference (or another class) under the
// key: that is no progress, so the session gives the player a new one.
bool Profile::has_campaign_player() const { return campaign_player() != nullptr; }

void Profile::set_campaign_player(const boost::shared_ptr<CampaignPlayer>& player) {
    properties_[campaign_player_type_name] = player;
}

void Profile::write(io::OStream& out) const {
    io::write(out, std::int32_t{0});
    io::write(out, name_);
    io::write_count(out, properties_.size());
    for (const auto& [key, property] : properties_) {
        if (!out.good()) return;
        io::write(out, key);
        io::write_shared_ptr(out, property);
    }
}

void Profile::read(io::IStream& in) {
    std::int32_t version = 0;
    io::read(in, version);
    io::read(in, name_);
    properties_.clear();
    // That many pairs are read, until the stream fails (a negative count
    // reads none); what was read is kept. Nothing is reserved for them.
    std::int32_t count = 0;
    if (!io::read(in, count)) return;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key;
        boost::shared_ptr<ProfileProperty> property;
        io::read(in, key);
        io::read_shared_ptr(in, property);
        if (!in.good()) return;
        properties_[key] = property;
    }
}

// ---------------------------------------------------------------- Profiles

Profiles::Profiles() { link_result_factories(); }

Profiles::~Profiles() {
    if (file_name_.empty()) return;
    // A failure is logged and told to the player by the file's own way.
    save();
}

void Profiles::open(const std::string& path) {
    file_name_ = path;
    load();
}

KeptFile Profiles::kept_file() const { return KeptFile(players_file_kind, file_name_); }

void Profiles::load() {
    if (file_name_.empty() || !file_exists(file_name_)) return;
    bool ok = false;
    try {
        io::IArcStream in;
        in.open(file_name_, 0, io::Stream::default_mask);
        std::int32_t version = 0;
        io::read(in, version);
        list_.clear();
        // The count is taken as unsigned and the players are read until the
        // stream fails: a count that is too large or negative keeps the
        // players before the failure. Nothing is reserved for it, so a huge
        // count allocates nothing; the bytes left bound the reading.
        std::int32_t stored = 0;
        io::read(in, stored);
        if (stored == -2) io::read(in, stored);
        const std::uint32_t count = static_cast<std::uint32_t>(stored);
        for (std::uint32_t i = 0; i < count && in.good(); ++i) {
            boost::shared_ptr<Profile> profile;
            io::read_shared_ptr(in, profile);
            if (!in.good()) break;
            if (profile) list_.push_back(profile);
        }
        ok = in.good();
    } catch (const std::exception& e) {
        profiles_log().entry() << "Damaged profile file " << shown_path(file_name_) << ": " << e.what() << std::endl;
    } catch (...) {
        profiles_log().entry() << "Damaged profile file " << shown_path(file_name_) << std::endl;
    }
    if (ok) return;
    // Keep the damaged file aside, under a name no earlier copy has, so that
    // saving the profiles read so far never replaces it; the player is told.
    kept_file().set_aside_damaged();
}

SaveResult Profiles::save() {
    if (file_name_.empty()) return SaveResult{};  // a list kept nowhere
    std::string bytes;
    try {
        bytes = io::stream_bytes([this](io::OStream& out) {
            io::write(out, std::int32_t{0});
            io::write_count(out, list_.size());
            for (const auto& profile : list_) io::write_shared_ptr(out, profile);
        });
    } catch (const std::exception& e) {
        // Told and logged as any failed save; the previous file is kept.
        return kept_file().bytes_not_made(e.what());
    }
    // A failure keeps the previous file; the player is told once.
    return kept_file().save(bytes);
}

std::uint32_t Profiles::index_of(const std::string& name) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->name() == name) return static_cast<std::uint32_t>(i);
    return count();
}

boost::shared_ptr<Profile> Profiles::at(std::uint32_t index) const {
    return index < list_.size() ? list_[index] : boost::shared_ptr<Profile>();
}

boost::shared_ptr<Profile> Profiles::find(const std::string& name) const { return at(index_of(name)); }

void Profiles::add(const boost::shared_ptr<Profile>& profile) {
    if (!profile || contains(profile->name())) return;
    list_.push_back(profile);
}

void Profiles::remove(std::uint32_t index) {
    if (index >= list_.size()) return;
    list_[index] = list_.back();
    list_.pop_back();
}

}  // namespace tovre::varnok::core
