// The demo link: the demo file, the recording points of the message step,
// the hand-over of recorded and replayed input, updates held back until the
// demo allows them, jumps, the playback keys and the values from outside.
#include "framework/demo/demo_link.h"

#include "framework/app/lark_app.h"
#include "framework/demo/demo_navigation.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/buffer.h"
#include "framework/util/read_source.h"
#include "platform/clock.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel demo_link_log("Lark.Demo", tovre::log_information);

// Files read for the program are refused above this size.
constexpr std::size_t demo_link_max_file_bytes = 256u << 20;

}  // namespace

// The recorder is built on the application's update count.
DemoLink::DemoLink(LarkAppBase& app) : app_(app), recorder_(app.update_count) {}

bool DemoLink::read_file(std::string& error) { return recorder_.load_file(file_name_, app_.product_version, error); }

void DemoLink::write_file() {
    // Writes only when this link is recording and the recorder itself is also recording.
    if (!recording_ || !recorder_.recording()) return;
    if (!recorder_.write_file(file_name_, app_.product_version))
        demo_link_log.entry() << "The demo file \"" << file_name_ << "\" could not be written" << std::endl;
}

void DemoLink::stop() {
    recorder_.stop();
    recording_ = false;
    playing_ = false;
}

// ---- recording points ----

void DemoLink::record_message(const platform::WindowMessage& message) {
    namespace msg = platform::msg;
    int x = platform::point_param_x(message.lparam);
    int y = platform::point_param_y(message.lparam);
    const std::uint32_t m = message.message;
    // Every message number from mouse_move through middle_button_up is treated as mouse input.
    const bool mouse = m >= msg::mouse_move && m <= msg::middle_button_up;
    // Converted to application coordinates before it is recorded, so that both the record and the
    // hand-over carry the converted point. Without a widget tree the window coordinates are kept.
    if (mouse && app_.widget_tree()) app_.widget_tree()->window_to_app_point(x, y);
    recorder_.record_window_message(message, x, y);
    // The application gets what the record stands for, as a replay gives it.
    if (mouse) {
        int click = 0;
        bool down = true;
        demo_click_of(m, click, down);
        hand_mouse(x, y);
        hand_button(click, down);
    } else if (m == msg::key_down || m == msg::system_key_down) {
        // The system variant is handed over as a plain key_down, with only the low byte of wparam.
        hand_message(msg::key_down, message.wparam & 0xFF);
    } else if (m == msg::key_up || m == msg::system_key_up) {
        hand_message(msg::key_up, message.wparam & 0xFF);
    } else if (m == msg::character) {
        hand_message(msg::character, message.wparam & 0xFF);
    } else if (m == msg::mouse_wheel) {
        // The wheel delta in the high word of wparam is signed, and dividing it by 120 truncates.
        // For example, 360 gives 3 steps and is handed over as 360, while 100 gives 0 steps and is
        // handed over as 0.
        const int steps = static_cast<std::int16_t>((message.wparam >> 16) & 0xFFFF) / 120;
        hand_message(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(steps * 120)) << 16);
    }
}

// Nothing is recorded once the application is shutting down.
void DemoLink::record_mouse_in_window(bool inside) {
    if (recording_ && !app_.shutting_down()) recorder_.record_mouse_in_window(inside);
}

// ---- the hand-over ----

void DemoLink::hand_mouse(int x, int y) {
    platform::WindowMessage message;
    message.message = platform::msg::mouse_move;
    message.wparam = buttons_;
    message.lparam = platform::make_point_param(x, y);
    // Kept so that later button messages land where this move put the pointer.
    mouse_lparam_ = message.lparam;
    app_.on_demo_input(message);
}

