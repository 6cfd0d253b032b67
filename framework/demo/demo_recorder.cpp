/*
 * Records and replays a demo as a bit stream of stamped records held in stream_. While recording,
 * the record_* and sync_* entry points call begin_record, which writes fillers and a delta header
 * through write_update_delta before each body. While playing, read_record_header holds one decoded
 * header at a time. next_played_record serves input and window records, and take_request serves
 * the requesters (settings, files, data, screen mode); each marks the header used before reading
 * its body through read_field. Any decoding problem goes through fail, after which replaying() is
 * false and the requesters stop reading the stream.
 */
#include "framework/demo/demo_recorder.h"

#include <cstdio>
#include <cstdlib>

#include "framework/util/read_source.h"
#include "tovre/atomic_save.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// Error channel used only by fail, so each stopped playback logs one line.
const tovre::LogChannel demo_errors("Lark.Demo", tovre::log_error);

// A demo file larger than this is refused rather than read.
constexpr std::size_t max_demo_file_bytes = 256u << 20;

// Keeps bits 0-7; for example a wparam of 0x1234 gives 0x34, all that an 8-bit key or character
// field can hold.
int low_byte(std::uint64_t value) { return static_cast<int>(value & 0xFF); }

}  // namespace

// ---- the file ----

void DemoRecorder::start_recording(std::uint32_t seed) {
    mode_ = Mode::recording;
    seed_ = seed;
    stream_.clear();
    markers_.clear();
    // Deltas are measured from the update where recording starts, so a first record in that same
    // update has delta 0. record_count_ counts every record written, fillers included.
    last_record_count_ = update_count_;
    record_count_ = 0;
}

