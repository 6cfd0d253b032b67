// Construction, initialisation, shutdown and destruction of the application
// object, its string table, sound controls and message boxes.
#include "framework/app/lark_app.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "framework/demo/demo_link.h"
#include "framework/demo/developer_tools.h"
#include "framework/app/app_crash_hooks.h"
#include "framework/display/display.h"
#include "framework/font/font_data.h"
#include "framework/imagefile/image_files.h"
#include "framework/sound/sound_files.h"
#include "tovre/pak/pak_disk.h"
#include "tovre/pak/pak_interface.h"
#include "tovre/paths.h"
#include "framework/resource/resource_manager.h"
#include "framework/sound/audio_output.h"
#include "framework/sound/music.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/alloc_tracker.h"
#include "framework/util/matrix.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// The pack that start-up mounts from the working folder.
constexpr char main_pack_name[] = "main.pak";

std::atomic<LarkAppBase*> app_pointer{nullptr};
std::atomic<LarkAppBase*> crash_app_pointer{nullptr};

const tovre::LogChannel app_log("Lark.App", tovre::log_information);
const tovre::LogChannel app_errors("Lark.App", tovre::log_error);
const tovre::LogChannel app_warnings("Lark.App", tovre::log_warning);

}  // namespace

LarkAppBase* the_app() { return app_pointer.load(); }
LarkAppBase* crash_report_app() { return crash_app_pointer.load(); }

LarkAppBase::LarkAppBase()
    : demo_(std::make_unique<DemoLink>(*this)), developer_(std::make_unique<DeveloperTools>(*this)) {
    app_pointer.store(this);
    // The program file's folder is the working directory; there is no
    // version resource on this system, so the product version starts empty
    // (the game sets its own).
    working_directory = platform::executable_folder();
    load_tick_ = platform::ticks_ms();
    last_present_time = load_tick_;
    next_draw_time.store(load_tick_);
    strings_ = {
        {"DIALOG_BUTTON_OK", "OK"},
        {"DIALOG_BUTTON_CANCEL", "CANCEL"},
        {"UPDATE_CHECK_TITLE", "Update Check"},
        {"UPDATE_CHECK_BODY", "Checking if there are any updates available for this product ..."},
        {"UP_TO_DATE_TITLE", "Up to Date"},
        {"UP_TO_DATE_BODY", "There are no updates available for this product at this time."},
        {"NEW_VERSION_TITLE", "New Version"},
        {"NEW_VERSION_BODY",
         "There is an update available for this product.  Would you like to visit the web site to download it?"},
    };
    // The image-file layer's JPEG 2000 codec (linked in) is made available
    // for the application's life; shutdown withdraws it.
    ImageLib::LoadJ2kCodec();
    // Every memory image registers with the application's image services.
    set_image_host(&images_);
    // A font script's error is shown like any fatal error, while an
    // application runs.
    FontData::set_error_display([](const std::string& message) {
        if (LarkAppBase* app = the_app()) app->show_fatal_error(message);
    });
    resource_manager_ = std::make_unique<ResourceManager>(this);
    crash_hooks_ = std::make_unique<AppCrashHooks>(*this);
    set_application_hooks(crash_hooks_.get());
    crash_app_pointer.store(this);
}

