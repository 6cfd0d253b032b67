// How an object picture is made from the object image and the drawing
// parameters of a presentation: a colour pass (colour turn or duotone,
// brightness, contrast, saturation, alpha, mirrors), a reduced copy for
// pictures shown below 95 % of their size, then either the adjusted image
// itself (an unrotated quad of the image's own size) or a resampling into
// the quad by adaptive subdivision into small pieces, each filled as two
// textured triangles.
//
//   ObjPicture picture;                              // one per image name and drawer
//   build_obj_picture(picture, *object_image, data->junction_point, data->changed_rect, params);
//   g.draw_image(picture.final_picture.get(), ...);  // its anchor at picture.offset
//
// A build keeps its working state (the piece queue, the cut counter) to
// itself, so builds may run on several threads; the pictures it makes are
// new images, handed over with the record. Pure computation otherwise.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "logic/drawing_params.h"
#include "logic/objs_data.h"
#include "tovre/interned_string.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::gui {

using ImagePtr = boost::shared_ptr<Lark::MemoryImage>;

// The pictures of one image name as one drawer keeps them.
struct ObjPicture {
    InternedString name;
    // The parameters of the last build.
    logic::ObjDrawingParams parameters;
    // The object image's size at the last build (before any reduction).
    float width = 0.0f;
    float height = 0.0f;
    // The colour-adjusted object image, possibly reduced.
    ImagePtr adjusted;
    // What is drawn: the adjusted image itself on the fast path.
    ImagePtr final_picture;
    // The anchor (junction point) inside the final picture.
    math::Point2f offset;
    // The highlight contour, made on the first highlighted draw after a build.
    ImagePtr contour;
    // Increased at every build.
    int32_t build_count = 0;
};

// Builds `picture` for `params` from the object image: the colour pass
// (limited to `changed` when it updates a kept adjusted image of the same
// size; `changed` is then cleared), the reduction, and the fast path or the
// subdivision. A quad whose picture would be absurdly large (or not finite)
// leaves no final picture.
void build_obj_picture(ObjPicture& picture, Lark::MemoryImage& object_image, const math::Point2f& junction,
                       logic::PresentationData::ChangedRect& changed, const logic::ObjDrawingParams& params);

// ---- the steps, for the shadow and for tests ----

// One pixel's channels, 0 .. 255 as floats.
struct Channels {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// The colour pass on one source pixel; `mean` is the image's mean grey
// (used only with contrast). The result is limited to 0 .. 255.
Channels adjust_channels(const Channels& source, const logic::ObjDrawingParams& params, float mean);

// The colour pass from `source` into `dest` (made as a copy of the source
// when empty; then, or when `rect` is empty, the whole image is computed).
void colour_pass(ImagePtr& dest, const logic::PresentationData::ChangedRect& rect, Lark::MemoryImage& source,
                 const logic::ObjDrawingParams& params);

// The smallest rectangle holding the quad's corners.
math::RectF quad_bounds(const logic::Quad& quad);
// Opposite edges and the diagonals each differ in length by less than 0.1.
bool is_rectangle(const logic::Quad& quad);

// A vertex of a piece: screen point and texture point (0 .. 1 over the
// bounding box of the rotated image).
struct PieceVertex {
    math::Point2f pos;
    math::Point2f uv;
};

struct Piece {
    PieceVertex v[4];
    // The longest screen edge, the queue's key.
    float key = 0.0f;
    // The pair of opposite edges that was cut (0: edges 0 and 2, 1: 1 and 3).
    int orientation = 0;
};

// The quad of `params` cut into pieces of at most 20 pixels (at most 512
// pieces, at most 1,000,000 cut lines), smallest key first.
std::vector<Piece> subdivide_quad(const logic::ObjDrawingParams& params);

// Where a cut line crosses a cut edge (from `a` to `b`): their crossing,
// kept between a and b, or the edge's middle when they are parallel; always
// a point of the edge, so that the pieces stay inside the quad.
math::Point2f cut_point(const math::Line& cut, const math::Point2f& a, const math::Point2f& b);

}  // namespace tovre::varnok::gui
