// Effects: renderers that run a list of child renderers (stars, most often
// SpotRenderers), each from its own start time after the effect began, and
// expire when the last child has. Three kinds add their own part:
//
//   EffectTipRenderer   follows an object's picture: moves its children by
//                       every change of the picture's corner; ends with the
//                       object's renderer
//   TakeObjRenderer     fades the taken object's picture out while its
//                       children sparkle; follows the object's plane
//   OpenObjRenderer     follows the plane; calls its completion callback
//                       when it is destroyed
//
//   EffectChildren stars;
//   stars.push_back({0.01f, star});              // starts 0.01 s after the effect
//   desktop.add_renderer(std::make_shared<EffectRendererSimple>(&desktop, stars, 5000));
//
// Effects are not drawn while the game is paused (predicate false) and
// draw above the scene (layer -1). The star effect builders make them;
// the desktop runs them like any renderer. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "gui/play/basic_renderer.h"
#include "logic/planes.h"
#include "tovre/math/point2.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

class ObjRenderer;

// (start time in seconds after the effect began, child), in drawing order.
using EffectChildren = std::vector<std::pair<float, std::shared_ptr<BasicRenderer>>>;

// The family of effects: renderers made of timed children.
class EffectRenderer {
public:
    virtual ~EffectRenderer() = default;
    virtual const EffectChildren& children() const = 0;
};

class EffectRendererSimple : public EffectRenderer, public BasicRenderer {
public:
    EffectRendererSimple(PlayContext* context, EffectChildren children, int depth);

    // No child left.
    bool is_expired() override { return children_.empty(); }
    // Every started child (start time at most the time elapsed), in order.
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics&) override {}
    // elapsed += dt; every started child is updated with the whole dt and
    // leaves the list once expired; the others wait.
    void update(float dt) override;
    bool predicate() override { return false; }

    const EffectChildren& children() const override { return children_; }
    float elapsed() const { return elapsed_; }

protected:
    // Moves every child that is a SpotRenderer.
    void move_children(const math::Point2f& offset);

private:
    EffectChildren children_;
    float elapsed_ = 0.0f;
};

class EffectTipRenderer : public EffectRendererSimple {
public:
    // renderer: the object's renderer; its picture's corner is read now and
    // at every update.
    EffectTipRenderer(PlayContext* context, EffectChildren children, std::weak_ptr<ObjRenderer> renderer,
                      int depth);

    // The object's renderer is gone, or no child is left.
    bool is_expired() override;
    void update(float dt) override;

private:
    std::weak_ptr<ObjRenderer> renderer_;
    math::Point2f last_position_;
};

class TakeObjRenderer : public EffectRendererSimple {
public:
    // image: the picture as it was last drawn, its corner at `position`;
    // presentation: the taken object's, which the picture follows. Holds
    // back the level-complete screen while it lives.
    TakeObjRenderer(PlayContext* context, EffectChildren children, boost::shared_ptr<Lark::MemoryImage> image,
                    const math::Point2f& position, const logic::ObjPresentation& presentation, int depth);
    ~TakeObjRenderer() override;

    // Faded out and no child left.
    bool is_expired() override;
    // The children, then the picture at the followed point, faded.
    void draw(Lark::Graphics& g) override;
    // alpha -= "effect_take_obj/@alpha_speed" dt; the followed point moves
    // with the presentation, and the children with it.
    void update(float dt) override;

    float alpha() const { return alpha_; }
    const math::Point2f& followed_point() const { return followed_; }

private:
    boost::shared_ptr<Lark::MemoryImage> image_;
    logic::ObjPresentation presentation_;
    float alpha_ = 255.0f;
    math::Point2f offset_;
    math::Point2f followed_;
};

class OpenObjRenderer : public EffectRendererSimple {
public:
    OpenObjRenderer(PlayContext* context, EffectChildren children, const math::Point2f& position,
                    const logic::ObjPresentation& presentation, std::function<void()> on_complete, int depth);
    // Calls the completion callback when one is set.
    ~OpenObjRenderer() override;

    // The followed point moves with the presentation, and the children with it.
    void update(float dt) override;

    const math::Point2f& followed_point() const { return followed_; }

private:
    logic::ObjPresentation presentation_;
    math::Point2f offset_;
    math::Point2f followed_;
    std::function<void()> on_complete_;
};

}  // namespace tovre::varnok::gui
