/*
 * Reads and writes the level geometry records, and scrolls the parallax planes. Each record starts
 * with a version byte. A reader takes fields added in version 1 only from version-1 records and
 * otherwise resets them to their defaults. Each list reader first empties its output, then reads
 * the count and the records one at a time. It stops at the first record after which the stream is
 * bad, keeps every record before it and drops that one.
 */
#include "logic/planes.h"

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/io_helpers.h"
#include "tovre/factory.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::logic::Plane, "class tovre::varnok::logic::Plane");

namespace tovre::varnok::logic {

void LevelWindow::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write(s, x);
    io::write(s, y);
    io::write(s, w);
    io::write(s, h);
}

void LevelWindow::read(io::IStream& s) {
    // The version value is not used; every version has the same four floats.
    read_version(s);
    io::read(s, x);
    io::read(s, y);
    io::read(s, w);
    io::read(s, h);
}

void Plane::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write(s, x);
    io::write(s, y);
    io::write(s, w);
    io::write(s, h);
}

void Plane::read(io::IStream& s) {
    read_version(s);
    io::read(s, x);
    io::read(s, y);
    io::read(s, w);
    io::read(s, h);
}

void scroll_planes(std::vector<PlanePtr>& planes, float dx, int32_t lx_value) {
    if (planes.empty() || !planes.front()) return;
    const float lx = static_cast<float>(lx_value);
    Plane& p0 = *planes.front();
    // A first plane no wider than the screen has nothing to scroll (and
    // would divide the parallax factors by zero or a negative width).
    if (!(p0.w > lx)) return;
    // Clamped so that the first plane always covers the screen: x never goes above 0, and x + w
    // never goes below lx.
    float x = p0.x - dx;
    if (x > 0.0f) x = 0.0f;
    if (x + p0.w < lx) x = lx - p0.w;
    // Only the movement left after clamping is passed on, so all planes stop together at an edge.
    const float shift = p0.x - x;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        // A null plane is skipped but keeps its index, so every other plane still gets its own
        // factor.
        if (!planes[i]) continue;
        Plane& p = *planes[i];
        float factor = 1.0f;
        // With lx = 800 and a first plane 2000 wide, a 1400-wide plane gets (1400 - 800) / (2000 -
        // 800) = 0.5 and moves half as far; a plane no wider than the screen gets 0 and stays.
        if (i != 0) factor = p.w > lx ? (p.w - lx) / (p0.w - lx) : 0.0f;
        p.x -= factor * shift;
    }
}

void write_windows(io::OStream& s, const std::vector<LevelWindow>& windows) {
    io::write_byte(s, 0);
    io::write_count(s, windows.size());
    for (const auto& w : windows) w.write(s);
}

void read_windows(io::IStream& s, std::vector<LevelWindow>& windows) {
    windows.clear();
    read_version(s);
    int32_t count = 0;
    // 17 bytes is one window record: a version byte and four 4-byte floats.
    if (!io::read_count(s, count, 17)) return;
    for (int32_t i = 0; i < count && s.good(); ++i) {
        LevelWindow w;
        w.read(s);
        if (s.good()) windows.push_back(w);
    }
}

void ObjPresentation::write(io::OStream& s) const {
    // Version 1 adds the image name at the end.
    io::write_byte(s, 1);
    io::write(s, window_index);
    io::write(s, plane_index);
    write_point(s, position);
    io::write(s, level);
    io::write(s, visible);
    drawing_params.write(s);
    shadow_drawing_params.write(s);
    io::write(s, image_name_);
}

void ObjPresentation::read(io::IStream& s) {
    const uint8_t version = read_version(s);
    io::read(s, window_index);
    io::read(s, plane_index);
    read_point(s, position);
    io::read(s, level);
    io::read(s, visible);
    drawing_params.read(s);
    shadow_drawing_params.read(s);
    // Cleared so that a version-0 record does not keep a name left from an earlier read into the
    // same object.
    image_name_.clear();
    if (version >= 1) io::read(s, image_name_);
}

