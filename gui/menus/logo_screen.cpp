/*
 * Builds the single logo screen on a logo fader. The constructor loads the logo images from the
 * primary skin and hides the system pointer. The fader's finish sets a flag, and the first step on
 * top after that pops the screen and runs the completion callback. A file-scope pointer owns the
 * screen from create to delete.
 */
#include "gui/menus/logo_screen.h"

#include <memory>

#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "gui/app/screen_system.h"
#include "tovre/config/config_value.h"
#include "larkui/logo_fader.h"
#include "larkui/skin.h"

namespace tovre::varnok::gui {

namespace {

larkui::ConfigValueReadOnly<bool> g_skip_logo("debug/@skip_logo", false);

class LogoScreen : public larkui::LogoFaderScreen {
public:
    LogoScreen(ScreenSystem& system, std::function<void()> on_complete)
        : LogoFaderScreen(system), on_complete_(std::move(on_complete)) {
        // The fader advances by one frame's time in seconds; a 20 ms frame gives 0.02.
        set_step_seconds(float(system.frame_time_ms()) * 0.001f);
        set_on_finished([this] { done_ = true; });
        // Skipped logos are not read at all: no frame shows them.
        const bool skipped = g_skip_logo.value();
        for (const char* path : {"data//logo//publisher", "data//logo//publisher2", "data//logo//developer"}) {
            if (skipped) break;
            larkui::Skin* skin = larkui::Skin::primary();
            // With no primary skin, or an image the skin cannot give, that path is skipped.
            boost::shared_ptr<Lark::MemoryImage> image = skin ? skin->image_ptr(path, true) : nullptr;
            if (image) {
                // The screen keeps its own reference to each image as well as handing it to the
                // fader.
                images_.push_back(image);
                add_image(image);
            }
        }
        if (skipped) done_ = true;
        system.show_system_cursor(false);
    }

    void on_calculate() override {
        LogoFaderScreen::on_calculate();
        if (done_ && is_top() && !closing_) {
            // closing_ makes the pop and the callback happen once, although done_ stays true on
            // later steps.
            closing_ = true;
            system().queue_pop_screen();
            if (on_complete_) on_complete_();
        }
    }

private:
    std::vector<boost::shared_ptr<Lark::MemoryImage>> images_;
    std::function<void()> on_complete_;
    bool done_ = false;
    bool closing_ = false;
};

std::unique_ptr<LogoScreen> g_logo_screen;

}  // namespace

void create_logo_screen(ScreenSystem& system, std::function<void()> on_complete) {
    // The old screen is destroyed before the new one is built, so two never exist together.
    g_logo_screen.reset();
    g_logo_screen = std::make_unique<LogoScreen>(system, std::move(on_complete));
    system.queue_push_screen(g_logo_screen.get());
}

void delete_logo_screen() { g_logo_screen.reset(); }

larkui::LogoFaderScreen* logo_screen() { return g_logo_screen.get(); }

}  // namespace tovre::varnok::gui
