/*
 * Reads and writes the line-based text form of a level's places. parse_places skips blank and '#'
 * lines and hands every other line to parse_place_line, which fills a logic::Place and, apart from
 * it, a PlaceLook. Once the caller knows a picture's size and junction, apply_place_look puts that
 * look onto every presentation's drawing parameters. format_places writes the place fields back
 * but no look fields, so parsing its output gives the same presentations, keys, names and hidden
 * flags with a default look.
 */
#include "logic/data/places_text.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "tovre/math/float_to_int.h"

namespace tovre::varnok::core {

namespace lg = logic;

namespace {

// Builds one presentation at (x, y) on the given level and plane; both the x=/y= presentation and
// each at= field use it.
lg::ObjPresentation presentation(float x, float y, int32_t level, int32_t plane) {
    return lg::ObjPresentation(0, plane, lg::Point2f(x, y), level, true);
}

// Splits with std::getline: "a,,b" gives a, "" and b, a trailing separator adds no empty part
// ("a," gives only a), and an empty text gives no parts.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

}  // namespace

void apply_place_look(lg::Place& place, const PlaceLook& look, const math::Point2f& size,
                      const math::Point2f& junction) {
    // The steps run in this order because set_scale and set_rotation work from the current size
    // and pivot, so fitting first makes the turn and scale pivot on the junction; a step those
    // setters refuse is left undone.
    for (lg::ObjPresentation& p : place.presentations) {
        lg::ObjDrawingParams& d = p.drawing_params;
        // The pivot is the junction as a fraction of the size: a 200 x 100 picture with its
        // junction at (50, 100) gives pivot (0.25, 1). A zero or negative size skips the fit.
        if (size.x > 0.0f && size.y > 0.0f) d.set_size_and_pivot(size, {junction.x / size.x, junction.y / size.y});
        if (look.scale != 1.0f) d.set_scale(look.scale);
        // Degrees to radians: 90 becomes about 1.5708.
        if (look.angle_degrees != 0.0f) d.set_rotation(look.angle_degrees * 3.14159265f / 180.0f);
        // Mirroring and colour shift are always overwritten, while colouring is only set when the
        // look has one, so an earlier colouring stays.
        d.reflection_hor = look.mirror_hor;
        d.reflection_ver = look.mirror_ver;
        d.colors_shift = look.colors_shift;
        if (look.colouring) {
            d.colouring = true;
            d.colour = *look.colouring;
        }
        // Tilts are applied one after another in the line's order, each on the quad the previous
        // one left.
        for (const auto& [edge, by] : look.tilts) d.tilt_edge(edge, by);
    }
}

// On failure the place may already hold keys, names, an offset or light from fields before the bad
// one, and look_out is untouched; presentations are appended to any the place already had.
bool parse_place_line(const std::string& line, lg::Place& place, std::string& error, PlaceLook* look_out) {
    PlaceLook look;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word != "place") {
        error = "a line must start with \"place\"";
        return false;
    }
    bool has_xy = false;
    float x = 0, y = 0;
    int32_t level = 0, plane = 0;
    std::vector<lg::ObjPresentation> more;
    std::vector<int32_t> hidden;
    // Fields are split on whitespace, so no value can hold a space; a key given twice keeps its
    // last value, except at=, keys=, hidden= and tilt=, which add up.
    for (std::string field; in >> field;) {
        const auto eq = field.find('=');
        if (eq == std::string::npos) {
            error = "field without '=': " + field;
            return false;
        }
        const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
        char* end = nullptr;
        auto number = [&](const std::string& v, float& out) {
            // strtof must consume the whole value, so "3px" and "" fail, while forms such as "1e3"
            // pass.
            out = std::strtof(v.c_str(), &end);
            return !v.empty() && end && *end == '\0';
        };
        // A level or plane number: a number that fits an int32_t once
        // truncated.
        auto whole = [&](const std::string& v, int32_t& out) {
            float f = 0;
            if (!number(v, f)) return false;
            const std::optional<int32_t> n = tovre::math::checked_int<int32_t>(f);
            if (n) out = *n;
            return n.has_value();
        };
        float f = 0;
        // x= or y= alone is enough: the other stays 0, so "x=5" gives a presentation at (5, 0).
        if (key == "x" || key == "y") {
            if (!number(value, f)) {
                error = "bad number in " + field;
                return false;
            }
            (key == "x" ? x : y) = f;
            has_xy = true;
        } else if (key == "level" || key == "plane") {
            if (!whole(value, key == "level" ? level : plane)) {
                error = "bad number in " + field;
                return false;
            }
        } else if (key == "at") {
            // X and Y are floats, LEVEL and PLANE whole numbers defaulting to 0: "at=1.5;2;3"
            // gives (1.5, 2) on level 3, plane 0.
            const auto parts = split(value, ';');
            float v[2] = {0, 0};
            int32_t n[2] = {0, 0};
            if (parts.size() < 2 || parts.size() > 4) {
                error = "at= needs X;Y[;LEVEL[;PLANE]]";
                return false;
            }
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (i < 2 ? !number(parts[i], v[i]) : !whole(parts[i], n[i - 2])) {
                    error = "bad number in " + field;
                    return false;
                }
            // at= presentations are held apart so they come after the x=/y= one whatever the field
            // order.
            more.push_back(presentation(v[0], v[1], n[0], n[1]));
        } else if (key == "keys") {
            // Empty names, from "a,,b" or a trailing comma, are dropped.
            for (const auto& k : split(value, ','))
                if (!k.empty()) place.keys.add(k);
        } else if (key == "fixed") {
            place.fixed_obj_name = value;
        } else if (key == "shadow") {
            place.shadow_name = value;
        } else if (key == "shadow_offset") {
            const auto parts = split(value, ';');
            float dx = 0, dy = 0;
            if (parts.size() != 2 || !number(parts[0], dx) || !number(parts[1], dy)) {
                error = "shadow_offset= needs DX;DY";
                return false;
            }
            place.shadow_offset = {dx, dy};
        } else if (key == "bound") {
            place.bound_obj_id = value;
        } else if (key == "hidden") {
            // Indices are checked against the presentation count only after every field is read,
            // so hidden= may come before the at= fields it names.
            for (const auto& part : split(value, ',')) {
                int32_t index = -1;
                if (!whole(part, index) || index < 0) {
                    error = "hidden= needs presentation numbers from 0";
                    return false;
                }
                hidden.push_back(index);
            }
        } else if (key == "light") {
            // Only "1" and "true" turn the light on; any other value, such as "yes", turns it off.
            place.light_on = value == "1" || value == "true";
        } else if (key == "fit") {
            look.fit = value;
        } else if (key == "scale" || key == "angle" || key == "colors_shift") {
            // All three must be finite and scale above zero; angle and colors_shift are not
            // otherwise bounded here.
            if (!number(value, f) || !std::isfinite(f) || (key == "scale" && !(f > 0.0f))) {
                error = "bad number in " + field;
                return false;
            }
            (key == "scale" ? look.scale : key == "angle" ? look.angle_degrees : look.colors_shift) = f;
        } else if (key == "mirror") {
            // Only h, v or hv are accepted; "vh" is refused.
            if (value != "h" && value != "v" && value != "hv") {
                error = "mirror= needs h, v or hv";
                return false;
            }
            look.mirror_hor = value.find('h') != std::string::npos;
            look.mirror_ver = value.find('v') != std::string::npos;
        } else if (key == "colouring") {
            const auto parts = split(value, ';');
            float c[3] = {0, 0, 0};
            // Each channel is range-checked as a float, then truncated: 12.9 gives 12.
            if (parts.size() != 3 || !number(parts[0], c[0]) || !number(parts[1], c[1]) || !number(parts[2], c[2]) ||
                !(c[0] >= 0 && c[0] <= 255 && c[1] >= 0 && c[1] <= 255 && c[2] >= 0 && c[2] <= 255)) {
                error = "colouring= needs R;G;B (0 to 255)";
                return false;
            }
            look.colouring = std::array<int32_t, 3>{int32_t(c[0]), int32_t(c[1]), int32_t(c[2])};
        } else if (key == "tilt") {
            const auto parts = split(value, ';');
            float e = 0, by = 0;
            // The edge is checked as a float in 0..3, then truncated, so "2.5" gives edge 2.
            if (parts.size() != 2 || !number(parts[0], e) || !number(parts[1], by) || !(e >= 0 && e <= 3) ||
                !std::isfinite(by)) {
                error = "tilt= needs EDGE;D (edge 0 to 3)";
                return false;
            }
            look.tilts.emplace_back(int32_t(e), by);
        } else {
            error = "unknown field " + key;
            return false;
        }
    }
    // The x=/y= presentation becomes index 0, ahead of the at= ones; hidden= counts in this order.
    if (has_xy) place.presentations.push_back(presentation(x, y, level, plane));
    place.presentations.insert(place.presentations.end(), more.begin(), more.end());
    if (place.presentations.empty()) {
        error = "a place needs x= and y= or at=";
        return false;
    }
    for (int32_t index : hidden) {
        // With two presentations, for example, hidden=2 fails here.
        if (std::size_t(index) >= place.presentations.size()) {
            error = "hidden=" + std::to_string(index) + " names no presentation";
            return false;
        }
        place.presentations[std::size_t(index)].visible = false;
    }
    if (look_out) *look_out = look;
    return true;
}

