// The fixed-layout statistics record, kept by the session (the content of
// the stats file) and by every player's progress (one per game mode), and
// the stored form of a map of named records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "Core/level_id.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::core {

class Stats {
public:
    // Slots 1 to 11 hold an int32 number, slot 12 the float total.
    template <class Number>
    struct Slot {
        Number number = 0;
        LevelID level;
        std::string label;
        bool operator==(const Slot&) const = default;
    };
    using IntSlot = Slot<std::int32_t>;
    using TotalSlot = Slot<float>;

    Stats() = default;

    // Everything to zero, empty and (0, 0, 0).
    void reset() { *this = Stats(); }
    void set_counter(std::int32_t n) { counter = n; }
    void set_reference_value(float v) { reference_value = v; }
    // Adds v - reference_value to the total, then takes v as the reference.
    void update_value(float v);

    float total() const { return total_slot.number; }

    bool operator==(const Stats&) const = default;

    bool updated = false;
    std::array<IntSlot, 11> slots{};  // slots 1 to 11
    TotalSlot total_slot;             // slot 12
    std::int32_t stored_int = 0;
    std::int32_t counter = 0;
    float reference_value = 0.0f;
};

// Named records, keys in ascending byte order.
using StatsMap = std::map<std::string, Stats>;

// u8 0, bool updated, 12 slots (u8 0, number, LevelID, text), int32
// stored_int, int32 counter, float reference_value. A cleared record is 266
// bytes long.
bool write_stats_record(io::OStream& out, const Stats& stats);
bool read_stats_record(io::IStream& in, Stats& stats);

// int32 count, then per entry the key text and the record. The reader keeps
// the entries read before a failure.
bool write_stats_map(io::OStream& out, const StatsMap& map);
bool read_stats_map(io::IStream& in, StatsMap& map);

}  // namespace tovre::varnok::core
