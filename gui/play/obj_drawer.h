// The object drawer: turns an image name and the drawing parameters of a
// presentation into the finished picture (obj_picture.h), keeps it per name
// until the parameters change or the editor paints on the object's mask,
// draws it with its anchor (the presentation's junction point) at a screen
// point, draws the highlight contour and the object's shadow, and answers
// the logic's questions about the picture last drawn (is a point on it,
// where is it, where is its visible part).
//
//   ObjDrawer drawer(&desktop);
//   drawer.draw(g, "apple", anchor, params, false);   // builds once, then blits
//   if (drawer.contains(click)) ...
//
// Each object renderer has one; the level-loading worker fills its caches
// ahead of play (get_presentation_cache) while the desktop is disabled and
// nothing draws; everything else runs on the main thread. A build keeps
// its working state to itself, the interned names have their own lock and
// the object pictures are loaded through the session's reader, whose
// provider serialises loads.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <string>

#include "gui/play/obj_picture.h"
#include "larkui/spots.h"
#include "logic/drawing_params.h"
#include "logic/geometry.h"
#include "tovre/interned_string.h"

namespace Lark {
class Graphics;
}

namespace tovre::varnok::core {
class ImagesCache;
class ObjsDataReader;
}  // namespace tovre::varnok::core

namespace tovre::varnok::logic {
class ObjsDataManager;
}

namespace tovre::varnok::gui {

class PlayContext;

class ObjDrawer {
public:
    using PresentationCache = ObjPicture;
    using CachePtr = boost::shared_ptr<PresentationCache>;

    // The desktop gives the game's catalogue, the session's object data
    // reader and its object image cache (for shadows).
    explicit ObjDrawer(PlayContext* desktop);
    // The same three given directly (tools and tests); not owned.
    ObjDrawer(const logic::ObjsDataManager* catalogue, core::ObjsDataReader* reader, core::ImagesCache* images);
    ~ObjDrawer();
    ObjDrawer(const ObjDrawer&) = delete;
    ObjDrawer& operator=(const ObjDrawer&) = delete;

    // Builds or finds the picture of (name, params) and draws it with its
    // anchor at `anchor` (sub-pixel with "screen/@acceleration_3d", else at
    // the truncated position); with `highlight` the contour around it.
    void draw(Lark::Graphics& g, const std::string& name, const math::Point2f& anchor,
              const logic::ObjDrawingParams& params, bool highlight);
    // The shadow `name` (colour-adjusted with `params`, kept until either
    // changes) drawn at `point`, turned and scaled as the parameters say.
    void draw_shadow(Lark::Graphics& g, const std::string& name, const math::Point2f& point,
                     const logic::ObjDrawingParams& params);

    // The cache of `name` for `params`, built when missing, asked with other
    // parameters or painted on since; empty when the name has no
    // presentation data.
    CachePtr get_presentation_cache(const std::string& name, const logic::ObjDrawingParams& params);

    // The top-left corner where the picture was last drawn.
    const math::Point2f& position() const { return position_; }
    ImagePtr final_image() const;
    // A current picture exists and has been drawn.
    bool is_ready() const;

    // ---- the logic's questions; "nothing" until a picture was drawn ----
    // Alpha above 10 under the point.
    bool contains(const math::Point2f& screen_point) const;
    // The drawn quad's screen rectangle.
    math::RectF bounding_rect() const;
    // The screen rectangle of the picture's opaque part.
    math::RectF visible_rect() const;
    // A point of the object image (pixels) on the screen.
    math::Point2f image_to_screen(const math::Point2f& image_point) const;

    // Forgets the current picture (the queries answer nothing until the
    // next draw).
    void reset() { current_ = nullptr; }
    // Drops every cache and the shadow picture.
    void clear();

    std::size_t cache_count() const { return caches_.size(); }

private:
    using ObjDrawingParams = logic::ObjDrawingParams;
    const logic::ObjsDataManager* catalogue() const;
    core::ObjsDataReader* reader() const;
    core::ImagesCache* images() const;

    PlayContext* desktop_ = nullptr;
    const logic::ObjsDataManager* catalogue_ = nullptr;
    core::ObjsDataReader* reader_ = nullptr;
    core::ImagesCache* images_ = nullptr;

    std::map<InternedString, CachePtr> caches_;
    PresentationCache* current_ = nullptr;
    bool drawn_ = false;
    math::Point2f position_;

    std::string shadow_name_;
    ObjDrawingParams shadow_params_;
    ImagePtr shadow_image_;
    larkui::AnimationSpot shadow_spot_;

    // Memo of the opaque box of the current picture: (left, top, right,
    // bottom) in picture pixels, for one build.
    struct VisibleBox {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int32_t build_count = 0;
        const PresentationCache* picture = nullptr;
    };
    mutable VisibleBox visible_;
};

}  // namespace tovre::varnok::gui
