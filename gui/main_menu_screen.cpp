/*
 * Defines a main menu screen on the "menu/main" node with an empty private part, and lets the
 * session controller put it in its main-menu slot.
 */
#include "gui/main_menu_screen.h"

#include "gui/session_controller.h"

namespace tovre::varnok::gui {

struct MainMenuScreen::Impl_ {};

MainMenuScreen::MainMenuScreen(ScreenSystem& system)
    : BasicScreen(system, "menu/main"), impl_(std::make_unique<Impl_>()) {}

MainMenuScreen::~MainMenuScreen() = default;

MainMenuScreen* SessionControllerBase::main_menu_screen() {
    return replace_slot<MainMenuScreen>(ScreenSlot::main_menu);
}

}  // namespace tovre::varnok::gui
