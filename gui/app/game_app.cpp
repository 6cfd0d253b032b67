// The game application and the program's entry.
#include "gui/app/game_app.h"

#include <cstdio>
#include <exception>
#include <typeinfo>
#include <ostream>
#include <utility>
#include <vector>

#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/stats_file.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/crash/crash_report.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/graphics/graphics.h"
#include "framework/imagefile/image_files.h"
#include "tovre/paths.h"
#include "framework/raster/raster.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/cursors.h"
#include "gui/app/game_files.h"
#include "gui/app/screen_factory.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "logic/data/objs_data_reader.h"
#include "platform/fs.h"
#include "platform/heap.h"
#include "platform/presenter.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tovre/exception.h"
#include "tovre/config/config_value.h"
#include "larkui/path_manager.h"
#include "larkui/playlist.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "tovre/atomic_save.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"
#include "tovre/profiler.h"

namespace tovre::varnok {

namespace {

using larkui::ConfigValueReadOnly;
using larkui::UserConfigValue;
using larkui::UserConfigValueReadOnly;

// What the start (its pictures, textures and surfaces up to the main menu's
// first frame) takes from the heap, about.
constexpr std::size_t start_heap_bytes = std::size_t(16) << 20;

// The application's own settings.
ConfigValueReadOnly<std::string> config_data_path("data/@path", "Data/");
ConfigValueReadOnly<int> config_screen_lx("screen/@lx", 800);
ConfigValueReadOnly<int> config_screen_ly("screen/@ly", 600);
ConfigValueReadOnly<std::string> config_music_playlist("data/@music_playlist", "Data/Music/playlist.txt");
ConfigValueReadOnly<float> config_fadein_speed("music/@fadein_speed", 0.01f);
ConfigValueReadOnly<float> config_fadeout_speed("music/@fadeout_speed", 0.01f);
// The player's settings.
UserConfigValueReadOnly<bool> config_full_screen("screen/@full_screen", true);
UserConfigValue<bool> config_acceleration_3d("screen/@acceleration_3d", true);
UserConfigValueReadOnly<bool> config_custom_cursors("screen/@custom_cursors", true);
UserConfigValueReadOnly<int> config_sound_volume("sound/@volume", 50);
UserConfigValueReadOnly<int> config_music_volume("music/@volume", 50);

// Built before the entry switches logging off, like every channel of the
// program: a settings file that only opens the global switch lets it write.
const LogChannel main_log("Varnok.Main", log_information);

// The frame hashes (off unless the log settings turn them on).
const LogChannel& frames_log() {
    static const LogChannel channel("Varnok.Frames", log_information);
    return channel;
}

const LogChannel& app_log() {
    static const LogChannel channel("Varnok.GameApp", log_error);
    return channel;
}

// Trouble the game gets past (drawing without 3D).
const LogChannel& app_warning_log() {
    static const LogChannel channel("Varnok.GameApp", log_warning);
    return channel;
}

// The picture the desktop shows for the game's windows (below the data
// folder, any picture format).
constexpr const char* window_icon_picture = "gui/icon";

// Every window of the game shows the icon, from the first one on (a window
// made anew for another screen mode too).
void set_game_window_icon() {
    const std::string path = data_path(window_icon_picture);
    const ImageLib::ImagePtr icon = ImageLib::ImageByName(path, false);
    if (!icon || icon->width <= 0 || icon->height <= 0) {
        app_warning_log().entry() << "The window's icon " << path
                                  << " is missing or cannot be read: the windows have none" << std::endl;
        return;
    }
    platform::set_window_class_icon(icon->pixels.data(), icon->width, icon->height);
}

// The game's click (below the data folder, a sound name).
constexpr const char* game_menu_click = "sounds/click";

constexpr const char* company = "Tovrenna54";
constexpr const char* product = "Varnok";

// The notices for the player that wait still when the window can no longer
// show them, on stderr (what happened, as the dialog words it); how many.
int tell_untold_notices(gui::ScreenFactory& screens) {
    int told = 0;
    PlayerNotice notice;
    std::string out;
    while (take_player_notice(notice)) {
        out += std::string(product) + ": " +
               platform::to_display_utf8(screens.notice_words(notice)) + "\n";
        ++told;
    }
    if (told > 0) {
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
    }
    return told;
}

// Whether the player's folder (and its "saves" and "config" folders) takes
// new files: where it does not (a read-only or foreign home), the player is
// told at once what will not be kept (nothing at all, or what the folder
// keeps), and the game goes on. Every later save there that fails is then
// only logged.
void check_user_folder() {
    const std::string root = core::user_folder();
    if (root.empty()) return;
    int error = 0;
    if (!can_create_files_in(root, error)) {
        post_folder_unwritable(root, error);
        return;
    }
    // What each folder keeps, as the notices name it: the players with their
    // progress, results and statistics; the player's settings.
    const std::pair<const char*, const char*> folders[] = {{"saves", "saves"}, {"config", "settings"}};
    for (const auto& [folder, keeps] : folders)
        if (!can_create_files_in(root + folder, error)) post_folder_unwritable(root + folder, error, keeps);
}

// The live property files under the resource root: the language's and the
// common one.
void load_properties(larkui::App& app) {
    const std::string language_file = data_path("properties_" + language_id() + ".xml");
    app.set_language_property_file(language_file);
    app.language_properties().load_file(language_file);
    const std::string common_file = data_path("properties.xml");
    app.set_property_file(common_file);
    app.common_properties().load_file(common_file);
}

}  // namespace

struct GameApp::Impl_ {
    Impl_(GameApp* app, gui::ScreenFactory& screens) : widgets(app), screen_factory(screens) {}

