// The plain-text form of a level's places that the place tool reads and
// writes: one place per line, "place" followed by NAME=VALUE fields (x, y,
// level, plane, at=X;Y[;L[;P]] repeated, keys=a,b, fixed, shadow,
// shadow_offset=DX;DY, bound, hidden=I,J (the presentations, counted from 0,
// in which the object is not shown: a thing inside a closed box), light,
// and how its pictures are drawn: fit,
// scale, angle, mirror, colors_shift, colouring, tilt); "#" starts a
// comment.
#pragma once

#include <array>
#include <istream>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/planes.h"

namespace tovre::varnok::core {

// How the pictures of a place are drawn. The place is first fitted to a
// picture (its size, and its junction point as pivot, as the level editor
// fits a place to the object it shows), then turned, scaled, mirrored,
// recoloured and tilted.
struct PlaceLook {
    std::string fit;                                   // fit=NAME; "" fits to the fixed object
    float scale = 1.0f;                                // scale=S
    float angle_degrees = 0.0f;                        // angle=DEGREES
    bool mirror_hor = false, mirror_ver = false;       // mirror=h|v|hv
    float colors_shift = 0.0f;                         // colors_shift=F (-2 .. 2)
    std::optional<std::array<int32_t, 3>> colouring;   // colouring=R;G;B
    std::vector<std::pair<int32_t, float>> tilts;      // tilt=EDGE;D, repeatable (a perspective)
};

// Fits every presentation of the place to a picture of `size` with its
// junction point at `junction`, then applies the rest of the look.
void apply_place_look(logic::Place& place, const PlaceLook& look, const math::Point2f& size,
                      const math::Point2f& junction);

// One "place ..." line; false with the reason in `error`. The look fields
// go to `look` when given.
bool parse_place_line(const std::string& line, logic::Place& place, std::string& error, PlaceLook* look = nullptr);
// Every place line of the text, appended to `places` (and its look to
// `looks`); false with "line N: reason" on the first bad line.
bool parse_places(std::istream& in, std::list<logic::Place>& places, std::string& error,
                  std::vector<PlaceLook>* looks = nullptr);
// The places in the same form (presentations as at= fields).
std::string format_places(const std::list<logic::Place>& places);

}  // namespace tovre::varnok::core