LarkAppBase::~LarkAppBase() {
    shutdown();
    ask_hardware_acceleration_questions();
    // The loading thread may still run its body; wait for it before the
    // object goes.
    loading_.join();
    if (cursor_.joinable()) {
        shutting_down_.store(true);
        cursor_.request_stop();
        cursor_.join();
    }
    for (auto& entry : dialogs_) {
        if (widgets_) widgets_->remove_dialog_widget(entry.second);
        delete entry.second;
    }
    dialogs_.clear();
    dialog_list_.clear();
    for (auto& entry : safe_deletes_) delete entry.second;
    safe_deletes_.clear();
    write_demo_file();
    instance_lock_.reset();
    // The resource manager and the shared images go before the display they
    // draw on, the sound and music back ends after it.
    resource_manager_.reset();
    developer_->drop_overlay();
    images_.delete_shared_images();
    if (output_ == main_display_.frame_output()) output_ = nullptr;
    main_display_.destroy();
    menu_command_click_.release(audio_output_.get());
    music_.reset();
    sound_manager_.reset();
    audio_output_.reset();
    if (application_hooks() == crash_hooks_.get()) set_application_hooks(nullptr);
    set_message_source(nullptr);
    window_source_.reset();
    if (window_) {
        window_.reset();
        platform::quit_video();
    }
    LarkAppBase* self = this;
    app_pointer.compare_exchange_strong(self, nullptr);
    self = this;
    crash_app_pointer.compare_exchange_strong(self, nullptr);
    if (get_image_host() == &images_) set_image_host(nullptr);
}

void LarkAppBase::on_button_pressed_clicks(int id, int) { on_button_pressed(id); }

void LarkAppBase::on_dialog_button_pressed(int dialog_id, int button_id) {
    if (button_id == 1000) on_button_pressed(dialog_id + 2000);
    else if (button_id == 1001) on_button_pressed(dialog_id + 3000);
}

void LarkAppBase::on_dialog_button_released(int dialog_id, int button_id) {
    if (button_id == 1000) on_button_released(dialog_id + 2000);
    else if (button_id == 1001) on_button_released(dialog_id + 3000);
}

bool LarkAppBase::override_change_directory(const std::string&) { return false; }

bool LarkAppBase::change_directory(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return !error;
}

void LarkAppBase::init() {
    main_thread_ = std::this_thread::get_id();
    main_thread_known_ = true;
    main_thread_number_ = platform::current_thread_id();
    if (shutting_down_.load()) return;
    platform::install_signal_handlers();

    before_init();
    read_settings();

    // The framework's data folder: the user's data folder, the company and
    // the product.
    std::string base = platform::app_data_folder();
    if (!base.empty()) {
        set_data_folder(base + "/" + (company_name.empty() ? "" : company_name + "/") + product_name + "/");
        if (!is_absolute_name(demo_->file_name())) demo_->set_file_name(data_folder_setting() + demo_->file_name());
        allocation_tracker().set_report_path(data_folder_setting() + "mem_leaks.txt");
    }

    if (!command_line_parsed_) read_command_line();
    if (saver_.mode()) single_instance_check_ = false;

    if (!override_change_directory(working_directory) && !working_directory.empty()) {
        if (!change_directory(working_directory))
            app_errors.entry() << "Cannot make \"" << working_directory << "\" the current folder" << std::endl;
    }
    // The pack beside the program: from here on the framework's reads look
    // into it first, then on the disk.
    mount_main_pack();

    // Single instance: a lock named after the product, on the user's data
    // folder, so that every run that would save there sees it (a run with
    // a runtime folder of its own too).
    notify_name_ = "Notify" + product_name;
    mutex_name_ = product_name + "Mutex";
    if (single_instance_check_) {
        instance_lock_ = std::make_unique<platform::InstanceLock>();
        auto result = instance_lock_->acquire_in_folder(data_folder_setting(), mutex_name_);
        if (result == platform::InstanceLock::Result::held_elsewhere) {
            // The running copy writes the log: this one's entries are dropped.
            tovre::release_process_log(false);
            notify_running_instance();
        } else if (result == platform::InstanceLock::Result::failed) {
            app_warnings.entry() << "The single-instance lock \"" << instance_lock_->path()
                                 << "\" cannot be used; running without the check" << std::endl;
        } else {
            // No other instance can be saving now: what a killed one left goes.
            remove_stale_save_files();
        }
    }
    // No other copy is running (or none can be told): the log is this one's.
    tovre::release_process_log(true);

    random_seed_ = platform::ticks_ms();
    seed_random(random_seed_);
    demo_begin();
    std::srand(platform::ticks_ms());

    on_window_ready();
    if (widgets_) widgets_->set_window_mapping({0, 0, width, height}, {0, 0, width, height});

    init_sound();
    set_sfx_volume(sfx_volume_);
    set_music_volume(music_volume_);
    // A screen saver shows no pointer.
    if (saver_.mode()) set_cursor(11);

    on_init_done();
    initialised_ = true;
}