void write_presentations(io::OStream& s, const std::vector<ObjPresentation>& list) {
    // This list has no version byte, unlike the window and plane lists.
    io::write_count(s, list.size());
    for (const auto& p : list) p.write(s);
}

void read_presentations(io::IStream& s, std::vector<ObjPresentation>& list) {
    list.clear();
    int32_t count = 0;
    // The smallest presentation record: version 0 with two version-3
    // drawing-param records.
    if (!io::read_count(s, count, 1 + 4 + 4 + 8 + 4 + 1 + 2 * 74)) return;
    for (int32_t i = 0; i < count && s.good(); ++i) {
        ObjPresentation p;
        p.read(s);
        if (s.good()) list.push_back(p);
    }
}

Place::Place(const DynamicObj& obj, const ObjPresentation& p)
    : bound_obj_id(obj.id()), presentations(obj.states().empty() ? 1 : obj.states().size(), p) {}

const ObjPresentation* Place::current_presentation(const Game& game) const {
    if (presentations.empty()) return nullptr;
    if (bound_obj_id.empty()) return &presentations.front();
    const auto obj = game.find_dyn_obj(bound_obj_id).lock();
    if (!obj) return &presentations.front();
    const int32_t st = obj->current_state();
    // A negative state, or one past the end of the list, falls back to the first presentation.
    if (st < 0 || static_cast<std::size_t>(st) >= presentations.size()) return &presentations.front();
    return &presentations[static_cast<std::size_t>(st)];
}

void Place::write(io::OStream& s) const {
    // Version 1 adds light_on at the end.
    io::write_byte(s, 1);
    io::write(s, bound_obj_id);
    write_presentations(s, presentations);
    io::write(s, fixed_obj_name);
    io::write(s, shadow_name);
    write_point(s, shadow_offset);
    keys.write(s);
    io::write(s, light_on);
}

void write_places(io::OStream& s, std::list<Place>::const_iterator first, std::list<Place>::const_iterator last,
                  std::size_t count) {
    // The reader reads exactly this many records, so the caller must pass the length of [first,
    // last).
    io::write_count(s, count);
    if (!s.good()) return;
    for (; first != last; ++first) {
        first->write(s);
        if (!s.good()) return;
    }
}

void read_places(io::IStream& s, std::list<Place>& places) {
    places.clear();
    // The count is not checked against the bytes left: the places are read
    // one by one, and those before a damaged or missing one are kept. A list
    // allocates per place read, never for the count.
    int32_t count = 0;
    if (!io::read(s, count)) return;
    if (count == -2 && !io::read(s, count)) return;
    if (count == 0) return;
    Place place;
    // A count of -1 becomes 4294967295, so the loop then runs until the stream fails.
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        place.read(s);
        if (!s.good()) return;
        places.push_back(place);
    }
}

void Place::read(io::IStream& s) {
    const uint8_t version = read_version(s);
    io::read(s, bound_obj_id);
    read_presentations(s, presentations);
    io::read(s, fixed_obj_name);
    io::read(s, shadow_name);
    read_point(s, shadow_offset);
    keys.read(s);
    // Version-0 records get light_on false.
    light_on = false;
    if (version >= 1) io::read(s, light_on);
}

}  // namespace tovre::varnok::logic

#include "tovre/shared_ref.h"

namespace tovre::varnok::logic {

void write_planes(io::OStream& s, const std::vector<PlanePtr>& planes) {
    io::write_byte(s, 0);
    io::write_count(s, planes.size());
    for (const auto& p : planes) io::write_shared_ptr(s, p);
}

void read_planes(io::IStream& s, std::vector<PlanePtr>& planes) {
    planes.clear();
    // The version byte is read and not used.
    read_version(s);
    int32_t count = 0;
    if (!io::read_count(s, count, 8)) return;
    for (int32_t i = 0; i < count && s.good(); ++i) {
        PlanePtr p;
        io::read_shared_ptr(s, p);
        if (s.good()) planes.push_back(p);
    }
}

}  // namespace tovre::varnok::logic
