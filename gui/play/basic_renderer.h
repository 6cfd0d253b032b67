// Everything the playfield shows besides its interface is a renderer: the
// objects and places, one-shot animations, star effects, the ghost and the
// fairy. The desktop keeps them in one list (insertion order) and, every
// frame, drops the expired ones, updates the rest with the game time since
// the last frame and draws them by layer (larger first) and depth (smaller
// first), shadows of a run of equal keys before any of its draws. Layers 0
// and up are scene planes; negative layers are drawn over the interface.
//
// Main thread only, except ObjRenderer::create_image_cache, which the
// level-loading worker calls while the desktop is disabled.
#pragma once

#include <boost/weak_ptr.hpp>
#include <memory>
#include <vector>

namespace Lark {
class Graphics;
}

namespace tovre::varnok::logic {
class MaterialObj;
}

namespace tovre::varnok::gui {

class PlayContext;

class BasicRenderer {
public:
    // The play view behind the context outlives its renderers; null only in
    // tests that never draw.
    BasicRenderer(PlayContext* context, int depth) : context_(context), depth_(depth) {}
    virtual ~BasicRenderer() = default;
    BasicRenderer(const BasicRenderer&) = delete;
    BasicRenderer& operator=(const BasicRenderer&) = delete;

    // Nothing more to show: the desktop drops the renderer.
    virtual bool is_expired() = 0;
    virtual void draw(Lark::Graphics& g) = 0;
    // What lies under the renderer's run (an object's shadow); most draw nothing.
    virtual void draw_shadow(Lark::Graphics& g) = 0;
    virtual void update(float dt) = 0;
    // The logic object shown, or empty.
    virtual boost::weak_ptr<logic::MaterialObj> object() { return {}; }
    // Drawn while the game is paused.
    virtual bool predicate() = 0;

    PlayContext* context() const { return context_; }
    int depth() const { return depth_; }
    int layer() const { return layer_; }

protected:
    void set_depth(int depth) { depth_ = depth; }
    void set_layer(int layer) { layer_ = layer; }

private:
    PlayContext* context_;
    int depth_;
    int layer_ = -1;
};

using RendererList = std::vector<std::shared_ptr<BasicRenderer>>;

}  // namespace tovre::varnok::gui
