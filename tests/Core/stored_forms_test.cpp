// Stored forms of the small records: level address, progress record, mode
// record, lists (with the -2 marker and refused counts), statistics record
// and named-record maps.
#include <gtest/gtest.h>

#include "Core/level_id.h"
#include "Core/progress.h"
#include "Core/stats.h"
#include "core_test_support.h"
#include "tovre/exception.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;
namespace io = tovre::io;

TEST(LevelId, TextForm) {
    EXPECT_EQ(LevelID(2, 0, 5).to_string(), "2-0-5");
    EXPECT_EQ(LevelID(0, 1, -1).to_string(), "0-1--1");
    // to_string joins the three parts with "-", so a negative part shows as a double dash: (0, 1,
    // -1) gives "0-1--1", and none() has -1 in every part.
    EXPECT_EQ(LevelID::none().to_string(), "-1--1--1");
}

// Each part is stored as a little-endian int32, twelve bytes in all. none() comes out as twelve
// 0xFF bytes, which is -1 in each part. The third case checks that a negative value and the int32
// maximum come back unchanged.
TEST(LevelId, TwelveRawBytesBothWays) {
    const struct {
        LevelID id;
        std::string bytes;
    } cases[] = {
        {LevelID(1, 2, 3), le32(1) + le32(2) + le32(3)},
        {LevelID::none(), std::string(12, '\xFF')},
        {LevelID(-7, 65536, 0x7FFFFFFF), le32(-7) + le32(65536) + le32(0x7FFFFFFF)},
    };
    for (const auto& c : cases) {
        MemOut w;
        ASSERT_TRUE(write_level_id(w.out, c.id));
        EXPECT_EQ(hex(w.bytes()), hex(c.bytes)) << c.id.to_string();
        MemIn r(c.bytes);
        // Starting from (9, 9, 9) means a read that left the value alone would fail the
        // comparison.
        LevelID back(9, 9, 9);
        ASSERT_TRUE(read_level_id(r.in, back));
        EXPECT_EQ(back, c.id);
    }
}

// A default record is a zero byte, the play time as a float, three int32 zeros (tips, lives,
// inventory count) and the twelve 0xFF bytes of LevelID::none().
TEST(Progress, NewRecordBytesAndRoundTrip) {
    GameProgress p;
    MemOut w;
    p.write(w.out);
    EXPECT_EQ(hex(w.bytes()), hex(u8(0) + f32(0.0f) + le32(0) + le32(0) + le32(0) + std::string(12, '\xFF')));

    p.play_time = 12.5f;
    p.tips = 3;
    p.lives = 2;
    p.inventory = {{"torch", 1}, {"key", 4}};
    p.current_level = LevelID(0, 1, -1);
    MemOut w2;
    p.write(w2.out);
    // Each inventory item is a zero byte, its name and its count. Two items follow the count of 2,
    // and the level (0, 1, -1) closes the record.
    EXPECT_EQ(hex(w2.bytes()), hex(u8(0) + f32(12.5f) + le32(3) + le32(2) + le32(2) + u8(0) + str("torch") + le32(1) +
                                   u8(0) + str("key") + le32(4) + le32(0) + le32(1) + le32(-1)));
    MemIn r(w2.bytes());
    GameProgress back;
    back.read(r.in);
    EXPECT_EQ(back, p);
    // clear() on a copy must give back a default record, so every field set above has to be reset.
    GameProgress copy = p;
    copy.clear();
    EXPECT_EQ(copy, GameProgress());
}

// counter_b is stored before counter_a, so the bytes start with 2, 1, 3. The value list then
// follows as a count of 1 and the value 7.
TEST(Progress, ModeRecordStoresCounterBFirst) {
    ModeRecord m;
    m.counter_a = 1;
    m.counter_b = 2;
    m.counter_c = 3;
    m.flag_b = false;
    m.values = {7};
    MemOut w;
    m.write(w.out);
    EXPECT_EQ(hex(w.bytes()),
              hex(u8(0) + le32(2) + le32(1) + le32(3) + u8(1) + u8(0) + le32(1) + le32(7)));
    MemIn r(w.bytes());
    ModeRecord back;
    back.read(r.in);
    // Checking each counter on its own shows that the read undoes the b-first order instead of
    // carrying a swap through.
    EXPECT_EQ(back.counter_a, 1);
    EXPECT_EQ(back.counter_b, 2);
    EXPECT_EQ(back.counter_c, 3);
    EXPECT_EQ(back, m);

    // After reset and clear_counters, flag_b is true and flag_a is false.
    ModeRecord fresh;
    fresh.reset();
    fresh.clear_counters();
    EXPECT_TRUE(fresh.flag_b);
    EXPECT_FALSE(fresh.flag_a);
}

