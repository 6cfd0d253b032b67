// Level geometry: the screen rectangles a level is shown in, the scrolling
// picture layers, where and how one state of an object is shown, and the
// places where objects stand.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "logic/drawing_params.h"
#include "logic/geometry.h"
#include "logic/keys_holder.h"
#include "tovre/io/object.h"

namespace tovre::varnok::logic {

class DynamicObj;
class Game;

struct LevelWindow {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    LevelWindow() = default;
    LevelWindow(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}

    Point2f to_screen(const Point2f& p) const { return {p.x + x, p.y + y}; }
    Point2f to_window(const Point2f& p) const { return {p.x - x, p.y - y}; }
    // Inclusive on all four sides.
    bool contains(const Point2f& p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }

    void write(io::OStream& s) const;
    void read(io::IStream& s);
    bool operator==(const LevelWindow&) const = default;
};

class Plane : public io::Object {
public:
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    Plane() = default;
    Plane(const Point2f& origin, const Point2f& size) : x(origin.x), y(origin.y), w(size.x), h(size.y) {}
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;

    Point2f to_screen(const Point2f& p) const { return {p.x + x, p.y + y}; }
    Point2f to_plane(const Point2f& p) const { return {p.x - x, p.y - y}; }

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;
};

using PlanePtr = boost::shared_ptr<Plane>;

// Scrolls the planes sideways by dx; the first plane is the widest layer and
// never shows a border; the others move in proportion to how much wider than
// the screen (width lx) they are. A first plane no wider than the screen
// does not scroll at all.
void scroll_planes(std::vector<PlanePtr>& planes, float dx, int32_t lx);

void write_windows(io::OStream& s, const std::vector<LevelWindow>& windows);
void read_windows(io::IStream& s, std::vector<LevelWindow>& windows);
void write_planes(io::OStream& s, const std::vector<PlanePtr>& planes);
void read_planes(io::IStream& s, std::vector<PlanePtr>& planes);

class ObjPresentation {
public:
    int32_t window_index = 0;
    int32_t plane_index = -1;
    Point2f position{0.0f, 0.0f};
    int32_t level = 0;
    bool visible = false;
    ObjDrawingParams drawing_params;
    ObjDrawingParams shadow_drawing_params;

    ObjPresentation() = default;
    ObjPresentation(int32_t window, int32_t plane, const Point2f& pos, int32_t level_, bool visible_)
        : window_index(window), plane_index(plane), position(pos), level(level_), visible(visible_) {}

    void set_image_name(const std::string& name) { image_name_ = name; }
    const std::string& image_name() const { return image_name_; }

    void write(io::OStream& s) const;
    void read(io::IStream& s);

    bool operator==(const ObjPresentation&) const = default;

private:
    std::string image_name_;
};

void write_presentations(io::OStream& s, const std::vector<ObjPresentation>& list);
void read_presentations(io::IStream& s, std::vector<ObjPresentation>& list);

class Place {
public:
    std::string bound_obj_id;
    std::string fixed_obj_name;
    bool light_on = false;
    std::string shadow_name;
    Point2f shadow_offset{0.0f, 0.0f};
    KeysHolder keys;
    std::vector<ObjPresentation> presentations;

    Place() = default;
    explicit Place(const ObjPresentation& p) : presentations{p} {}
    // One copy of the presentation per state of the object.
    Place(const DynamicObj& obj, const ObjPresentation& p);

    // The presentation that applies now: the first one for a free place,
    // otherwise the one of the bound object's current state. The first one
    // too when the object is unknown or has more states than the place has
    // presentations. Null only for a place without presentations.
    const ObjPresentation* current_presentation(const Game& game) const;

    void write(io::OStream& s) const;
    void read(io::IStream& s);
};

// A list of places as the level's ".dat" file and the level editor's undo
// snapshots store it: an int32 count, then the place records of
// [first, last). Writing stops as soon as the stream goes bad.
void write_places(io::OStream& s, std::list<Place>::const_iterator first, std::list<Place>::const_iterator last,
                  std::size_t count);
// Empties the list, then reads the count (the marker -2 is followed by the
// real count; compared unsigned) and up to that many places, one by one: the
// first place after which the stream is no longer good ends the reading and
// is not kept, every place before it is.
void read_places(io::IStream& s, std::list<Place>& places);

}  // namespace tovre::varnok::logic
