// The renderer of one visible object of a level: it draws the object's
// current presentation (the first cel of its picture, its junction point at
// the presentation's screen position) on the object's plane, at its draw
// level, and answers the logic's hit tests with the picture's pixels. The
// level-loading worker asks it to build its pictures ahead of play.
//
// Main thread only, except create_image_cache (see BasicRenderer).
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "gui/play/basic_renderer.h"

namespace tovre::varnok::logic {
class Shape;
}

namespace tovre::varnok::gui {

class ObjRenderer : public BasicRenderer {
public:
    ObjRenderer(GameDesktop& desktop, const boost::weak_ptr<logic::MaterialObj>& obj);
    ~ObjRenderer() override;

    // The object is gone.
    bool is_expired() override;
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics& g) override;
    // Depth and layer follow the object's current presentation.
    void update(float dt) override;
    boost::weak_ptr<logic::MaterialObj> object() override { return obj_; }
    bool predicate() override { return true; }

    // Builds the object's pictures ahead of play (level-loading worker).
    virtual void create_image_cache();
    // The tip points at this object.
    void start_tip();
    // A new hit shape for the logic over this renderer's object.
    boost::shared_ptr<logic::Shape> create_shape();

protected:
    // A renderer that only builds caches (tests of the loading worker).
    ObjRenderer();

private:
    boost::weak_ptr<logic::MaterialObj> obj_;
};

}  // namespace tovre::varnok::gui
