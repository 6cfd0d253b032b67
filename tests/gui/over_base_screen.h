// A fixture for the screens that sit over another one (dialogs, the
// level-loading screen): the demo skins with the "Common" group loaded, the
// controller's opening sequence let through (its logo screen comes and is
// deleted), and a plain game screen at the bottom of the stack.
#pragma once

#include <memory>

#include "gui/app/basic_screen.h"
#include "gui/app/session_controller.h"
#include "tests/gui/gui_fixture.h"

namespace gui_test {

class OverBaseScreen : public DemoGuiFixture {
public:
    void SetUp() override;
    // Pops whatever is above the base.
    void TearDown() override;

    tovre::varnok::gui::SessionControllerBase& controller() { return *screens().session_controller(); }
    tovre::varnok::gui::ScreenSystem& system() { return screens(); }
    tovre::varnok::gui::BasicScreen* base() const { return base_.get(); }

private:
    std::unique_ptr<tovre::varnok::gui::BasicScreen> base_;
};

}  // namespace gui_test
