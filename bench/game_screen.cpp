// One step of the game screen on the busiest demo level (demo_by_title,
// started without a campaign id so that it plays at once): the screen
// system's calculate (the desktop's step with the logic's update) and the
// paint of the whole widget tree into an 800 x 600 frame, in software,
// beside a memcpy of such a frame. The frame is the display's 32-bit screen
// image, as in the program (headless: no window, nothing presented). The
// goal is at most 5 frame memcpys for a step and its paint, 3D on or off. Also one frame
// of the desktop alone (the scene with its pictures built, drawn in
// software at whole pixels): the goal is at most 10 frame memcpys.
//
// Run from anywhere: the program goes to the source tree for the demo data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <filesystem>
#include <memory>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "framework/sound/sound_manager.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/play/game_desktop.h"
#include "gui/play/game_screen.h"
#include "gui/session/game_screen_factory.h"
#include "tovre/config/config_document.h"
#include "larkui/property_files.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "tovre/random.h"

namespace {

namespace gui = tovre::varnok::gui;
namespace core = tovre::varnok::core;

constexpr int kW = 800, kH = 600;

// The display's 32-bit screen image, as the program draws into it, without
// a window.
struct Device32 : Lark::DisplayDevice {
    platform::DesktopMode desktop_mode(platform::NativeWindow*) override { return {kW, kH, 32, 60}; }
};

std::unique_ptr<Lark::DDInterface> make_display() {
    Lark::DisplaySettings settings;
    settings.width = kW;
    settings.height = kH;
    auto d = std::make_unique<Lark::DDInterface>(settings, std::make_unique<Device32>());
    if (d->init(nullptr, true) != Lark::DDInterface::RESULT_OK) return nullptr;
    return d;
}

struct Host : Lark::ResourceHost {
    bool is_3d_active() const override { return false; }
    Lark::SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                             bool& is_new) override {
        return images.get_shared_image(path, variant, is_new);
    }
    Lark::DDImage* load_image_file(const std::string& path, bool commit) override {
        return images.load_image_file(path, commit);
    }
    Lark::DDImage* copy_image(Lark::MemoryImage* image) override { return images.copy_image(image); }
    Lark::SoundManager* get_sound_manager() override { return &sounds; }
    Lark::ImageServices images;
    // No sound device: every sound loads as nothing and plays silently.
    Lark::DSoundManager sounds{nullptr, false};
};

