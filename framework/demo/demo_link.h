// Where the application's run meets the demo recorder: whether a demo
// records or plays and from which file, the recording points of the message
// step, the replayed input handed over as the program's own, the jumps of a
// playback, its keys and navigation dialogs, and the values from outside
// (data, strings, flags, whole files) that a demo records and gives back.
//
// The application owns one (LarkAppBase::demo_link()) and wires it: its
// message step records what it takes, its loop asks whether an update may
// run and lets a playback jump, its window procedure hands the playback
// keys over. What a replayed record does to the application's own window
// state (activation, minimising, the mouse in the window, the screen mode)
// the application does itself (LarkAppBase::demo_play_input).
//
// The input a demo carries is handed to the application
// (LarkAppBase::on_demo_input) as window messages: while a demo records,
// each input message as it is recorded; while one plays, the messages its
// input records stand for. A mouse message comes as a move to its position
// (application coordinates in lparam, the buttons held as the mouse flags in
// wparam) followed by its button message, keys and characters with their
// low byte, the wheel in whole steps.
#pragma once

#include <cstdint>
#include <string>

#include "framework/demo/demo_recorder.h"
#include "platform/messages.h"

namespace Lark {

class Buffer;
class LarkAppBase;

class DemoLink {
public:
    explicit DemoLink(LarkAppBase& app);
    DemoLink(const DemoLink&) = delete;
    DemoLink& operator=(const DemoLink&) = delete;

    DemoRecorder& recorder() { return recorder_; }
    const DemoRecorder& recorder() const { return recorder_; }

    // ---- the mode and the file
    bool recording() const { return recording_; }
    bool playing() const { return playing_; }
    // A demo records or plays.
    bool active() const { return recording_ || playing_; }
    void set_recording(bool on) { recording_ = on; }
    void set_playing(bool on) { playing_ = on; }
    // The prefix of numbered demo files; the file name is the prefix with
    // ".dmo" until the command line names another.
    const std::string& prefix() const { return prefix_; }
    const std::string& file_name() const { return file_name_; }
    void set_file_name(const std::string& name) { file_name_ = name; }
    // Reads the demo to play (the application's product version must be
    // the recording's); false with the error text.
    bool read_file(std::string& error);
    // Writes the recording (only while recording); a failure is logged.
    void write_file();
    // Ends recording and playing: nothing more is recorded or replayed.
    void stop();

    // ---- recording points
    // A queued window message as the message step takes it: recorded, and
    // handed over as a replay hands it (mouse positions in application
    // coordinates).
    void record_message(const platform::WindowMessage& message);
    // The mouse entered or left the window (recorded while recording and
    // the run goes on).
    void record_mouse_in_window(bool inside);

    // ---- playback
    // The next input or control record of the current update, with the
    // demo's mouse position after it in x and y; false when none is left
    // for this update (or a recorded close waits).
    bool next_input(DemoRecord& record);
    // Hands a played input record over (nothing for the others).
    void hand_over(const DemoRecord& record);
    // Whether an update may run while the demo plays, once a recorded close
    // and the recorded end of loading were taken in.
    bool update_allowed(bool loading_complete);
    // A jump forward (the jump target, fast forward): runs the updates up to
    // the target muted, as fast as they go, with one frame a second (and
    // one after a single step); true when the frame step was used up.
    // `fraction_step` is the frame step's updates per frame.
    bool jump(double fraction_step);
    // While a demo records or plays, a frame is drawn after each update that
    // reaches a new multiple of `every` (at least 1), and only then.
    bool frame_due(int every) const;
    void note_frame_drawn(int every);

    // ---- the viewer's controls while a demo plays
    // The playback keys (a key press goes to the developer keys).
    void playback_key(const platform::WindowMessage& message);
    // Music and sound-effect volumes off, or back to what they were.
    void toggle_sound();
    // At the end of the run: what the sound key took away comes back.
    void restore_sound();
    // The navigation dialogs (playback keys L and J); the dialog's result,
    // -1 without a toolkit dialog.
    int show_marker_list();
    int show_jump_to_time();
    // A navigation dialog is open: the viewer's input reaches its widgets.
    bool dialog_open() const { return dialog_open_; }
    void set_dialog_open(bool open) { dialog_open_ = open; }

    // ---- values from outside
    // Recorded while recording, the recorded value while playing.
    void sync_data(Buffer& data);
    void sync_string(std::string& text);
    void sync_bool(bool& value);
    // A whole file, read (or, while playing, answered) through the demo
    // unless bypassed.
    bool read_whole_file(const std::string& path, Buffer& out, bool bypass);

private:
    void hand_mouse(int x, int y);
    void hand_button(int click, bool down);
    void hand_message(std::uint32_t message, std::uint64_t wparam);
    // A jump can go on: the playback answers, and updates are left.
    bool can_go_on() const;
    bool jumping() const;

    LarkAppBase& app_;
    DemoRecorder recorder_;
    bool recording_ = false;
    bool playing_ = false;
    const std::string prefix_ = "larkapp";
    std::string file_name_ = prefix_ + ".dmo";
    // The mouse buttons held in the input handed over, and the position of
    // the last mouse message.
    std::uint64_t buttons_ = 0;
    std::int64_t mouse_lparam_ = 0;
    int drawn_at_ = 0;
    bool jump_clock_started_ = false;
    std::uint32_t last_jump_draw_ = 0;
    double saved_music_volume_ = 0.0;
    double saved_sfx_volume_ = 0.0;
    bool sound_toggled_ = false;
    bool dialog_open_ = false;
};

}  // namespace Lark