    // The widgets outlive every screen: declared first, destroyed last.
    Lark::WidgetManager widgets;
    bool quit_confirmed = false;
    core::Profiles profiles;
    gui::ScreenFactory& screen_factory;
    gui::ScreenSystem* screens = nullptr;
    std::unique_ptr<larkui::MusicPlaylist> playlist = std::make_unique<larkui::MusicPlaylist>();
    int pause_screen_shown = 0;
    // The close confirmation queued by request_close, until it was popped.
    gui::BasicScreen* close_dialog = nullptr;
    bool display_checked = false;
    // The end's saves were made (see can_quit).
    bool saved_at_end = false;
    gui::GameServices* previous_services = nullptr;
    // The last frame's pixels, read for its hash in the log.
    std::vector<std::uint32_t> frame_pixels;
};

GameApp::GameApp(gui::ScreenFactory& screens) : impl_(std::make_unique<Impl_>(this, screens)) {
    // A new run: nothing told yet (the profiles below may post the first),
    // no damaged file guarded yet.
    reset_player_notices();
    forget_guarded_files();
    const std::string publisher = publisher_folder();
    // (Appended piece by piece: GCC's release builds warn of an overlapping
    // copy in a string put in front of another.)
    const std::string data_folder =
        std::string("/").append(company).append("/").append(product).append("/").append(publisher).append("/");
    Lark::set_app_data_subfolder(data_folder.c_str());
    // Every file kept for the player lies in the player's folder below the
    // user's data folder; a run that has none (neither HOME nor
    // XDG_DATA_HOME names one) would scatter them over the program's folder
    // and the root of the file system, so it does not start.
    if (core::user_folder().empty())
        throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::varnok::GameApp::GameApp"},
                               std::string(product) + " cannot tell where to keep the players and their settings: "
                               "neither HOME nor XDG_DATA_HOME names a folder.\n"
                               "Set HOME to your home folder and start the game again.");
    impl_->profiles.open(core::profiles_file_path());
    company_name = company;
    product_name = product;
    product_version = "1.006";
    // A demo draws every tenth update: a slow machine (a sanitizer build)
    // records and replays at the speed it plays.
    demo_draw_updates = 10;
    window_title = product_name;
    registry_key = company_name + "\\" + product_name;
    vblank_timing_enabled = true;
    larkui::PathManager::set_postfix(std::string(company) + "/" + product + "/" + publisher);
    set_config_name("config");
    set_widget_tree(&impl_->widgets);
    impl_->previous_services = gui::install_game_services(this);
}

GameApp::~GameApp() {
    shutdown();
    main_log.entry() << "fixed steps run: " << steps_run() << std::endl;
    save_stats();
    destroy_screen_system();
    impl_->screens = nullptr;
    larkui::Skin::destroy_primary();
    impl_->playlist.reset();
    // The screens may have asked for sounds; none outlives the sound manager.
    larkui::stop_all_sounds();
    gui::install_game_services(impl_->previous_services);
    set_widget_tree(nullptr);
    // The profiles store is saved as it goes (with the rest of Impl_), then
    // the UI application saves the user configuration.
}

// ------------------------------------------------------------------ start-up