// A bit list is an int32 count followed by one byte per bit. A string set is a count followed by
// its texts in sorted order, so {"b", "a"} is written as "a", "b".
TEST(Progress, ListEncodings) {
    MemOut w;
    write_bit_list(w.out, {true, false, true});
    EXPECT_EQ(hex(w.bytes()), hex(le32(3) + u8(1) + u8(0) + u8(1)));

    MemOut s;
    write_string_set(s.out, {"b", "a"});
    EXPECT_EQ(hex(s.bytes()), hex(le32(2) + str("a") + str("b")));

    {  // the -2 marker before an inventory count
        // A count of -2 is a marker, and the real count follows it. Reading replaces the old
        // contents, so {"old", 3} is gone afterwards.
        MemIn r(le32(-2) + le32(1) + u8(0) + str("torch") + le32(1));
        std::vector<InventoryItem> items{{"old", 3}};
        ASSERT_TRUE(read_inventory(r.in, items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0], (InventoryItem{"torch", 1}));
    }
    {  // any non-zero byte is a set bit
        MemIn r(le32(3) + u8(0) + u8(7) + u8(1));
        std::vector<bool> bits;
        ASSERT_TRUE(read_bit_list(r.in, bits));
        EXPECT_EQ(bits, (std::vector<bool>{false, true, true}));
    }
    {  // a repeated text ends up once
        MemIn r(le32(3) + str("x") + str("y") + str("x"));
        std::set<std::string> texts;
        ASSERT_TRUE(read_string_set(r.in, texts));
        EXPECT_EQ(texts, (std::set<std::string>{"x", "y"}));
    }
    {  // int32 list with the marker
        MemIn r(le32(-2) + le32(2) + le32(5) + le32(-6));
        std::vector<std::int32_t> values;
        ASSERT_TRUE(read_i32_vector(r.in, values));
        EXPECT_EQ(values, (std::vector<std::int32_t>{5, -6}));
    }
}

