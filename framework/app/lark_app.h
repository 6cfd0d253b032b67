// The framework's application object: one per process, reachable through
// Lark::the_app(). It keeps the framework's identity, settings and frame
// timing, pumps the window messages, runs the main loop of fixed 10 ms logic
// updates with a 200 ms time bank, keeps the safe-delete list, runs the
// cursor and loading threads, reads the command line and the per-user
// settings, and ends the run in order.
//
// Life of an application (the program entry does this):
//     GameApp app;            // a class derived from LarkAppBase
//     app.set_command_line(argc, argv);
//     app.init();             // settings, command line, single instance
//     app.make_window();      // the window (when a windowing layer is set)
//     app.run();              // the loop, until the window closes or a
//                             // termination signal arrives
//     // destruction shuts down and writes the settings
//
// Time comes only from platform::ticks_ms() and sleeping goes through the
// virtual sleep_ms(), so that tests drive the loop with a fake clock.
// The subsystems the loop drives are reached through the interfaces of
// app_services.h; none of them is owned here unless handed over.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/app_services.h"
#include "framework/app/cursor_thread.h"
#include "framework/app/loading_thread.h"
#include "framework/app/main_display.h"
#include "framework/app/menu_command_click.h"
#include "framework/app/screen_saver.h"
#include "framework/app/settings_store.h"
#include "framework/app/window_placement.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "platform/messages.h"

namespace platform {
struct NativeWindow;
class InstanceLock;
class Window;
class WindowMessageSource;
struct ScreenRect;
}

namespace Lark {

class Buffer;
class DemoLink;
class DemoRecorder;
class DeveloperTools;
class LarkAppBase;
class AppCrashHooks;
class AudioOutput;
class DDInterface;
class MusicInterface;
class ResourceManager;
class SoundManager;
struct DisplaySettings;

// The one application of the process; null before construction and after
// destruction.
LarkAppBase* the_app();
// The copy that the crash reporter reads (set at the end of construction).
LarkAppBase* crash_report_app();

// Something whose deletion waits for a safe moment (add_safe_delete).
class SafeDeletable {
public:
    virtual ~SafeDeletable() = default;
};

// Exit codes of the program.
constexpr int exit_ok = 0;
constexpr int exit_fatal = 1;

class LarkAppBase : public ResourceHost {
public:
    LarkAppBase();
    virtual ~LarkAppBase();
    LarkAppBase(const LarkAppBase&) = delete;
    LarkAppBase& operator=(const LarkAppBase&) = delete;

    // ---- Button and dialog listener operations ----
    virtual void on_button_pressed_clicks(int id, int clicks);
    virtual void on_button_pressed(int /*id*/) {}
    virtual void on_button_released(int /*id*/) {}
    virtual void on_button_held(int /*id*/) {}
    virtual void on_button_mouse_enter(int /*id*/) {}
    virtual void on_button_mouse_leave(int /*id*/) {}
    virtual void on_button_mouse_move(int /*id*/, int /*x*/, int /*y*/) {}
    void on_dialog_button_pressed(int dialog_id, int button_id);
    void on_dialog_button_released(int dialog_id, int button_id);

    // ---- Life cycle ----
    virtual void init();
    virtual void shutdown();
    virtual void before_init() {}
    virtual void on_window_ready() {}
    virtual void on_init_done() {}
    virtual void on_shutdown() {}
    virtual void on_loop_done() {}
    virtual void on_loading_done() {}
    virtual void load_resources() {}
    virtual bool override_change_directory(const std::string& directory);
    virtual void on_close_request() {}
    virtual void on_focus_gained() {}
    virtual void on_focus_lost() {}
    // Ends the process with the code (never returns).
    [[noreturn]] void exit_program(int code);
    // The pack "main.pak" of the working folder was mounted by init (and
    // not yet taken away by shutdown).
    bool main_pack_mounted() const { return main_pack_mounted_; }

