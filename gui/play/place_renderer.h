// The level editor's view of a place: the picture of the object the place
// names, drawn with the place's current presentation (and its shadow), so
// that the designer sees the level as it will be played. The editor makes
// one per place; it expires when the game leaves editor mode.
//
//   desktop.add_renderer(std::make_shared<PlaceRenderer>(desktop, &place));
//
// The place belongs to the editor's document and outlives the renderer.
// Main thread only.
#pragma once

#include "gui/play/basic_renderer.h"
#include "gui/play/obj_drawer.h"

namespace tovre::varnok::logic {
class Place;
class ObjPresentation;
}  // namespace tovre::varnok::logic

namespace tovre::varnok::gui {

class PlaceRenderer : public BasicRenderer {
public:
    PlaceRenderer(PlayContext& context, logic::Place* place);

    // The game left editor mode, or there is no place.
    bool is_expired() override;
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics& g) override;
    // Depth, layer, and the presentation's size and pivot from the object's
    // picture.
    void update(float dt) override;
    bool predicate() override { return true; }

    logic::Place* place() const { return place_; }
    // Forgets the place: the renderer then reports itself expired.
    void detach() { place_ = nullptr; }
    ObjDrawer& drawer() { return drawer_; }
    // The picture name of the place's object; "" when the place names no
    // object data, or data without one picture (a dynamic object's).
    std::string image_name() const;

private:
    logic::ObjPresentation* presentation() const;

    logic::Place* place_;
    ObjDrawer drawer_;
};

}  // namespace tovre::varnok::gui