// Negative counts other than the marker, and counts whose items cannot fit
// in the bytes left, are refused without reserving room for them.
TEST(Progress, BadCountsAreRefused) {
    const struct {
        const char* what;
        std::string bytes;
        int list;  // 0 inventory, 1 int32 list, 2 bit list, 3 string set
    } cases[] = {
        {"negative inventory", le32(-3), 0},
        {"marker then negative", le32(-2) + le32(-1), 1},
        {"huge int32 list", le32(0x7FFFFFF0) + le32(1), 1},
        {"huge bit list", le32(1000) + u8(1), 2},
        {"marker in a string set", le32(-2) + le32(1) + str("a"), 3},
        {"huge string set", le32(0x40000000), 3},
        {"inventory cut inside an item", le32(2) + u8(0) + str("torch") + le32(1) + u8(0) + le32(40), 0},
    };
    for (const auto& c : cases) {
        // The 0 passed here leaves the stream with no exception mask. A refusal therefore shows up
        // as a false return and the fail bit instead of a throw.
        MemIn r(c.bytes, 0);
        std::vector<InventoryItem> items;
        std::vector<std::int32_t> values;
        std::vector<bool> bits;
        std::set<std::string> texts;
        bool ok = true;
        switch (c.list) {
            case 0: ok = read_inventory(r.in, items); break;
            case 1: ok = read_i32_vector(r.in, values); break;
            case 2: ok = read_bit_list(r.in, bits); break;
            default: ok = read_string_set(r.in, texts); break;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(r.in.fail()) << c.what;
        // The inventory that is cut inside its second item may keep its first item. Every other
        // list must stay empty after a refused count.
        EXPECT_LE(items.size(), 1u) << c.what;
        EXPECT_TRUE(values.empty() && bits.empty() && texts.empty()) << c.what;
    }
    // With the default mask the refusal raises the stream failure.
    MemIn raising(le32(-5));
    std::vector<std::int32_t> values;
    EXPECT_THROW(read_i32_vector(raising.in, values), tovre::io::Failure);
}

// update_value adds the difference from the reference value to the total, then makes the new value
// the reference. From 2.0, a value of 5.0 adds 3.0; then 7.5 adds 2.5, so the total is 5.5.
TEST(StatsRecord, UpdateValueAccumulatesDifferences) {
    Stats s;
    s.set_reference_value(2.0f);
    s.update_value(5.0f);
    EXPECT_FLOAT_EQ(s.total(), 3.0f);
    s.update_value(7.5f);
    EXPECT_FLOAT_EQ(s.total(), 5.5f);
    EXPECT_FLOAT_EQ(s.reference_value, 7.5f);
    EXPECT_TRUE(s.updated);

    Stats t;
    t.set_reference_value(4.0f);
    // An update with no difference still sets updated.
    t.update_value(4.0f);
    EXPECT_FLOAT_EQ(t.total(), 0.0f);
    EXPECT_TRUE(t.updated);
    t.set_counter(9);
    t.reset();
    EXPECT_EQ(t, Stats());
}

// A cleared record is two zero bytes, twelve slots of 21 bytes each (a byte, an int32, twelve zero
// bytes and an int32), then two int32s and a float: 2 + 12 × 21 + 12 = 266.
TEST(StatsRecord, ClearedRecordIs266Bytes) {
    MemOut w;
    ASSERT_TRUE(write_stats_record(w.out, Stats()));
    std::string slot = u8(0) + le32(0) + std::string(12, '\0') + le32(0);
    std::string expected = u8(0) + u8(0);
    for (int i = 0; i < 12; ++i) expected += slot;
    expected += le32(0) + le32(0) + f32(0.0f);
    ASSERT_EQ(w.bytes().size(), 266u);
    EXPECT_EQ(hex(w.bytes()), hex(expected));
    MemIn r(w.bytes());
    Stats back;
    // update_value makes back differ from a default record first, so the equality check proves
    // that the read overwrote it.
    back.update_value(3.0f);
    ASSERT_TRUE(read_stats_record(r.in, back));
    EXPECT_EQ(back, Stats());
}

TEST(StatsRecord, FilledRecordRoundTrips) {
    Stats s;
    s.updated = true;
    s.slots[0].number = -4;
    s.slots[10].level = LevelID(1, 2, 3);
    s.slots[5].label = "abc";
    s.total_slot.number = 1.25f;
    s.total_slot.label = "t";
    s.stored_int = 77;
    s.counter = 8;
    s.reference_value = 0.5f;
    MemOut w;
    write_stats_record(w.out, s);
    // Label texts lengthen the record by their characters: "abc" adds 3 bytes and "t" adds 1,
    // which gives 270.
    EXPECT_EQ(w.bytes().size(), 266u + 3 + 1);
    // Slot 12's number is a float.
    EXPECT_EQ(w.bytes().substr(2 + 11 * 21 + 3 + 1, 4), f32(1.25f));
    MemIn r(w.bytes());
    Stats back;
    read_stats_record(r.in, back);
    EXPECT_EQ(back, s);
}

TEST(StatsRecord, MapInKeyOrderAndKeptUpToAFailure) {
    StatsMap map;
    map["b"].counter = 2;
    map["a"].counter = 1;
    map["c"].counter = 3;
    MemOut w;
    ASSERT_TRUE(write_stats_map(w.out, map));
    const std::string bytes = w.bytes();
    // The map is written as a count, then each key and its record in key order, whatever order
    // they were inserted in. str("a") takes 5 bytes, so "b" starts at 4 + 5 + 266.
    EXPECT_EQ(bytes.substr(0, 9), le32(3) + str("a"));
    EXPECT_EQ(bytes.substr(4 + 5 + 266, 5), str("b"));

    MemIn r(bytes.substr(0, bytes.size() - 10), 0);  // cut inside the third record
    StatsMap back;
    // Records read before the failure stay in the map.
    EXPECT_FALSE(read_stats_map(r.in, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back["a"].counter, 1);
    EXPECT_EQ(back["b"].counter, 2);

    MemIn raising(bytes.substr(0, bytes.size() - 10));
    StatsMap partial;
    // With the default mask the cut raises, but the two whole records are still left in partial.
    EXPECT_THROW(read_stats_map(raising.in, partial), tovre::io::Failure);
    EXPECT_EQ(partial.size(), 2u);

    MemIn negative(le32(-2) + le32(0), 0);
    // A -2 count is refused for a map, and the two entries partial held before are cleared.
    EXPECT_FALSE(read_stats_map(negative.in, partial));
    EXPECT_TRUE(partial.empty());
}

}  // namespace

#include "logic/game.h"

namespace {

// assign_from_game copies only lives and inventory from the game. Play time, tips and current
// level keep the values they had.
TEST(Progress, AssignFromGameTakesLivesAndInventory) {
    using namespace tovre::varnok::core;
    tovre::varnok::logic::Game game;
    game.set_lives(2);
    game.inventory().set_items({{"torch", 1}, {"key", 3}});
    GameProgress p;
    p.play_time = 4.0f;
    p.tips = 3;
    p.lives = 5;
    p.inventory = {{"old", 1}};
    p.current_level = LevelID(0, 1, 2);
    p.assign_from_game(game);
    EXPECT_EQ(p.lives, 2u);
    EXPECT_EQ(p.inventory, (std::vector<InventoryItem>{{"torch", 1}, {"key", 3}}));
    EXPECT_FLOAT_EQ(p.play_time, 4.0f);
    EXPECT_EQ(p.tips, 3u);
    EXPECT_EQ(p.current_level, LevelID(0, 1, 2));
}

}  // namespace
