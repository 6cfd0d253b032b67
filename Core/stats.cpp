/*
 * Writes and reads the fixed-layout statistics record and the map of named records, field by field
 * and always in the same order, through the tovre stream helpers. Each record and each slot starts
 * with a version byte that is written as 0 and read without being checked. The session's stats
 * content calls these after its own version byte.
 */
#include "Core/stats.h"

#include "Core/progress.h"
#include "tovre/io/stream.h"

namespace tovre::varnok::core {

// Example: with total 10.0 and reference 2.0, update_value(5.0) makes the total 13.0 and the
// reference 5.0.
void Stats::update_value(float v) {
    updated = true;
    total_slot.number = total_slot.number + (v - reference_value);
    reference_value = v;
}

namespace {

template <class Slot>
void write_slot(io::OStream& out, const Slot& slot) {
    io::write_byte(out, 0);
    io::write(out, slot.number);
    write_level_id(out, slot.level);
    io::write(out, slot.label);
}

template <class Slot>
void read_slot(io::IStream& in, Slot& slot) {
    std::uint8_t version = 0;
    io::read_byte(in, version);
    io::read(in, slot.number);
    read_level_id(in, slot.level);
    io::read(in, slot.label);
}

}  // namespace

bool write_stats_record(io::OStream& out, const Stats& stats) {
    io::write_byte(out, 0);
    io::write(out, stats.updated);
    for (const auto& slot : stats.slots) write_slot(out, slot);
    write_slot(out, stats.total_slot);
    io::write(out, stats.stored_int);
    io::write(out, stats.counter);
    return io::write(out, stats.reference_value);
}

bool read_stats_record(io::IStream& in, Stats& stats) {
    std::uint8_t version = 0;
    io::read_byte(in, version);
    io::read(in, stats.updated);
    for (auto& slot : stats.slots) read_slot(in, slot);
    read_slot(in, stats.total_slot);
    io::read(in, stats.stored_int);
    io::read(in, stats.counter);
    return io::read(in, stats.reference_value);
}

bool write_stats_map(io::OStream& out, const StatsMap& map) {
    if (!io::write_count(out, map.size())) return false;
    for (const auto& [key, stats] : map) {
        io::write(out, key);
        if (!write_stats_record(out, stats)) return false;
    }
    return true;
}

bool read_stats_map(io::IStream& in, StatsMap& map) {
    // Clearing first means a failed read leaves only the entries read so far, never the map's
    // earlier content.
    map.clear();
    std::int32_t count = 0;
    if (!read_plain_count(in, count, 4)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key;
        Stats stats;
        io::read(in, key);
        read_stats_record(in, stats);
        // The stream state is checked after the whole entry, so a record cut short is not stored.
        if (!in.good()) return false;
        map[key] = stats;
    }
    return true;
}

}  // namespace tovre::varnok::core