void GameApp::init() {
    width = 800;
    height = 600;
    check_user_folder();
    App::init();

    // Windowed or full screen as the player chose; the window is made later.
    set_windowed_wanted(!config_full_screen.value());

    set_resource_root(config_data_path.value());
    load_properties(*this);
    // The click of the developer keys where the desktop's is missing: the
    // game's own.
    menu_command_click().fallback_sound = data_path(game_menu_click);

    using larkui::Skin;
    const std::string language = language_id();
    Skin::set_skin_file_name(data_path("skin_" + language + ".xml").c_str());
    Skin::set_data_root(resource_root());
    Skin::set_language(language.c_str());
    Skin::set_text_table_file_name(data_path(language + ".xml").c_str());
    Skin::set_resources_file_name(data_path("resources.xml"));
    larkui::set_screen_size(config_screen_lx.value(), config_screen_ly.value());
    Skin* primary = Skin::create_primary(localising_resources());
    primary->load_resources("Init");
    Skin::set_common_skin_file_name(data_path("common_skin.xml").c_str());
    Skin::create_secondary(localising_resources());
    // The rest of the start's pictures decode on worker threads from here.
    if (Lark::ResourceManager* resources = localising_resources())
        impl_->screen_factory.decode_start_pictures_ahead(*resources);

    if (impl_->screens) impl_->screens->session_controller()->session().objs_data_reader().read_all(true);

    set_cursor(0);
    enable_custom_cursors(false);

    larkui::set_sfx_volume(config_sound_volume.value());
    larkui::set_music_volume(config_music_volume.value());
    impl_->playlist->set_fade_in_speed(config_fadein_speed.value());
    impl_->playlist->set_fade_out_speed(config_fadeout_speed.value());
    start_playlist(config_music_playlist.value(), false);

    Lark::fill_triangle_variant_table();
}

Lark::DisplaySettings GameApp::display_settings() {
    Lark::DisplaySettings settings = App::display_settings();
    // 3D as the player chose, and the test that may switch it on.
    settings.want_3d = config_acceleration_3d.get();
    settings.test_3d = true;
    return settings;
}

void GameApp::after_display_init() {
    App::after_display_init();
    if (impl_->display_checked || !display()) return;
    impl_->display_checked = true;
    // A machine where the 3D test failed keeps 3D off from now on.
    const Lark::D3DTester* tester = display()->tester();
    if (tester && !tester->failure_reason.empty()) {
        app_warning_log().entry() << "3D acceleration is not supported: " << tester->failure_reason << std::endl;
        config_acceleration_3d.set(false);
    }
}

std::unique_ptr<screens::ScreenSystem> GameApp::create_screen_system() {
    auto screens = std::make_unique<gui::ScreenSystem>(&impl_->widgets, localising_resources(), &impl_->profiles,
                                                       this, impl_->screen_factory);
    impl_->screens = screens.get();
    impl_->close_dialog = nullptr;
    screens->show_player_notices(true);
    load_stats();
    return screens;
}

// ------------------------------------------------------------------ each pass

void GameApp::on_focus_gained() {
    App::on_focus_gained();
    if (impl_->screens) impl_->screens->set_inactive(false);
}

void GameApp::on_focus_lost() {
    App::on_focus_lost();
    if (impl_->screens) impl_->screens->set_inactive(true);
}

void GameApp::present_frame() {
    Lark::DDImage* screen = display() ? display()->get_screen_image() : nullptr;
    // The game's pointer is drawn while the pointer is over the window; a
    // frame after it left shows none.
    if (impl_->screens && screen && mouse_in_window()) {
        Lark::Graphics g(screen);
        impl_->screens->cursor_manager().draw(g);
    }
    App::present_frame();
    // With its channel on, the log gets each frame's hash with the update
    // count it shows: a replayed demo's frames can be compared with the
    // recorded run's. The pixels are read as shown, once the screen's
    // memory of the last frame settled what the frame holds.
    if (screen && frames_log().enabled() && screen->read_pixels(impl_->frame_pixels))
        frames_log().entry() << "frame " << update_count << ' ' << std::hex
                             << platform::Presenter::hash_pixels(impl_->frame_pixels.data(),
                                                                 impl_->frame_pixels.size())
                             << std::dec << std::endl;
}

bool GameApp::run_until_update() {
    App::run_until_update();
    if (impl_->playlist) impl_->playlist->update();
    sleep_ms(impl_->pause_screen_shown != 0 ? 10 : 0);
    return true;
}

