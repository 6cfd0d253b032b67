// Program entry of the game: builds the application, initialises it, makes
// its window, runs the main loop until the window is closed (or a
// termination signal arrives) and ends in order.
#include <cstdlib>
#include <exception>
#include <ostream>

#include "framework/app/lark_app.h"
#include "framework/crash/crash_report.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/paths.h"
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

// Until the screens exist the widget tree is an empty one: nothing to
// update, and a frame cleared to black whenever everything is marked dirty.
class EmptyWidgetTree : public Lark::WidgetTree {
public:
    bool update_tree() override { return false; }
    bool update_tree_partial(float) override { return false; }
    bool paint_widgets() override {
        bool first = dirty_;
        dirty_ = false;
        if (first) clear_screen();
        return first;
    }
    void mark_all_dirty() override { dirty_ = true; }
    void on_system_colors_changed() override {}
    void set_window_mapping(const Lark::AppRect&, const Lark::AppRect&) override {}
    void window_to_app_point(int&, int&) const override {}
    void dispatch_cursor_move(int, int) override {}
    void dispatch_cursor_left_window(int, int) override {}
    void dispatch_button_press(int, int, int) override {}
    void dispatch_button_release(int, int, int) override {}
    void dispatch_key_press(int key) override {
        if (key >= 0 && key < 255) keys_[key] = true;
    }
    void dispatch_key_release(int key) override {
        if (key >= 0 && key < 255) keys_[key] = false;
    }
    void dispatch_char(int) override {}
    void dispatch_wheel(int) override {}
    void dispatch_app_activated() override {}
    void dispatch_app_deactivated() override { clear_key_states(); }
    int release_down_widget() override { return 0; }
    bool key_down(int key) const override { return key >= 0 && key < 255 && keys_[key]; }
    void clear_key_states() override {
        for (bool& key : keys_) key = false;
    }
    void add_dialog_widget(Lark::ShellDialog*) override {}
    void remove_dialog_widget(Lark::ShellDialog*) override {}
    void push_modal_widget(Lark::ShellDialog*) override {}
    void pop_modal_widget(Lark::ShellDialog*) override {}

private:
    static void clear_screen() {
        Lark::LarkAppBase* app = Lark::the_app();
        Lark::DDInterface* display = app ? app->display() : nullptr;
        Lark::DDImage* screen = display ? display->get_screen_image() : nullptr;
        if (!screen) return;
        Lark::Graphics g(screen);
        g.set_color(Lark::Color(0, 0, 0));
        g.fill_rect(0, 0, screen->get_width(), screen->get_height());
    }

    bool dirty_ = true;
    bool keys_[255] = {};
};

// The game's identity on the application shell, and its configuration
// files: the application's next to the program, the user's in the user
// folder (the program's copy is the user's first one).
class VarnokApp : public Lark::LarkAppBase {
public:
    VarnokApp() {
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
    EmptyWidgetTree widgets_;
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
