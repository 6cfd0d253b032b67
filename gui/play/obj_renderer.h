// The renderers of the level's objects: one ObjRenderer per visible object,
// drawing its current presentation through its object drawer on the
// presentation's plane (layer) and draw level (depth), with its shadow, the
// flame of a light source that burns, the tip's stars and a debug outline.
// Its drawer is also the object's hit shape for the logic (ObjShape). The
// level-loading worker asks every object renderer to build its pictures
// ahead of play (create_image_cache).
//
//   auto r = std::make_shared<ObjRenderer>(desktop, weak_obj);   // the creator's hook
//   desktop.add_renderer(r);
//   boost::shared_ptr<logic::Shape> shape(new ObjShape(r));    // the logic's shape hook
//
// Main thread only, except create_image_cache (see BasicRenderer).
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <limits>
#include <memory>
#include <string>

#include "gui/play/basic_renderer.h"
#include "gui/play/obj_drawer.h"
#include "logic/planes.h"
#include "logic/services.h"
#include "tovre/math/point2.h"

namespace tovre::larkui {
class AnimationSpot;
}

namespace tovre::varnok::gui {

// What every object renderer shares: the object (weakly), and depth and
// layer following its current presentation.
class BasicObjRenderer : public BasicRenderer {
public:
    BasicObjRenderer(PlayContext* context, const boost::weak_ptr<logic::MaterialObj>& obj);

    // The object is gone.
    bool is_expired() override { return m_obj.expired(); }
    void draw_shadow(Lark::Graphics&) override {}
    // Depth := the presentation's draw level, layer := its plane index.
    void update(float dt) override;
    boost::weak_ptr<logic::MaterialObj> object() override { return m_obj; }
    bool predicate() override { return true; }

protected:
    boost::weak_ptr<logic::MaterialObj> m_obj;
};

class ObjRenderer : public BasicObjRenderer {
public:
    ObjRenderer(PlayContext& context, const boost::weak_ptr<logic::MaterialObj>& obj);
    ~ObjRenderer() override;

    // The picture, the flame of a burning light, the debug outline.
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics& g) override;
    // Follows the presentation (a dynamic object's picture size, the
    // flame), places and animates the flame, starts due tip stars.
    void update(float dt) override;

    // Builds the pictures of every presentation name of the object's data
    // for each shown presentation of the object (level-loading worker).
    virtual void create_image_cache();
    // The tip points at this object: "game-tips_lights/@tips_lights_num"
    // star effects, "game-tips_lights/@tips_lights_dtime" seconds apart;
    // for a hidden object the tip goes to the object that holds it.
    void start_tip();

    ObjDrawer& drawer() { return m_drawer; }
    const ObjDrawer& drawer() const { return m_drawer; }
    // The screen point where the picture's top-left corner was last drawn.
    const math::Point2f& image_position() const { return m_drawer.position(); }
    const larkui::AnimationSpot* flame() const { return flame_.get(); }
    int tip_lights_left() const { return tip_lights_left_; }

protected:
    // A renderer without desktop or object that only builds caches (tests
    // of the loading worker).
    ObjRenderer();

private:
    ObjDrawer m_drawer;
    std::string last_name_;
    logic::ObjPresentation last_presentation_;
    std::shared_ptr<larkui::AnimationSpot> flame_;
    boost::shared_ptr<Lark::MemoryImage> flame_image_;
    int tip_lights_left_ = 0;
    float next_tip_light_ = std::numeric_limits<float>::infinity();
};

// The logic's hit shape of an object: the questions go to the drawer of
// the object's renderer. It holds the renderer weakly: once the renderer
// is gone (dropped, or replaced by a refresh) the shape answers nothing.
class ObjShape : public logic::Shape {
public:
    explicit ObjShape(std::weak_ptr<ObjRenderer> renderer) : renderer_(std::move(renderer)) {}

    bool is_valid() const override;
    math::RectF bounds(math::RectF& out) const override;
    math::RectF trimmed_box() const override;
    bool contains(const math::Point2f& screen_point) const override;
    math::Point2f image_to_screen(const math::Point2f& image_point) const override;
    void reset() override;

private:
    std::weak_ptr<ObjRenderer> renderer_;
};

}  // namespace tovre::varnok::gui
