// One player's progress through the campaign: completed levels and their
// times, best results, the action that runs next in each level of the
// current group, the progress record carried from level to level, game
// mode, tutorial lessons shown, dialog choices and the save key naming the
// player's autosave folder. Stored inside the profile file as a profile
// property (body version 3; versions 0 to 3 are read).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/level_id.h"
#include "Core/profile_property.h"
#include "Core/progress.h"
#include "Core/results.h"
#include "Core/stats.h"

namespace tovre::varnok::core {

struct LevelState {
    bool completed = false;
    float time = 0.0f;  // seconds played on the level, all attempts
    bool operator==(const LevelState&) const = default;
};

class CampaignPlayer : public ProfileProperty {
public:
    template <class T>
    using LevelTable = std::vector<std::vector<std::vector<T>>>;  // [chapter][group][level]

    // The largest chapter, group or level number the tables accept.
    static constexpr std::int32_t max_index = 65535;
    // The body version written.
    static constexpr std::uint8_t record_version = 3;

    CampaignPlayer() = default;
    CampaignPlayer(const CampaignPlayer&) = default;
    CampaignPlayer& operator=(const CampaignPlayer&) = default;

    // Gives the player ("torch", 1).
    void init_new_player();
    // Starts the campaign over: level states, both progress records, the
    // action indices and the choices are cleared, then init_new_player.
    void reset();

    // The entry of id, growing the tables as needed. A negative number or
    // one above max_index raises std::out_of_range.
    LevelState& level_state(const LevelID& id);
    bool is_level_completed(const LevelID& id) { return level_state(id).completed; }
    void clear_level_completed(const LevelID& id) { level_state(id).completed = false; }
    float& level_time(const LevelID& id) { return level_state(id).time; }
    // Keeps the better of the stored and the given result; marks the level
    // completed either way.
    void set_level_result(const LevelID& id, const LevelResultPtr& result);
    // The stored result of a level (empty when none; nothing grows).
    LevelResultPtr level_result(const LevelID& id) const;

    // The action that runs next in a level of the current action group.
    std::int32_t action_index(const LevelID& id) const;
    void set_action_index(const LevelID& id, std::int32_t index);

    // The saved position counts in game mode 0 only.
    bool has_saved_position() const { return game_mode == 0 && has_saved_position_; }
    void set_has_saved_position(bool b) {
        if (game_mode == 0) has_saved_position_ = b;
    }
    void set_saved_position(const SavedPosition& p) {
        if (game_mode == 0) saved_position_ = p;
    }
    SavedPosition& saved_position() { return saved_position_; }
    const SavedPosition& saved_position() const { return saved_position_; }

    bool is_lesson_done(std::uint32_t n) const { return n < lessons.size() && lessons[n]; }
    void set_lesson_done(std::uint32_t n);

    bool has_choice(const std::string& name) const { return choices.count(name) != 0; }
    void add_choice(const std::string& name) { choices.insert(name); }

    // The player's key (made on first request), with "S" appended outside
    // game mode 0.
    std::string save_key();
    // The stored key itself (empty until made).
    const std::string& raw_save_key() const { return save_key_; }

    Stats& current_mode_stats() { return mode_stats[mode_index()]; }
    ModeRecord& current_mode_record() { return mode_records[mode_index()]; }

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    LevelTable<LevelResultPtr> results;
    LevelTable<LevelState> level_states;
    bool reserved_flag = true;
    Stats mode_stats[2];
    Stats reserved_stats;
    StatsMap named_stats;
    std::int32_t game_mode = 0;  // 0 campaign, 1 single
    std::uint8_t single_mode_open = 0;
    std::array<std::array<std::int32_t, 3>, 24> reserved_table_a{};
    ModeRecord mode_records[2];
    std::array<std::int32_t, 24> reserved_table_b{};
    std::int32_t reserved_value = 0;
    std::array<std::int32_t, 3> reserved_triple{};
    GameProgress progress[2];  // [0] current, [1] taken when the group was entered
    LevelID action_group{0, 0, 0};
    std::vector<std::int32_t> action_indices;
    std::vector<bool> lessons;
    std::set<std::string> choices;

    // Field access for tests and tools.
    bool stored_has_saved_position() const { return has_saved_position_; }

private:
    std::size_t mode_index() const { return game_mode == 0 ? 0 : 1; }

    std::string save_key_;
    bool has_saved_position_ = false;
    SavedPosition saved_position_;
};

}  // namespace tovre::varnok::core
