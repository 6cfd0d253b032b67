// The application's side of demo recording and playback (the demo link,
// framework/demo/demo_link.h, holds the demo): starting a recording or a
// playback at init, what a replayed record does to the application's window
// state, updates held back until the demo allows them, the screen mode a
// demo records, and the modal loop of the navigation dialogs.
#include "framework/app/lark_app.h"
#include "framework/demo/demo_link.h"
#include "framework/util/matrix.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "tovre/log.h"
#include "tovre/random.h"

namespace Lark {

namespace {

// Information-level channel for the lines naming the demo file when a playback or a recording
// starts.
const tovre::LogChannel app_demo_log("Lark.Demo", tovre::log_information);

}  // namespace

DemoRecorder& LarkAppBase::demo() { return demo_->recorder(); }

bool LarkAppBase::recording() const { return demo_->recording(); }

bool LarkAppBase::playing() const { return demo_->playing(); }

bool LarkAppBase::demo_active() const { return demo_->active(); }

const std::string& LarkAppBase::demo_file_name() const { return demo_->file_name(); }

void LarkAppBase::demo_begin() {
    DemoRecorder& demo = demo_->recorder();
    // Playing is checked first, so a demo marked for both is played and not recorded. A file that
    // cannot be read clears playing before the fatal error, and the program exits there.
    if (demo_->playing()) {
        std::string error;
        if (!read_demo_file(error)) {
            demo_->set_playing(false);
            show_fatal_error(error);
            exit_program(exit_fatal);
        }
        // The seed stored in the demo replaces the application's own, so the application's random
        // draws repeat those of the recording.
        random_seed_ = demo.seed();
        seed_random(random_seed_);
        demo.set_error_handler([this](const std::string& text) { message_box(text, "Demo Playback", 0); });
        set_settings_recorder(&demo);
        app_demo_log.entry() << "Playing \"" << demo_file_name() << "\": " << demo.final_update_count()
                             << " updates, " << demo.markers().size() << " markers" << std::endl;
    } else if (demo_->recording()) {
        // The current seed goes into the new recording, which is what a later playback restores
        // above.
        demo.start_recording(random_seed_);
        set_settings_recorder(&demo);
        app_demo_log.entry() << "Recording \"" << demo_file_name() << "\"" << std::endl;
    }
    // The game logic draws from its own generator: the same seed makes a
    // replayed level draw the same.
    tovre::srand(random_seed_);
}

bool LarkAppBase::read_demo_file(std::string& error) { return demo_->read_file(error); }

void LarkAppBase::write_demo_file() { demo_->write_file(); }

void LarkAppBase::stop_demo() {
    demo_->stop();
    // The settings recorder is cleared only while it is still the demo's, so a recorder set
    // elsewhere stays in place.
    if (recorder_ == &demo_->recorder()) set_settings_recorder(nullptr);
}

void LarkAppBase::note_display_mode() {
    // The refresh rate is read from the frame output first. Playback works on copies, so windowed_
    // and refresh_rate change only when replay_screen_mode returns true.
    if (output_) refresh_rate = output_->refresh_rate();
    DemoRecorder& demo = demo_->recorder();
    if (demo_->recording()) {
        demo.record_screen_mode(windowed_, refresh_rate.load());
    } else if (demo_->playing()) {
        bool windowed = windowed_;
        int rate = refresh_rate.load();
        if (demo.replay_screen_mode(windowed, rate)) {
            windowed_ = windowed;
            refresh_rate = rate;
        }
    }
}

void LarkAppBase::demo_sync_data(Buffer& data) { demo_->sync_data(data); }

void LarkAppBase::demo_sync_string(std::string& text) { demo_->sync_string(text); }

void LarkAppBase::demo_sync_bool(bool& value) { demo_->sync_bool(value); }

bool LarkAppBase::demo_read_file(const std::string& path, Buffer& out, bool bypass) {
    return demo_->read_whole_file(path, out, bypass);
}

// ---- playback ----

void LarkAppBase::demo_play_input() {
    if (!demo_->playing()) return;
    DemoRecord record;
    // Takes records until none is ready or shutdown begins, and hands each one over after handling
    // it.
    while (!shutting_down_.load() && demo_->next_input(record)) {
        // (x, y): the demo's mouse position after the record.
        const int x = record.x;
        const int y = record.y;
        if (record.input) {
            // A relative move only moves the cursor to the record's position; any other input
            // record is a button press when flag is set and a release otherwise, with value as the
            // button.
            if (record.code == demo_record::relative_move) {
                set_mouse_position(x, y);
                if (widgets_) widgets_->dispatch_cursor_move(x, y);
            } else if (widgets_) {
                if (record.flag) widgets_->dispatch_button_press(x, y, record.value);
                else widgets_->dispatch_button_release(x, y, record.value);
            }
            demo_->hand_over(record);
            continue;
        }
        switch (record.code) {
            case demo_record::mouse_position:
                set_mouse_position(x, y);
                if (widgets_) widgets_->dispatch_cursor_move(x, y);
                break;
            case demo_record::activation:
                // Regaining activation in full screen redraws every widget; a pending URL is
                // opened once the window turns inactive.
                window_active_ = record.flag;
                update_focus_state();
                if (window_active_ && !windowed_ && widgets_) widgets_->mark_all_dirty();
                if (url_pending_ && !window_active_) on_url_opened(url_);
                break;
            case demo_record::minimised:
                // Acts only on a real change of state while not shutting down: minimising mutes,
                // restoring unmutes and redraws. The focus state is updated in either case.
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
                break;
            case demo_record::key_up:
                if (widgets_) widgets_->dispatch_key_release(record.value);
                break;
            case demo_record::character:
                if (widgets_) widgets_->dispatch_char(record.value);
                break;
            case demo_record::wheel:
                if (widgets_) widgets_->dispatch_wheel(record.value);
                break;
            case demo_record::mouse_entered:
                mouse_in_window_ = true;
                apply_cursor();
                break;
            case demo_record::mouse_left:
                if (widgets_) widgets_->dispatch_cursor_left_window(x, y);
                mouse_in_window_ = false;
                apply_cursor();
                break;
            case demo_record::screen_mode:
                // Only the two fields change here; nothing in this case restarts the display.
                windowed_ = record.flag;
                refresh_rate = record.value;
                break;
            default:
                break;
        }
        demo_->hand_over(record);
    }
}

bool LarkAppBase::demo_update_allowed() {
    DemoRecorder& demo = demo_->recorder();
    // A recorded close shuts the application down and refuses the update.
    if (demo.close_pending) {
        shutdown();
        return false;
    }
    // When loading has finished but is not yet complete and the demo recorded its end, loading is
    // completed first, so the demo's check below sees the completed state.
    if (loading_.done() && !loading_.complete() && demo.loading_done_recorded) complete_loading();
    return demo_->update_allowed(loading_.complete());
}

// ---- the navigation dialogs ----

int LarkAppBase::show_marker_list() { return demo_->show_marker_list(); }

int LarkAppBase::show_jump_to_time() { return demo_->show_jump_to_time(); }

void LarkAppBase::run_demo_dialog(const std::function<bool()>& done) {
    // The previous open flag is restored at the end, so a dialog opened inside another leaves the
    // outer one marked open.
    const bool was_open = demo_->dialog_open();
    demo_->set_dialog_open(true);
    platform::WindowMessage message;
    // Each pass turns a pending close request into a close message, drains the window messages and
    // then the queued ones, and draws and sleeps one frame period only if the dialog is still open
    // and no shutdown began.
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
    demo_->set_dialog_open(was_open);
    // The time the dialog was open is not caught up.
    time_bank = 0.0;
    // Resetting the last time to now starts the next update's elapsed time after the dialog
    // closed.
    last_time = platform::ticks_ms();
}

}  // namespace Lark
