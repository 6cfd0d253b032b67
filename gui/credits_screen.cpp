/*
 * Shows the credits: an OK button that closes the screen the same way the cancel key does, over an
 * animated menu scenery with a background picture drawn on top of it. The scenery and picture are
 * built on the first calculate pass that finds the screen enabled, on top and with no screen
 * actions pending. Both take their images from one cache that every credits screen shares.
 */
#include "gui/credits_screen.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/images_cache.h"
#include "gui/menu_scenery.h"
#include "gui/screen_system.h"
#include "tovre/larkui/buttons.h"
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
    // One cache for every CreditsScreen, and the destructor empties it.
    static core::ImagesCache cache;
    return cache;
}

CreditsScreen::CreditsScreen(ScreenSystem& system)
    : BasicScreen(system, "menu/credits"), impl_(std::make_unique<Impl_>(*this)) {
    // Clicking OK takes the same path as the cancel key, which queues this screen's pop.
    impl_->ok.set_on_click([this] { on_cancel_key(); });
}

CreditsScreen::~CreditsScreen() {
    // The scenery and picture are released before the shared cache is cleared.
    impl_->scenery.reset();
    impl_->picture.reset();
    images().clear();
}

larkui::ImageTextPushButton& CreditsScreen::ok_button() const { return impl_->ok; }
MenuScenery* CreditsScreen::scenery() const { return impl_->scenery.get(); }

void CreditsScreen::on_calculate() {
    ProfileScope scope("CreditsScreen::on_calculate()");
    BasicScreen::on_calculate();
    // The frame time arrives in milliseconds, so 16 ms gives 0.016 s.
    const float seconds = float(screen_system().frame_time_ms()) * 0.001f;
    // The `!impl_->scenery` test means the scenery and picture are built once, and only while this
    // screen is enabled, on top and idle.
    if (!impl_->scenery && is_enabled() && is_top() && system().no_pending_actions()) {
        impl_->scenery = std::make_unique<MenuScenery>(images());
        impl_->picture = images().skin_image(kCreditsPicture);
    }
    if (impl_->scenery)
        impl_->scenery->update(seconds, screen_system().mouse_position(), scenery_stars_enabled());
}

void CreditsScreen::on_cancel_key() { system().queue_pop_screen(); }

void CreditsScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("CreditsScreen::on_screen_control_draw");
    if (impl_->scenery) impl_->scenery->draw(g);
    // Drawn after the scenery so the picture lies over it, at the dialog's top-left corner.
    if (impl_->picture) g.draw_image(impl_->picture.get(), 0, 0);
}

}  // namespace tovre::varnok::gui
