// Players: the named profiles kept in "saves\profiles.dat" in the user
// folder. A profile holds its name and its properties (per-player data
// objects kept under their class's stored name; the campaign progress is
// the only kind).
//
//     Profiles profiles;
//     profiles.open(user_folder() + "saves\\profiles.dat");   // before the session
//     profiles.add(boost::make_shared<Profile>("Ann"));
//     profiles.save();                                         // also done at destruction
//
// Saving goes the way of every kept file (tovre/kept_files.h): written only
// when it changed, through a temporary file renamed into place. A file that
// fails to load (damaged, truncated) gives the profiles read before the
// damage and is moved aside ("<name>.bad", then "<name>.bad-2", ...: an
// earlier copy is never replaced), so that no save ever overwrites it with
// the partial list; one that cannot be moved is never saved over. Both a
// failed save and a damaged file are told to the player.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "Core/profile_property.h"
#include "tovre/kept_files.h"

namespace tovre::varnok::core {

class CampaignPlayer;

// What the players' file is among the kept files (tovre/kept_files.h).
inline constexpr const char* players_file_kind = "players";

// The stored name of the campaign progress class, also its property key.
inline constexpr const char* campaign_player_type_name = "class tovre::varnok::core::CampaignPlayer";

class Profile : public io::Object {
public:
    using Properties = std::map<std::string, boost::shared_ptr<ProfileProperty>>;

    Profile() = default;
    explicit Profile(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // The property kept under campaign_player_type_name; empty when absent
    // (or when the stored property is of another class).
    boost::shared_ptr<CampaignPlayer> campaign_player() const;
    // campaign_player() is not empty.
    bool has_campaign_player() const;
    void set_campaign_player(const boost::shared_ptr<CampaignPlayer>& player);

    const Properties& properties() const { return properties_; }
    Properties& properties() { return properties_; }

    // int32 0, name, int32 property count, then per property in key order
    // the key and a shared reference to the property object.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

private:
    Properties properties_;
    std::string name_;
};

class Profiles {
public:
    Profiles();
    // Saves the list (a failure is logged, and told as any).
    ~Profiles();
    Profiles(const Profiles&) = delete;
    Profiles& operator=(const Profiles&) = delete;

    // Remembers the path and loads the file when it exists.
    void open(const std::string& path);
    // Writes the whole list when it differs from the file. A failure keeps
    // the previous file, is told to the player once and is returned.
    SaveResult save();

    bool is_empty() const { return list_.empty(); }
    std::uint32_t count() const { return static_cast<std::uint32_t>(list_.size()); }
    // Index of the first profile of that name (byte for byte), else count().
    std::uint32_t index_of(const std::string& name) const;
    bool contains(const std::string& name) const { return index_of(name) != count(); }
    // Empty for an index not below count().
    boost::shared_ptr<Profile> at(std::uint32_t index) const;
    boost::shared_ptr<Profile> find(const std::string& name) const;
    // Appends unless a profile of that name is listed (or the pointer is empty).
    void add(const boost::shared_ptr<Profile>& profile);
    // The last profile takes the place of the removed one. An index not
    // below count() changes nothing.
    void remove(std::uint32_t index);

    const std::string& file_name() const { return file_name_; }

private:
    void load();
    KeptFile kept_file() const;

    std::vector<boost::shared_ptr<Profile>> list_;
    std::string file_name_;
};

}  // namespace tovre::varnok::core
