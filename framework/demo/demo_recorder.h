// The demo recorder: captures every input that reaches the widget tree and
// every value that comes from outside the program's own deterministic logic
// (settings, file contents, data blocks, strings and flags, HTTP results,
// the end of loading, the screen mode) as records stamped with the update
// count at which they happened, and feeds them back at the same update counts
// while a demo plays.
//
// Records follow one another in a bit stream without alignment. Each starts
// with a header: a 4-bit update delta (this record's update count minus the
// previous record's), a kind bit (1 input, 0 control) and a code (1 bit for
// input records, 5 for control records). Gaps of more than 15 updates are
// bridged by filler records (delta 15, control code 31). The bodies:
//
//     kind code  body
//     1    0     relative mouse move: 6-bit signed dx, 6-bit signed dy
//     1    1     mouse button: 1 bit down, 3-bit signed click code
//     0    0     absolute mouse position: 12-bit x, 12-bit y
//     0    1     activation: 1 bit active
//     0    2     minimised: flag byte
//     0    3/4   key down / key up: 8-bit key code
//     0    5     character: 1 bit wide (0), then 8 (or 16) bits
//     0    6     the window was closed
//     0    7/8   the mouse entered / left the window
//     0    9     loading finished
//     0    11    settings read: 1 bit success; then long type, long size, bytes
//     0    12    settings write: 1 bit success
//     0    15    file read: 1 bit found; then long length and the bytes
//     0    17    HTTP result: long transfer id, byte result, string content
//     0    18    data block: long length and the bytes
//     0    21    mouse wheel: 8-bit signed steps (delta / 120)
//     0    23    screen mode: flag byte windowed, byte refresh rate
//     0    31    filler, or the end of a recording before a crash report
//
// Playback checks every record's code: a record that is not the one its
// reader expects, an unknown code or a body cut short stops the playback
// with an error (the requests then get their live answers) and never reads
// past the stream. The clipboard's text is never recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/app_services.h"
#include "framework/demo/demo_file.h"
#include "framework/util/buffer.h"
#include "platform/messages.h"

namespace Lark {

namespace demo_record {
// Input records (kind 1).
constexpr int relative_move = 0;
constexpr int mouse_button = 1;
// Control records (kind 0).
constexpr int mouse_position = 0;
constexpr int activation = 1;
constexpr int minimised = 2;
constexpr int key_down = 3;
constexpr int key_up = 4;
constexpr int character = 5;
constexpr int window_closed = 6;
constexpr int mouse_entered = 7;
constexpr int mouse_left = 8;
constexpr int loading_done = 9;
constexpr int settings_read = 11;
constexpr int settings_write = 12;
constexpr int file_read = 15;
constexpr int http_result = 17;
constexpr int data_block = 18;
constexpr int wheel = 21;
constexpr int screen_mode = 23;
constexpr int filler = 31;
}  // namespace demo_record

// One played input or control record, its body decoded.
struct DemoRecord {
    bool input = false;
    int code = 0;
    std::int32_t update_count = 0;
    int x = 0;          // relative move: dx; absolute position: x
    int y = 0;          // relative move: dy; absolute position: y
    bool flag = false;  // button down, active, minimised, windowed
    int value = 0;      // click code, key, character, wheel steps, refresh rate
};

// The click code of a mouse button message (1 left, 2 left double click,
// -1 right, -2 right double click, 3 middle) and whether it presses; false
// (click 0) for any other message.
bool demo_click_of(std::uint32_t message, int& click, bool& down);

class DemoRecorder : public SettingsRecorder {
public:
    enum class Mode { off, recording, playing };
    // What next_played_record found.
    enum class Next { record, later, end, failed };

    // `update_count` is the application's update counter, read whenever a
    // record is stamped or matched.
    explicit DemoRecorder(const int& update_count) : update_count_(update_count) {}

    Mode mode() const { return mode_; }
    bool recording() const { return mode_ == Mode::recording; }
    bool playing() const { return mode_ == Mode::playing; }
    // Playing, and the stream still answers requests.
    bool replaying() const { return mode_ == Mode::playing && !finished_ && !failed_; }

    // ---- the file
    void start_recording(std::uint32_t seed);
    // Reads the demo file for playing (error texts of parse_demo_file, or
    // "Demo file not found: <path>").
    bool load_file(const std::string& path, const std::string& product_version, std::string& error);
    void start_playing(const DemoFileContents& contents);
    DemoFileContents contents(const std::string& product_version) const;
    // Writes the recording (only while recording); false when the file
    // cannot be written.
    bool write_file(const std::string& path, const std::string& product_version) const;
    void stop() { mode_ = Mode::off; }

