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
#include "tovre/larkui/config/config_document.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace {

// Built before the entry switches logging off, like every channel of the
// program: a settings file that only opens the global switch lets it write.
const tovre::LogChannel start_log("Varnok.Main", tovre::log_information);

// The game's identity on the application shell, and its configuration
// files: the application's next to the program, the user's in the user
// folder (the program's copy is the user's first one).
class VarnokApp : public Lark::LarkAppBase {
public:
    VarnokApp() : widgets_(this) {
        Lark::set_app_data_subfolder("/Tovrenna54/Varnok/");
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
        if (!user_config_file_.empty()) tovre::larkui::user_config().save(user_config_file_);
        set_widget_tree(nullptr);
    }

    void init() override {
        width = 800;
        height = 600;
        const std::string program_folder = platform::executable_folder();
        const std::string& user_folder = Lark::get_app_data_folder();
        if (!user_folder.empty()) user_config_file_ = user_folder + "config/config_user.cfg.xml";
        tovre::larkui::load_configuration_files(program_folder + "config/config.cfg.xml", user_config_file_,
                                                program_folder + "config/config_user.cfg.xml");
        LarkAppBase::init();
    }

private:
    Lark::WidgetManager widgets_;
    std::string user_config_file_;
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
