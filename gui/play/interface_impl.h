// The in-game panel's state (gui/play/interface.cpp), open to its tests.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <vector>

#include "gui/app/images_cache.h"
#include "gui/play/interface.h"
#include "gui/play/tasks_list_panel.h"
#include "larkui/buttons.h"
#include "larkui/spots.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

// The ghost lives: one small ghost per remaining life, in their box.
class FoulsPanel {
public:
    FoulsPanel(GameDesktop* desktop, const std::string& node);
    // Adds ghosts up to the game's lives, updates them with dt and the
    // game's error level, draws them.
    void update_and_draw(Lark::Graphics& g, float dt);
    std::shared_ptr<Ghost> pop();
    IntBox box() const;
    const std::vector<std::shared_ptr<Ghost>>& ghosts() const { return ghosts_; }

private:
    GameDesktop* desktop_;
    std::string path_;
    math::Point2<int> position_;
    math::Dimensions2<int> dimensions_;
    math::Point2f p0_, p1_, p2_;
    std::vector<std::shared_ptr<Ghost>> ghosts_;
    float speed_average_ = 0.0f, scale_time_ = 0.0f, wait_time_min_ = 0.0f, wait_time_max_ = 0.0f;
    float time_animation_ = 1.0f;
    int num_rows_ = 1;
};

struct Interface::Impl_ {
    explicit Impl_(Interface& owner, GameDesktop& desktop);

    void draw(Lark::Graphics& g, float game_dt, float frame_dt);
    void update_clock(Lark::Graphics& g, float frame_dt);
    void on_campaign();
    void on_tip();
    void on_close();
    // The image of the path through the panel's cache; empty when missing.
    boost::shared_ptr<Lark::MemoryImage> image(const std::string& path);
    void set_buttons_shown(bool shown);

    Interface* owner;
    GameDesktop* desktop;
    larkui::ImageTextPushButton menu_button;
    larkui::ImageTextPushButton campaign_button;
    larkui::ImageTextPushButton tip_button;
    larkui::ImageTextPushButton close_button;
    larkui::AnimationSpot tip_progress;
    std::function<void()> menu_callback;
    std::function<void()> level_end_callback;
    larkui::StringSpot clock;
    float shown_time = -1.0f;
    TasksListPanel tasks_list;
    FoulsPanel fouls;
    math::Point2<int> position;
    core::ImagesCache images;
    boost::shared_ptr<Lark::MemoryImage> background;
    boost::shared_ptr<Lark::MemoryImage> overlay;
    boost::shared_ptr<Lark::MemoryImage> differences_frame;
    boost::shared_ptr<Lark::MemoryImage> tip_strip;
    bool tip_progress_drawn = false;  // at the last draw
};

}  // namespace tovre::varnok::gui