    std::uint32_t seed() const { return seed_; }
    const std::vector<DemoMarker>& markers() const { return markers_; }
    std::int32_t final_update_count() const { return final_update_count_; }

    // ---- the end of a playback
    // The viewer closed the window: recorded data is no longer read.
    void finish_playback() { finished_ = true; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // Called once with the error text when playback stops on bad data.
    void set_error_handler(std::function<void(const std::string&)> handler) { on_error_ = std::move(handler); }
    // No record left to read.
    bool exhausted() const { return exhausted_; }

    // ---- the stream
    Buffer& stream() { return stream_; }
    const Buffer& stream() const { return stream_; }
    // Starts a record of the current update: filler records while the update
    // count is more than 15 ahead of the last record, then the delta.
    void write_update_delta();
    // A whole header: the delta, the kind bit and the code.
    void begin_record(bool input, int code);
    // Reads the next header when one is pending; true when the record read
    // last belongs to the current update.
    bool read_record_header();
    bool header_pending() const { return header_pending_; }
    bool record_input() const { return record_input_; }
    int record_code() const { return record_code_; }
    std::int32_t last_record_count() const { return last_record_count_; }
    std::int32_t record_count() const { return record_count_; }
    // The record whose header was read is used up.
    void consume_record() { header_pending_ = true; }
    // Whether the current update must wait: a record of this update (or an
    // earlier one) is still to be played.
    bool record_waiting();

    // ---- playing input
    // The next input or control record of the current update, consumed and
    // decoded; `later` when the next record belongs to a later update.
    // Fillers are skipped. A record that only a requester reads (settings,
    // files, data, HTTP) or an unknown code fails the playback.
    Next next_played_record(DemoRecord& out);

    // ---- recording points
    // A queued window message as it is taken for processing; (x, y) is the
    // mouse position in application coordinates for mouse messages.
    void record_window_message(const platform::WindowMessage& message, int x, int y);
    void record_mouse_in_window(bool inside);
    void record_loading_done();
    void record_screen_mode(bool windowed, int refresh_rate);
    // While playing: the next record, which must be a screen-mode record;
    // false when there is none (the values are left alone).
    bool replay_screen_mode(bool& windowed, int& refresh_rate);

    // Data, strings and flags: recorded while recording, replaced by the
    // recorded value while playing, left alone otherwise.
    void sync_data(std::string& bytes);
    void sync_string(std::string& text);
    void sync_bool(bool& value);

    // File reads: while playing, answers (true) with the recorded result;
    // false when the file must be read for real.
    bool replay_file_read(bool& found, std::string& bytes);
    void record_file_read(bool found, const std::string& bytes);

    // ---- settings reads and writes
    bool replay_write(bool& result) override;
    bool replay_read(bool& result, std::uint32_t& type, std::string& data) override;
    void record_write(bool result) override;
    void record_read(bool result, std::uint32_t type, const std::string& data) override;

    // ---- playback navigation (the playback keys and dialogs)
    std::int32_t jump_target = 0;
    bool fast_forward = false;
    bool single_step = false;
    bool muted_for_jump = false;
    bool loading_done_recorded = false;
    // The recorded close, carried out before the next update.
    bool close_pending = false;
    // The replayed mouse position (while recording: the last recorded one).
    int mouse_x = 0;
    int mouse_y = 0;

private:
    // Takes the next record for a requester expecting control code `code`;
    // false when playback no longer answers (or just failed).
    bool take_request(int code);
    bool bits_left(std::int64_t count) const;
    bool read_field(int bits, bool sign, std::int32_t& out);
    bool read_bytes_field(std::string& out);
    void write_bytes_field(const std::string& bytes);
    void fail(const std::string& text);

    const int& update_count_;
    Mode mode_ = Mode::off;
    Buffer stream_;
    std::uint32_t seed_ = 0;
    std::vector<DemoMarker> markers_;
    std::int32_t final_update_count_ = 0;
    std::int32_t last_record_count_ = 0;
    bool header_pending_ = true;
    bool record_input_ = false;
    int record_code_ = 0;
    std::int32_t record_count_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    bool exhausted_ = false;
    std::string error_;
    std::function<void(const std::string&)> on_error_;
};

}  // namespace Lark
