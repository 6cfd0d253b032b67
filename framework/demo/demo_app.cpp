// The application's side of demo recording and playback: starting and
// ending a recording, reading the demo to play, the recording points of the
// message step and the loop, replaying input records into the widget tree,
// updates held back until the demo allows them, jumps, and the playback keys.
#include <cmath>
#include <cstdlib>

#include "framework/app/lark_app.h"
#include "framework/demo/demo_navigation.h"
#include "framework/demo/demo_recorder.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/buffer.h"
#include "framework/util/matrix.h"
#include "framework/util/read_source.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "tovre/log.h"
#include "tovre/random.h"

namespace Lark {

namespace {

const tovre::LogChannel demo_log("Lark.Demo", tovre::log_information);

// Files read for the program are refused above this size.
constexpr std::size_t max_read_file_bytes = 256u << 20;

}  // namespace

// On playback, a demo that fails to load shows its error and exits the program. Otherwise the
// demo's seed replaces random_seed_ and seeds the program's generator before the game generator
// below. On recording, the current seed is stored with the demo.
void LarkAppBase::demo_begin() {
    DemoRecorder& demo = *demo_;
    if (playing_) {
        std::string error;
        if (!read_demo_file(error)) {
            playing_ = false;
            show_fatal_error(error);
            exit_program(exit_fatal);
        }
        random_seed_ = demo.seed();
        seed_random(random_seed_);
        demo.set_error_handler([this](const std::string& text) { message_box(text, "Demo Playback", 0); });
        set_settings_recorder(&demo);
        demo_log.entry() << "Playing \"" << demo_file_name() << "\": " << demo.final_update_count() << " updates, "
                         << demo.markers().size() << " markers" << std::endl;
    } else if (recording_) {
        demo.start_recording(random_seed_);
        set_settings_recorder(&demo);
        demo_log.entry() << "Recording \"" << demo_file_name() << "\"" << std::endl;
    }
    // The game logic draws from its own generator: the same seed makes a
    // replayed level draw the same.
    tovre::srand(random_seed_);
}

bool LarkAppBase::read_demo_file(std::string& error) {
    return demo_->load_file(demo_file_name(), product_version, error);
}

// Writes only while both the application and the recorder are still recording; a failed write is
// only logged.
void LarkAppBase::write_demo_file() {
    if (!recording_ || !demo_->recording()) return;
    if (!demo_->write_file(demo_file_name(), product_version))
        demo_log.entry() << "The demo file \"" << demo_file_name() << "\" could not be written" << std::endl;
}

void LarkAppBase::stop_demo() {
    demo_->stop();
    recording_ = false;
    playing_ = false;
    // Clears the settings recorder only if it is still the demo, and leaves any other recorder in
    // place.
    if (recorder_ == demo_.get()) set_settings_recorder(nullptr);
}

void LarkAppBase::demo_end_of_run() {
    // What the sound key took away comes back before the settings are kept.
    if (playing_ && sound_toggled_) {
        // Only a volume still at zero is restored; one the viewer raised again stays as it is.
        if (music_volume_ == 0.0) set_music_volume(saved_music_volume_);
        if (sfx_volume_ == 0.0) set_sfx_volume(saved_sfx_volume_);
        sound_toggled_ = false;
    }
}

// ---- recording points ----

void LarkAppBase::demo_record_message(const platform::WindowMessage& message) {
    namespace msg = platform::msg;
    // Mouse coordinates are turned into application coordinates before the record is made, so the
    // recording holds what replay hands back. Messages with codes from mouse_move to
    // middle_button_up count as mouse messages.
    int x = platform::point_param_x(message.lparam);
    int y = platform::point_param_y(message.lparam);
    const std::uint32_t m = message.message;
    const bool mouse = m >= msg::mouse_move && m <= msg::middle_button_up;
    if (mouse && widgets_) widgets_->window_to_app_point(x, y);
    demo_->record_window_message(message, x, y);
    // The application gets what the record stands for, as a replay gives it.
    if (mouse) {
        int click = 0;
        bool down = true;
        demo_click_of(m, click, down);
        demo_hand_mouse(x, y);
        demo_hand_button(click, down);
    } else if (m == msg::key_down || m == msg::system_key_down) {
        // Only the low byte of the key is kept, matching what replay hands over.
        demo_hand_message(msg::key_down, message.wparam & 0xFF);
    } else if (m == msg::key_up || m == msg::system_key_up) {
        demo_hand_message(msg::key_up, message.wparam & 0xFF);
    } else if (m == msg::character) {
        demo_hand_message(msg::character, message.wparam & 0xFF);
    } else if (m == msg::mouse_wheel) {
        // The wheel delta is cut to whole steps of 120, as the record stores steps. For example,
        // +240 gives 2 steps and is handed on as 240, while +60 gives 0.
        const int steps = static_cast<std::int16_t>((message.wparam >> 16) & 0xFFFF) / 120;
        demo_hand_message(msg::mouse_wheel, static_cast<std::uint64_t>(static_cast<std::uint16_t>(steps * 120)) << 16);
    }
}

void LarkAppBase::demo_hand_mouse(int x, int y) {
    platform::WindowMessage message;
    message.message = platform::msg::mouse_move;
    message.wparam = demo_buttons_;
    message.lparam = platform::make_point_param(x, y);
    // Kept so later button messages carry the last mouse position.
    demo_mouse_lparam_ = message.lparam;
    on_demo_input(message);
}

void LarkAppBase::demo_hand_button(int click, bool down) {
    namespace msg = platform::msg;
    if (click == 0) return;
    // The mouse flags of the buttons held.
    constexpr std::uint64_t left = 0x01, right = 0x02, middle = 0x10;
    platform::WindowMessage message;
    // Click 1 is a left press or release and 2 a left double click; -1 and -2 are the same for the
    // right button, and 3 is the middle button. A click of 0 sends nothing.
    const std::uint64_t button = click == 1 || click == 2 ? left : click == 3 ? middle : right;
    if (click == 1) message.message = down ? msg::left_button_down : msg::left_button_up;
    else if (click == 2) message.message = msg::left_button_double_click;
    else if (click == -1) message.message = down ? msg::right_button_down : msg::right_button_up;
    else if (click == -2) message.message = msg::right_button_double_click;
    else message.message = down ? msg::middle_button_down : msg::middle_button_up;
    // demo_buttons_ holds the buttons down across calls, and every mouse move sends it as its
    // wparam.
    demo_buttons_ = down ? (demo_buttons_ | button) : (demo_buttons_ & ~button);
    message.wparam = demo_buttons_;
    message.lparam = demo_mouse_lparam_;
    on_demo_input(message);
}

void LarkAppBase::demo_hand_message(std::uint32_t message_kind, std::uint64_t wparam) {
    platform::WindowMessage message;
    message.message = message_kind;
    message.wparam = wparam;
    on_demo_input(message);
}

void LarkAppBase::demo_record_mouse_in_window(bool inside) {
    // Nothing is recorded once shutdown has begun.
    if (recording_ && !shutting_down_.load()) demo_->record_mouse_in_window(inside);
}

// When recording, the current windowed state and refresh rate are stored. On playback they are
// replaced by the recorded ones whenever replay_screen_mode returns true.
void LarkAppBase::note_display_mode() {
    if (output_) refresh_rate = output_->refresh_rate();
    if (recording_) {
        demo_->record_screen_mode(windowed_, refresh_rate.load());
    } else if (playing_) {
        bool windowed = windowed_;
        int rate = refresh_rate.load();
        if (demo_->replay_screen_mode(windowed, rate)) {
            windowed_ = windowed;
            refresh_rate = rate;
        }
    }
}

// When recording, the buffer's bytes are handed to the demo. On playback, the buffer is replaced
// by whatever sync_data leaves in bytes; an empty buffer passes an empty string.
void LarkAppBase::demo_sync_data(Buffer& data) {
    if (!recording_ && !playing_) return;
    std::string bytes;
    if (data.byte_length() > 0)
        bytes.assign(reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(data.byte_length()));
    demo_->sync_data(bytes);
    if (playing_) {
        data.clear();
        data.set_data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
}

void LarkAppBase::demo_sync_string(std::string& text) {
    if (recording_ || playing_) demo_->sync_string(text);
}

void LarkAppBase::demo_sync_bool(bool& value) {
    if (recording_ || playing_) demo_->sync_bool(value);
}

bool LarkAppBase::demo_read_file(const std::string& path, Buffer& out, bool bypass) {
    // On playback the recorded result is used instead of the disk, so reads match the recording.
    // When replay_file_read returns false, the real file is read instead.
    if (playing_ && !bypass) {
        bool found = false;
        std::string bytes;
        if (demo_->replay_file_read(found, bytes)) {
            if (found) {
                out.clear();
                out.set_data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            }
            return found;
        }
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    // A missing file or a failed read_all counts as not found and leaves out unchanged.
    bool found = stream && read_all(*stream, bytes, max_read_file_bytes);
    if (found) {
        out.clear();
        out.set_data(bytes.data(), static_cast<int>(bytes.size()));
    }
    if (recording_ && !bypass)
        demo_->record_file_read(found, found ? std::string(bytes.begin(), bytes.end()) : std::string());
    return found;
}

// ---- playback ----

void LarkAppBase::demo_play_input() {
    // Plays the records due now, stopping at shutdown, at a pending close, or when
    // next_played_record gives anything but a record. Each input goes first to the widget tree,
    // then to the application as a live message would.
    if (!playing_) return;
    DemoRecorder& demo = *demo_;
    DemoRecord record;
    // After the recorded close come only the records of the shutdown.
    while (!shutting_down_.load() && !demo.close_pending &&
           demo.next_played_record(record) == DemoRecorder::Next::record) {
        if (record.input) {
            // Relative moves add to the tracked position: (100, 50) with a record of (3, -2) gives
            // (103, 48).
            if (record.code == demo_record::relative_move) {
                demo.mouse_x += record.x;
                demo.mouse_y += record.y;
                set_mouse_position(demo.mouse_x, demo.mouse_y);
                if (widgets_) widgets_->dispatch_cursor_move(demo.mouse_x, demo.mouse_y);
                demo_hand_mouse(demo.mouse_x, demo.mouse_y);
            } else {
                if (widgets_) {
                    if (record.flag) widgets_->dispatch_button_press(demo.mouse_x, demo.mouse_y, record.value);
                    else widgets_->dispatch_button_release(demo.mouse_x, demo.mouse_y, record.value);
                }
                demo_hand_button(record.value, record.flag);
            }
            continue;
        }
        switch (record.code) {
            case demo_record::mouse_position:
                demo.mouse_x = record.x;
                demo.mouse_y = record.y;
                set_mouse_position(demo.mouse_x, demo.mouse_y);
                if (widgets_) widgets_->dispatch_cursor_move(demo.mouse_x, demo.mouse_y);
                demo_hand_mouse(demo.mouse_x, demo.mouse_y);
                break;
            case demo_record::activation:
                window_active_ = record.flag;
                update_focus_state();
                if (window_active_ && !windowed_ && widgets_) widgets_->mark_all_dirty();
                // A pending URL is opened only once the replayed window loses activation.
                if (url_pending_ && !window_active_) on_url_opened(url_);
                break;
            case demo_record::minimised:
                // Acts only on a change of state; the focus state is updated either way.
                if (!shutting_down_.load() && record.flag != minimised_) {
                    minimised_ = record.flag;
                    if (minimised_) {
                        mute(true);
                    } else {
                        unmute(true);
                        if (widgets_) widgets_->mark_all_dirty();
                    }
                }
                update_focus_state();
                break;
            case demo_record::key_down:
                if (widgets_) widgets_->dispatch_key_press(record.value);
                demo_hand_message(platform::msg::key_down, static_cast<std::uint64_t>(record.value & 0xFF));
                break;
            case demo_record::key_up:
                if (widgets_) widgets_->dispatch_key_release(record.value);
                demo_hand_message(platform::msg::key_up, static_cast<std::uint64_t>(record.value & 0xFF));
                break;
            case demo_record::character:
                if (widgets_) widgets_->dispatch_char(record.value);
                demo_hand_message(platform::msg::character, static_cast<std::uint64_t>(record.value & 0xFF));
                break;
            case demo_record::wheel:
                if (widgets_) widgets_->dispatch_wheel(record.value);
                demo_hand_message(platform::msg::mouse_wheel,
                                  static_cast<std::uint64_t>(static_cast<std::uint16_t>(record.value * 120)) << 16);
                break;
            case demo_record::window_closed:
                // The run closed its window while it waited for the next
                // update: the replay shows this update's frame first too.
                demo.close_pending = true;
                break;
            case demo_record::mouse_entered:
                mouse_in_window_ = true;
                apply_cursor();
                break;
            case demo_record::mouse_left:
                if (widgets_) widgets_->dispatch_cursor_left_window(demo.mouse_x, demo.mouse_y);
                mouse_in_window_ = false;
                apply_cursor();
                break;
            case demo_record::loading_done:
                // demo_update_allowed holds updates until loading matches this record.
                demo.loading_done_recorded = true;
                break;
            case demo_record::screen_mode:
                windowed_ = record.flag;
                refresh_rate = record.value;
                break;
            default:
                break;
        }
    }
}

bool LarkAppBase::demo_update_allowed() {
    DemoRecorder& demo = *demo_;
    // The order matters: a pending close shuts down before any other check.
    if (demo.close_pending) {
        shutdown();
        return false;
    }
    // Loading that has finished is completed only once the recording has reached its own
    // completion, so the game sees it at the same update.
    if (loading_.done() && !loading_.complete() && demo.loading_done_recorded) complete_loading();
    // A playback stopped on bad data holds the last frame; one the viewer
    // ended goes on until the program has shut down.
    if (demo.failed()) return false;
    if (!demo.replaying()) return true;
    if (demo.record_waiting()) return false;
    // The recording ran on for some updates after its last record.
    if (demo.exhausted() && update_count >= demo.final_update_count()) return false;
    // Updates wait while loading is complete in only one of the replay and the recording.
    return loading_.complete() == demo.loading_done_recorded;
}

// Runs updates without drawing until the jump target, or for as long as fast_forward is set. It
// draws a frame once a second of real time and after a single step. It returns false when there is
// nothing to jump, so the caller's own loop goes on; true means it has taken this frame.
bool LarkAppBase::demo_jump(double fraction_step) {
    DemoRecorder& demo = *demo_;
    // A playback that can give no further update (stopped on bad data, or
    // at the recording's last update) ends the jump; it would wait for ever.
    auto can_go_on = [&] {
        return demo.replaying() && !(demo.exhausted() && update_count >= demo.final_update_count());
    };
    auto jumping = [&] {
        return !shutting_down_.load() && can_go_on() && (update_count < demo.jump_target || demo.fast_forward);
    };
    if (!jumping()) {
        if (demo.muted_for_jump) {
            demo.muted_for_jump = false;
            // What the jump started plays on silently: it stops before the
            // sound comes back.
            if (sound_manager_) sound_manager_->stop_all_instances();
            unmute(true);
        }
        return false;
    }
    // A single step keeps the sound; a longer jump mutes once and unmutes when it ends.
    if (!demo.muted_for_jump && !demo.single_step) {
        demo.muted_for_jump = true;
        mute(true);
    }
    if (!jump_draw_time_taken_) {
        jump_draw_time_taken_ = true;
        last_jump_draw_ = platform::ticks_ms();
    }
    while (jumping()) {
        // Clearing the time bank each pass keeps the normal loop from catching up the time the
        // jump took.
        time_bank = 0.0;
        last_time = platform::ticks_ms();
        // The input recorded for this update first, as the loop's message
        // step plays it: an update with input waits for it.
        demo_play_input();
        // A failed update ends this call without drawing; the next call goes on with the jump.
        if (!run_update()) return true;
        // Each pass runs one update plus whatever whole updates fraction_step - 1 adds up. With
        // 1.5, the first pass leaves 0.5, and the second reaches 1.0 and runs an extra update.
        update_fraction += fraction_step - 1.0;
        process_safe_deletes();
        while (update_fraction >= 1.0) {
            demo_play_input();
            if (!run_update()) break;
            process_safe_deletes();
            update_fraction -= 1.0;
        }
        run_update_fraction(static_cast<float>(fraction_step));
        process_safe_deletes();
        std::uint32_t now = platform::ticks_ms();
        if (platform::ticks_elapsed(last_jump_draw_, now) >= 1000 || demo.single_step) {
            demo.single_step = false;
            last_jump_draw_ = now;
            draw_frame();
            return true;
        }
    }
    return true;
}

void LarkAppBase::toggle_sound() {
    // Marks the change for demo_end_of_run. Each volume toggles on its own: music at 0.8 is saved
    // and zeroed, while sound effects already at 0 go back to their saved value.
    sound_toggled_ = true;
    if (music_volume_ != 0.0) {
        saved_music_volume_ = music_volume_;
        set_music_volume(0.0);
    } else {
        set_music_volume(saved_music_volume_);
    }
    if (sfx_volume_ != 0.0) {
        saved_sfx_volume_ = sfx_volume_;
        set_sfx_volume(0.0);
    } else {
        set_sfx_volume(saved_sfx_volume_);
    }
}

void LarkAppBase::demo_playback_key(const platform::WindowMessage& message) {
    // While a navigation dialog is open the keys go to the dialog alone. Key presses go to the
    // debug keys; only characters are playback commands.
    if (demo_dialog_open_) return;
    if (message.message == platform::msg::key_down) {
        debug_key_down(static_cast<int>(message.wparam));
        return;
    }
    if (message.message != platform::msg::character) return;
    DemoRecorder& demo = *demo_;
    const std::int32_t final_count = demo.final_update_count();
    // Keys 4 to 9: so many milliseconds before the end.
    static const int before_end[] = {120000, 90000, 60000, 30000, 10000, 5000};
    const int c = static_cast<int>(message.wparam & 0xFF);
    switch (c) {
        case '+': speed_multiplier *= 1.5; break;
        // 1.5 followed by this factor returns to the speed before, within rounding.
        case '-': speed_multiplier *= 0.6666666666666666; break;
        case '=': speed_multiplier = 1.0; break;
        case '0': demo.jump_target = final_count; break;
        case '4': case '5': case '6': case '7': case '8': case '9':
            // For example, '6' picks 60000, a minute before the end.
            demo.jump_target = jump_target_before_end(final_count, before_end[c - '4'], frame_period);
            break;
        case 'J': case 'j': show_jump_to_time(); break;
        case 'L': case 'l': show_marker_list(); break;
        case 'M': case 'm': demo.fast_forward = true; break;
        case 'N': case 'n':
            // A target of the next update with single_step set makes demo_jump draw right after
            // it, without muting.
            demo.jump_target = update_count + 1;
            demo.single_step = true;
            break;
        case 'P': case 'p':
            paused = !paused;
            // Resetting the clock keeps the paused time from being caught up later.
            time_bank = 0.0;
            last_time = platform::ticks_ms();
            break;
        case 'S': case 's': toggle_sound(); break;
        default: break;
    }
}

// Runs a nested loop until done() holds or shutdown begins. Each pass sends a pending close
// request through the window procedure as a close message, then drains the platform and queued
// messages. It then draws and sleeps for frame_period. done() is checked again before drawing.
void LarkAppBase::run_demo_dialog(const std::function<bool()>& done) {
    const bool was_open = demo_dialog_open_;
    demo_dialog_open_ = true;
    platform::WindowMessage message;
    while (!shutting_down_.load() && !done()) {
        if (platform::take_close_request()) {
            platform::WindowMessage close;
            close.message = platform::msg::close;
            window_procedure(close);
        }
        while (messages_ && !shutting_down_.load() && messages_->next_message(message)) window_procedure(message);
        while (!shutting_down_.load() && process_queued_messages(true)) {
        }
        if (shutting_down_.load() || done()) break;
        draw_frame();
        sleep_ms(frame_period);
    }
    // Restores the earlier state, so a dialog opened from another leaves the outer one marked
    // open.
    demo_dialog_open_ = was_open;
    // The time the dialog was open is not caught up.
    time_bank = 0.0;
    last_time = platform::ticks_ms();
}


}  // namespace Lark