    // ---- Main loop and frame timing ----
    virtual void run();
    virtual void run_loop();
    virtual bool run_until_update();
    virtual bool step(bool& updated);
    virtual bool process_frame(bool may_sleep);
    virtual bool run_update();
    virtual void do_update();
    virtual bool run_update_fraction(float fraction);
    virtual bool draw_frame();
    virtual void present_frame();
    virtual void add_safe_delete(SafeDeletable* object);
    virtual double get_loading_progress();
    void process_safe_deletes();
    void update_time_bank();
    void start_loading_thread();
    void wait_for_loading_thread();

    // ---- Window procedure and input messages ----
    // Takes one message from the window layer (the "window procedure").
    virtual void window_procedure(const platform::WindowMessage& message);
    // Handles the first queued message (all of them unless `one`); with
    // `one`, answers whether more wait.
    bool process_queued_messages(bool one);
    void update_focus_state();
    void reset_key_states();
    virtual bool can_restore_window();
    virtual bool eat_system_char(int character);
    // Whether the message the window procedure took last was the
    // screen-mode key (Alt+Enter), its character or the release of its
    // Enter: the mode switches and the key goes no further (no dialog or
    // widget sees an Enter).
    bool screen_mode_key_taken() const { return screen_mode_key_taken_; }
    // Asks the window for one hover message (msg::mouse_hover) once the
    // pointer rests over it; nothing without a window.
    void request_hover_tracking();
    virtual bool intercept_key(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
    // The developer keys (the developer tools); true when the key was used
    // up.
    virtual bool debug_key_down(int key);
    // ---- Window and screen modes ----
    // (Re)makes the main window for the wanted mode; a desktop without any
    // usable display is a fatal error.
    virtual void make_window();
    // Where a windowed main window goes and the position it keeps (the
    // "PreferredX" and "PreferredY" settings): a new window is placed there
    // when made, and again once a window manager framed it, when it does
    // not stand where its frame's size puts it.
    WindowPlacement& window_placement() { return placement_; }
    const WindowPlacement& window_placement() const { return placement_; }
    virtual void switch_screen_mode(bool windowed, bool force);
    // The same with the wish for 3D: the display draws accelerated when 3D
    // is wished and supported; a change of that remakes the window too.
    void switch_screen_mode(bool windowed, bool use_3d, bool force);
    // The display ran the 3D test and it found no reason to refuse.
    virtual bool is_3d_supported() const;
    // Switches the display's 3D on or off; with `reinitialise` the display
    // is brought up again at once (in a new window when there is one), and
    // 3D that will not start falls back to 2D.
    virtual void set_3d_mode(bool use_3d, bool reinitialise);
    virtual void set_windowed(bool windowed);
    virtual void reapply_screen_mode();
    // Display (re)initialisation for the current main window (headless
    // without one): 0 on success.
    virtual int init_display();
    // Makes the display (once) and initialises it on the window (null:
    // headless); 0 on success, else the display's result code, with its text
    // in main_display().error().
    int init_display_on(platform::NativeWindow* window);
    // Brings a display back whose presentation failed (the display's frame
    // output calls it): an application that no longer fits the desktop goes
    // full screen, a window whose colour depth the display refuses goes
    // full screen while it is active, 3D that will not start is turned off;
    // otherwise the display is initialised again. True when it is back.
    bool recover_display();
    // The questions about hardware acceleration at the end (whether to keep
    // 3D that was switched on during the run or whose drawing failed), and
    // the choice stored: asked once a run, by the destructor unless the
    // application asked them before (with the other saves of its end).
    void ask_hardware_acceleration_questions();
    // What the display is made with: the application's size and modes.
    virtual DisplaySettings display_settings();
    // The display (null before the first init_display).
    DDInterface* display() const { return main_display_.get(); }
    // The display with its start, its 3D switch and the retries of a failed
    // presentation (whether 3D changed during the run, the last start's
    // error text).
    MainDisplay& main_display() { return main_display_; }
    const MainDisplay& main_display() const { return main_display_; }
    // Lets go of the window's surfaces and presenter (before the window goes).
    void release_display();
    // Tells the widget tree where the draw buffer shows in the window now
    // (the display's letterboxed place at the window's real size), so mouse
    // positions map to application coordinates. Nothing without a display.
    void update_window_mapping();
    // Handed to the display with its settings.
    int fullscreen_depth = 16;
    bool page_flipping = true;
    virtual void before_display_init() {}
    virtual void after_display_init() {}
    // The 3D test ran and its outcome is new to this machine (nothing is
    // told by default).
    virtual void on_3d_test_notice() {}
    virtual void apply_cursor();
    void set_cursor(int kind);
    int get_cursor() const { return cursor_kind_; }
    void enable_custom_cursors(bool on);
    // Around a system message box.
    virtual void begin_popup();
    virtual void end_popup();
    // The main window (null before make_window or without video).
    platform::Window* main_window() const { return window_.get(); }
    // Whether windows are made for real (false: the window layer is left
    // out, as in unit tests of the loop).
    bool use_desktop_window = true;
    virtual void on_other_instance_notify(std::uint64_t wparam, std::int64_t lparam);

    // ---- Settings ("registry") ----
    virtual void read_settings();
    // Writes the values in one save of the settings file.
    virtual void write_settings();
    // While one lives, the settings written go to the settings file in one
    // save, made as the outermost one ends; a write outside one is saved at
    // once. Nests.
    class SettingsBatch {
    public:
        explicit SettingsBatch(LarkAppBase& app);
        ~SettingsBatch();
        SettingsBatch(const SettingsBatch&) = delete;
        SettingsBatch& operator=(const SettingsBatch&) = delete;

    private:
        LarkAppBase& app_;
    };
    bool write_registry_value(const std::string& name, std::uint32_t type, const void* data,
                              std::uint32_t size);
    bool write_registry_string(const std::string& name, const std::string& value);
    // `size` is the buffer's size in, the value's size out.
    bool read_registry_value(const std::string& name, std::uint32_t& type, void* data, std::uint32_t& size);
    bool read_registry_bool(const std::string& name, bool& value);
    void delete_registry_value(const std::string& name);
    // A string setting read and written without the demo recorder (values
    // of the demo tools themselves); false when there is none.
    bool read_setting_unrecorded(const std::string& name, std::string& value);
    void write_setting_unrecorded(const std::string& name, const std::string& value);
    bool read_setting_value_unrecorded(const std::string& name, SettingsValue& value);
    void write_setting_value_unrecorded(const std::string& name, const SettingsValue& value);
    // The settings file the registry key names (empty when there is none).
    std::string settings_path() const;
    // The folders the program saves into: its data folder, the
    // application-data folder and the settings file's folder (those set).
    std::vector<std::string> save_folders() const;
    // Removes what saves cut short by a killed process left in those folders
    // (tovre::remove_stale_save_files); init calls it once it holds the
    // single-instance lock. Returns how many files went.
    int remove_stale_save_files() const;

    // ---- Command line, single instance, screen saver ----
    // The process's arguments, turned into one command-line text.
    void set_command_line(int argc, const char* const* argv);
    void set_command_line_text(const std::string& text) { command_line_ = text; }
    virtual void read_command_line();
    virtual void parse_command_line(const std::string& text);
    virtual void handle_switch(const std::string& name, const std::string& value);
    virtual bool notify_running_instance();
    virtual void log_error_to_file(const std::string& text);
    // The idle check of the desktop's saver (the draw makes it at most once
    // a second).
    void check_screen_saver_idle(std::uint32_t now);
    // The screen-saver mode ("-screensaver") and the desktop's saver: its
    // message filter and the idle tracking.
    ScreenSaver& screen_saver() { return saver_; }
    const ScreenSaver& screen_saver() const { return saver_; }

    // ---- Dialogs ----
    // A new dialog widget (the toolkit supplies it; null without one).
    virtual ShellDialog* new_dialog(int id, bool modal, const std::string& header, const std::string& lines,
                                    const std::string& footer, int button_mode);
    virtual ShellDialog* do_dialog(int id, bool modal, const std::string& header, const std::string& lines,
                                   const std::string& footer, int button_mode);
    virtual ShellDialog* get_dialog(int id);
    // Takes ownership.
    virtual void add_dialog(ShellDialog* dialog);
    virtual void add_dialog_with_id(int id, ShellDialog* dialog);
    virtual bool kill_dialog(ShellDialog* dialog);
    virtual bool kill_dialog_by_id(int id);
    virtual bool remove_dialog(int id, bool remove_widget, bool delete_it);
    virtual int get_dialog_count() { return static_cast<int>(dialogs_.size()); }
    virtual void on_modal_dialog_added() {}
    virtual void on_modal_dialog_removed() {}

    // ---- Desktop services ----
    void set_clipboard_text(const std::string& text);
    std::string get_clipboard_text();
    virtual bool open_url(const std::string& url, bool shut_down_after);
    virtual void on_url_open_failed(const std::string& url);
    virtual void on_url_opened(const std::string& url);
    bool url_pending() const { return url_pending_; }
    // The main thread's number as the crash information shows it.
    void set_main_thread_number(std::uint64_t number) { main_thread_number_ = number; }
    virtual void on_crash();
    virtual std::string get_crash_info();
    virtual std::string get_extra_crash_text() { return {}; }
    virtual void add_crash_report_fields(std::map<std::string, std::string>& /*fields*/) {}

    // ---- Message boxes ----
    virtual int message_box(const std::string& text, const std::string& caption, int type);
    virtual void show_fatal_error(const std::string& text);

    // ---- Sound controls ----
    virtual void set_music_volume(double volume);
    virtual void set_sfx_volume(double volume);
    virtual double get_music_volume() { return music_volume_; }
    virtual double get_sfx_volume() { return sfx_volume_; }
    virtual bool is_muted() { return mute_count_ > 0; }
    virtual void mute(bool automatic);
    virtual void unmute(bool automatic);
    // One-shot sounds: played once and released at their end.
    virtual void play_sample(int id);
    virtual void play_sample_with_pan(int id, int pan);
    // The system wave-out volume (through the sound manager).
    virtual double get_mixer_volume();
    virtual void set_mixer_volume(double volume);
    // The music back end for this application's sound settings (silent with
    // no sound).
    virtual std::unique_ptr<MusicInterface> create_music_interface();
    // Makes the audio output, the sound manager and the music back end when
    // there are none yet (init calls it).
    void init_sound();
    // Replaces the sound manager (tests; the application owns it).
    void set_sound_manager(std::unique_ptr<SoundManager> manager);
    MusicInterface* music() const { return music_.get(); }
    bool no_sound = false;
    bool use_fmod = false;

    // ---- Images and resources ----
    ImageServices& images() { return images_; }
    ResourceManager* resource_manager() const { return resource_manager_.get(); }
    void set_resource_manager(std::unique_ptr<ResourceManager> manager);
    // Loads a resource group; on failure shows the manager's error text as a
    // fatal error and ends the program.
    virtual void load_resource_group_or_exit(const std::string& group);
    void release_free_shared_images() { images_.release_free_shared_images(); }
    void purge_all_images() { images_.purge_all_images(); }
    // ResourceHost, forwarded to the image services and the sound manager.
    bool is_3d_active() const override { return images_.is_3d_active(); }
    SharedImageHandle get_shared_image(const std::string& path, const std::string& variant, bool& is_new) override {
        return images_.get_shared_image(path, variant, is_new);
    }
    DDImage* load_image_file(const std::string& path, bool commit_bits) override {
        return images_.load_image_file(path, commit_bits);
    }
    DDImage* copy_image(MemoryImage* image) override { return images_.copy_image(image); }
    SoundManager* get_sound_manager() override { return sound_manager_.get(); }

    // ---- Crash reporting ----
    // The application as the crash reporter sees it.
    AppCrashHooks& crash_hooks() { return *crash_hooks_; }

    // ---- String table ----
    std::string get_string(const std::string& key, const std::string& default_text) const;
    void set_string(const std::string& key, const std::string& text);

    // ---- Services of other subsystems (not owned unless said) ----
    void set_widget_tree(WidgetTree* tree) { widgets_ = tree; }
    WidgetTree* widget_tree() const { return widgets_; }
    void set_frame_output(FrameOutput* output) { output_ = output; }
    void set_settings_recorder(SettingsRecorder* recorder) { recorder_ = recorder; }
    void set_message_source(platform::MessageSource* source) { messages_ = source; }

    // ---- Demo recording and playback (framework/app/app_demo.cpp) ----
    // The demo link (framework/demo/demo_link.h) holds the demo: its mode,
    // file and recorder, the recording points, the hand-over of its input,
    // the playback's jumps, keys and navigation dialogs.
    DemoLink& demo_link() { return *demo_; }
    DemoRecorder& demo();
    bool read_demo_file(std::string& error);
    void write_demo_file();
    // Ends recording and playing: nothing more is recorded or replayed.
    void stop_demo();
    // Replays the input records of the current update: into the widget
    // tree and the application's window state, and handed over.
    void demo_play_input();
    // The input a demo carries, handed to the application as window
    // messages (as demo_link.h says): both runs hand over the same messages
    // at the same update counts. The framework's own widgets get the input
    // as before.
    virtual void on_demo_input(const platform::WindowMessage& message) { (void)message; }
    bool recording() const;
    bool playing() const;
    // A demo records or plays.
    bool demo_active() const;
    const std::string& demo_file_name() const;
    // Data, strings and flags that may differ between runs: recorded while
    // recording, the recorded value while playing.
    void demo_sync_data(Buffer& data);
    void demo_sync_string(std::string& text);
    void demo_sync_bool(bool& value);
    // A whole file, read (or, while playing, answered) through the demo
    // unless bypassed.
    bool demo_read_file(const std::string& path, Buffer& out, bool bypass);
    // After every display initialisation: records the screen mode.
    void note_display_mode();
    // The demo navigation dialogs (playback keys J and L).
    virtual int show_jump_to_time();
    virtual int show_marker_list();
    // Runs the modal loop of a navigation dialog until `done`: the game
    // stands still, the viewer's input reaches the widgets, frames are drawn.
    void run_demo_dialog(const std::function<bool()>& done);

    // ---- Developer keys, overlays and aids ----
    // The developer tools (framework/demo/developer_tools.h): the keys, the
    // overlay (on, its mode and images) and the aids below as they are by
    // default.
    DeveloperTools& developer_tools() { return *developer_; }
    // The screen as a PNG in the user's folder; the path, empty when none.
    virtual std::string save_screenshot();
    // Every image of the application with an HTML page in the user's folder.
    virtual std::string write_image_dump();
    virtual void show_video_stats();
    // Alt+R: the tunable constants re-read from their source files.
    virtual bool reload_tunable_constants();
    // The desktop's "menu command" click (its wave file and the
    // application's own click where that is missing), played when the
    // developer keys switch and after a successful reload.
    MenuCommandClick& menu_command_click() { return menu_command_click_; }
    void play_menu_command_sound();
    // The last click still plays.
    bool menu_command_playing() const;

    // ---- Identity and state ----
    std::string company_name;
    std::string product_name = "Product";
    std::string window_title = "LarkApp";
    std::string registry_key;
    std::string product_version;
    std::string working_directory;
    std::string display_name;
    int width = 640;
    int height = 480;

    bool windowed() const { return windowed_; }
    void set_windowed_wanted(bool windowed) { windowed_ = windowed; }
    bool forced_full_screen() const { return forced_full_screen_; }
    // Full screen could not be had: the window stays.
    bool windowed_failed() const { return windowed_failed_; }
    int preferred_x() const { return placement_.preferred_x(); }
    int preferred_y() const { return placement_.preferred_y(); }
    bool custom_cursors() const { return custom_cursors_; }
    bool wait_for_vsync() const { return wait_for_vsync_; }
    int mute_count() const { return mute_count_; }
    int automatic_mute_count() const { return automatic_mute_count_; }

    bool initialised() const { return initialised_; }
    bool shutting_down() const { return shutting_down_.load(); }
    bool settings_read() const { return settings_read_; }
    bool command_line_parsed() const { return command_line_parsed_; }
    bool crash_switch() const { return crash_switch_; }
    bool has_focus() const { return has_focus_; }
    bool window_active() const { return window_active_; }
    bool minimised() const { return minimised_; }
    bool mouse_in_window() const { return mouse_in_window_; }
    bool developer_keys() const { return developer_keys_; }
    std::uint32_t random_seed() const { return random_seed_; }
    const std::string& notify_name() const { return notify_name_; }
    const std::string& mutex_name() const { return mutex_name_; }

    // Frame timing.
    int frame_period = 10;
    // While a demo records or plays, a frame is drawn after each update that
    // reaches a new multiple of this (at least 1), and only then.
    int demo_draw_updates = 1;
    double speed_multiplier = 1.0;
    double time_bank = 0.0;
    double update_fraction = 0.0;
    std::uint32_t last_time = 0;
    int frame_state = 0;
    int frame_mode = 0;
    int step_depth = 0;
    int updates_in_a_row = 0;
    bool paused = false;
    bool vblank_timing_enabled = false;
    bool vblank_timing_dropped = false;
    std::atomic<int> refresh_rate{100};
    bool draw_skipped = false;
    bool updated_since_draw = true;
    bool drawing = false;
    bool cursor_changed = false;
    std::uint32_t last_present_time = 0;
    std::atomic<std::uint32_t> next_draw_time{0};
    int update_count = 0;
    int draw_count = 0;
    int sleep_count = 0;
    int present_count = 0;
    int dirty_update_count = 0;
    int draw_time = 0;
    int last_blit_time = 0;
    // Loading: run() starts the loading thread (load_resources) unless told
    // not to; its body may set the thread's two counts.
    bool start_loading_thread_wanted = true;
    LoadingThread& loading_thread() { return loading_; }
    const LoadingThread& loading_thread() const { return loading_; }
    // The cursor thread (run() starts it); it holds the mouse position.
    CursorThread& cursor_thread() { return cursor_; }
    const CursorThread& cursor_thread() const { return cursor_; }
    // The mouse position the cursor thread reads and the display's cursor
    // shows (application coordinates).
    void set_mouse_position(int x, int y);
    // Fast-window counters of the too-fast check.
    int fast_window_updates = 0;
    int fast_windows = 0;
    std::uint32_t fast_window_start = 0;

    std::size_t queued_message_count() const { return queue_.size(); }
    std::size_t safe_delete_count() const { return safe_deletes_.size(); }

protected:
    // Sleeps `ms` milliseconds of real time (tests advance a fake clock).
    virtual void sleep_ms(int ms);
    // Sleeps a wait shorter than a millisecond, in microseconds.
    virtual void sleep_us(int us);
    // Raises or lowers the calling thread's priority (no effect in tests).
    virtual void raise_main_priority(bool above_normal);
    // The process's current folder is made `folder`; false on failure.
    virtual bool change_directory(const std::string& folder);
    // Loading, as the loop completes it.
    void complete_loading();
    void too_fast_check(std::uint32_t start);
    void dispatch_mouse(const platform::WindowMessage& message);
    // The pointer left the client area (a leave message, or a timer that
    // found it outside) at (x, y) of the window: told to the widget tree and
    // the system cursor.
    void note_mouse_left(int x, int y);
    // The decoration around the main window's client area, as the window
    // manager reports it (none before it framed the window, and none
    // without a window manager).
    using WindowFrame = Lark::WindowFrame;
    virtual WindowFrame main_window_frame() const;
    // While a demo plays: whether an update may run (a recorded close shuts
    // down, the recorded end of loading completes it).
    bool demo_update_allowed();

    bool windowed_ = true;
    bool forced_full_screen_ = false;
    bool windowed_failed_ = false;
    bool custom_cursors_ = false;
    bool wait_for_vsync_ = false;
    bool single_instance_check_ = true;
    bool crash_switch_ = false;
    bool window_active_ = true;
    bool minimised_ = false;
    bool last_size_minimised_ = false;
    bool window_disabled_ = false;
    bool has_focus_ = true;
    bool mouse_in_window_ = false;
    bool ctrl_down_ = false;
    bool alt_down_ = false;
    // Enter went down with Alt (the screen-mode key) and is still held.
    bool screen_mode_enter_down_ = false;
    bool screen_mode_key_taken_ = false;
    bool developer_keys_ = false;
    bool mute_on_focus_loss_ = true;
    bool crashed_ = false;
    std::uint32_t last_timer_tick_ = 0;
    std::uint32_t timer_gap_start_ = 0;
    std::uint32_t load_tick_ = 0;
    std::uint32_t random_seed_ = 0;

    double music_volume_ = 0.85;
    double sfx_volume_ = 0.85;
    int mute_count_ = 0;
    int automatic_mute_count_ = 0;

private:
    // At init: starts the recording, or reads the demo to play (a demo that
    // cannot be played is a fatal error); seeds the random generators.
    void demo_begin();
    // Start-up mounts "main.pak"; shutdown takes it away.
    void mount_main_pack();
    void unmount_main_pack();
    // The fatal message that neither a window nor full screen can use the
    // desktop's colour depth.
    void show_colour_depth_error();
    // Lets the desktop's saver start or keeps it off (window, loading).
    void update_desktop_saver();
    void write_run_statistics(std::uint32_t start);
    SettingsStore& settings_store();

    std::map<std::string, std::string> strings_;
    std::string command_line_;
    std::string notify_name_;
    std::string mutex_name_;
    bool command_line_parsed_ = false;
    bool settings_read_ = false;
    bool initialised_ = false;
    bool in_run_loop_ = false;
    std::atomic<bool> shutting_down_{false};
    std::atomic<bool> leave_loop_{false};
    std::atomic<bool> shutdown_requested_{false};
    std::thread::id main_thread_;
    std::uint64_t main_thread_number_ = 0;
    bool main_thread_known_ = false;

    LoadingThread loading_;
    CursorThread cursor_{next_draw_time, refresh_rate};
    ScreenSaver saver_;

    std::map<int, ShellDialog*> dialogs_;
    std::vector<ShellDialog*> dialog_list_;
    bool url_pending_ = false;
    bool shut_down_after_url_ = false;
    std::string url_;
    std::uint32_t url_open_tick_ = 0;

    std::list<std::pair<int, SafeDeletable*>> safe_deletes_;
    std::vector<platform::WindowMessage> queue_;

    WidgetTree* widgets_ = nullptr;
    FrameOutput* output_ = nullptr;
    SettingsRecorder* recorder_ = nullptr;
    platform::MessageSource* messages_ = nullptr;

    std::unique_ptr<DemoLink> demo_;
    std::unique_ptr<DeveloperTools> developer_;
    ImageServices images_;
    std::unique_ptr<ResourceManager> resource_manager_;
    MainDisplay main_display_{images_};
    bool present_cursor_only_ = false;
    std::unique_ptr<AudioOutput> audio_output_;
    std::unique_ptr<SoundManager> sound_manager_;
    std::unique_ptr<MusicInterface> music_;
    std::unique_ptr<AppCrashHooks> crash_hooks_;
    bool main_pack_mounted_ = false;
    // The questions about hardware acceleration were asked this run.
    bool hardware_questions_asked_ = false;
    MenuCommandClick menu_command_click_;

    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::WindowMessageSource> window_source_;
    bool window_made_ = false;
    WindowPlacement placement_;
    int cursor_kind_ = 0;

    std::unique_ptr<SettingsStore> settings_;
    std::string settings_store_path_;
    int settings_batch_depth_ = 0;  // SettingsBatch objects alive
    std::unique_ptr<platform::InstanceLock> instance_lock_;
    bool error_file_started_ = false;
};

// Numbered demo files "<prefix><N>.dmo" in the folder the prefix names (the
// current folder when it names none): the highest N
// found (0 when none); when delete_oldest is set and at least `limit` were
// found, the lowest-numbered one is deleted.
int get_demo_file_number(const std::string& prefix, int limit, bool delete_oldest);

// A name is absolute when its second character is ':' or its third is '\',
// or (here) when it begins with '/'.
bool is_absolute_name(const std::string& name);

}  // namespace Lark
