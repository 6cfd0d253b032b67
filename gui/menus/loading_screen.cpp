#include "gui/menus/loading_screen.h"

#include <exception>

#include "gui/app/cursors.h"
#include "gui/app/game_services.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "platform/clock.h"
#include "tovre/exception.h"
#include "larkui/app.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "larkui/statics.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

larkui::ConfigValueReadOnly<bool> g_close_auto("loading_screen/@close_auto", true);
larkui::ConfigValueReadOnly<unsigned> g_loading_tick("loading_screen/@loading_tick", 10u);
// What each step leaves the other threads once the group is loaded.
constexpr unsigned rest_ms = 5;

// The next resource of the group; a failure raises what the player is told
// (the file that cannot be loaded).
bool load_next_or_raise(larkui::ResourceManager& resources) {
    try {
        return resources.load_next();
    } catch (const std::exception&) {
        throw_runtime_error_at(
            SourceLocation{"gui\\LoadingScreen", 99, "tovre::varnok::gui::LoadingScreen::on_calculate"},
            larkui::describe_load_failure(resources));
    }
}

void apply_custom_cursors() {
    if (GameServices* services = game_services()) services->apply_custom_cursors();
}

}  // namespace

struct LoadingScreen::Impl_ {
    Impl_(larkui::Control& root, const std::string& node)
        : progress(&root, node + "/progress"), continue_button(&root, node + "/continue") {}

    std::function<void()> on_complete;
    bool close = false;
    larkui::StaticImage progress;
    bool finished = false;
    larkui::ImagePushButton continue_button;
};

LoadingScreen::LoadingScreen(ScreenSystem& system, const std::string& node, int /*flag*/)
    : BasicScreen(system, node), impl_(std::make_unique<Impl_>(control(), node)) {
    impl_->continue_button.set_on_click([this] {
        impl_->close = true;
        apply_custom_cursors();
    });
    impl_->continue_button.hide();
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::decode_pictures_ahead(const std::string& node) {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return;
    skin->node_decode_ahead(node + "/background-image");
    skin->node_decode_ahead(node + "/progress");
}

void LoadingScreen::set_complete_callback(std::function<void()> callback) {
    impl_->on_complete = std::move(callback);
}

larkui::StaticImage& LoadingScreen::progress_bar() { return impl_->progress; }
larkui::ImagePushButton& LoadingScreen::continue_button() { return impl_->continue_button; }
bool LoadingScreen::finished() const { return impl_->finished; }

namespace {
larkui::ResourceManager* loading_resources(ScreenSystem& system) {
    return dynamic_cast<larkui::ResourceManager*>(system.resource_manager());
}
}  // namespace

void LoadingScreen::on_activated() {
    BasicScreen::on_activated();
    screen_system().set_wait_cursor(false);
    if (larkui::ResourceManager* resources = loading_resources(screen_system())) resources->start_group("Common");
}

void LoadingScreen::on_deactivated() {
    BasicScreen::on_deactivated();
    screen_system().set_wait_cursor(true);
}

void LoadingScreen::on_calculate() {
    ProfileScope scope("LoadingScreen::on_calculate()");
    BasicScreen::on_calculate();
    Impl_& m = *impl_;
    if (m.close && is_top()) {
        m.close = false;
        ScreenSystem& system = screen_system();
        system.show_system_cursor(true);
        system.queue_pop_screen();
        if (m.on_complete) m.on_complete();
        return;
    }

    larkui::ResourceManager* resources = loading_resources(screen_system());
    const unsigned total = resources ? resources->group_size() : 0;
    bool complete = !resources || resources->loaded_count() == total;
    if (!complete) {
        // The step's rest, which the screen would sleep, goes to loading
        // too while resources remain (a tick of 0 loads one per step).
        const unsigned tick = g_loading_tick.value();
        const unsigned budget = tick > 0 ? tick + rest_ms : 0;
        const Stopwatch started;
        // While a demo records or plays, the whole group loads in one step:
        // the screens then step alike in the recorded and the replayed run.
        const Lark::LarkAppBase* app = Lark::the_app();
        const bool whole = app && app->demo_active();
        while (resources->loaded_count() != total) {
            // A group that ends before its count is complete all the same.
            if (!load_next_or_raise(*resources)) break;
            if (!whole && started.elapsed_ms() >= budget) break;
        }
        complete = resources->loaded_count() >= total || resources->is_group_loaded("Common");
    }

    const larkui::IntSize picture = m.progress.image_size();
    if (!complete) {
        const unsigned width = unsigned(picture.width) * resources->loaded_count() / total;
        m.progress.set_dimensions({int(width), picture.height});
    } else if (!m.finished) {
        // The group counts as loaded once the manager has said it is over.
        if (resources && !resources->is_group_loaded("Common"))
            while (load_next_or_raise(*resources)) {
            }
        m.progress.set_dimensions(picture);
        m.finished = true;
        screen_system().set_wait_cursor(true);
        if (g_close_auto.value()) {
            m.close = true;
            apply_custom_cursors();
        } else {
            m.continue_button.set_shown(true);
        }
    }
    if (complete) platform::sleep_ms(rest_ms);
}

}  // namespace tovre::varnok::gui