void DemoLink::hand_button(int click, bool down) {
    namespace msg = platform::msg;
    // A click of 0 hands over nothing and leaves the held buttons as they are.
    if (click == 0) return;
    // The mouse flags of the buttons held.
    constexpr std::uint64_t left = 0x01, right = 0x02, middle = 0x10;
    platform::WindowMessage message;
    // Clicks 1 and 2 are the left button, -1 and -2 the right. Any other value is the middle
    // button.
    const std::uint64_t button = click == 1 || click == 2 ? left : click == 3 ? middle : right;
    if (click == 1) message.message = down ? msg::left_button_down : msg::left_button_up;
    else if (click == 2) message.message = msg::left_button_double_click;
    else if (click == -1) message.message = down ? msg::right_button_down : msg::right_button_up;
    else if (click == -2) message.message = msg::right_button_double_click;
    else message.message = down ? msg::middle_button_down : msg::middle_button_up;
    // The held-button flags are updated before they are sent, so a press carries its own button
    // and a release no longer carries it.
    buttons_ = down ? (buttons_ | button) : (buttons_ & ~button);
    message.wparam = buttons_;
    message.lparam = mouse_lparam_;
    app_.on_demo_input(message);
}

void DemoLink::hand_message(std::uint32_t message_kind, std::uint64_t wparam) {
    platform::WindowMessage message;
    message.message = message_kind;
    message.wparam = wparam;
    app_.on_demo_input(message);
}

// ---- playback ----

bool DemoLink::next_input(DemoRecord& record) {
    // After the recorded close come only the records of the shutdown.
    if (recorder_.close_pending || recorder_.next_played_record(record) != DemoRecorder::Next::record) return false;
    // A relative move adds to the demo's mouse position. For example, (100, 50) with a move of (5,
    // -3) becomes (105, 47).
    if (record.input) {
        if (record.code == demo_record::relative_move) {
            recorder_.mouse_x += record.x;
            recorder_.mouse_y += record.y;
        }
    } else if (record.code == demo_record::mouse_position) {
        recorder_.mouse_x = record.x;
        recorder_.mouse_y = record.y;
    } else if (record.code == demo_record::window_closed) {
        // The run closed its window while it waited for the next update:
        // the replay shows this update's frame first too.
        recorder_.close_pending = true;
    } else if (record.code == demo_record::loading_done) {
        recorder_.loading_done_recorded = true;
    }
    // Each returned record carries the absolute position after it. This lets hand_over pass
    // relative moves to hand_mouse as absolute points.
    record.x = recorder_.mouse_x;
    record.y = recorder_.mouse_y;
    return true;
}

void DemoLink::hand_over(const DemoRecord& record) {
    namespace msg = platform::msg;
    if (record.input) {
        // Any input record other than a relative move is a button: value is the click code and
        // flag says whether it is down.
        if (record.code == demo_record::relative_move) hand_mouse(record.x, record.y);
        else hand_button(record.value, record.flag);
        return;
    }
    switch (record.code) {
        case demo_record::mouse_position: hand_mouse(record.x, record.y); break;
        case demo_record::key_down:
            hand_message(msg::key_down, static_cast<std::uint64_t>(record.value & 0xFF));
            break;
        case demo_record::key_up: hand_message(msg::key_up, static_cast<std::uint64_t>(record.value & 0xFF)); break;
        case demo_record::character:
            hand_message(msg::character, static_cast<std::uint64_t>(record.value & 0xFF));
            break;
        case demo_record::wheel:
            // The record holds whole steps. They are scaled by 120 into the high word; for
            // example, -2 gives -240, which is 0xFF10.
            hand_message(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(record.value * 120))
                                               << 16);
            break;
        default: break;
    }
}

bool DemoLink::update_allowed(bool loading_complete) {
    // A playback stopped on bad data holds the last frame; one the viewer
    // ended goes on until the program has shut down.
    if (recorder_.failed()) return false;
    // While recording or idle, updates run freely.
    if (!recorder_.replaying()) return true;
    if (recorder_.record_waiting()) return false;
    // The recording ran on for some updates after its last record.
    if (recorder_.exhausted() && app_.update_count >= recorder_.final_update_count()) return false;
    // Before the loading_done record, an update runs only while loading is incomplete; after it,
    // only once loading is complete.
    return loading_complete == recorder_.loading_done_recorded;
}

