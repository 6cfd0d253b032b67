// The in-game panel over an arbitrary skin file: over a demo level that
// runs (its chest open in the separate window, so the close button is
// placed), a panel is built from the file's positions, sizes, pictures,
// fonts and numbers, drawn with the tip charging and charged, and asked for
// its boxes and its hit test. Nothing crashes or overflows, whatever the
// numbers; building may raise the skin's errors (std::exception).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/play/game_desktop.h"
#include "gui/play/interface.h"
#include "gui/session/game_screen_factory.h"
#include "larkui/skin.h"
#include "logic/data/objs_data_reader.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "tests/fuzz/skin_world.h"
#include "tovre/config/config_document.h"

namespace {

namespace gui = tovre::varnok::gui;
using tovre::larkui::Skin;

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "fuzz_play_interface: %s\n", what);
    std::abort();
}

// The demo data copied into the skin world's folder, the demo skins, and a
// game desktop playing the demo's by-title level under a level id (the
// panel shows itself only then).
struct PlayWorld {
    PlayWorld() {
        std::filesystem::copy(std::string(VARNOK_SOURCE_DIR) + "/data", world.dir.path("data"),
                              std::filesystem::copy_options::recursive);
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        tovre::larkui::register_common_property_manager(&common);
        tovre::larkui::register_language_property_manager(&language);
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::set_text_table_file_name("data/en.xml");
        Skin::set_common_skin_file_name("data/common_skin.xml");
        Skin::set_resources_file_name("data/resources.xml");
        // The buttons' pictures and the panel's fonts are in the "Common" group.
        Skin* skin = Skin::create_primary(world.resources.get());
        skin->load_resources("Init");
        skin->load_resources("Common");
        Skin::create_secondary(world.resources.get());
        widgets.width = 800;
        widgets.height = 600;
        system = std::make_unique<gui::ScreenSystem>(&widgets, world.resources.get(), &profiles, nullptr,
                                                     gui::game_screen_factory());
        system->session_controller()->session().objs_data_reader().read_all(false);
        const std::string level = "data/logic/levels/demo_by_title";
        desktop = std::make_unique<gui::GameDesktop>(root, *system, std::make_shared<gui::LevelInfo>(level));
        desktop->set_dimensions({800, 600});
        desktop->prepare_game();
        desktop->set_level_info(gui::LevelInfo(tovre::varnok::core::LevelID(0, 0, 0), level));
        const auto chest = desktop->game().find_dyn_obj("chest");
        if (!chest.lock()) give_up("the demo level has no chest");
        desktop->game().open_separate_window(chest);
        // One frame of the scene: the chest's shape takes its picture's place.
        Lark::MemoryImage frame;
        frame.create(800, 600);
        Lark::Graphics g(&frame);
        desktop->draw(g);
        if (!desktop->has_separate_window_object() || !chest.lock()->shape())
            give_up("the chest is not open in the separate window");
        // The inputs' skins replace these; the desktop keeps what it read.
        Skin::destroy_primary();
        Skin::destroy_secondary();
        tovre::larkui::register_common_property_manager(nullptr);
        tovre::larkui::register_language_property_manager(nullptr);
    }
    ~PlayWorld() {
        // No autosave of the level at the end.
        desktop->set_level_info(gui::LevelInfo());
        desktop.reset();
        system.reset();
    }

    varnok_fuzz::SkinWorld world{{}};
    tovre::larkui::LarkUiPropertyManager common, language;
    Lark::WidgetManager widgets{nullptr};
    tovre::varnok::core::Profiles profiles;
    std::unique_ptr<gui::ScreenSystem> system;
    tovre::larkui::Control root;
    std::unique_ptr<gui::GameDesktop> desktop;
};

}  // namespace

// Every input builds a panel and draws it four times: fewer mutations in
// the smoke run.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PlayWorld play;
    const varnok_fuzz::SkinWorld::Input input(play.world, data, size);
    tovre::varnok::logic::Game& game = play.desktop->game();
    try {
        gui::Interface panel(*play.desktop);
        Lark::MemoryImage frame;
        frame.create(400, 150);
        Lark::Graphics g(&frame);
        // The tip charging (its progress strip drawn), then charged (its button shown).
        for (const float charge : {0.5f, 1.0f, 1.0f, 0.25f}) {
            game.add_tip_charge(charge - game.tip_charge());
            panel.draw(g, 0.25f, 0.25f);
        }
        const gui::IntBox boxes[] = {panel.panel_box(), panel.tasks_list_box(), panel.tip_button_box(),
                                     panel.clock_box(), panel.fouls_box()};
        for (const gui::IntBox& b : boxes) panel.is_over_panel({b.left, b.top});
        panel.hide_buttons();
    } catch (const std::exception&) {
        // A value the skin lacks or cannot convert: the skin's error.
    }
    return 0;
}