bool DemoRecorder::load_file(const std::string& path, const std::string& product_version, std::string& error) {
    // The file is opened through the disk source and read whole, and it is refused when larger
    // than max_demo_file_bytes.
    std::unique_ptr<ReadStream> file = disk_file_source().open(path);
    if (!file) {
        error = "Demo file not found: " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    DemoFileContents contents;
    if (!read_all(*file, bytes, max_demo_file_bytes) ||
        !parse_demo_file(std::string(bytes.begin(), bytes.end()), product_version, contents, error)) {
        // read_all takes no error text and parse_demo_file may fail without setting one, so a
        // generic message fills the gap.
        if (error.empty()) error = "Invalid demo file.";
        return false;
    }
    // Playback starts only once the whole file parsed; on any failure the recorder's mode is left
    // unchanged.
    start_playing(contents);
    return true;
}

void DemoRecorder::start_playing(const DemoFileContents& contents) {
    mode_ = Mode::playing;
    seed_ = contents.seed;
    markers_ = contents.markers;
    final_update_count_ = contents.final_update_count;
    // The stream is loaded with the recorded bytes and read from the start.
    stream_.clear();
    stream_.set_data(reinterpret_cast<const unsigned char*>(contents.stream.data()),
                     static_cast<int>(contents.stream.size()));
    stream_.rewind_read();
    // Playback deltas count from update 0, while recording counts from the update current at
    // start_recording. header_pending_ makes the first read_record_header fetch a header.
    last_record_count_ = 0;
    header_pending_ = true;
    record_count_ = 0;
    // Clearing these makes replaying() true again after an earlier playback finished or failed.
    finished_ = failed_ = exhausted_ = false;
    error_.clear();
}

DemoFileContents DemoRecorder::contents(const std::string& product_version) const {
    DemoFileContents out;
    out.seed = seed_;
    out.product_version = product_version;
    out.markers = markers_;
    // The count at the moment of the call becomes the final update count, so contents taken
    // mid-recording give a smaller final count.
    out.final_update_count = update_count_;
    // An empty stream leaves out.stream empty instead of reading data() of an empty buffer.
    if (stream_.byte_length() > 0)
        out.stream.assign(reinterpret_cast<const char*>(stream_.data()), static_cast<std::size_t>(stream_.byte_length()));
    return out;
}

bool DemoRecorder::write_file(const std::string& path, const std::string& product_version) const {
    if (!recording()) return false;
    // The file is formatted in memory and saved through the atomic save helper, whose result is
    // returned.
    return tovre::save_file_atomically(path, format_demo_file(contents(product_version)));
}

// ---- the stream ----

void DemoRecorder::write_update_delta() {
    // Each filler covers exactly 15 updates in 10 bits (delta 15, kind 0, code 31). Example:
    // update 40 with the last record at 3 writes fillers that move the mark to 18 and then 33,
    // then a delta of 7.
    while (update_count_ - last_record_count_ > 15) {
        stream_.write_bits(15, 4);
        stream_.write_bits(0, 1);
        stream_.write_bits(demo_record::filler, 5);
        last_record_count_ += 15;
        ++record_count_;
    }
    int delta = update_count_ - last_record_count_;
    // A count behind the last record is written as delta 0 rather than as a negative nibble.
    stream_.write_bits(delta > 0 ? delta : 0, 4);
    last_record_count_ = update_count_;
    ++record_count_;
}

void DemoRecorder::begin_record(bool input, int code) {
    write_update_delta();
    stream_.write_bits(input ? 1 : 0, 1);
    // Input codes take 1 bit and control codes 5, giving headers of 6 and 10 bits.
    stream_.write_bits(code, input ? 1 : 5);
}

bool DemoRecorder::bits_left(std::int64_t count) const {
    // Computed in 64 bits so that a byte count times 8 from read_bytes_field cannot overflow.
    return static_cast<std::int64_t>(stream_.bit_size()) - stream_.read_position() >= count;
}

bool DemoRecorder::read_record_header() {
    if (header_pending_ && !exhausted_) {
        // A header needs 6 bits (input) or 10 (control); fewer left are the
        // padding of the last byte.
        if (!bits_left(6)) {
            exhausted_ = true;
        } else {
            // The start is kept so that a header cut short can be rewound, leaving the read
            // position before it.
            std::int32_t start = stream_.read_position();
            std::int32_t delta = stream_.read_bits(4, false);
            bool input = stream_.read_bits(1, false) != 0;
            if (!bits_left(input ? 1 : 5)) {
                stream_.set_read_position(start);
                exhausted_ = true;
            } else {
                // Deltas accumulate into last_record_count_, the update the held record belongs
                // to.
                last_record_count_ += delta;
                record_input_ = input;
                record_code_ = stream_.read_bits(input ? 1 : 5, false);
                header_pending_ = false;
                ++record_count_;
            }
        }
    }
    // True only for a held header of exactly this update. A header of an earlier update that is
    // still held gives false, a case record_waiting covers.
    return !header_pending_ && last_record_count_ == update_count_;
}

bool DemoRecorder::record_waiting() {
    if (!replaying()) return false;
    read_record_header();
    // Uses <= so that a record stamped before the current update and not yet played still makes
    // the update wait.
    return !header_pending_ && last_record_count_ <= update_count_;
}

bool DemoRecorder::read_field(int bits, bool sign, std::int32_t& out) {
    // Every body read goes through here, so a truncated body fails the playback instead of reading
    // past the end of the buffer.
    if (!bits_left(bits)) {
        fail("the record at update " + std::to_string(last_record_count_) + " is cut short");
        return false;
    }
    out = stream_.read_bits(bits, sign);
    return true;
}

bool DemoRecorder::read_bytes_field(std::string& out) {
    std::int32_t length = 0;
    if (!read_field(32, false, length)) return false;
    // A negative length is refused along with any length longer than the bytes that remain.
    if (length < 0 || !bits_left(static_cast<std::int64_t>(length) * 8)) {
        fail("the record at update " + std::to_string(last_record_count_) + " is cut short");
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(stream_.read_byte());
    return true;
}

void DemoRecorder::write_bytes_field(const std::string& bytes) {
    // The length goes first, as the 32-bit field that read_bytes_field reads back, then the raw
    // bytes.
    stream_.write_long(static_cast<std::int32_t>(bytes.size()));
    stream_.write_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

void DemoRecorder::fail(const std::string& text) {
    // Only the first failure is logged and reported; later calls return at once.
    if (failed_) return;
    failed_ = true;
    error_ = "Demo playback stopped: " + text + ".";
    demo_errors.entry() << error_ << std::endl;
    // on_error_ is optional; the stored text stays available through error().
    if (on_error_) on_error_(error_);
}

// ---- playing input ----

DemoRecorder::Next DemoRecorder::next_played_record(DemoRecord& out) {
    for (;;) {
        // Once playback has stopped, the result tells the caller whether it failed or simply
        // finished.
        if (!replaying()) return failed_ ? Next::failed : Next::end;
        read_record_header();
        // A header still pending after the read means the stream is exhausted.
        if (header_pending_) return Next::end;
        // The held header is left unconsumed, so a later update's call returns it.
        if (last_record_count_ > update_count_) return Next::later;
        // The header is marked used before its body is read, so the next call reads a fresh
        // header.
        consume_record();
        out = DemoRecord{};
        out.input = record_input_;
        out.code = record_code_;
        out.update_count = last_record_count_;
        std::int32_t a = 0;
        std::int32_t b = 0;
        // Input records have two layouts: relative move, and a mouse button body (down bit, 3-bit
        // click) for any other input code.
        if (record_input_) {
            if (record_code_ == demo_record::relative_move) {
                if (!read_field(6, true, a) || !read_field(6, true, b)) return Next::failed;
                out.x = a;
                out.y = b;
            } else {
                if (!read_field(1, false, a) || !read_field(3, true, b)) return Next::failed;
                out.flag = a != 0;
                out.value = b;
            }
            return Next::record;
        }
        switch (record_code_) {
            case demo_record::mouse_position:
                // Absolute positions are 12-bit signed fields, covering -2048 to 2047.
                if (!read_field(12, true, a) || !read_field(12, true, b)) return Next::failed;
                out.x = a;
                out.y = b;
                return Next::record;
            case demo_record::activation:
                if (!read_field(1, false, a)) return Next::failed;
                out.flag = a != 0;
                return Next::record;
            case demo_record::minimised:
                if (!read_field(8, false, a)) return Next::failed;
                out.flag = a != 0;
                return Next::record;
            case demo_record::key_down:
            case demo_record::key_up:
                if (!read_field(8, false, a)) return Next::failed;
                out.value = a;
                return Next::record;
            case demo_record::character:
                // The first bit picks the width of the character: 16 bits when set, else 8.
                if (!read_field(1, false, a) || !read_field(a ? 16 : 8, false, b)) return Next::failed;
                out.value = b;
                return Next::record;
            case demo_record::wheel:
                if (!read_field(8, true, a)) return Next::failed;
                out.value = a;
                return Next::record;
            case demo_record::screen_mode:
                if (!read_field(8, false, a) || !read_field(8, false, b)) return Next::failed;
                out.flag = a != 0;
                out.value = b;
                return Next::record;
            case demo_record::window_closed:
            case demo_record::mouse_entered:
            case demo_record::mouse_left:
            case demo_record::loading_done:
                return Next::record;
            // A filler only advances the update count, and the loop goes on to the next header.
            case demo_record::filler:
                continue;
            // Codes read by requesters, such as settings, file reads and data blocks, land here
            // and fail the playback.
            default:
                fail("record code " + std::to_string(record_code_) + " at update " +
                     std::to_string(last_record_count_) + " is not an input record");
                return Next::failed;
        }
    }
}

bool DemoRecorder::take_request(int code) {
    for (;;) {
        if (!replaying()) return false;
        read_record_header();
        // Here a pending header means the stream ended while a requester still expected a record.
        if (header_pending_) {
            fail("the recording ended where a record of code " + std::to_string(code) + " was expected");
            return false;
        }
        consume_record();
        // Fillers left behind by a jump carry nothing.
        if (!record_input_ && record_code_ == demo_record::filler) continue;
        // An input record or a different control code means the recorded order no longer matches
        // the calls being made.
        if (record_input_ || record_code_ != code) {
            fail("record code " + std::to_string(record_code_) + " at update " + std::to_string(last_record_count_) +
                 " where code " + std::to_string(code) + " was expected");
            return false;
        }
        // The header is used up; the caller reads the body next.
        return true;
    }
}

// ---- recording points ----

bool demo_click_of(std::uint32_t message, int& click, bool& down) {
    namespace msg = platform::msg;
    // down defaults to true, so presses and double clicks need no assignment. Example:
    // right_button_up gives click -1 and down false.
    down = true;
    switch (message) {
        case msg::left_button_down: click = 1; return true;
        case msg::left_button_up: click = 1; down = false; return true;
        case msg::left_button_double_click: click = 2; return true;
        case msg::right_button_down: click = -1; return true;
        case msg::right_button_up: click = -1; down = false; return true;
        case msg::right_button_double_click: click = -2; return true;
        case msg::middle_button_down: click = 3; return true;
        case msg::middle_button_up: click = 3; down = false; return true;
        default: click = 0; return false;
    }
}

void DemoRecorder::record_window_message(const platform::WindowMessage& message, int x, int y) {
    if (!recording()) return;
    using namespace platform;
    const std::uint32_t m = message.message;
    switch (m) {
        case msg::size:
            begin_record(false, demo_record::minimised);
            // Every size message is recorded; the flag byte is 1 only when wparam says minimized.
            stream_.write_bits(message.wparam == size_minimized ? 1 : 0, 8);
            return;
        case msg::close:
            // Closes of other windows are dropped.
            if (message.window == WindowId::main || message.window == WindowId::invisible)
                begin_record(false, demo_record::window_closed);
            return;
        case msg::activate_app:
            // Activation is recorded for the main window only.
            if (message.window != WindowId::main) return;
            begin_record(false, demo_record::activation);
            stream_.write_bits(message.wparam != 0 ? 1 : 0, 1);
            return;
        case msg::key_down:
        case msg::system_key_down:
        case msg::key_up:
        case msg::system_key_up:
            begin_record(false, m == msg::key_down || m == msg::system_key_down ? demo_record::key_down
                                                                                : demo_record::key_up);
            stream_.write_bits(low_byte(message.wparam), 8);
            return;
        case msg::character:
            begin_record(false, demo_record::character);
            stream_.write_bits(0, 1);
            // The wide bit is always 0 here, so only the low byte of the character is recorded.
            stream_.write_bits(low_byte(message.wparam), 8);
            return;
        case msg::mouse_wheel:
            begin_record(false, demo_record::wheel);
            // The signed high word of wparam is divided by 120; for example a high word of 0xFF10
            // (-240) records -2 steps.
            stream_.write_bits(static_cast<std::int16_t>((message.wparam >> 16) & 0xFFFF) / 120, 8);
            return;
        default:
            break;
    }
    // Relies on the mouse message numbers forming one range from mouse_move to middle_button_up.
    if (m < msg::mouse_move || m > msg::middle_button_up) return;
    // Every mouse message gives its position: absolute when it moved 32
    // pixels or more on either axis, else relative (also when it did not
    // move, so that the replay moves the cursor as often as the run did).
    int dx = x - mouse_x;
    int dy = y - mouse_y;
    // The 32 threshold keeps relative steps within the 6-bit signed range of -32 to 31. Example:
    // moving from (100,100) to (110,95) writes dx 10 and dy -5, while moving to (140,100) writes
    // an absolute record.
    if (std::abs(dx) >= 32 || std::abs(dy) >= 32) {
        begin_record(false, demo_record::mouse_position);
        stream_.write_bits(x, 12);
        stream_.write_bits(y, 12);
    } else {
        begin_record(true, demo_record::relative_move);
        stream_.write_bits(dx, 6);
        stream_.write_bits(dy, 6);
    }
    // The last recorded position is the base for the next relative step.
    mouse_x = x;
    mouse_y = y;
    int click = 0;
    bool down = true;
    // A button message adds a second record in the same update (delta 0), after its position.
    if (!demo_click_of(m, click, down)) return;
    begin_record(true, demo_record::mouse_button);
    stream_.write_bits(down ? 1 : 0, 1);
    stream_.write_bits(click, 3);
}

void DemoRecorder::record_mouse_in_window(bool inside) {
    // Both directions are control records without a body.
    if (recording()) begin_record(false, inside ? demo_record::mouse_entered : demo_record::mouse_left);
}

void DemoRecorder::record_loading_done() {
    if (recording()) begin_record(false, demo_record::loading_done);
}

void DemoRecorder::record_screen_mode(bool windowed, int refresh_rate) {
    if (!recording()) return;
    begin_record(false, demo_record::screen_mode);
    stream_.write_bits(windowed ? 1 : 0, 8);
    // Only the low byte of the refresh rate is kept, so 300 would be recorded as 44.
    stream_.write_bits(refresh_rate & 0xFF, 8);
}

bool DemoRecorder::replay_screen_mode(bool& windowed, int& refresh_rate) {
    // On any failure the out-parameters are untouched and false is returned.
    if (!take_request(demo_record::screen_mode)) return false;
    std::int32_t flag = 0;
    std::int32_t rate = 0;
    if (!read_field(8, false, flag) || !read_field(8, false, rate)) return false;
    windowed = flag != 0;
    refresh_rate = rate;
    return true;
}

void DemoRecorder::sync_data(std::string& bytes) {
    if (recording()) {
        // The bytes go out with their length, which read_bytes_field reads back as a 32-bit field.
        begin_record(false, demo_record::data_block);
        write_bytes_field(bytes);
    } else if (playing()) {
        std::string recorded;
        // The caller's bytes are replaced only when the whole record reads; otherwise they keep
        // their value.
        if (take_request(demo_record::data_block) && read_bytes_field(recorded)) bytes = std::move(recorded);
    }
}

void DemoRecorder::sync_string(std::string& text) { sync_data(text); }

void DemoRecorder::sync_bool(bool& value) {
    // A bool travels as a one-byte data block, so it keeps its place in order with the other data
    // requests.
    std::string byte(1, value ? '\1' : '\0');
    sync_data(byte);
    // An empty recorded block reads as false.
    value = !byte.empty() && byte[0] != 0;
}

bool DemoRecorder::replay_file_read(bool& found, std::string& bytes) {
    if (!playing()) return false;
    // While playing this always returns true; found stays false unless the request, its bit and
    // the bytes all read.
    found = false;
    std::int32_t bit = 0;
    if (!take_request(demo_record::file_read) || !read_field(1, false, bit)) return true;
    if (bit && read_bytes_field(bytes)) found = true;
    return true;
}

void DemoRecorder::record_file_read(bool found, const std::string& bytes) {
    if (!recording()) return;
    begin_record(false, demo_record::file_read);
    stream_.write_bits(found ? 1 : 0, 1);
    if (found) write_bytes_field(bytes);
}

// ---- settings ----

bool DemoRecorder::replay_write(bool& result) {
    if (!playing()) return false;
    // Once playback no longer answers, writes report success and change
    // nothing.
    result = true;
    std::int32_t bit = 0;
    // Example: a recorded bit of 0 makes result false, replaying a failed write.
    if (take_request(demo_record::settings_write) && read_field(1, false, bit)) result = bit != 0;
    return true;
}

bool DemoRecorder::replay_read(bool& result, std::uint32_t& type, std::string& data) {
    if (!playing()) return false;
    // Type and data are set only when the recorded read succeeded and its whole body read.
    result = false;
    std::int32_t bit = 0;
    if (!take_request(demo_record::settings_read) || !read_field(1, false, bit) || !bit) return true;
    std::int32_t recorded_type = 0;
    std::string bytes;
    if (!read_field(32, false, recorded_type)) return true;
    if (!read_bytes_field(bytes)) return true;
    type = static_cast<std::uint32_t>(recorded_type);
    data = std::move(bytes);
    result = true;
    return true;
}

void DemoRecorder::record_write(bool result) {
    if (!recording()) return;
    begin_record(false, demo_record::settings_write);
    stream_.write_bits(result ? 1 : 0, 1);
}

void DemoRecorder::record_read(bool result, std::uint32_t type, const std::string& data) {
    if (!recording()) return;
    begin_record(false, demo_record::settings_read);
    stream_.write_bits(result ? 1 : 0, 1);
    if (!result) return;
    // The type is written as a 32-bit field before the bytes, the order in which replay_read reads
    // them.
    stream_.write_long(static_cast<std::int32_t>(type));
    write_bytes_field(data);
}

}  // namespace Lark
