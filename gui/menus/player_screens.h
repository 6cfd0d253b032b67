// The player dialogs, shown over the main menu with a modal push.
//
// NewPlayerScreen asks for the name of a new player: an edit field, "ok"
// (enabled only for a name that is not empty and not taken yet) and, when
// cancelling is allowed, "cancel". It reports through its result callback:
// the accepted name, or the empty text on cancel. It never pops itself; the
// callback does. Without cancel (the very first player) "ok" sits in the
// middle of the screen and Escape does nothing.
//
// SelectPlayerScreen lists the players in the profile list's order and lets
// the user choose one (ok, Enter or a double click), create one (a new-player
// dialog over it) or remove one (after the remove confirmation). Escape
// closes it and changes nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class EditBox;
class ImageTextPushButton;
class ListBox;
class TextSpot;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class NewPlayerScreen : public BasicModalScreen {
public:
    NewPlayerScreen(ScreenSystem& system, bool cancel_allowed);
    ~NewPlayerScreen() override;

    // Called with the accepted name, or with the empty text on cancel.
    void set_result_callback(std::function<void(const std::string&)> callback);

    bool cancel_allowed() const;
    // The name is not empty and no profile has it.
    bool name_acceptable(const std::string& name) const;

    larkui::EditBox& edit();
    larkui::ImageTextPushButton& ok_button();
    larkui::ImageTextPushButton& cancel_button();
    larkui::TextSpot& prompt();

    void on_activated() override;
    void on_calculate() override;
    void on_cancel_key() override;
    void on_accept_key() override;
    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::PushScreenEffect* create_push_effect() override;

private:
    void check_name();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

class SelectPlayerScreen : public BasicModalScreen {
public:
    explicit SelectPlayerScreen(ScreenSystem& system);
    ~SelectPlayerScreen() override;

    // Makes the profile of that line current and closes the dialog; -1 does
    // nothing.
    void choose(int index);

    larkui::ListBox& list();
    larkui::ImageTextPushButton& ok_button();
    larkui::ImageTextPushButton& new_player_button();
    larkui::ImageTextPushButton& remove_player_button();

    void on_activated() override;
    void on_calculate() override;
    void on_cancel_key() override;
    void on_accept_key() override;
    larkui::PushScreenEffect* create_push_effect() override;

private:
    void fill_list();
    void open_new_player();
    void open_remove_player();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
