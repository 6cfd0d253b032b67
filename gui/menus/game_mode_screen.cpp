/*
 * Builds the game-mode dialog's three buttons on child nodes of "menu/select-gamemode" and routes
 * every click to one result callback with the button's id.
 */
#include "gui/menus/game_mode_screen.h"

#include <array>

#include "gui/app/session_controller.h"
#include "larkui/buttons.h"

namespace tovre::varnok::gui {

namespace {
const std::string game_mode_node = "menu/select-gamemode";
}

struct SelectGameModeScreen::Impl_ {
    explicit Impl_(SelectGameModeScreen& screen)
        : buttons{larkui::ImageTextPushButton(&screen.control(), game_mode_node + "/campaign"),
                  larkui::ImageTextPushButton(&screen.control(), game_mode_node + "/single"),
                  larkui::ImageTextPushButton(&screen.control(), game_mode_node + "/back")} {}

    // Indexed by ButtonId: campaign, single and back are 0, 1 and 2, matching the construction
    // order above.
    std::array<larkui::ImageTextPushButton, 3> buttons;
    std::function<void(ButtonId)> result;
};

SelectGameModeScreen::SelectGameModeScreen(ScreenSystem& system)
    : ModalScreenWithText(system, game_mode_node), impl_(std::make_unique<Impl_>(*this)) {
    for (ButtonId id : {campaign, single, back}) {
        // The id is captured by value. A click with no callback set does nothing.
        impl_->buttons[id].set_on_click([this, id] {
            if (impl_->result) impl_->result(id);
        });
    }
}

SelectGameModeScreen::~SelectGameModeScreen() = default;

void SelectGameModeScreen::set_dialog_result_callback(std::function<void(ButtonId)> callback) {
    impl_->result = std::move(callback);
}

// at() throws std::out_of_range for an id outside 0..2.
larkui::ImageTextPushButton& SelectGameModeScreen::button(ButtonId id) { return impl_->buttons.at(id); }

}  // namespace tovre::varnok::gui
