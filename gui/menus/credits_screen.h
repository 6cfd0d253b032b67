// The credits: the menu scenery with a full-screen credits picture over it
// and one button that closes the screen, as Escape does. The options
// screen's "credits" button pushes it (a plain push).
//
// Main thread only.
#pragma once

#include <memory>

#include "gui/app/basic_screen.h"

namespace tovre::varnok::core {
class ImagesCache;
}

namespace tovre::larkui {
class ImageTextPushButton;
}

namespace tovre::varnok::gui {

class MenuScenery;

class CreditsScreen : public BasicScreen {
public:
    explicit CreditsScreen(ScreenSystem& system);
    ~CreditsScreen() override;

    void on_calculate() override;
    // Queues a pop of the top screen (this one).
    void on_cancel_key() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    larkui::ImageTextPushButton& ok_button() const;
    // Null until the first step on top with no requests pending.
    MenuScenery* scenery() const;

    // The images of this screen's scenery and its credits picture, held
    // while a credits screen shows them.
    static core::ImagesCache& images();

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
