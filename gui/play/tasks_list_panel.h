// The task list of the in-game panel: a column with one element per task
// the game shows (a line of text, or in the by-image mode a picture of the
// object), under an optional title. Elements fade in, slide up into the
// places of found tasks, fade out when their task is done and are rendered
// again when their text changes (the counters of pairs or differences
// left). When every task is done and the level still has its action to
// perform, one last element names that action.
//
// The interface owns one and updates and draws it once per frame with the
// game time that passed, so it stands still while the game is paused:
//
//   TasksListPanel list(&desktop, "menu/game/interface/tasks_list");
//   list.update_and_draw(g, game_dt);
//
// The only thing it changes in the logic is the shown set of the game's
// task list: it asks for a refill when everything has settled, and gives
// back a task it has no room for.
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>

#include "framework/graphics/color.h"

namespace Lark {
class Font;
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {
class TextSpot;
}

namespace tovre::varnok::logic {
class Game;
}

namespace tovre::varnok::gui {

class PlayContext;

// Keeps a number that ends a wrapped text whole: while the text lies on at
// least two lines and the second-to-last line ends with a digit that the
// last line goes on with, a blank goes in front of that run of digits and
// the text is laid out again (at `width`), as long as the line count stays.
void keep_number_together(larkui::TextSpot& spot, int width);

class TasksListPanel {
public:
    struct TaskElement {
        boost::shared_ptr<Lark::MemoryImage> image;  // empty until first rendered
        std::string text;                            // what it was rendered from
        int task = 0;                                // -1: the action element
        float y = 0.0f;                              // top on screen
        float alpha = 0.0f;                          // 0 to 255
        float speed = 0.0f;                          // upward, pixels per second
    };

    // Reads every value of the skin node (position, dimensions, interval,
    // picture height, fading, colours, fonts and the "/joining" motion).
    // With a back_acceleration of 0 or below the elements never brake.
    TasksListPanel(PlayContext* context, const std::string& node);
    ~TasksListPanel();
    TasksListPanel(const TasksListPanel&) = delete;
    TasksListPanel& operator=(const TasksListPanel&) = delete;

    // dt: the game time since the last draw.
    void update_and_draw(Lark::Graphics& g, float dt);
    // Drops every element (the title stays).
    void clear() { elements_.clear(); }

    // The area now: left, top, width, height.
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The height of a picture task's cell (its width is width()).
    int image_height() const { return image_height_; }
    const std::list<TaskElement>& elements() const { return elements_; }
    const boost::shared_ptr<Lark::MemoryImage>& title() const { return title_; }

    // The element's text for task k in the game's play mode (-1: the action).
    std::string element_text(int k);
    // The element's picture for task k (text or object picture; an empty
    // image when there is neither).
    boost::shared_ptr<Lark::MemoryImage> element_image(int k, std::string& text);

private:
    logic::Game& game();
    void read_area();
    void add_element(int k);
    float target_of(int place);
    bool is_done(const TaskElement& e);
    void draw_element(Lark::Graphics& g, TaskElement& e);
    boost::shared_ptr<Lark::MemoryImage> object_picture(int k);

    PlayContext* context_;
    std::string node_;
    boost::shared_ptr<Lark::MemoryImage> title_;
    std::list<TaskElement> elements_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    int elements_interval_ = 0;
    int image_height_ = 0;
    float disappear_alpha_speed_ = 0.0f;
    float disappear_alpha_value_ = 0.0f;
    Lark::Font* elements_font_ = nullptr;
    Lark::Font* title_font_ = nullptr;
    Lark::Color title_color_;
    Lark::Color text_elements_color_;
    float acceleration_ = 0.0f;
    float speed_max_ = 0.0f;
    float back_acceleration_ = 1.0f;
};

}  // namespace tovre::varnok::gui