void GameApp::deliver_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    if (impl_->screens) impl_->screens->process_message(message, wparam, lparam);
}

// ------------------------------------------------------------------ closing

bool GameApp::request_close() {
    gui::ScreenSystem* screens = impl_->screens;
    if (!screens) return true;
    auto* top = dynamic_cast<gui::BasicScreen*>(screens->top_screen());
    using CloseRequest = gui::BasicScreen::CloseRequest;
    const CloseRequest request = top ? top->close_request() : CloseRequest::ask;
    if (request == CloseRequest::close_at_once || impl_->saved_at_end) return true;
    if (request == CloseRequest::ignore) return false;
    auto& controller = screens->session_controller();
    if (!controller) return true;
    // A confirmation already asked for and not closed yet (it may still wait
    // in the queue): the request is ignored, and the dialog is never
    // replaced while the stack may hold it.
    if (impl_->close_dialog && controller->slot(gui::ScreenSlot::confirm_close_game) == impl_->close_dialog &&
        !impl_->close_dialog->popped())
        return false;
    // A level in play waits under the question; "cancel" lets it go on.
    const bool pauses = request == CloseRequest::ask_paused;
    gui::BasicScreen* dialog = nullptr;
    try {
        dialog = controller->close_game_question([this] { on_close_confirmed(); },
                                                 pauses ? std::function<void()>([top] { top->resume_play(); }) : nullptr);
    } catch (const std::exception& e) {
        // Its pictures or fonts are not loaded yet: nothing can ask.
        app_log().entry() << "The close confirmation cannot be shown (" << e.what() << "); closing" << std::endl;
        return true;
    }
    if (pauses) top->pause_play();
    impl_->close_dialog = dialog;
    screens->queue_push_modal_screen(dialog);
    return false;
}

void GameApp::on_close_confirmed() {
    impl_->quit_confirmed = true;
    if (!impl_->screens || !impl_->screens->session_controller()) return;
    for (const auto& held : impl_->screens->session_controller()->held_screens())
        if (held) held->on_quit_confirmed();
}

bool GameApp::quit_confirmed() const { return impl_->quit_confirmed; }

void GameApp::save_user_config() { write_user_config(); }

bool GameApp::can_quit() {
    gui::ScreenSystem* screens = impl_->screens;
    const bool ending = impl_->quit_confirmed ||
                        (screens && screens->started() && screens->is_empty() && screens->no_pending_actions());
    if (!ending) return false;
    if (!impl_->saved_at_end) {
        impl_->saved_at_end = true;
        save_at_end();
        if (screens) screens->show_player_notices_at_end();
    }
    // A save that failed is told before the window closes.
    return !screens || !screens->player_notices_busy();
}

void GameApp::save_at_end() {
    // What the end would write anyway, written now while the player can
    // still be told; the end then finds nothing changed.
    // A failed save is logged and told by the file's own way.
    impl_->profiles.save();
    save_stats();
    write_user_config();
    // The program's own settings: the window's place, the screen mode, the
    // volumes, the clean end; then the 3D choice the questions store. All
    // of them in one save of the file.
    {
        SettingsBatch batch(*this);
        write_settings();
        ask_hardware_acceleration_questions();
    }
    common_properties().flush();
    language_properties().flush();
}

void GameApp::on_shutdown() {
    App::on_shutdown();
    // The window shows no notice any more (nor takes one to show): what
    // waits still, or comes, run_application tells on stderr.
    if (impl_->screens) impl_->screens->show_player_notices(false);
    // A run that ends without the player's close (a termination signal, a
    // played demo's end, the window closed under the loading screen): its
    // end's saves are made here, as the close makes them, before the window
    // goes; level loading stops and a level in play is saved first.
    if (impl_->saved_at_end) return;
    impl_->saved_at_end = true;
    on_close_confirmed();
    save_at_end();
}

// ------------------------------------------------------------------ services

void GameApp::stop_music() {
    if (impl_->playlist) impl_->playlist->stop();
}

void GameApp::set_pause_screen_shown(int shown) { impl_->pause_screen_shown = shown; }

int GameApp::pause_screen_shown() const { return impl_->pause_screen_shown; }

void GameApp::apply_custom_cursors() {
    if (impl_->screens) {
        CursorManager& cursors = impl_->screens->cursor_manager();
        cursors.reload();
        cursors.set_enabled(true);
    }
    enable_custom_cursors(config_custom_cursors.value());
}