// The demo skins, a session with one player and a game screen over the
// main menu, playing demo_by_title.
struct Scene {
    Scene() : user(std::filesystem::temp_directory_path() / "varnok_bench_game_screen") {
        std::filesystem::create_directories(user);
        std::filesystem::current_path(VARNOK_SOURCE_DIR);
        core::set_user_folder(user.string());
        Lark::set_image_host(&host.images);
        tovre::larkui::register_common_property_manager(&common);
        tovre::larkui::register_language_property_manager(&language);
        tovre::larkui::set_screen_size(kW, kH);
        using tovre::larkui::Skin;
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::set_text_table_file_name("data/en.xml");
        Skin::set_common_skin_file_name("data/common_skin.xml");
        Skin::set_resources_file_name("data/resources.xml");
        tovre::larkui::app_config().set_string("debug/@skip_logo", "true");
        tovre::larkui::app_config().load_values();
        Skin::create_primary(resources.get())->load_resources("Init");
        Skin::create_secondary(resources.get());
        auto profile = boost::make_shared<core::Profile>("Bench");
        profile->set_campaign_player(boost::make_shared<core::CampaignPlayer>());
        profile->campaign_player()->progress[0].lives = 3;
        profiles.add(profile);
        tovre::larkui::user_config().set_string("profiles/@last_logged", "Bench");
        widgets.width = kW;
        widgets.height = kH;
        display = make_display();
        if (!display) return;
        target = display->get_screen_image();
        screens = std::make_unique<gui::ScreenSystem>(&widgets, resources.get(), &profiles, nullptr,
                                                       gui::game_screen_factory());
        screens->set_system_cursor_visible = [](bool) {};
        auto& controller = screens->session_controller();
        auto on_menu = [&] {
            const auto* menu = controller->slot(gui::ScreenSlot::main_menu);
            return menu && screens->top_screen() == menu;
        };
        for (int i = 0; i < 400 && !on_menu(); ++i) step();
        controller->session().objs_data_reader().read_all(false);
        tovre::srand(5);
        screen = controller->create_game_screen(std::make_shared<gui::LevelInfo>("data/logic/levels/demo_by_title"));
        screens->queue_push_screen(screen.get());
        for (int i = 0; i < 400 && screens->top_screen() != screen.get(); ++i) step();
        for (int i = 0; i < 10; ++i) step();
        if (const char* path = std::getenv("VARNOK_BENCH_FRAME")) {
            ImageLib::Image copy(kW, kH);
            const uint32_t* bits = target->get_bits();
            std::copy(bits, bits + kW * kH, copy.pixels.begin());
            ImageLib::WritePngFile(path, copy);
        }
        ok = screen->started() && screen->desktop().is_enabled() && screens->top_screen() == screen.get();
        if (!ok)
            std::fprintf(stderr, "started %d enabled %d top %s\n", int(screen->started()),
                         int(screen->desktop().is_enabled()),
                         screens->top_screen() ? typeid(*screens->top_screen()).name() : "none");
    }
    ~Scene() {
        screen.reset();
        screens.reset();
        tovre::larkui::Skin::destroy_primary();
        tovre::larkui::Skin::destroy_secondary();
        common.set_dirty(false);
        language.set_dirty(false);
        tovre::larkui::register_common_property_manager(nullptr);
        tovre::larkui::register_language_property_manager(nullptr);
        core::set_user_folder("");
        std::error_code ec;
        std::filesystem::remove_all(user, ec);
    }

    void step() {
        screens->calculate();
        widgets.target_image = target;
        widgets.paint_widgets();
        widgets.target_image = nullptr;
    }

    std::filesystem::path user;
    Host host;
    tovre::larkui::LarkUiPropertyManager common;
    tovre::larkui::LarkUiPropertyManager language;
    std::unique_ptr<tovre::larkui::ResourceManager> resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
    core::Profiles profiles;
    Lark::WidgetManager widgets{nullptr};
    std::unique_ptr<Lark::DDInterface> display;
    Lark::DDImage* target = nullptr;
    std::unique_ptr<gui::ScreenSystem> screens;
    std::shared_ptr<gui::GameScreen> screen;
    bool ok = false;
};

// Argument: the 3D setting (1 on, as shipped; 0 off). The display draws in
// software either way, as it does wherever the 3D test fails.
void BM_GameScreenStepAndPaint(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("the demo level did not start");
        return;
    }
    tovre::larkui::user_config().set_bool("screen/@acceleration_3d", state.range(0) != 0);
    for (auto _ : state) {
        scene.step();
        benchmark::DoNotOptimize(scene.target);
    }
    state.counters["renderers"] = static_cast<double>(scene.screen->desktop().renderers().size());
}
BENCHMARK(BM_GameScreenStepAndPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("the demo level did not start");
        return;
    }
    tovre::larkui::user_config().set_bool("screen/@acceleration_3d", false);
    gui::GameDesktop& desktop = scene.screen->desktop();
    Lark::Graphics g(scene.target);
    desktop.draw(g);  // every picture built
    // The frame stays in the screen's surface, as in the program: reading
    // its pixels back (get_bits) would convert the whole screen each time.
    for (auto _ : state) {
        desktop.draw(g);
        benchmark::DoNotOptimize(scene.target);
        benchmark::ClobberMemory();
    }
    state.counters["renderers"] = static_cast<double>(desktop.renderers().size());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<std::size_t>(kW) * kH, 0x11223344u), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
