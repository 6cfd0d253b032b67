// The one-shot animation of an animated object changing state: the strip
// of the animation's presentation, played once over the given time on the
// object's plane and draw level, its junction point on the presentation's
// screen point. The desktop makes one for the logic's animation action.
//
//   desktop.add_renderer(std::make_shared<AnimationRenderer>(desktop, "jack_box_opening",
//                                                            obj->presentation(), 0.8f));
//
// Drawn also while the game is paused. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "gui/play/basic_renderer.h"
#include "larkui/spots.h"
#include "logic/planes.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::logic {
class PresentationData;
}

namespace tovre::varnok::gui {

class AnimationRenderer : public BasicRenderer {
public:
    // The picture comes from the desktop's object image cache; a name
    // without presentation data or picture plays nothing (expired at once).
    AnimationRenderer(PlayContext& context, const std::string& presentation_name,
                      const logic::ObjPresentation& presentation, float play_time);

    // The animation has stopped.
    bool is_expired() override { return !spot_.is_playing(); }
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics&) override {}
    void update(float dt) override;
    bool predicate() override { return true; }

    const larkui::AnimationSpot& spot() const { return spot_; }

private:
    larkui::AnimationSpot spot_;
    logic::ObjPresentation presentation_;
    boost::shared_ptr<logic::PresentationData> data_;
    boost::shared_ptr<Lark::MemoryImage> image_;
};

}  // namespace tovre::varnok::gui
