// The small records a player's campaign progress is built from: the
// progress record carried from level to level, the per-mode counters, the
// saved position of the play view, and the counted lists they are stored
// with (inventory, int32 list, bit list, string set).
//
// List readers empty their target, read the count (vector-like lists also
// take the marker -2 followed by the real count), refuse a negative count
// or one whose items cannot fit in the bytes left, and stop at the first
// element after which the stream is no longer good, keeping what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Core/level_id.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {
class Game;
}

namespace tovre::varnok::core {

// One item the player carries: its key ("torch") and how many.
struct InventoryItem {
    std::string name;
    std::int32_t count = 0;
    bool operator==(const InventoryItem&) const = default;
};

// The progress carried from level to level.
class GameProgress {
public:
    GameProgress() = default;

    // Back to the constructor's values.
    void clear() { *this = GameProgress(); }
    // Lives and inventory from a running game; the rest stays.
    void assign_from_game(const logic::Game& game);

    // u8 0, float play_time, int32 tips, int32 lives, inventory, LevelID.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

    bool operator==(const GameProgress&) const = default;

    float play_time = 0.0f;
    std::uint32_t tips = 0;
    std::uint32_t lives = 0;
    std::vector<InventoryItem> inventory;
    LevelID current_level = LevelID::none();
};

// Counters kept per game mode.
class ModeRecord {
public:
    ModeRecord() = default;

    // Every field to its start value.
    void reset() { *this = ModeRecord(); }
    // The three counters to 0 and flag_a to false.
    void clear_counters();

    // u8 0, int32 counter_b, int32 counter_a, int32 counter_c, bool flag_a,
    // bool flag_b, int32 list.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

    bool operator==(const ModeRecord&) const = default;

    std::int32_t counter_a = 0;
    std::int32_t counter_b = 0;
    std::int32_t counter_c = 0;
    bool flag_a = true;
    bool flag_b = true;
    std::vector<std::int32_t> values;
};

// The play view's position kept between campaign levels.
struct SavedPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const SavedPosition&) const = default;
};

// Counts of stored lists. read_list_count takes the -2 marker (vector-like
// lists); read_plain_count does not (maps and sets). Both fail the stream on
// a negative count and on one whose items (each at least min_item_size
// bytes) cannot fit in the bytes left.
bool read_list_count(io::IStream& in, std::int32_t& count, std::size_t min_item_size);
bool read_plain_count(io::IStream& in, std::int32_t& count, std::size_t min_item_size);

// Inventory list: int32 count; per item u8 0, text name, int32 count.
bool write_inventory(io::OStream& out, const std::vector<InventoryItem>& items);
bool read_inventory(io::IStream& in, std::vector<InventoryItem>& items);

// String set: int32 count, then the texts in ascending byte order.
bool write_string_set(io::OStream& out, const std::set<std::string>& texts);
bool read_string_set(io::IStream& in, std::set<std::string>& texts);

// Int32 list: int32 count, then the values.
bool write_i32_vector(io::OStream& out, const std::vector<std::int32_t>& values);
bool read_i32_vector(io::IStream& in, std::vector<std::int32_t>& values);

// Bit list: int32 number of bits, then one byte per bit (1 set, 0 clear);
// the reader takes any non-zero byte as set.
bool write_bit_list(io::OStream& out, const std::vector<bool>& bits);
bool read_bit_list(io::IStream& in, std::vector<bool>& bits);

// Saved position: u8 0, int32 x, int32 y.
bool write_saved_position(io::OStream& out, const SavedPosition& position);
bool read_saved_position(io::IStream& in, SavedPosition& position);

}  // namespace tovre::varnok::core