bool DemoLink::can_go_on() const {
    // A playback that can give no further update (stopped on bad data, or
    // at the recording's last update) ends the jump; it would wait for ever.
    return recorder_.replaying() && !(recorder_.exhausted() && app_.update_count >= recorder_.final_update_count());
}

bool DemoLink::jumping() const {
    // A jump goes on while the update count is below the jump target, or while fast forward is
    // set, and can_go_on allows it.
    return !app_.shutting_down() && can_go_on() &&
           (app_.update_count < recorder_.jump_target || recorder_.fast_forward);
}

bool DemoLink::jump(double fraction_step) {
    DemoRecorder& demo = recorder_;
    if (!jumping()) {
        // When the jump has ended, the sound muted for it comes back once.
        if (demo.muted_for_jump) {
            demo.muted_for_jump = false;
            // What the jump started plays on silently: it stops before the
            // sound comes back.
            if (SoundManager* sounds = app_.get_sound_manager()) sounds->stop_all_instances();
            app_.unmute(true);
        }
        return false;
    }
    // A single step is not muted.
    if (!demo.muted_for_jump && !demo.single_step) {
        demo.muted_for_jump = true;
        app_.mute(true);
    }
    if (!jump_clock_started_) {
        jump_clock_started_ = true;
        // Taken only on the first jump: it is the starting point of the once-a-second redraw.
        last_jump_draw_ = platform::ticks_ms();
    }
    while (jumping()) {
        // The loop's time bank and last time are reset before each jumped update.
        app_.time_bank = 0.0;
        app_.last_time = platform::ticks_ms();
        // The input recorded for this update first, as the loop's message
        // step plays it: an update with input waits for it.
        app_.demo_play_input();
        // A failed update ends the call with true, as a used-up frame step.
        if (!app_.run_update()) return true;
        // One update has already run. For example, a fraction_step of 2.5 adds 1.5, so the inner
        // loop runs one more update and leaves 0.5.
        app_.update_fraction += fraction_step - 1.0;
        app_.process_safe_deletes();
        while (app_.update_fraction >= 1.0) {
            app_.demo_play_input();
            if (!app_.run_update()) break;
            app_.process_safe_deletes();
            app_.update_fraction -= 1.0;
        }
        app_.run_update_fraction(static_cast<float>(fraction_step));
        app_.process_safe_deletes();
        std::uint32_t now = platform::ticks_ms();
        // Draws at most once a second, or right after a single step. It returns so that the
        // caller's frame step ends on the drawn frame.
        if (platform::ticks_elapsed(last_jump_draw_, now) >= 1000 || demo.single_step) {
            demo.single_step = false;
            last_jump_draw_ = now;
            app_.draw_frame();
            return true;
        }
    }
    return true;
}

// An every of 0 or less is treated as 1. For example, with every 3 and drawn_at_ 2, updates 6 to 8
// are not due and update 9 is.
bool DemoLink::frame_due(int every) const { return app_.update_count / (every > 0 ? every : 1) != drawn_at_; }

void DemoLink::note_frame_drawn(int every) { drawn_at_ = app_.update_count / (every > 0 ? every : 1); }

// ---- the viewer's controls ----

void DemoLink::toggle_sound() {
    sound_toggled_ = true;
    // Each volume toggles on its own: a nonzero value is saved and set to 0, and a 0 is set back
    // to the saved value. If it was already 0 before the first toggle, it comes back as 0.
    const double music = app_.get_music_volume();
    if (music != 0.0) {
        saved_music_volume_ = music;
        app_.set_music_volume(0.0);
    } else {
        app_.set_music_volume(saved_music_volume_);
    }
    const double sfx = app_.get_sfx_volume();
    if (sfx != 0.0) {
        saved_sfx_volume_ = sfx;
        app_.set_sfx_volume(0.0);
    } else {
        app_.set_sfx_volume(saved_sfx_volume_);
    }
}

