// The star effects of the playfield: stars along an object picture's
// outline when the player takes an object (it fades out among them), when
// a dynamic object opens (stars burst upwards off the outline and glitter
// inside the picture), and when the tip points at an object (they spread
// away from its centre).
//
//   desktop.add_renderer(create_tip_effect(desktop, drawer.final_image(), params, renderer));
//
// Each builder returns a new effect renderer for the caller to add to the
// desktop (none without a picture). The star strips come from the primary
// skin's image resources "effect_take_obj", "effect_open_obj__star_moving",
// "effect_open_obj__star_inside" and "effect_tip_star"; a missing one
// raises "Image resource not found: <id>" and no effect is made. Random
// numbers come from tovre::rand. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "gui/play/effect_renderers.h"
#include "logic/drawing_params.h"
#include "logic/planes.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

class PlayContext;
class ObjRenderer;
struct ImageOutline;

// A star place on an outline: the point (relative to the picture's corner)
// and its distance d along a polyline of length `polyline_length`.
struct OutlineStar {
    math::Point2f point;
    float d = 0.0f;
    float polyline_length = 0.0f;
};

// Stars every max(interval, total length / num_max) pixels along every
// polyline of positive length, from its start.
std::vector<OutlineStar> outline_stars(const ImageOutline& outline, float interval, unsigned num_max);

std::shared_ptr<TakeObjRenderer> create_take_obj_effect(PlayContext& context,
                                                        const boost::shared_ptr<Lark::MemoryImage>& image,
                                                        const math::Point2f& position,
                                                        const logic::ObjPresentation& presentation);

// on_complete runs when the effect is dropped (may be empty).
std::shared_ptr<OpenObjRenderer> create_open_obj_effect(PlayContext& context,
                                                        const boost::shared_ptr<Lark::MemoryImage>& image,
                                                        const math::Point2f& position,
                                                        const logic::ObjPresentation& presentation,
                                                        std::function<void()> on_complete);

// Stars that start on the outline of the object's picture and spread away
// from its centre, following the picture as its renderer draws it; the
// effect ends with the renderer.
std::shared_ptr<EffectTipRenderer> create_tip_effect(PlayContext& context,
                                                     const boost::shared_ptr<Lark::MemoryImage>& image,
                                                     const logic::ObjDrawingParams& params,
                                                     std::weak_ptr<ObjRenderer> renderer);

}  // namespace tovre::varnok::gui
