// A player's campaign progress: tables that grow on demand, best results,
// action indices, lessons, the save key, reset, and the stored body of
// every version the reader accepts.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <stdexcept>

#include "Core/campaign_player.h"
#include "core_test_support.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

// set_level_result keeps the smaller value, as BestResultPerLevel shows.
LevelResultPtr play(int v) { return boost::make_shared<PlayResult>(v); }

TEST(CampaignPlayer, LevelStateGrowsTheTables) {
    CampaignPlayer p;
    // Reading (1, 2, 3) grows each table to its index plus one: 2 chapters, 3 groups in chapter 1
    // and 4 levels in group 2. Chapter 0 stays empty.
    EXPECT_FALSE(p.level_state(LevelID(1, 2, 3)).completed);
    ASSERT_EQ(p.level_states.size(), 2u);
    EXPECT_TRUE(p.level_states[0].empty());
    ASSERT_EQ(p.level_states[1].size(), 3u);
    ASSERT_EQ(p.level_states[1][2].size(), 4u);
    // A query on an entry that already exists leaves the table sizes unchanged.
    EXPECT_FALSE(p.is_level_completed(LevelID(1, 2, 3)));
    EXPECT_EQ(p.level_states[1][2].size(), 4u);
    // level_time returns a reference into the grown table, so += writes the stored time.
    p.level_time(LevelID(1, 2, 3)) += 2.5f;
    EXPECT_FLOAT_EQ(p.level_states[1][2][3].time, 2.5f);
    // A negative index, and one as large as 70000, raise out_of_range instead of growing the
    // table.
    EXPECT_THROW(p.level_state(LevelID(0, -1, 0)), std::out_of_range);
    EXPECT_THROW(p.level_state(LevelID(0, 0, 70000)), std::out_of_range);
}

TEST(CampaignPlayer, BestResultPerLevel) {
    CampaignPlayer p;
    const LevelID id(0, 0, 1);
    auto first = play(0);
    p.set_level_result(id, first);
    // An equal value does not replace the stored result: the pointer stays the first one.
    p.set_level_result(id, play(0));
    EXPECT_EQ(p.level_result(id).get(), first.get());
    EXPECT_TRUE(p.is_level_completed(id));

    p.clear_level_completed(id);
    const LevelID other(0, 1, 0);
    p.set_level_result(other, play(5));
    // 3 is below 5 and replaces it; 4 is above 3 and is ignored.
    p.set_level_result(other, play(3));
    EXPECT_EQ(dynamic_cast<const PlayResult&>(*p.level_result(other)).value(), 3);
    p.set_level_result(other, play(4));
    EXPECT_EQ(dynamic_cast<const PlayResult&>(*p.level_result(other)).value(), 3);
    // A level never set reads as an empty pointer, without a throw.
    EXPECT_FALSE(p.level_result(LevelID(3, 3, 3)));
}

