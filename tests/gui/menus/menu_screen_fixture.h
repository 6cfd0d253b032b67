// A fixture for the menu dialogs: the demo data, the opening sequence run
// through to the main menu, and a bare application behind it whose sounds,
// volumes, 3D support and screen-mode switches the tests control or watch.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/save_paths.h"
#include "gui/app/session_controller.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/gui_fixture.h"
#include "tests/larkui/fake_sound.h"
#include "larkui/sound_helpers.h"

namespace gui_test {

class MenuApp : public sound_test::TestApp {
public:
    bool supports_3d = false;
    // (windowed, force) of every switch asked for.
    std::vector<std::pair<bool, bool>> mode_switches;

    bool is_3d_supported() const override { return supports_3d; }
    void switch_screen_mode(bool windowed, bool force) override { mode_switches.emplace_back(windowed, force); }
};

class MenuScreenFixture : public DemoGuiFixture {
protected:
    MenuScreenFixture() { init_menu_services(); }
    // Over another copy of the demo tree, made current while the test runs.
    explicit MenuScreenFixture(const std::string& folder) : DemoGuiFixture(folder) { init_menu_services(); }

    void init_menu_services() {
        // The session's files (the results) go to a folder of the test's own.
        tovre::varnok::core::set_user_folder(user_folder.path());
        // The application made itself the image host; the fixture's stays.
        Lark::set_image_host(&host.images);
        app.no_sound = true;
        auto fake = std::make_unique<sound_test::FakeSounds>();
        sounds = fake.get();
        app.set_sound_manager(std::move(fake));
        app.init_sound();
    }
    ~MenuScreenFixture() override {
        tovre::larkui::stop_all_sounds();
        destroy_screens();
        tovre::varnok::core::set_user_folder("");
    }

    tovre::varnok::gui::SessionControllerBase& controller() { return *screens().session_controller(); }

    // The demo skins and the opening sequence up to the main menu.
    void open_main_menu() {
        set_app_config("debug/@skip_logo", "true");
        remember_player("Tester");  // the menu asks for no player
        load_demo_skins();
        for (int i = 0; i < 400 && !is_top(tovre::varnok::gui::ScreenSlot::main_menu); ++i) step();
        ASSERT_TRUE(is_top(tovre::varnok::gui::ScreenSlot::main_menu));
    }

    bool is_top(tovre::varnok::gui::ScreenSlot slot) {
        return top() && top() == controller().slot(slot);
    }

    // Steps until the screen is on top with its entry transition over.
    void step_until_shown(tovre::larkui::BasicScreen* screen) {
        for (int i = 0; i < 200 && !(top() == screen && !screen->running_effect()); ++i) step();
        ASSERT_EQ(top(), screen);
        ASSERT_EQ(screen->running_effect(), nullptr);
    }

    // A left click in application coordinates, as the window sends it to
    // both the framework's widgets and the screens' controls.
    void click_at(tovre::larkui::IntPoint at) {
        widgets.dispatch_button_press(at.x, at.y, 1);
        click(at.x, at.y);
        widgets.dispatch_button_release(at.x, at.y, 1);
        step();
    }

    // The middle of a control in application coordinates.
    static tovre::larkui::IntPoint centre_of(const tovre::larkui::Control& c) {
        const tovre::larkui::IntPoint at = c.absolute_position();
        return {at.x + c.dimensions().width / 2, at.y + c.dimensions().height / 2};
    }

    // How many sounds of the name were started.
    int sounds_started(const std::string& name) const {
        int n = 0;
        for (const auto& instance : sounds->instances) n += instance->name == name;
        return n;
    }

    varnok_test::TempDir user_folder;
    MenuApp app;
    sound_test::FakeSounds* sounds = nullptr;
};

}  // namespace gui_test
