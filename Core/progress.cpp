/*
 * Reads and writes the progress, mode and position records and the counted lists they hold, in the
 * layouts the header gives. Each record writes a leading 0 byte that its reader consumes without
 * checking, then its fields in a fixed order that reader and writer must share. The list readers
 * check every count against the bytes left before they reserve room or loop, through
 * read_list_count or read_plain_count. reserve_for then bounds the reserved room, so a corrupt
 * count cannot force a large allocation.
 */
#include "Core/progress.h"

#include <algorithm>

#include "logic/game.h"
#include "tovre/io/stream.h"

namespace tovre::varnok::core {

namespace {

// Room reserved up front for a list read from a file: never more than the
// bytes left could hold, and never a huge block when that is unknown.
std::size_t reserve_for(io::IStream& in, std::int32_t count, std::size_t min_item_size) {
    // Callers pass a count read_list_count already accepted, so it is never negative here.
    // Example: count 1,000,000, min_item_size 4 and 400 bytes left give 100; with the size unknown
    // (bytes_left below 0) the count is only capped at 4096.
    std::size_t n = static_cast<std::size_t>(count);
    const std::int64_t left = in.bytes_left();
    if (left >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(left) / std::max<std::size_t>(min_item_size, 1));
    return std::min<std::size_t>(n, 4096);
}

}  // namespace

// ---------------------------------------------------------------- counts

bool read_list_count(io::IStream& in, std::int32_t& count, std::size_t min_item_size) {
    return io::read_count(in, count, min_item_size);
}

bool read_plain_count(io::IStream& in, std::int32_t& count, std::size_t min_item_size) {
    // count is zeroed first, so a caller sees 0 on every failure path.
    count = 0;
    std::int32_t n = 0;
    if (!io::read(in, n)) return false;
    const std::int64_t left = in.bytes_left();
    if (n < 0) {
        in.set_state(io::Stream::failbit);
        return false;
    }
    // Example: n 3 with min_item_size 9 needs 27 bytes; with 20 left the stream gets eofbit and
    // failbit. The product is taken in 64 bits so a large n cannot wrap, and a size of 0 counts as
    // 1.
    if (left >= 0 && static_cast<std::uint64_t>(n) * std::max<std::size_t>(min_item_size, 1) >
                         static_cast<std::uint64_t>(left)) {
        in.set_state(io::Stream::eofbit | io::Stream::failbit);
        return false;
    }
    count = n;
    return true;
}

// ---------------------------------------------------------------- GameProgress

void GameProgress::assign_from_game(const logic::Game& game) {
    lives = game.lives();
    // Rebuilt rather than merged, in the order the game's inventory lists its items.
    inventory.clear();
    for (const auto& item : game.inventory().items()) inventory.push_back(InventoryItem{item.first, item.second});
}

void GameProgress::write(io::OStream& out) const {
    // The order here must match read(): a changed field order or a dropped leading byte shifts
    // every later field.
    io::write_byte(out, 0);
    io::write(out, play_time);
    io::write(out, tips);
    io::write(out, lives);
    write_inventory(out, inventory);
    write_level_id(out, current_level);
}

void GameProgress::read(io::IStream& in) {
    std::uint8_t version = 0;
    // The leading byte is read but its value is not checked; read failures are left in the
    // stream's state for the caller.
    io::read_byte(in, version);
    io::read(in, play_time);
    io::read(in, tips);
    io::read(in, lives);
    read_inventory(in, inventory);
    read_level_id(in, current_level);
}

// ---------------------------------------------------------------- ModeRecord

void ModeRecord::clear_counters() {
    // flag_b and values keep their values, and flag_a goes to false although a new record starts
    // it true.
    counter_a = 0;
    counter_b = 0;
    counter_c = 0;
    flag_a = false;
}

void ModeRecord::write(io::OStream& out) const {
    io::write_byte(out, 0);
    // counter_b comes before counter_a in the file, and read() follows the same order.
    io::write(out, counter_b);
    io::write(out, counter_a);
    io::write(out, counter_c);
    io::write(out, flag_a);
    io::write(out, flag_b);
    write_i32_vector(out, values);
}

void ModeRecord::read(io::IStream& in) {
    std::uint8_t version = 0;
    io::read_byte(in, version);
    io::read(in, counter_b);
    io::read(in, counter_a);
    io::read(in, counter_c);
    io::read(in, flag_a);
    io::read(in, flag_b);
    read_i32_vector(in, values);
}

// ---------------------------------------------------------------- lists

bool write_inventory(io::OStream& out, const std::vector<InventoryItem>& items) {
    if (!io::write_count(out, items.size())) return false;
    for (const auto& item : items) {
        io::write_byte(out, 0);
        io::write(out, item.name);
        io::write(out, item.count);
        // Checked once per item, so a failing stream stops the list after the item it failed on.
        if (!out.good()) return false;
    }
    return true;
}

bool read_inventory(io::IStream& in, std::vector<InventoryItem>& items) {
    // Used as the smallest size an item can take for the count check: one version byte and two
    // 4-byte fields.
    constexpr std::size_t item_size = 1 + 4 + 4;
    items.clear();
    std::int32_t count = 0;
    // A refused count leaves the stream failed, so in.good() then gives false; a zero count gives
    // an empty list and true.
    if (!read_list_count(in, count, item_size) || count == 0) return in.good();
    items.reserve(reserve_for(in, count, item_size));
    for (std::int32_t i = 0; i < count; ++i) {
        InventoryItem item;
        std::uint8_t version = 0;
        io::read_byte(in, version);
        io::read(in, item.name);
        io::read(in, item.count);
        // A partly read item is not kept, but the items already pushed stay.
        if (!in.good()) return false;
        items.push_back(std::move(item));
    }
    return true;
}

bool write_string_set(io::OStream& out, const std::set<std::string>& texts) {
    if (!io::write_count(out, texts.size())) return false;
    for (const auto& text : texts)
        if (!io::write(out, text)) return false;
    return true;
}

bool read_string_set(io::IStream& in, std::set<std::string>& texts) {
    texts.clear();
    std::int32_t count = 0;
    // Sets take no -2 marker, and each text counts as at least 4 bytes. Duplicate texts in the
    // file collapse into one element.
    if (!read_plain_count(in, count, 4)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string text;
        if (!io::read(in, text)) return false;
        texts.insert(std::move(text));
    }
    return true;
}

bool write_i32_vector(io::OStream& out, const std::vector<std::int32_t>& values) {
    if (!io::write_count(out, values.size())) return false;
    for (std::int32_t v : values)
        if (!io::write(out, v)) return false;
    return true;
}

bool read_i32_vector(io::IStream& in, std::vector<std::int32_t>& values) {
    values.clear();
    std::int32_t count = 0;
    if (!read_list_count(in, count, 4) || count == 0) return in.good();
    values.reserve(reserve_for(in, count, 4));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t v = 0;
        if (!io::read(in, v)) return false;
        values.push_back(v);
    }
    return true;
}

bool write_bit_list(io::OStream& out, const std::vector<bool>& bits) {
    if (!io::write_count(out, bits.size())) return false;
    for (bool bit : bits)
        if (!io::write_byte(out, bit ? 1 : 0)) return false;
    return true;
}

bool read_bit_list(io::IStream& in, std::vector<bool>& bits) {
    bits.clear();
    std::int32_t count = 0;
    if (!read_list_count(in, count, 1) || count == 0) return in.good();
    bits.reserve(reserve_for(in, count, 1));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t b = 0;
        if (!io::read_byte(in, b)) return false;
        bits.push_back(b != 0);
    }
    return true;
}

bool write_saved_position(io::OStream& out, const SavedPosition& position) {
    io::write_byte(out, 0);
    io::write(out, position.x);
    return io::write(out, position.y);
}

bool read_saved_position(io::IStream& in, SavedPosition& position) {
    std::uint8_t version = 0;
    io::read_byte(in, version);
    io::read(in, position.x);
    return io::read(in, position.y);
}

}  // namespace tovre::varnok::core