void LarkAppBase::shutdown() {
    if (main_thread_known_ && std::this_thread::get_id() != main_thread_) {
        shutdown_requested_.store(true);
        return;
    }
    if (shutting_down_.load()) return;
    leave_loop_.store(true);
    shutting_down_.store(true);
    cursor_.request_stop();
    on_shutdown();
    // What the demo's sound key took away comes back before the settings
    // are kept.
    demo_->restore_sound();
    // The cursor thread ends at its next look.
    cursor_.join();
    if (music_) music_->stop_all_music();
    if (window_) window_->hide();
    if (settings_read_) write_settings();
    // What start-up made available goes: the JPEG 2000 codec and the pack
    // (files still open in it stay readable until they are closed). The
    // pack is not left to the end of the process: its file and its mapping
    // are given back here, in order, and an application made again in the
    // same process (as tests do) mounts the pack of its own folder, not the
    // one an earlier application left behind.
    ImageLib::FreeJ2kCodec();
    unmount_main_pack();
}

void LarkAppBase::mount_main_pack() {
    if (main_pack_mounted_) return;
    if (the_pak_interface().AddPack(main_pack_name)) {
        main_pack_mounted_ = true;
        app_log.entry() << "The pack \"" << main_pack_name << "\" is mounted: "
                        << "the framework's files are looked for in it first" << std::endl;
    } else if (platform::fs::exists(pak_disk::resolve(main_pack_name))) {
        app_errors.entry() << "The pack \"" << main_pack_name << "\" cannot be read: its files are not used"
                           << std::endl;
    }
}

void LarkAppBase::unmount_main_pack() {
    if (!main_pack_mounted_) return;
    main_pack_mounted_ = false;
    the_pak_interface().remove_pack(main_pack_name);
}

void LarkAppBase::exit_program(int code) {
    app_log.entry() << "Exiting with code " << code << std::endl;
    // A log still held (a fatal error before the start knew it is the only
    // one) is written while everything it needs is alive; a second start's
    // was dropped already.
    tovre::release_process_log(true);
    std::fflush(nullptr);
    std::exit(code);
}

std::string LarkAppBase::get_string(const std::string& key, const std::string& default_text) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? default_text : it->second;
}

void LarkAppBase::set_string(const std::string& key, const std::string& text) { strings_[key] = text; }

void LarkAppBase::set_mouse_position(int x, int y) {
    cursor_.set_mouse_position(x, y);
    if (output_) output_->move_cursor(x, y);
}

// ---- Sound controls ----

void LarkAppBase::set_music_volume(double volume) {
    music_volume_ = volume;
    const double sent = mute_count_ > 0 ? 0.0 : volume;
    if (music_) music_->set_volume(sent);
}

void LarkAppBase::set_sfx_volume(double volume) {
    sfx_volume_ = volume;
    const double sent = mute_count_ > 0 ? 0.0 : volume;
    if (sound_manager_) sound_manager_->set_volume(sent);
}

void LarkAppBase::play_menu_command_sound() { menu_command_click_.play(audio_output_.get(), sound_manager_.get()); }

bool LarkAppBase::menu_command_playing() const { return menu_command_click_.playing(audio_output_.get()); }

void LarkAppBase::play_sample(int id) {
    if (!sound_manager_) return;
    if (SoundInstance* instance = sound_manager_->get_sound_instance(id)) instance->play(false, true);
}

void LarkAppBase::play_sample_with_pan(int id, int pan) {
    if (!sound_manager_) return;
    if (SoundInstance* instance = sound_manager_->get_sound_instance(id)) {
        instance->set_pan(pan);
        instance->play(false, true);
    }
}

