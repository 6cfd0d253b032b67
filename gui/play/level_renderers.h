// What the level-loading worker needs of the play view's renderers: a list
// of renderers, some of which are object renderers whose image caches take
// long to build. The play view's real renderers derive from these.
#pragma once

#include <memory>
#include <vector>

namespace tovre::varnok::gui {

class Renderer {
public:
    virtual ~Renderer() = default;
};

class ObjRenderer : public Renderer {
public:
    // Builds the image cache of the object's pictures. Runs on the loading
    // worker: it must not call SDL or touch state the main thread uses.
    virtual void create_image_cache() = 0;
};

using RendererList = std::vector<std::shared_ptr<Renderer>>;

}  // namespace tovre::varnok::gui
