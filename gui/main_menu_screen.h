// The main menu: the screen the opening sequence ends on.
//
// Main thread only.
#pragma once

#include <memory>

#include "gui/basic_screen.h"

namespace tovre::varnok::gui {

class MainMenuScreen : public BasicScreen {
public:
    explicit MainMenuScreen(ScreenSystem& system);
    ~MainMenuScreen() override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
