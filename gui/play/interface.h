// The in-game panel over a running level: the task list, one small ghost
// per remaining life, the level clock, the tip button or (while the tip is
// not fully charged) its charge, the menu and campaign buttons, the frame
// of the differences mode and the frame and close button of a separate
// window. It reads the running game and the player's level time at every
// draw and turns button presses into calls on the game and the desktop.
// Its whole layout comes from the skin node "menu/game/interface".
//
// The desktop owns one and draws it after the scene:
//
//   Interface panel(desktop);
//   panel.set_on_menu([&] { open_game_break(); });
//   panel.draw(g, game_dt, frame_dt);
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "larkui/controls.h"

namespace Lark {
class Graphics;
}

namespace tovre::varnok::gui {

class GameDesktop;
class Ghost;

// An integer box: left, top, right, bottom.
struct IntBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IntBox&) const = default;
};

// The panel's skin node.
extern const std::string g_interface_node;

// The clock's text of a time in seconds: hours (as many digits as they
// need), minutes and seconds, each at least two digits, joined by ":".
std::string clock_text(float seconds);

class Interface {
public:
    explicit Interface(GameDesktop& desktop);
    virtual ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // game_dt: game seconds since the last draw; frame_dt: real seconds of the step.
    void draw(Lark::Graphics& g, float game_dt, float frame_dt);

    void set_on_menu(std::function<void()> callback);
    // Fired by the campaign button, after the level autosave.
    void set_on_level_end(std::function<void()> callback);
    // The level is left without an autosave (one that cannot be played):
    // the same callback as the campaign button's; false when none is set.
    bool leave_level();
    void hide_buttons();
    larkui::Control& tip_button();
    // The last small ghost of the lives display, or empty.
    std::shared_ptr<Ghost> pop_ghost();
    void clear_tasks_list();
    // On an opaque pixel of the panel's background.
    bool is_over_panel(const larkui::IntPoint& point) const;

    IntBox panel_box() const;
    IntBox tasks_list_box() const;
    IntBox tip_button_box() const;
    IntBox clock_box() const;
    IntBox fouls_box() const;
    int task_element_count() const;
    // n from 0, below task_element_count().
    int task_element_alpha(int n) const;

    struct Impl_;
    Impl_& impl() { return *impl_; }

private:
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
