// The plain-text form of a level's places that the place tool reads and
// writes: one place per line, "place" followed by NAME=VALUE fields (x, y,
// level, plane, at=X;Y[;L[;P]] repeated, keys=a,b, fixed, shadow,
// shadow_offset=DX;DY, bound, light); "#" starts a comment.
#pragma once

#include <istream>
#include <list>
#include <string>

#include "logic/planes.h"

namespace tovre::varnok::core {

// One "place ..." line; false with the reason in `error`.
bool parse_place_line(const std::string& line, logic::Place& place, std::string& error);
// Every place line of the text, appended to `places`; false with
// "line N: reason" on the first bad line.
bool parse_places(std::istream& in, std::list<logic::Place>& places, std::string& error);
// The places in the same form (presentations as at= fields).
std::string format_places(const std::list<logic::Place>& places);

}  // namespace tovre::varnok::core
