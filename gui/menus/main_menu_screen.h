// The main menu: the hub every menu path starts from and returns to. It
// makes sure a player is chosen (a first run asks for a name, a forgotten
// last player leads to the player list), greets the player, offers play,
// options, best results, exit and change of player, shows the publisher
// and developer logos and the product version, and runs the animated menu
// scenery behind its buttons.
//
// Play leads, through the game-mode dialog when the player has the single
// mode open, to the opening comics for a player who has not played yet, or
// to the continue-saved-game question, and from there to the campaign.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "gui/app/basic_screen.h"

namespace tovre::varnok::core {
class ImagesCache;
}

namespace tovre::larkui {
class ImageTextPushButton;
class OrientedString;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class MenuScenery;

class MainMenuScreen : public BasicScreen {
public:
    explicit MainMenuScreen(ScreenSystem& system);
    ~MainMenuScreen() override;

    // Asks for the menu's pictures (background and scenery) to be decoded
    // ahead.
    static void decode_pictures_ahead();

    void on_enabled() override;
    void on_disabled() override;
    void on_activated() override;
    void on_calculate() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    // The player check of every activation.
    void ensure_player();

    // The buttons' handlers.
    void on_play();
    void on_options();
    void on_results();
    void on_exit();
    void on_logoff();

    // Results of the screens the menu opens.
    void on_new_player_named(const std::string& name);
    // `button`: 0 campaign, 1 single, 2 back.
    void on_game_mode_chosen(bool pop_first, int button);
    // `button`: a ContinueSavedGameScreen::ButtonId.
    void on_continue_answer(int button);
    // The opening comics ("data/Gui/Comics/start", "menu/comics/start"),
    // held by the controller; the campaign follows them.
    void open_start_comics();
    void on_start_comics_finished();

    enum class ButtonName { play, options, results, exit, logoff };
    larkui::ImageTextPushButton& button(ButtonName which) const;
    larkui::OrientedString& welcome() const;
    // Null until the first step on top with no requests pending, and again
    // after every disable.
    MenuScenery* scenery() const;

    // The images of the menu's scenery and button brackets.
    static core::ImagesCache& images();

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
