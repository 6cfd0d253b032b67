// The in-game panel over a running level: the task list, the buttons and
// the boxes that the tutor and the fairy point at. The desktop owns one and
// draws it after the scene.
//
// This panel is the plain one: it writes the shown tasks in the debug font
// at the top left, refilling them as tasks are found, and has no buttons.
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

class Interface {
public:
    explicit Interface(GameDesktop& desktop);
    virtual ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // game_dt: game seconds since the last draw; frame_dt: real seconds of the step.
    void draw(Lark::Graphics& g, float game_dt, float frame_dt);

    void set_on_menu(std::function<void()> callback);
    void set_on_level_end(std::function<void()> callback);
    void hide_buttons();
    // The last small ghost of the lives display, or empty.
    std::shared_ptr<Ghost> pop_ghost();
    void clear_tasks_list();
    // On an opaque pixel of the panel's background.
    bool is_over_panel(const larkui::IntPoint& point) const;
    IntBox panel_box() const;

    // The lines the task list shows now (for tests), refilled at each draw.
    const std::vector<std::string>& task_lines() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