void DemoLink::restore_sound() {
    // Only while playing, and only after the sound key was used. Only a volume that is still 0 is
    // set back.
    if (!playing_ || !sound_toggled_) return;
    if (app_.get_music_volume() == 0.0) app_.set_music_volume(saved_music_volume_);
    if (app_.get_sfx_volume() == 0.0) app_.set_sfx_volume(saved_sfx_volume_);
    sound_toggled_ = false;
}

void DemoLink::playback_key(const platform::WindowMessage& message) {
    // While a navigation dialog is open, no playback key acts.
    if (dialog_open_) return;
    if (message.message == platform::msg::key_down) {
        app_.debug_key_down(static_cast<int>(message.wparam));
        return;
    }
    if (message.message != platform::msg::character) return;
    DemoRecorder& demo = recorder_;
    const std::int32_t final_count = demo.final_update_count();
    // Keys 4 to 9: so many milliseconds before the end.
    static const int before_end[] = {120000, 90000, 60000, 30000, 10000, 5000};
    const int c = static_cast<int>(message.wparam & 0xFF);
    switch (c) {
        // 1.5 up and 2/3 down, so one press of each cancels out.
        case '+': app_.speed_multiplier *= 1.5; break;
        case '-': app_.speed_multiplier *= 0.6666666666666666; break;
        case '=': app_.speed_multiplier = 1.0; break;
        // '0' jumps to the recording's last update.
        case '0': demo.jump_target = final_count; break;
        case '4': case '5': case '6': case '7': case '8': case '9':
            // For example, '6' is 60000 ms; with a frame period of 10, the target is the final
            // count less 6000.
            demo.jump_target = jump_target_before_end(final_count, before_end[c - '4'], app_.frame_period);
            break;
        case 'J': case 'j': app_.show_jump_to_time(); break;
        case 'L': case 'l': app_.show_marker_list(); break;
        case 'M': case 'm': demo.fast_forward = true; break;
        case 'N': case 'n':
            // 'N' aims one update ahead, and single_step lets jump draw at once without muting.
            demo.jump_target = app_.update_count + 1;
            demo.single_step = true;
            break;
        case 'P': case 'p':
            app_.paused = !app_.paused;
            // Pausing or resuming resets the loop's timing so that the paused time is not made up
            // afterwards.
            app_.time_bank = 0.0;
            app_.last_time = platform::ticks_ms();
            break;
        case 'S': case 's': toggle_sound(); break;
        default: break;
    }
}

// ---- values from outside ----

void DemoLink::sync_data(Buffer& data) {
    if (!recording_ && !playing_) return;
    std::string bytes;
    // An empty buffer is passed to the recorder as an empty string.
    if (data.byte_length() > 0)
        bytes.assign(reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(data.byte_length()));
    recorder_.sync_data(bytes);
    if (playing_) {
        // While playing, data is replaced with the bytes left in bytes by recorder_.sync_data.
        data.clear();
        data.set_data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
}

void DemoLink::sync_string(std::string& text) {
    if (recording_ || playing_) recorder_.sync_string(text);
}

void DemoLink::sync_bool(bool& value) {
    if (recording_ || playing_) recorder_.sync_bool(value);
}

bool DemoLink::read_whole_file(const std::string& path, Buffer& out, bool bypass) {
    if (playing_ && !bypass) {
        bool found = false;
        std::string bytes;
        // If the recorder gives no answer, the real file is read from disk below.
        if (recorder_.replay_file_read(found, bytes)) {
            if (found) {
                out.clear();
                out.set_data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            }
            // A recorded "not found" returns false and leaves out untouched.
            return found;
        }
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    // A missing file, or a failed read limited to demo_link_max_file_bytes, counts as not found.
    bool found = stream && read_all(*stream, bytes, demo_link_max_file_bytes);
    if (found) {
        out.clear();
        out.set_data(bytes.data(), static_cast<int>(bytes.size()));
    }
    // The result is recorded either way: found with the bytes, or not found with empty bytes.
    if (recording_ && !bypass)
        recorder_.record_file_read(found, found ? std::string(bytes.begin(), bytes.end()) : std::string());
    return found;
}

}  // namespace Lark