TEST(CampaignPlayer, ActionIndicesBelongToOneGroup) {
    CampaignPlayer p;
    // Setting index 3 pads the list with zeros to four entries and makes (0, 1, 3) the action
    // group.
    p.set_action_index(LevelID(0, 1, 3), 2);
    EXPECT_EQ(p.action_indices, (std::vector<std::int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(p.action_index(LevelID(0, 1, 3)), 2);
    // A level outside the group, or an index past the list or negative, reads as 0.
    EXPECT_EQ(p.action_index(LevelID(0, 2, 3)), 0);
    EXPECT_EQ(p.action_index(LevelID(0, 1, 9)), 0);
    EXPECT_EQ(p.action_index(LevelID(0, 1, -1)), 0);
    // An index in another group discards the old list: it restarts with one entry, and the group
    // becomes (0, 2, 0).
    p.set_action_index(LevelID(0, 2, 0), 1);
    EXPECT_EQ(p.action_indices, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(p.action_group, LevelID(0, 2, 0));
}

TEST(CampaignPlayer, LessonsModesAndChoices) {
    CampaignPlayer p;
    EXPECT_FALSE(p.is_lesson_done(40));
    // Asking about lesson 40 did not grow the list; setting lesson 10 grows it to 11 flags with
    // only the last one set.
    p.set_lesson_done(10);
    ASSERT_EQ(p.lessons.size(), 11u);
    for (std::uint32_t i = 0; i < 11; ++i) EXPECT_EQ(p.is_lesson_done(i), i == 10) << i;

    // In game mode 1 the saved-position setters store nothing: the stored flag stays false and the
    // position stays default.
    p.game_mode = 1;
    p.set_has_saved_position(true);
    p.set_saved_position(SavedPosition{4, 5});
    EXPECT_FALSE(p.stored_has_saved_position());
    EXPECT_EQ(p.saved_position(), SavedPosition());
    p.game_mode = 0;
    p.set_has_saved_position(true);
    p.set_saved_position(SavedPosition{4, 5});
    EXPECT_TRUE(p.has_saved_position());
    // Switching back to mode 1 hides the flag, while saved_position still returns what mode 0
    // stored.
    p.game_mode = 1;
    EXPECT_FALSE(p.has_saved_position());
    EXPECT_EQ(p.saved_position(), (SavedPosition{4, 5}));

    // add_choice ignores a choice it already holds.
    p.add_choice("x");
    p.add_choice("x");
    EXPECT_TRUE(p.has_choice("x"));
    EXPECT_FALSE(p.has_choice("y"));
    EXPECT_EQ(p.choices.size(), 1u);
}

TEST(CampaignPlayer, SaveKeyDigits) {
    Guid g{};
    g[0] = 0x78;
    g[1] = 0x56;
    g[2] = 0x34;
    g[3] = 0x12;
    g[4] = 0xEF;
    g[5] = 0xCD;
    g[6] = 0xAB;
    g[7] = 0x09;
    EXPECT_EQ(save_key_from_guid(g), "98765432" "FEDCBA01" "11111111" "11111111");

    // FixedGuids hands this guid to save_key. The key is made once and cached, so a second call
    // returns the same text and made counts 1.
    FixedGuids guids(g);
    CampaignPlayer p;
    const std::string key = p.save_key();
    EXPECT_EQ(key, "98765432FEDCBA011111111111111111");
    EXPECT_EQ(p.save_key(), key);
    EXPECT_EQ(guids.made, 1);
    // Mode 1 appends "S" to the same key; only the unsuffixed key is checked as valid.
    p.game_mode = 1;
    EXPECT_EQ(p.save_key(), key + "S");
    EXPECT_TRUE(is_valid_save_key(key));

    // The built-in source makes valid, different keys.
    set_guid_source(nullptr);
    CampaignPlayer a, b;
    EXPECT_TRUE(is_valid_save_key(a.save_key()));
    EXPECT_NE(a.save_key(), b.save_key());
    set_guid_source(&guids);
}

TEST(CampaignPlayer, ResetKeepsResultsLessonsAndKey) {
    FixedGuids guids;
    CampaignPlayer p;
    p.init_new_player();
    p.init_new_player();
    EXPECT_EQ(p.progress[0].inventory.size(), 2u);
    p.progress[0].inventory.push_back({"key", 2});
    p.progress[1].lives = 3;
    p.set_level_result(LevelID(0, 0, 0), play(7));
    p.set_action_index(LevelID(0, 1, 0), 1);
    p.set_lesson_done(2);
    p.add_choice("c");
    const std::string key = p.save_key();
    // reset returns the progress slots to new-player contents (only the torch in slot 0, a default
    // slot 1) and clears level states, action state and choices. Results, lessons and the save key
    // survive.
    p.reset();
    EXPECT_EQ(p.progress[0].inventory, (std::vector<InventoryItem>{{"torch", 1}}));
    EXPECT_EQ(p.progress[1], GameProgress());
    EXPECT_TRUE(p.level_states.empty());
    EXPECT_TRUE(p.action_indices.empty());
    EXPECT_EQ(p.action_group, LevelID(0, 0, 0));
    EXPECT_TRUE(p.choices.empty());
    EXPECT_TRUE(p.level_result(LevelID(0, 0, 0)));
    EXPECT_TRUE(p.is_lesson_done(2));
    EXPECT_EQ(p.save_key(), key);
}

// ---------------------------------------------------------------- bodies

std::string cleared_stats() {
    // Two bytes, then 12 records of a byte, a 32-bit number, 12 zero bytes and another 32-bit
    // number, then three 32-bit numbers. Any change to the writer's cleared-stats layout must be
    // mirrored here.
    std::string s = u8(0) + u8(0);
    for (int i = 0; i < 12; ++i) s += u8(0) + le32(0) + std::string(12, '\0') + le32(0);
    return s + le32(0) + le32(0) + le32(0);
}

// A default mode record, in which two bytes are 1.
std::string new_mode_record() { return u8(0) + le32(0) + le32(0) + le32(0) + u8(1) + u8(1) + le32(0); }

// Items 1 to 18 of a player body with the given results/level-state bytes.
std::string body_head(int version, const std::string& key, const std::string& results,
                      const std::string& level_states, const std::string& progress0) {
    // The version byte and the results table come first. The byte 1 is what reads back as
    // reserved_flag being true, and the key string follows it.
    std::string s = u8(static_cast<std::uint8_t>(version)) + results + u8(1) + str(key);
    s += cleared_stats() + cleared_stats();
    s += u8(0) + u8(0) + le32(0) + le32(0);
    s += cleared_stats() + le32(0) + le32(0) + u8(0);
    for (int i = 0; i < 72; ++i) s += le32(0);
    s += new_mode_record() + new_mode_record();
    for (int i = 0; i < 28; ++i) s += le32(0);
    s += level_states;
    // The same bytes also follow as the second progress slot, whose current level reads back as
    // LevelID::none().
    const std::string none = u8(0) + f32(0) + le32(0) + le32(0) + le32(0) + std::string(12, '\xFF');
    return s + progress0 + none;
}

// The key FixedGuids makes from the guid in NewPlayerBodyIsVersion3, as SaveKeyDigits shows.
const std::string kKey = "98765432FEDCBA011111111111111111";
// Progress slot 0 of a new player, holding one "torch" item of count 1.
const std::string kTorch = u8(0) + f32(0) + le32(0) + le32(0) + le32(1) + u8(0) + str("torch") + le32(1) +
                           std::string(12, '\xFF');

TEST(PlayerRecord, NewPlayerBodyIsVersion3) {
    Guid g{0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x09};
    FixedGuids guids(g);
    CampaignPlayer p;
    p.init_new_player();
    // Makes the key before writing, so the body holds kKey.
    p.save_key();
    MemOut w;
    p.write(w.out);
    // Following OlderVersionsAreRead, the version-3 tail is the action group's three numbers, then
    // the index, lesson and choice counts, all zero here.
    const std::string expected = body_head(3, kKey, le32(0), le32(0), kTorch) + le32(0) + le32(0) + le32(0) +
                                 le32(0) + le32(0) + le32(0);
    EXPECT_EQ(hex(w.bytes()), hex(expected));

    MemIn r(w.bytes());
    CampaignPlayer back;
    back.read(r.in);
    // The reader consumes the whole body.
    EXPECT_EQ(r.in.bytes_left(), 0);
    EXPECT_EQ(back.raw_save_key(), kKey);
    EXPECT_EQ(back.progress[0].inventory, (std::vector<InventoryItem>{{"torch", 1}}));
    EXPECT_EQ(back.progress[0].current_level, LevelID::none());
    EXPECT_EQ(back.progress[1].current_level, LevelID::none());
    EXPECT_TRUE(back.reserved_flag);
    EXPECT_EQ(back.mode_records[1], ModeRecord());
}

TEST(PlayerRecord, FilledPlayerRoundTrips) {
    FixedGuids guids;
    CampaignPlayer p;
    p.init_new_player();
    p.save_key();
    p.set_level_result(LevelID(0, 0, 0), play(4));
    p.set_level_result(LevelID(0, 0, 2), play(6));
    p.level_time(LevelID(1, 0, 0)) = 9.5f;
    p.mode_stats[1].counter = 3;
    p.named_stats["n"].stored_int = 2;
    p.game_mode = 1;
    p.single_mode_open = 1;
    p.reserved_table_a[23][2] = 5;
    p.mode_records[0].values = {1, 2};
    p.reserved_table_b[0] = -1;
    p.reserved_value = 8;
    p.reserved_triple[1] = 6;
    p.progress[1].tips = 2;
    p.set_action_index(LevelID(0, 1, 1), 3);
    p.set_lesson_done(4);
    p.add_choice("b");
    p.add_choice("a");
    MemOut w;
    p.write(w.out);
    // The results table: counts 1, 1, 3 with a null reference in the middle.
    EXPECT_EQ(w.bytes().substr(0, 13), u8(3) + le32(1) + le32(1) + le32(3));
    MemIn r(w.bytes());
    CampaignPlayer back;
    back.read(r.in);
    EXPECT_EQ(r.in.bytes_left(), 0);
    ASSERT_EQ(back.results.size(), 1u);
    ASSERT_EQ(back.results[0][0].size(), 3u);
    EXPECT_FALSE(back.results[0][0][1]);
    EXPECT_EQ(dynamic_cast<const PlayResult&>(*back.results[0][0][2]).value(), 6);
    EXPECT_EQ(back.level_states, p.level_states);
    EXPECT_EQ(back.mode_stats[1], p.mode_stats[1]);
    EXPECT_EQ(back.named_stats, p.named_stats);
    EXPECT_EQ(back.game_mode, 1);
    EXPECT_EQ(back.single_mode_open, 1);
    EXPECT_EQ(back.reserved_table_a, p.reserved_table_a);
    EXPECT_EQ(back.mode_records[0], p.mode_records[0]);
    EXPECT_EQ(back.reserved_table_b, p.reserved_table_b);
    EXPECT_EQ(back.reserved_value, 8);
    EXPECT_EQ(back.reserved_triple, p.reserved_triple);
    EXPECT_EQ(back.progress[0], p.progress[0]);
    EXPECT_EQ(back.progress[1], p.progress[1]);
    EXPECT_EQ(back.action_group, LevelID(0, 1, 1));
    EXPECT_EQ(back.action_indices, p.action_indices);
    EXPECT_EQ(back.lessons, p.lessons);
    EXPECT_EQ(back.choices, p.choices);
    EXPECT_EQ(back.raw_save_key(), p.raw_save_key());
}

// Bodies of versions 0 to 3, written by hand: the fields each version lacks
// are emptied whatever the player held before.
TEST(PlayerRecord, OlderVersionsAreRead) {
    // Level-state bytes shared by every version. The checks below read them as one group of two
    // levels: the first completed, the second with time 0.25.
    const std::string states = le32(-2) + le32(1) + le32(1) + le32(-2) + le32(2) + u8(0) + u8(1) + f32(1.5f) + u8(0) +
                               u8(0) + f32(0.25f);
    const std::string head_tail = le32(0) + le32(1) + le32(2);  // action group (0, 1, 2)
    // Version 1 adds two action indices (7 and 8), version 2 adds two lesson flags, and version 3
    // adds one choice, "helped".
    const std::string v1 = head_tail + le32(2) + le32(7) + le32(8);
    const std::string v2 = v1 + le32(2) + u8(0) + u8(1);
    const std::string v3 = v2 + le32(1) + str("helped");
    const struct {
        int version;
        std::string tail;
        LevelID group;
        std::size_t indices, lessons, choices;
    } cases[] = {
        {0, "", LevelID(0, 0, 0), 0, 0, 0},
        {1, v1, LevelID(0, 1, 2), 2, 0, 0},
        {2, v2, LevelID(0, 1, 2), 2, 2, 0},
        {3, v3, LevelID(0, 1, 2), 2, 2, 1},
        {7, v3, LevelID(0, 1, 2), 2, 2, 1},
    };
    for (const auto& c : cases) {
        const std::string body = body_head(c.version, kKey, le32(0), states, kTorch) + c.tail;
        MemIn r(body);
        CampaignPlayer p;
        p.set_action_index(LevelID(5, 5, 5), 1);
        p.set_lesson_done(3);
        p.add_choice("old");
        p.read(r.in);
        EXPECT_TRUE(r.in.good()) << c.version;
        EXPECT_EQ(r.in.bytes_left(), 0) << c.version;
        EXPECT_EQ(p.action_group, c.group) << c.version;
        EXPECT_EQ(p.action_indices.size(), c.indices) << c.version;
        EXPECT_EQ(p.lessons.size(), c.lessons) << c.version;
        EXPECT_EQ(p.choices.size(), c.choices) << c.version;
        // The -2 markers inside the level-state table.
        ASSERT_EQ(p.level_states.size(), 1u) << c.version;
        ASSERT_EQ(p.level_states[0][0].size(), 2u) << c.version;
        EXPECT_TRUE(p.level_states[0][0][0].completed) << c.version;
        EXPECT_FLOAT_EQ(p.level_states[0][0][1].time, 0.25f) << c.version;
        EXPECT_EQ(p.raw_save_key(), kKey) << c.version;
    }
}

TEST(PlayerRecord, StoredKeyMustBeAKey) {
    // Relative and absolute path texts, a key with a non-digit character, a shorter key and a key
    // carrying the mode suffix.
    const char* bad_keys[] = {"..", "../../home", "/etc", "987654320ABCDEF1111111111111111G",
                              "987654320ABCDEF111111111111111", "98765432FEDCBA011111111111111111S"};
    for (const char* key : bad_keys) {
        const std::string body = body_head(0, key, le32(0), le32(0), kTorch);
        MemIn r(body);
        CampaignPlayer p;
        p.read(r.in);
        EXPECT_TRUE(r.in.good()) << key;
        // The read still succeeds, but the stored key is dropped, so save_key makes a new one with
        // exactly one guid.
        EXPECT_TRUE(p.raw_save_key().empty()) << key;
        FixedGuids guids;
        EXPECT_TRUE(is_valid_save_key(p.save_key())) << key;
        EXPECT_EQ(guids.made, 1) << key;
    }
}

TEST(PlayerRecord, DamagedBodiesFailCleanly) {
    // The new-player version-3 body, cut in two places below.
    const std::string good = body_head(3, kKey, le32(0), le32(0), kTorch) + le32(0) + le32(0) + le32(0) + le32(0) +
                             le32(0) + le32(0);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative chapter count", u8(3) + le32(-5)},
        {"huge level count", u8(3) + le32(1) + le32(1) + le32(0x7FFFFFFF)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut in the choices", good.substr(0, good.size() - 2)},
        {"negative level states", body_head(3, kKey, le32(0), le32(-3), kTorch)},
    };
    for (const auto& c : cases) {
        MemIn r(c.bytes);
        CampaignPlayer p;
        // A plain MemIn makes a failed read throw io::Failure.
        EXPECT_THROW(p.read(r.in), tovre::io::Failure) << c.what;
        // With 0 as the second argument the stream does not throw, and the read leaves it in the
        // fail state instead.
        MemIn quiet(c.bytes, 0);
        CampaignPlayer q;
        q.read(quiet.in);
        EXPECT_TRUE(quiet.in.fail()) << c.what;
    }
}

}  // namespace
