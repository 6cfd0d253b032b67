// The question which game mode to play, asked by the main menu when the
// player's single mode is open: "campaign", "single" or "back". Each button
// reports its ButtonId through the result callback; the dialog never pops
// itself (the opener does), and Escape and Enter do nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class ImageTextPushButton;
}

namespace tovre::varnok::gui {

class SelectGameModeScreen : public ModalScreenWithText {
public:
    enum ButtonId { campaign = 0, single = 1, back = 2 };

    explicit SelectGameModeScreen(ScreenSystem& system);
    ~SelectGameModeScreen() override;

    void set_dialog_result_callback(std::function<void(ButtonId)> callback);

    larkui::ImageTextPushButton& button(ButtonId id);

    void on_cancel_key() override {}
    void on_accept_key() override {}

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
