// The button of one level of the current group on the campaign screen. It
// stands where its own skin node puts it, is drawn from two pictures named
// after the level's button id ("data/Gui/Buttons/Levels/<id>-normal" and
// "-normal-active", the latter with a single trailing blank as a fallback
// name) and fades in over one second once its level is open. Without a
// picture it is a 50 x 50 outline, green, red while the cursor is over it.
// While it fades in, entering and pressing it play no state sound.
//
// The campaign screen owns the buttons, steps their fade and draws them
// from its own drawing (draw_on); the control itself draws nothing.
//
//   auto button = std::make_shared<LevelButton>(&root, skin_path, "lvl_0_0_0");
//   button->set_on_click([this] { ... });
//   button->set_open(true);
//   button->update(dt);            // each step
//   button->draw_on(g);            // in the screen's drawing
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "larkui/buttons.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok::gui {

class LevelButton : public larkui::BasicButton {
public:
    LevelButton(larkui::Control* parent, const std::string& skin_path, const std::string& level_button_id);
    ~LevelButton() override;

    // A change requests a redraw.
    void set_open(bool open);
    bool is_open() const { return open_; }
    // The fade: open, the opacity rises by dt x 255 up to 255; closed, it
    // falls to 0.
    void update(float dt);
    // Draws the button with its opacity (see the file comment).
    void draw_on(Lark::Graphics& g);

    const std::string& name() const { return name_; }
    float alpha() const { return alpha_; }
    const boost::shared_ptr<Lark::MemoryImage>& normal_image() const { return normal_; }
    const boost::shared_ptr<Lark::MemoryImage>& active_image() const { return active_; }

    // The state sounds and redraws, passed on only while the level is open
    // (entering and pressing only once it is fully shown).
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

private:
    std::string name_;
    boost::shared_ptr<Lark::MemoryImage> normal_;
    boost::shared_ptr<Lark::MemoryImage> active_;
    bool open_ = false;
    float alpha_ = 0.0f;
};

}  // namespace tovre::varnok::gui