void GameApp::start_playlist(const std::string& file_name, bool random) {
    larkui::MusicPlaylist& playlist = *impl_->playlist;
    bool loaded = false;
    if (playlist.file_name() != file_name) {
        playlist.stop();
        loaded = playlist.load(file_name);
    }
    playlist.set_random(random ? larkui::MusicPlaylist::order_random : larkui::MusicPlaylist::order_sequential);
    if (loaded) playlist.start();
}

void GameApp::save_stats() {
    if (!impl_->screens || !impl_->screens->session_controller()) return;
    // A failure is logged and told to the player by the file's own way.
    core::save_stats_file(impl_->screens->session_controller()->session(), stats_file_path(), 0);
}

void GameApp::load_stats() {
    if (!impl_->screens || !impl_->screens->session_controller()) return;
    std::uint8_t version = 0;
    core::load_stats_file(impl_->screens->session_controller()->session(), stats_file_path(), version);
}

core::Profiles& GameApp::profiles() { return impl_->profiles; }

gui::ScreenSystem* GameApp::game_screen_system() const { return impl_->screens; }
gui::ScreenFactory& GameApp::screen_factory() const { return impl_->screen_factory; }

Lark::WidgetManager& GameApp::widget_manager() { return impl_->widgets; }

// ------------------------------------------------------------------ the entry

int run_application(int argc, char** argv, gui::ScreenFactory& screens) {
    return run_application(argc, argv, [&screens] { return std::make_unique<GameApp>(screens); });
}

int run_application(int argc, char** argv, const std::function<std::unique_ptr<GameApp>()>& make_app) {
    // The first frames' memory is made ready on a helper thread meanwhile.
    platform::prepare_heap(start_heap_bytes);
    // Nothing is written to the log until its settings file raises levels.
    set_log_levels(log_all_categories, -2147483647);
    // A second start must not begin the running game's log anew: the log
    // is held until the start knows it is the only one (see
    // LarkAppBase::init).
    tovre::hold_process_log();
    ProfileScope main_scope("Main");
    main_log.entry() << "varnok started" << std::endl;
    // Every relative path is relative to the program's folder.
    const std::string program = platform::executable_path();
    const std::size_t cut = program.find_last_of('/');
    if (cut != std::string::npos && !platform::fs::set_current_folder(program.substr(0, cut + 1)))
        app_log().entry() << "Cannot make the program's folder current: " << program << std::endl;

    std::unique_ptr<GameApp> app;
    gui::ScreenFactory* screens = nullptr;  // outlives the application
    int code = 0;
    try {
        app = make_app();
        screens = &app->screen_factory();
        app->set_command_line(argc, argv);
        app->init();
        if (!Lark::get_app_data_folder().empty()) Lark::set_crash_report_folder(Lark::get_app_data_folder());
        set_game_window_icon();
        app->make_window();
        if (platform::Window* window = app->main_window())
            window->set_title(larkui::Skin::primary()->text("menu/window_name"));
        app->run();
    } catch (const std::exception& failure) {
        main_log.entry() << "varnok stopped: " << type_name(typeid(failure)) << ": " << failure.what() << std::endl;
        // A failure before the start knew it is the only one: its log is
        // written all the same, before the box waits for the player.
        release_process_log(true);
        // The box names the failure's class in its title.
        report_exception(failure, report_mode_ok, nullptr, nullptr);
        code = -1;
    }
    // The run is over: its end's saves are made (the close made them, or
    // the shutdown; a run that stopped makes them now). What the player
    // could not be shown any more goes to stderr, in the game's words while
    // its skin is there; the last saves as the application goes find
    // nothing changed, unless one fails only then.
    int untold = 0;
    try {
        if (app) app->shutdown();
        if (screens) untold += tell_untold_notices(*screens);
        app.reset();
    } catch (const std::exception& failure) {
        main_log.entry() << "varnok could not end in order: " << type_name(typeid(failure)) << ": "
                         << failure.what() << std::endl;
        if (code == 0) code = -1;
    }
    if (screens) untold += tell_untold_notices(*screens);
    if (code != 0) return code;
    main_log.entry() << "varnok ended" << (untold > 0 ? ", with failures told on stderr" : "") << std::endl;
    release_process_log(true);
    return untold > 0 ? exit_told_on_stderr : 0;
}

}  // namespace tovre::varnok
