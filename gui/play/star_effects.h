// The star effects of the playfield: stars along an object picture's
// outline when the player takes an object (it fades out among them), when
// a dynamic object opens, and when the tip points at an object.
//
//   desktop.add_renderer(create_tip_effect(desktop, drawer.final_image(), params, renderer));
//
// Each builder returns a new effect renderer (or none) for the caller to
// add to the desktop. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>

#include "gui/play/effect_renderers.h"
#include "logic/drawing_params.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

class GameDesktop;
class ObjRenderer;

// Stars that start on the outline of the object's picture and spread away
// from its centre, following the picture as its renderer draws it; the
// effect ends with the renderer.
std::shared_ptr<EffectTipRenderer> create_tip_effect(GameDesktop& desktop,
                                                     const boost::shared_ptr<Lark::MemoryImage>& image,
                                                     const logic::ObjDrawingParams& params,
                                                     std::weak_ptr<ObjRenderer> renderer);

}  // namespace tovre::varnok::gui