// Every presentation is written as a full at= field, index 0 included, so their order, and with it
// the hidden= indices, survive a round trip. Numbers use the stream's default of six significant
// digits; shadow_offset is written only along with a shadow.
std::string format_places(const std::list<lg::Place>& places) {
    std::ostringstream out;
    for (const auto& p : places) {
        out << "place";
        for (const auto& pr : p.presentations)
            out << " at=" << pr.position.x << ";" << pr.position.y << ";" << pr.level << ";" << pr.plane_index;
        if (!p.keys.empty()) {
            out << " keys=";
            bool first = true;
            for (const auto& k : p.keys.keys()) {
                out << (first ? "" : ",") << k;
                first = false;
            }
        }
        if (!p.fixed_obj_name.empty()) out << " fixed=" << p.fixed_obj_name;
        if (!p.shadow_name.empty())
            out << " shadow=" << p.shadow_name << " shadow_offset=" << p.shadow_offset.x << ";"
                      << p.shadow_offset.y;
        if (!p.bound_obj_id.empty()) out << " bound=" << p.bound_obj_id;
        std::string hidden;
        // Indices come out in rising order, e.g. "hidden=0,2".
        for (std::size_t i = 0; i < p.presentations.size(); ++i)
            if (!p.presentations[i].visible) hidden += (hidden.empty() ? "" : ",") + std::to_string(i);
        if (!hidden.empty()) out << " hidden=" << hidden;
        if (p.light_on) out << " light=1";
        out << "\n";
    }
    return out.str();
}

bool parse_places(std::istream& in, std::list<lg::Place>& places, std::string& error,
                  std::vector<PlaceLook>* looks) {
    // n counts every line, blank and comment ones too, so error line numbers match the text.
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        // Drops the carriage return of a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        // '#' starts a comment only as the first non-blank character; further on it is read as
        // part of a field.
        if (start == std::string::npos || line[start] == '#') continue;
        lg::Place place;
        PlaceLook look;
        std::string why;
        // Places parsed before the bad line stay appended when this fails.
        if (!parse_place_line(line.substr(start), place, why, &look)) {
            error = "line " + std::to_string(n) + ": " + why;
            return false;
        }
        places.push_back(place);
        // looks, when given, stays parallel to the places appended, one entry each.
        if (looks) looks->push_back(look);
    }
    return true;
}

}  // namespace tovre::varnok::core
