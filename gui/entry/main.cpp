// Program entry of the game: builds the application, initialises it, makes
// its window, runs the main loop until the window is closed (or a
// termination signal arrives) and ends in order.
#include <cstdlib>
#include <exception>
#include <ostream>

#include "framework/app/lark_app.h"
#include "framework/crash/crash_report.h"
#include "framework/paths.h"
#include "framework/widgets/widget_manager.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "tovre/exception.h"
#include "tovre/larkui/app.h"
#include "tovre/larkui/path_manager.h"
#include "tovre/larkui/ui_screen.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace {

// Built before the entry switches logging off, like every channel of the
// program: a settings file that only opens the global switch lets it write.
const tovre::LogChannel start_log("Varnok.Main", tovre::log_information);

// The game's identity on the UI application: the fixed-step tick drives the
// UI screen system, which gets the queued window input; the configuration
// files are the application's next to the program and the user's in the
// product folder (a first run copies the program's user defaults there).
class VarnokApp : public tovre::larkui::App {
public:
    VarnokApp() : widgets_(this) {
        Lark::set_app_data_subfolder("/Tovrenna54/Varnok/");
        tovre::larkui::PathManager::set_postfix("Tovrenna54/Varnok/");
        company_name = "Tovrenna54";
        product_name = "Varnok";
        window_title = product_name;
        registry_key = company_name + "\\" + product_name;
        product_version = "1.006";
        vblank_timing_enabled = true;
        set_widget_tree(&widgets_);
    }

    ~VarnokApp() override {
        shutdown();
        start_log.entry() << "fixed steps run: " << steps_run() << std::endl;
        destroy_screen_system();
        set_widget_tree(nullptr);
    }

    void init() override {
        width = 800;
        height = 600;
        App::init();
    }

    // The window's close request ends the run through the shell.
    bool can_quit() override { return false; }

    std::unique_ptr<tovre::screens::ScreenSystem> create_screen_system() override {
        auto screens = std::make_unique<tovre::larkui::ScreenSystem>(&widgets_, resource_manager());
        screens_ = screens.get();
        return screens;
    }

    void deliver_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) override {
        if (screens_) screens_->process_message(message, wparam, lparam);
    }

private:
    Lark::WidgetManager widgets_;
    tovre::larkui::ScreenSystem* screens_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // A fault from here on writes a crash report (to the user's folder once
    // the application knows it).
    Lark::InstallCrashFilter();
    // Nothing is written to the log until its settings file raises levels.
    tovre::set_log_levels(tovre::log_all_categories, -2147483647);
    // A termination signal from here on ends the run in order.
    platform::install_signal_handlers();
    try {
        tovre::ProfileScope main_scope("Main");
        start_log.entry() << "varnok started" << std::endl;
        VarnokApp app;
        app.set_command_line(argc, argv);
        app.init();
        if (!Lark::get_app_data_folder().empty()) Lark::set_crash_report_folder(Lark::get_app_data_folder());
        app.make_window();
        app.run();
        start_log.entry() << "varnok ended" << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& failure) {
        tovre::report_exception(failure, tovre::report_mode_ok, nullptr, nullptr);
        return EXIT_FAILURE;
    }
}
