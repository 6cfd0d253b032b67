#include "tests/gui/over_base_screen.h"

#include "gui/menus/logo_screen.h"
#include "larkui/skin.h"

namespace gui_test {

void OverBaseScreen::SetUp() {
    load_demo_skins();
    tovre::larkui::Skin::primary()->load_resources("Common");
    set_user_config("screen/@acceleration_3d", false);
    // The opening sequence queues the logo screen at the first step: let it
    // come and go, so that the stack is the test's own.
    step(2);
    ASSERT_NE(tovre::varnok::gui::logo_screen(), nullptr);
    tovre::varnok::gui::delete_logo_screen();
    step();
    ASSERT_EQ(top(), nullptr);
    base_ = std::make_unique<tovre::varnok::gui::BasicScreen>(screens(), "menu/main");
    screens().queue_push_screen(base_.get());
    step();
    ASSERT_EQ(top(), base_.get());
}

void OverBaseScreen::TearDown() {
    for (int i = 0; i < 20 && top() && top() != base_.get(); ++i) {
        screens().queue_pop_screen();
        step();
    }
}

}  // namespace gui_test