double LarkAppBase::get_mixer_volume() { return sound_manager_ ? sound_manager_->get_mixer_volume() : 0.0; }

void LarkAppBase::set_mixer_volume(double volume) {
    sfx_volume_ = volume;
    if (sound_manager_) sound_manager_->set_mixer_volume(volume);
}

std::unique_ptr<MusicInterface> LarkAppBase::create_music_interface() {
    return Lark::create_music_interface(no_sound || !audio_output_ ? nullptr : &audio_output_->mixer(), use_fmod);
}

void LarkAppBase::init_sound() {
    if (!no_sound && !audio_output_) {
        audio_output_ = std::make_unique<AudioOutput>();
        audio_output_->open();
    }
    platform::audio::Mixer* mixer = no_sound ? nullptr : &audio_output_->mixer();
    if (!sound_manager_) sound_manager_ = std::make_unique<DSoundManager>(mixer, use_fmod);
    if (!music_) music_ = create_music_interface();
}

void LarkAppBase::set_sound_manager(std::unique_ptr<SoundManager> manager) {
    sound_manager_ = std::move(manager);
    set_sfx_volume(sfx_volume_);
}

// ---- Resources ----

void LarkAppBase::set_resource_manager(std::unique_ptr<ResourceManager> manager) {
    resource_manager_ = std::move(manager);
}

void LarkAppBase::load_resource_group_or_exit(const std::string& group) {
    if (resource_manager_ && resource_manager_->load_group(group)) return;
    std::string error = resource_manager_ ? resource_manager_->get_error_text() : "no resource manager";
    show_fatal_error(error);
    exit_program(exit_fatal);
}

void LarkAppBase::mute(bool automatic) {
    ++mute_count_;
    if (automatic) ++automatic_mute_count_;
    set_music_volume(music_volume_);
    set_sfx_volume(sfx_volume_);
}

void LarkAppBase::unmute(bool automatic) {
    if (mute_count_ > 0) {
        --mute_count_;
        if (automatic) --automatic_mute_count_;
    }
    set_music_volume(music_volume_);
    set_sfx_volume(sfx_volume_);
}

// ---- Message boxes ----

int LarkAppBase::message_box(const std::string& text, const std::string& caption, int) {
    if (saver_.mode()) {
        log_error_to_file(text);
        return 1;
    }
    platform::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    begin_popup();
    platform::show_message_box(request);
    end_popup();
    return 1;
}

void LarkAppBase::show_fatal_error(const std::string& text) {
    app_errors.entry() << "Fatal error: " << text << std::endl;
    if (saver_.mode()) {
        log_error_to_file(text);
        return;
    }
    if (shutting_down_.load()) return;
    platform::MessageBoxRequest request;
    request.caption = get_string("FATAL_ERROR", "FATAL ERROR");
    request.text = text;
    begin_popup();
    platform::show_message_box(request);
    end_popup();
}

void LarkAppBase::log_error_to_file(const std::string& text) {
    // "ScrError.txt" goes to the user's data folder of the framework (the
    // current folder may be the read-only program folder).
    std::string path = data_folder_setting() + "ScrError.txt";
    for (char& c : path)
        if (c == '\\') c = '/';
    std::FILE* file = std::fopen(path.c_str(), error_file_started_ ? "a+" : "w");
    error_file_started_ = true;
    if (!file) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min, local.tm_sec,
                 platform::ticks_ms());
    std::fclose(file);
}

// ---- Developer keys (the developer tools) ----

bool LarkAppBase::debug_key_down(int key) { return developer_->key_down(key); }

std::string LarkAppBase::save_screenshot() { return developer_->save_screenshot(); }

std::string LarkAppBase::write_image_dump() { return developer_->write_image_dump(); }

void LarkAppBase::show_video_stats() { developer_->show_video_stats(); }

bool LarkAppBase::reload_tunable_constants() { return developer_->reload_tunable_constants(); }

}  // namespace Lark
