#include "gui/play/star_effects.h"

namespace tovre::varnok::gui {

// The stars come with the star effects; until then a tip shows none.
std::shared_ptr<EffectTipRenderer> create_tip_effect(GameDesktop& /*desktop*/,
                                                     const boost::shared_ptr<Lark::MemoryImage>& /*image*/,
                                                     const logic::ObjDrawingParams& /*params*/,
                                                     std::weak_ptr<ObjRenderer> /*renderer*/) {
    return nullptr;
}

}  // namespace tovre::varnok::gui
