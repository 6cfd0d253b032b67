/*
 * Shows the credits screen. Its scenery is stepped in on_calculate, and whenever step_menu_scenery
 * reports true, the credits picture is fetched from a cache shared by all credits screens. Drawing
 * paints the scenery and then the picture at the top-left corner. The OK button and Escape both
 * pop the screen.
 */
#include "gui/menus/credits_screen.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/menus/menu_scenery.h"
#include "gui/app/screen_system.h"
#include "larkui/buttons.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

const char* const kCreditsPicture = "data\\Gui\\Backgrounds\\credits-background";

}  // namespace

struct CreditsScreen::Impl_ {
    explicit Impl_(CreditsScreen& screen) : ok(&screen.control(), "menu/credits/ok") {}

    larkui::ImageTextPushButton ok;
    std::unique_ptr<MenuScenery> scenery;
    boost::shared_ptr<Lark::MemoryImage> picture;
};

core::ImagesCache& CreditsScreen::images() {
    // One cache for the class, created on first use and emptied by each destructor.
    static core::ImagesCache cache;
    return cache;
}

CreditsScreen::CreditsScreen(ScreenSystem& system)
    : BasicScreen(system, "menu/credits"), impl_(std::make_unique<Impl_>(*this)) {
    impl_->ok.set_on_click([this] { on_cancel_key(); });
}

CreditsScreen::~CreditsScreen() {
    impl_->scenery.reset();
    impl_->picture.reset();
    // Emptying the shared cache here means a later credits screen fetches its images afresh.
    images().clear();
}

larkui::ImageTextPushButton& CreditsScreen::ok_button() const { return impl_->ok; }
MenuScenery* CreditsScreen::scenery() const { return impl_->scenery.get(); }

void CreditsScreen::on_calculate() {
    ProfileScope scope("CreditsScreen::on_calculate()");
    BasicScreen::on_calculate();
    if (step_menu_scenery(*this, impl_->scenery, images())) impl_->picture = images().skin_image(kCreditsPicture);
}

void CreditsScreen::on_cancel_key() { system().queue_pop_screen(); }

void CreditsScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("CreditsScreen::on_screen_control_draw");
    if (impl_->scenery) impl_->scenery->draw(g);
    if (impl_->picture) g.draw_image(impl_->picture.get(), 0, 0);
}

}  // namespace tovre::varnok::gui
