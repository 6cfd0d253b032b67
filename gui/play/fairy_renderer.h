// The hint fairy: while the tip is not fully charged the desktop's timer
// sends one now and then. She comes in from a random point just off the
// screen's border, wanders about the playfield along smooth paths and,
// 20 to 30 seconds later, flies off again. A click within 70 pixels of her
// catches her (and is not passed on to the logic): she flies to the tip
// button, fading in the last 100 pixels, and her arrival adds
// "fairy/@tip_progress_inc" to the tip's charge. Her appearance is reported
// as game action 22 with a weak reference to her (the tutor points at her).
//
//   auto fairy = make_fairy_renderer(desktop);   // the desktop's timer
//   desktop.add_renderer(fairy);
//
// Main thread only.
#pragma once

#include <memory>

#include "Core/game_action_listeners.h"
#include "gui/app/images_cache.h"
#include "gui/play/basic_renderer.h"
#include "gui/play/cubic_interpolator.h"
#include "larkui/spots.h"
#include "logic/game_action.h"
#include "tovre/math/point2.h"

namespace tovre::varnok::gui {

// Smooth wandering inside an area at a constant speed along arc-length
// paths through random points, or straight (eased) to a target.
class SmoothMovement {
public:
    // step: the least sampling step of the paths, in pixels.
    explicit SmoothMovement(float step);

    void set_position(const math::Point2f& p) { position_ = p; }
    void set_area(const math::Point2f& p0, const math::Point2f& p1, const math::Point2f& p2,
                  const math::Point2f& p3);
    void set_area(const math::Point2f& p0, const math::Point2f& p1, const math::Point2f& p2);
    void set_area_rect(float x0, float y0, float x1, float y1);
    void set_motion(float speed, int points);
    void set_speed(float speed) { speed_ = speed; }
    // Straight to the target on a new path, then finished.
    void go_to(const math::Point2f& target);
    void update(float dt);
    // Going to a target and arrived.
    bool is_finished() const;

    const math::Point2f& position() const { return position_; }
    bool has_target() const { return target_set_; }
    const math::Point2f& target() const { return target_; }
    float speed() const { return speed_; }

private:
    void build_path();

    math::Point2f p0_, p1_, p2_, p3_;
    bool area_set_ = false;
    math::Point2f position_;
    g::CubicInterpolator<math::Point2f> path_;
    float s_ = 0.0f;
    float step_;
    float speed_ = 0.0f;
    int points_ = 2;
    bool target_set_ = false;
    math::Point2f target_;
    bool finishing_ = false;
};

// A random point just outside the 800 x 600 screen on a random edge, where
// a sprite of size (w, h) centred there is wholly invisible.
math::Point2f border_point(float w, float h);

class FairyRenderer : public BasicRenderer {
public:
    explicit FairyRenderer(PlayContext& context);
    // Stops listening; a caught fairy adds her share to the tip's charge.
    ~FairyRenderer() override;

    // Arrived at the border or the tip button (or no picture).
    bool is_expired() override;
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics&) override {}
    void update(float dt) override;
    bool predicate() override { return true; }

    // A click on the playfield (game action 21): caught within 70 pixels.
    void on_click(const logic::GameAction& click);

    const math::Point2f& position() const { return movement_.position(); }
    math::Point2<int> image_size() const;
    // Her picture now shown (the current cel of her strip); empty without one.
    boost::shared_ptr<Lark::MemoryImage> current_picture() const;
    bool caught() const { return caught_; }
    float leave_time() const { return leave_time_; }
    const SmoothMovement& movement() const { return movement_; }
    // The alpha she is drawn with now (255: full strength).
    int alpha() const;

private:
    // The centre of the interface's tip button.
    math::Point2<int> tip_button_centre() const;

    core::GameActionListeners::Handle listener_;
    core::ImagesCache images_;
    boost::shared_ptr<Lark::MemoryImage> strip_;
    boost::shared_ptr<Lark::MemoryImage> light_;
    larkui::AnimationSpot spot_;
    SmoothMovement movement_;
    float leave_time_ = 0.0f;
    bool caught_ = false;
};

// The payload of game action 22: the fairy that has just come.
struct GameActionData_Fairy : logic::GameActionData {
    explicit GameActionData_Fairy(std::weak_ptr<FairyRenderer> f) : fairy(std::move(f)) {}
    std::weak_ptr<FairyRenderer> fairy;
};

// A new fairy on the desktop, or null when her picture is missing.
std::shared_ptr<FairyRenderer> make_fairy_renderer(PlayContext& context);

}  // namespace tovre::varnok::gui
