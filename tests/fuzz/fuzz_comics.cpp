// The comics screen over an arbitrary skin file: its pictures' fragments
// placed where the file's positions and dimensions say, the caption typed,
// every fragment shown, moved and drawn. Nothing crashes or overflows,
// whatever the numbers; the screen may refuse a value with the skin's error
// (std::exception).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/screen_system.h"
#include "gui/campaign/comics_screen.h"
#include "gui/session/game_screen_factory.h"
#include "tests/fuzz/skin_world.h"
#include "tovre/config/config_document.h"

namespace {

const std::vector<varnok_fuzz::SkinPicture> kComicsPictures = {
    {"data/gui/comics/start/image0.tga", 12, 8, 0xFF804020u},
    {"data/gui/comics/start/image1.tga", 6, 10, 0xFF208040u},
};

}  // namespace

// Every input builds a screen and reads its pictures again: fewer mutations
// in the smoke run.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_fuzz::SkinWorld world(kComicsPictures);
    // The screens' system, made once: its session reads the demo campaign.
    static Lark::WidgetManager widgets(nullptr);
    static const std::unique_ptr<tovre::varnok::gui::ScreenSystem> system = [] {
        tovre::larkui::app_config().set_string("levels/@dir", std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels");
        tovre::larkui::app_config().load_values();
        widgets.width = 800;
        widgets.height = 600;
        return std::make_unique<tovre::varnok::gui::ScreenSystem>(&widgets, world.resources.get(), nullptr, nullptr,
                                                                  tovre::varnok::gui::game_screen_factory());
    }();
    const varnok_fuzz::SkinWorld::Input input(world, data, size);
    try {
        tovre::varnok::gui::ComicsScreen comics(*system, "data/gui/comics/start", "menu/comics/start", [] {});
        Lark::MemoryImage frame;
        frame.create(100, 80);
        Lark::Graphics g(&frame);
        // Typing, moving and the next fragment, for each fragment, then done.
        for (int i = 0; i < 7; ++i) {
            for (int step = 0; step < 3; ++step) comics.on_calculate();
            comics.on_screen_control_draw(g);
            comics.on_next();
        }
    } catch (const std::exception&) {
        // A value the skin cannot convert: the skin's error.
    }
    return 0;
}
