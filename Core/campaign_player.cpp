/*
 * Keeps one player's campaign bookkeeping and its binary record. Results and level states live in
 * tables indexed [chapter][group][level]; writes grow them and reads check their bounds. Action
 * indices are kept for one group at a time. write and read must handle the fields in the same
 * order. read follows the stored version byte: action indices are read from version 1, lessons
 * from version 2 and choices from version 3, and each is reset when the version is older. Tables
 * go out as nested counts followed by their items.
 */
#include "Core/campaign_player.h"

#include <stdexcept>

#include "Core/save_key.h"
#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/log.h"
#include "tovre/shared_ref.h"

// Registers CampaignPlayer with the factory under this exact name string.
TOVRE_REGISTER_FACTORY(tovre::varnok::core::CampaignPlayer, "class tovre::varnok::core::CampaignPlayer");

namespace tovre::varnok::core {

namespace {

const LogChannel& player_log() {
    // Created on first use and shared by every later call.
    static LogChannel channel("Core.CampaignPlayer", log_error);
    return channel;
}

// Accepts 0 to max_index (65535) and throws otherwise, with the whole id in the message. The cap
// limits how far one id can make grow_to resize a table.
std::size_t checked_index(std::int32_t value, const LevelID& id) {
    if (value < 0 || value > CampaignPlayer::max_index)
        throw std::out_of_range("level address out of range: " + id.to_string());
    return static_cast<std::size_t>(value);
}

// Grows the three-level table so that [c][g][l] exists.
template <class T>
T& grow_to(CampaignPlayer::LevelTable<T>& table, const LevelID& id) {
    const std::size_t c = checked_index(id.chapter(), id);
    const std::size_t g = checked_index(id.group(), id);
    const std::size_t l = checked_index(id.level(), id);
    // A dimension is resized only when it is too short, so existing entries keep their values, and
    // new ones are value-initialized (a false, zero LevelState or a null pointer). For example, id
    // (1,0,2) on an empty table gives 2 chapters, chapter 1 gets 1 group, and that group gets 3
    // levels; the reference to [1][0][2] is returned.
    if (table.size() <= c) table.resize(c + 1);
    auto& groups = table[c];
    if (groups.size() <= g) groups.resize(g + 1);
    auto& levels = groups[g];
    if (levels.size() <= l) levels.resize(l + 1);
    return levels[l];
}

// A nested table: count, then per element the inner list, each list
// emptied first, with the -2 marker, stopping at the first failure.
template <class T, class WriteItem>
void write_table(io::OStream& out, const CampaignPlayer::LevelTable<T>& table, WriteItem&& write_item) {
    // Stops at the first failed count or item, so a failed write leaves a truncated table in the
    // stream.
    if (!io::write_count(out, table.size())) return;
    for (const auto& groups : table) {
        if (!io::write_count(out, groups.size())) return;
        for (const auto& levels : groups) {
            if (!io::write_count(out, levels.size())) return;
            for (const auto& item : levels) {
                write_item(out, item);
                if (!out.good()) return;
            }
        }
    }
}

// Clears the table first, so old entries never mix with new ones. A list is appended before its
// count is read, so a failure leaves a partial table ending in an empty list.
template <class T, class ReadItem>
void read_table(io::IStream& in, CampaignPlayer::LevelTable<T>& table, std::size_t min_item_size,
                ReadItem&& read_item) {
    table.clear();
    std::int32_t chapters = 0;
    if (!read_list_count(in, chapters, 4)) return;
    for (std::int32_t c = 0; c < chapters; ++c) {
        table.emplace_back();
        auto& groups = table.back();
        std::int32_t group_count = 0;
        if (!read_list_count(in, group_count, 4)) return;
        for (std::int32_t g = 0; g < group_count; ++g) {
            groups.emplace_back();
            auto& levels = groups.back();
            std::int32_t level_count = 0;
            if (!read_list_count(in, level_count, min_item_size)) return;
            for (std::int32_t l = 0; l < level_count; ++l) {
                // Each item starts value-initialized and is kept only if the stream is still good
                // after reading it, so a half-read item is dropped.
                T item{};
                read_item(in, item);
                if (!in.good()) return;
                levels.push_back(std::move(item));
            }
        }
    }
}

}  // namespace

// Only progress[0], the current record, gets the torch; progress[1] is taken from it when a group
// is entered.
void CampaignPlayer::init_new_player() { progress[0].inventory.push_back(InventoryItem{"torch", 1}); }

// Results, lessons, stats, game mode and the save key are left alone, so best results and the
// autosave key survive a restart of the campaign.
void CampaignPlayer::reset() {
    level_states.clear();
    progress[0].clear();
    progress[1].clear();
    action_group = LevelID(0, 0, 0);
    action_indices.clear();
    choices.clear();
    init_new_player();
}

LevelState& CampaignPlayer::level_state(const LevelID& id) { return grow_to(level_states, id); }

void CampaignPlayer::set_level_result(const LevelID& id, const LevelResultPtr& result) {
    LevelResultPtr& stored = grow_to(results, id);
    // The new result is stored when the slot is empty or when it beats the stored one; a null
    // result never replaces a stored one. The level is marked completed in every case.
    if (!stored || (result && stored->is_beaten_by(*result))) stored = result;
    level_state(id).completed = true;
}

LevelResultPtr CampaignPlayer::level_result(const LevelID& id) const {
    // Read-only counterpart of grow_to: any negative or out-of-range part gives an empty pointer,
    // and nothing grows.
    if (id.chapter() < 0 || id.group() < 0 || id.level() < 0) return {};
    const auto c = static_cast<std::size_t>(id.chapter());
    const auto g = static_cast<std::size_t>(id.group());
    const auto l = static_cast<std::size_t>(id.level());
    if (c >= results.size() || g >= results[c].size() || l >= results[c][g].size()) return {};
    return results[c][g][l];
}

std::int32_t CampaignPlayer::action_index(const LevelID& id) const {
    // Only the group named by action_group has stored indices; a level of any other group reads 0,
    // the first action.
    if (action_group.chapter() != id.chapter() || action_group.group() != id.group()) return 0;
    // A negative level cast to uint32 becomes a value past the vector's end, so it also reads 0.
    const auto l = static_cast<std::uint32_t>(id.level());
    return l < action_indices.size() ? action_indices[l] : 0;
}

void CampaignPlayer::set_action_index(const LevelID& id, std::int32_t index) {
    const std::size_t l = checked_index(id.level(), id);
    // Only chapter and group are compared. Moving to another group discards the old indices:
    // [2,0,1] kept for group (0,1), then set (0,2,0)=3, leaves group (0,2) with [3].
    if (action_group.chapter() != id.chapter() || action_group.group() != id.group()) {
        action_group = id;
        action_indices.clear();
    }
    // Slots skipped over are filled with 0.
    if (action_indices.size() <= l) action_indices.resize(l + 1, 0);
    action_indices[l] = index;
}

void CampaignPlayer::set_lesson_done(std::uint32_t n) {
    // Values up to max_index are accepted; lessons grows to n+1 entries, padded with false.
    if (n > static_cast<std::uint32_t>(max_index)) throw std::out_of_range("lesson number out of range");
    if (lessons.size() < n + 1) lessons.resize(n + 1, false);
    lessons[n] = true;
}

std::string CampaignPlayer::save_key() {
    // The key is made lazily on the first call, then stored and written with the record. Outside
    // mode 0 the same key gets "S" appended, so the two modes use different names.
    if (save_key_.empty()) save_key_ = save_key_from_guid(make_guid());
    return game_mode == 0 ? save_key_ : save_key_ + "S";
}

// ---------------------------------------------------------------- record

void CampaignPlayer::write(io::OStream& out) const {
    io::write_byte(out, record_version);
    write_table(out, results, [](io::OStream& o, const LevelResultPtr& r) { io::write_shared_ptr(o, r); });
    io::write(out, reserved_flag);
    io::write(out, save_key_);
    write_stats_record(out, mode_stats[0]);
    write_stats_record(out, mode_stats[1]);
    io::write(out, has_saved_position_);
    write_saved_position(out, saved_position_);
    write_stats_record(out, reserved_stats);
    write_stats_map(out, named_stats);
    io::write(out, game_mode);
    io::write_byte(out, single_mode_open);
    for (const auto& row : reserved_table_a)
        for (std::int32_t v : row) io::write(out, v);
    mode_records[0].write(out);
    mode_records[1].write(out);
    for (std::int32_t v : reserved_table_b) io::write(out, v);
    io::write(out, reserved_value);
    for (std::int32_t v : reserved_triple) io::write(out, v);
    write_table(out, level_states, [](io::OStream& o, const LevelState& s) {
        // Each state is preceded by a zero byte, which read takes into a local and drops.
        io::write_byte(o, 0);
        io::write(o, s.completed);
        io::write(o, s.time);
    });
    progress[0].write(out);
    progress[1].write(out);
    write_level_id(out, action_group);
    write_i32_vector(out, action_indices);
    write_bit_list(out, lessons);
    write_string_set(out, choices);
}

void CampaignPlayer::read(io::IStream& in) {
    std::uint8_t version = 0;
    // If the version byte cannot be read, version stays 0, so the later optional fields are
    // cleared rather than read.
    io::read_byte(in, version);
    read_table(in, results, 4, [](io::IStream& i, LevelResultPtr& r) { io::read_shared_ptr(i, r); });
    io::read(in, reserved_flag);
    io::read(in, save_key_);
    if (!save_key_.empty() && !is_valid_save_key(save_key_)) {
        // The key names a folder that gets deleted: take nothing but the
        // form the game makes; a new key is made on the next request.
        player_log().entry() << "A stored save key is not a key; a new one will be made." << std::endl;
        save_key_.clear();
    }
    read_stats_record(in, mode_stats[0]);
    read_stats_record(in, mode_stats[1]);
    io::read(in, has_saved_position_);
    read_saved_position(in, saved_position_);
    read_stats_record(in, reserved_stats);
    read_stats_map(in, named_stats);
    io::read(in, game_mode);
    io::read_byte(in, single_mode_open);
    for (auto& row : reserved_table_a)
        for (std::int32_t& v : row) io::read(in, v);
    mode_records[0].read(in);
    mode_records[1].read(in);
    for (std::int32_t& v : reserved_table_b) io::read(in, v);
    io::read(in, reserved_value);
    for (std::int32_t& v : reserved_triple) io::read(in, v);
    read_table(in, level_states, 6, [](io::IStream& i, LevelState& s) {
        std::uint8_t v = 0;
        io::read_byte(i, v);
        io::read(i, s.completed);
        io::read(i, s.time);
    });
    progress[0].read(in);
    progress[1].read(in);
    // These version checks must match the order write uses.
    if (version >= 1) {
        read_level_id(in, action_group);
        read_i32_vector(in, action_indices);
    } else {
        action_group = LevelID(0, 0, 0);
        action_indices.clear();
    }
    if (version >= 2)
        read_bit_list(in, lessons);
    else
        lessons.clear();
    if (version >= 3)
        read_string_set(in, choices);
    else
        choices.clear();
}

}  // namespace tovre::varnok::core
