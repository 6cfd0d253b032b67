// What the game logic asks of the subsystems around it, as small interfaces
// they implement: the cursor kinds of the cursor manager, the hit shape the
// play view makes for an object, and the image source of the object data
// reader.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "logic/geometry.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::logic {

// Cursor kinds of the cursor manager; the name of each also names its image
// under "data/gui/cursors/". -1 means no cursor request.
struct CursorKind {
    enum Value : int32_t {
        none = -1,
        pointer = 0,
        candle = 1,
        match = 2,
        lock_open = 3,
        lock = 4,
        magnify = 5,
        attach = 6,
        turn_on = 7,
        turn_off = 8,
        ghost_inside = 9,
        ghost_outside = 10,
        hand = 11,
        dragging = 12,
    };
    static constexpr int32_t count = 13;
    // "pointer", "candle", ...; "" for a number outside 0 .. 12.
    static const char* name(int32_t kind);
};

// The hit shape of a placed object, made by the play view from the object's
// renderer. Until the object's picture has been drawn it answers nothing
// (false, zero rectangles, the point (0, 0)).
class Shape {
public:
    virtual ~Shape() = default;
    // The picture has been drawn and the shape answers.
    virtual bool is_valid() const = 0;
    // The object's picture rectangle in screen coordinates; also written to `out`.
    virtual math::RectF bounds(math::RectF& out) const = 0;
    // The box trimmed to the visible part of the picture, in screen coordinates.
    virtual math::RectF trimmed_box() const = 0;
    // Whether the screen point hits the object.
    virtual bool contains(const math::Point2f& screen_point) const = 0;
    // Where a point of the object's image (its pixels) is shown on the
    // screen (a light source's flame point).
    virtual math::Point2f image_to_screen(const math::Point2f& image_point) const = 0;
    // Drops the shape's cached picture data (a dynamic object leaving the
    // separate window).
    virtual void reset() = 0;
};

// Where the object data reader gets its pictures: the image loader of the
// primary skin in the game. An image that cannot be loaded gives an empty
// pointer; nothing is thrown.
class ImageProvider {
public:
    virtual ~ImageProvider() = default;
    virtual boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool no_cache) = 0;
    // Whether the path's main picture file is there (a path without an
    // extension stands for any of the loader's), without reading it. This
    // default loads the picture.
    virtual bool has_image(const std::string& path) { return image_ptr(path, true) != nullptr; }
};

}  // namespace tovre::varnok::logic
