// The record stream: headers, fillers, bodies as the recorder writes them,
// and the checks of playback.
#include <gtest/gtest.h>

#include <string>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_recorder.h"

namespace {

using Lark::DemoRecord;
using Lark::DemoRecorder;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace code = Lark::demo_record;

// Only the message code and wparam are set; the tests pass the mouse position to the recorder as
// separate arguments.
WindowMessage make(std::uint32_t message, std::uint64_t wparam = 0) {
    WindowMessage m;
    m.message = message;
    m.wparam = wparam;
    return m;
}

// Reads the stream back field by field.
struct Bits {
    // The member is a Buffer of its own, built from the stream, so rewinding and reading it leave
    // the recorder's stream alone.
    explicit Bits(const Lark::Buffer& stream) : buffer(stream) { buffer.rewind_read(); }
    int get(int count, bool sign = false) { return buffer.read_bits(count, sign); }
    // Header: delta, kind, code.
    std::string header() {
        // A header is a 4-bit update delta and a 1-bit kind, then a code of 1 bit when the kind is
        // set or 5 bits when it is not, so 6 or 10 bits in all.
        int delta = get(4);
        int kind = get(1);
        // With the kind bit set only codes 0 and 1 fit; a relative mouse move reads back as 0/1/0.
        int c = get(kind ? 1 : 5);
        // As text of the form "delta/kind/code", headers compare as strings, e.g. "15/0/31" for a
        // filler.
        return std::to_string(delta) + "/" + std::to_string(kind) + "/" + std::to_string(c);
    }
    Lark::Buffer buffer;
};

// A recorder's stream handed to a player, as the file would carry it.
DemoRecorder::Next play_one(DemoRecorder& player, DemoRecord& record) { return player.next_played_record(record); }

// Wraps the recorder's stream as file contents under the version text "1.0", so a second recorder
// can play it back.
Lark::DemoFileContents as_file(const DemoRecorder& recorder) { return recorder.contents("1.0"); }

// The delta field holds at most 15, so a 40-update gap becomes two fillers of 15 each (code 31)
// and a delta of 10 on the key-up: 15 + 15 + 10 = 40.
TEST(DemoRecorder, FortyIdleUpdatesGiveTwoFillersAndADeltaOfTen) {
    int updates = 0;
    // Setting updates to 40 later changes the recorded delta, so the recorder reads the caller's
    // counter as it goes.
    DemoRecorder recorder(updates);
    recorder.start_recording(7);
    recorder.record_window_message(make(msg::key_down, 'A'), 0, 0);
    updates = 40;
    recorder.record_window_message(make(msg::key_up, 'A'), 0, 0);
    Bits bits(recorder.stream());
    EXPECT_EQ(bits.header(), "0/0/3");
    EXPECT_EQ(bits.get(8), 'A');
    EXPECT_EQ(bits.header(), "15/0/31");
    EXPECT_EQ(bits.header(), "15/0/31");
    EXPECT_EQ(bits.header(), "10/0/4");
    EXPECT_EQ(bits.get(8), 'A');
    // The fillers count as records: two key records plus two fillers make 4.
    EXPECT_EQ(recorder.record_count(), 4);
    // Each key record is a 10-bit header and an 8-bit key; each filler is a bare 10-bit header.
    EXPECT_EQ(recorder.stream().bit_size(), 18 + 10 + 10 + 18);

    // Played back, the key-up belongs to update 40 and nothing earlier.
    int played = 0;
    DemoRecorder player(played);
    player.start_playing(as_file(recorder));
    DemoRecord record;
    ASSERT_EQ(play_one(player, record), DemoRecorder::Next::record);
    EXPECT_EQ(record.code, code::key_down);
    // At update 0 the key-up is not due yet; the player answers later and keeps it for a later
    // call.
    EXPECT_EQ(play_one(player, record), DemoRecorder::Next::later);
    played = 39;
    EXPECT_EQ(play_one(player, record), DemoRecorder::Next::later);
    // By update 39 both fillers and the key-up's header have been read, so the player knows the
    // record belongs to update 40 but still holds it back.
    EXPECT_TRUE(player.header_pending() == false && player.last_record_count() == 40);
    played = 40;
    // The record becomes available once the played counter reaches the count from the header.
    EXPECT_TRUE(player.record_waiting());
    ASSERT_EQ(play_one(player, record), DemoRecorder::Next::record);
    EXPECT_EQ(record.code, code::key_up);
    EXPECT_EQ(record.update_count, 40);
    // After the last record the player reports end and exhausted without failing.
    EXPECT_EQ(play_one(player, record), DemoRecorder::Next::end);
    EXPECT_TRUE(player.exhausted());
    EXPECT_FALSE(player.failed());
}

// Each case fixes the exact file bytes on either side of the 15-update limit of the delta field.
TEST(DemoRecorder, AGapOfFifteenUpdatesFitsTheHeaderAndSixteenNeedsAFiller) {
    // The stream as the file carries it (bits from the lowest of each byte):
    // key-down 'A' at update 0, then key-up 'A' after the gap.
    struct Case {
        int gap;
        std::string bytes;
    };
    const Case cases[] = {
        // 0/0/3 'A', 15/0/4 'A'.
        {15, std::string("\x60\x04\x3D\x12\x04", 5)},
        // 0/0/3 'A', the filler 15/0/31, 1/0/4 'A'.
        {16, std::string("\x60\x04\xBD\x1F\x48\x10", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        int updates = 0;
        DemoRecorder recorder(updates);
        recorder.start_recording(7);
        recorder.record_window_message(make(msg::key_down, 'A'), 0, 0);
        updates = c.gap;
        recorder.record_window_message(make(msg::key_up, 'A'), 0, 0);
        // At a gap of 16 the filler takes 15 and the key-up's own header carries the remaining 1.
        EXPECT_EQ(as_file(recorder).stream, c.bytes);
    }
}

// A move of 31 pixels or less on both axes is written as two signed 6-bit deltas; 32 on either
// axis gives two 12-bit absolute coordinates instead.
TEST(DemoRecorder, MouseMovesOf31PixelsAreRelativeAnd32Absolute) {
    struct Case {
        int x, y;
        std::string header;
        int a, b;  // dx, dy or x, y
    };
    const Case cases[] = {
        {31, 0, "0/1/0", 31, 0},    // relative
        {63, 0, "0/0/0", 63, 0},    // 32 to the right: absolute
        {63, 31, "0/1/0", 0, 31},   // 31 down: relative
        {32, 31, "0/1/0", -31, 0},  // 31 to the left: relative
        {32, 63, "0/0/0", 32, 63},  // 32 down: absolute
        {32, 63, "0/1/0", 0, 0},    // no move: the position is still given
    };
    int updates = 0;
    DemoRecorder recorder(updates);
    recorder.start_recording(1);
    // The cases form a chain: each move is measured from the previous case's position, starting at
    // 0,0, and a move of 0,0 is still recorded.
    for (const Case& c : cases) recorder.record_window_message(make(msg::mouse_move), c.x, c.y);
    Bits bits(recorder.stream());
    for (const Case& c : cases) {
        std::string header = bits.header();
        EXPECT_EQ(header, c.header) << c.x << "," << c.y;
        // Relative records are read as signed 6-bit fields and absolute ones as unsigned 12-bit
        // fields.
        int width = header == "0/1/0" ? 6 : 12;
        EXPECT_EQ(bits.get(width, header == "0/1/0"), c.a) << c.x << "," << c.y;
        EXPECT_EQ(bits.get(width, header == "0/1/0"), c.b) << c.x << "," << c.y;
    }

    // The player ends where the recording's mouse was after each message.
    int played = 0;
    DemoRecorder player(played);
    player.start_playing(as_file(recorder));
    DemoRecord record;
    int x = 0, y = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(play_one(player, record), DemoRecorder::Next::record);
        // The kind bit tells the two apart: a relative record adds to the running position, an
        // absolute one replaces it.
        if (record.input) {
            x += record.x;
            y += record.y;
        } else {
            x = record.x;
            y = record.y;
        }
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// For buttons the value gives the button and click count (left 1, double 2, right negated, middle
// 3) and flag marks a press. Key and character records keep only the low byte, so 0x1F79 comes
// back as 0x79.
TEST(DemoRecorder, ButtonsWheelKeysAndCharactersRoundTrip) {
    struct Case {
        WindowMessage message;
        bool input;
        int code;
        bool flag;
        int value;
    };
    // The wheel amount sits in wparam's high 16 bits; -240 there comes back as a value of -2.
    WindowMessage wheel = make(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(-240)) << 16);
    WindowMessage closed = make(msg::close);
    const Case cases[] = {
        {make(msg::left_button_down), true, code::mouse_button, true, 1},
        {make(msg::left_button_up), true, code::mouse_button, false, 1},
        {make(msg::left_button_double_click), true, code::mouse_button, true, 2},
        {make(msg::right_button_down), true, code::mouse_button, true, -1},
        {make(msg::right_button_up), true, code::mouse_button, false, -1},
        {make(msg::right_button_double_click), true, code::mouse_button, true, -2},
        {make(msg::middle_button_down), true, code::mouse_button, true, 3},
        {make(msg::middle_button_up), true, code::mouse_button, false, 3},
        {wheel, false, code::wheel, false, -2},
        {make(msg::system_key_down, 0x1F79), false, code::key_down, false, 0x79},
        {make(msg::system_key_up, 0x12), false, code::key_up, false, 0x12},
        {make(msg::character, 0xE9), false, code::character, false, 0xE9},
        {make(msg::activate_app, 0), false, code::activation, false, 0},
        {make(msg::size, platform::size_minimized), false, code::minimised, true, 0},
        {closed, false, code::window_closed, false, 0},
    };
    int updates = 0;
    DemoRecorder recorder(updates);
    recorder.start_recording(1);
    // All messages are recorded at update 0 and position 0,0, so each button message is preceded
    // by a relative move of 0,0.
    for (const Case& c : cases) recorder.record_window_message(c.message, 0, 0);
    // Messages the recorder leaves out.
    recorder.record_window_message(make(msg::timer), 0, 0);
    recorder.record_window_message(make(msg::paint), 0, 0);

    // The wheel record holds -2 in 8 bits.
    Bits bits(recorder.stream());
    int position = 0;
    // The eight button cases come first, each an 18-bit relative move plus a 10-bit button record,
    // so 8 × 28 = 224 bits lead to the wheel record.
    for (int i = 0; i < 8; ++i) position += 18 + 10;  // a relative move and a button record each
    bits.buffer.set_read_position(position);
    EXPECT_EQ(bits.header(), "0/0/21");
    // Read without sign, the 8-bit field holding -2 comes back as 0xFE.
    EXPECT_EQ(bits.get(8), 0xFE);

    int played = 0;
    DemoRecorder player(played);
    player.start_playing(as_file(recorder));
    DemoRecord record;
    for (const Case& c : cases) {
        // Button cases must first consume the relative move written ahead of them.
        if (c.input) {
            ASSERT_EQ(play_one(player, record), DemoRecorder::Next::record);
            EXPECT_EQ(record.code, code::relative_move);  // every button message gives its position
        }
        ASSERT_EQ(play_one(player, record), DemoRecorder::Next::record);
        EXPECT_EQ(record.input, c.input) << c.message.message;
        EXPECT_EQ(record.code, c.code) << c.message.message;
        EXPECT_EQ(record.flag, c.flag) << c.message.message;
        EXPECT_EQ(record.value, c.value) << c.message.message;
    }
    EXPECT_EQ(play_one(player, record), DemoRecorder::Next::end);
}

// The recorder stores each requester's answer in order, and the player hands them back in that
// same order, overwriting the live values it is given.
TEST(DemoRecorder, RequestersGetTheRecordedAnswersInOrder) {
    int updates = 3;
    DemoRecorder recorder(updates);
    recorder.start_recording(1);
    // A settings read records its result, its type and the data bytes, here type 4 with four
    // bytes.
    recorder.record_read(true, 4, std::string("\x2A\0\0\0", 4));
    recorder.record_read(false, 0, "");
    recorder.record_write(false);
    recorder.record_file_read(true, "file bytes");
    recorder.record_file_read(false, "");
    std::string text = "recorded";
    recorder.sync_string(text);
    bool flag = true;
    recorder.sync_bool(flag);
    recorder.record_screen_mode(false, 85);

    int played = 3;
    DemoRecorder player(played);
    player.start_playing(as_file(recorder));
    bool result = false;
    std::uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(player.replay_read(result, type, data));
    EXPECT_TRUE(result);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(data, std::string("\x2A\0\0\0", 4));
    ASSERT_TRUE(player.replay_read(result, type, data));
    EXPECT_FALSE(result);
    ASSERT_TRUE(player.replay_write(result));
    EXPECT_FALSE(result);
    bool found = false;
    std::string bytes;
    ASSERT_TRUE(player.replay_file_read(found, bytes));
    EXPECT_TRUE(found);
    EXPECT_EQ(bytes, "file bytes");
    ASSERT_TRUE(player.replay_file_read(found, bytes));
    EXPECT_FALSE(found);
    std::string live = "live";
    // During playback sync_string replaces the live text with the recorded one.
    player.sync_string(live);
    EXPECT_EQ(live, "recorded");
    bool live_flag = false;
    player.sync_bool(live_flag);
    EXPECT_TRUE(live_flag);
    bool windowed = true;
    int rate = 0;
    ASSERT_TRUE(player.replay_screen_mode(windowed, rate));
    EXPECT_FALSE(windowed);
    EXPECT_EQ(rate, 85);
    EXPECT_FALSE(player.failed());

    // Once the playback is finished, the live values stand: writes succeed,
    // reads fail, data keeps its value.
    player.finish_playback();
    ASSERT_TRUE(player.replay_write(result));
    EXPECT_TRUE(result);
    ASSERT_TRUE(player.replay_read(result, type, data));
    EXPECT_FALSE(result);
    live = "live";
    player.sync_string(live);
    EXPECT_EQ(live, "live");
}

// Each case writes a control record with no body, then ten set bits, then a genuine key-down. The
// player must stop at the bad code and not read on.
TEST(DemoRecorder, AnUnexpectedOrUnknownCodeStopsPlaybackWithAnError) {
    struct Case {
        const char* name;
        int code;                 // written as a control record with no body
        bool requested_as_input;  // played as input, or asked for as a settings read
    };
    const Case cases[] = {
        {"unknown code met by the input replay", 13, true},
        {"a data record met by the input replay", code::data_block, true},
        {"a key record where a settings read is expected", code::key_down, false},
        {"an unknown code where a settings read is expected", 27, false},
    };
    for (const Case& c : cases) {
        int updates = 0;
        DemoRecorder recorder(updates);
        recorder.start_recording(1);
        recorder.begin_record(false, c.code);
        // This writes straight into the recorder's stream, past the bodyless record.
        recorder.stream().write_bits(0x3FF, 10);
        recorder.record_window_message(make(msg::key_down, 'K'), 0, 0);

        int played = 0;
        DemoRecorder player(played);
        player.start_playing(as_file(recorder));
        std::string shown;
        // The handler gets the text shown to the user; it must name the stop and the offending
        // code.
        player.set_error_handler([&shown](const std::string& text) { shown = text; });
        if (c.requested_as_input) {
            DemoRecord record;
            EXPECT_EQ(player.next_played_record(record), DemoRecorder::Next::failed) << c.name;
            // A second call still answers failed: once stopped, playback does not resume.
            EXPECT_EQ(player.next_played_record(record), DemoRecorder::Next::failed) << c.name;
        } else {
            bool result = true;
            std::uint32_t type = 0;
            std::string data;
            // replay_read still returns true; the failure shows through result, failed() and the
            // error handler.
            EXPECT_TRUE(player.replay_read(result, type, data)) << c.name;
            EXPECT_FALSE(result) << c.name;
        }
        EXPECT_TRUE(player.failed()) << c.name;
        EXPECT_FALSE(player.replaying()) << c.name;
        EXPECT_NE(shown.find("Demo playback stopped"), std::string::npos) << c.name << ": " << shown;
        EXPECT_NE(shown.find("code " + std::to_string(c.code)), std::string::npos) << c.name << ": " << shown;
    }
}

// The 200-character string's body is cut to 50 bytes of stream. The player must report "cut short"
// and must not read past the end.
TEST(DemoRecorder, ABodyCutShortStopsPlaybackWithoutReadingPastTheStream) {
    int updates = 0;
    DemoRecorder recorder(updates);
    recorder.start_recording(1);
    std::string long_text(200, 'x');
    recorder.sync_string(long_text);
    Lark::DemoFileContents file = as_file(recorder);
    ASSERT_GT(file.stream.size(), 200u);
    file.stream.resize(50);

    int played = 0;
    DemoRecorder player(played);
    player.start_playing(file);
    std::string text = "live";
    player.sync_string(text);
    // On failure the live text stays as it was.
    EXPECT_EQ(text, "live");
    EXPECT_TRUE(player.failed());
    EXPECT_NE(player.error().find("cut short"), std::string::npos) << player.error();
    // The read position stays within the stream's bits, so the length was checked before the body
    // was read.
    EXPECT_LE(player.stream().read_position(), player.stream().bit_size());
}

}  // namespace
