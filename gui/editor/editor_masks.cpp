// Mask objects (a copy of part of another place's picture, shaped with a
// soft brush) and the drawing order of the places ("/obj_up",
// "/obj_down").
#include <cmath>
#include <boost/make_shared.hpp>
#include <optional>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/editor/editor_interface.h"
#include "gui/editor/slidebar_with_edit.h"
#include "gui/play/game_desktop.h"
#include "larkui/widget_wrappers.h"
#include "logic/data/objs_data_reader.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/objs_data.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

// Builds a square kernel of pixel offsets from -r to r in both axes, each with an alpha value.
// Pixels within h - 4 of the centre get 255, pixels in the outer 4-pixel ring fade toward 0, and
// pixels beyond h get 0. Every offset is kept, so the kernel always has (2r + 1) squared entries.
std::vector<EditorInterface::BrushElement> EditorInterface::brush(float size) {
    const double h = double(size) * 0.5;
    // For a positive size, r is one more than the whole part of h, so the square always covers the
    // whole disc. For example, size 11 gives h 5.5 and r 6, which makes a 13 by 13 kernel.
    const int r = 1 - static_cast<int>(std::trunc(-h));
    std::vector<BrushElement> out;
    out.reserve(static_cast<std::size_t>((2 * r + 1) * (2 * r + 1)));
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            const double d = std::sqrt(double(i * i + j * j));
            int value = 0;
            // When h is below 4, h - 4 is negative and no pixel reaches 255. Even the centre then
            // falls in the fading ring: h 2 gives the centre k 0.5 and value 191.
            if (d > h)
                value = 0;
            else if (d <= h - 4.0)
                value = 255;
            else {
                // Within the ring, k runs from 0 at the inner edge to 1 at h, and the value falls
                // with 1 - k squared. For example, h 5.5 and d 3.5 give k 0.5 and value trunc(0.75
                // * 255) = 191.
                const double k = (d - (h - 4.0)) * 0.25;
                value = static_cast<int>(std::trunc((1.0 - k * k) * 255.0));
            }
            out.push_back({i, j, value});
        }
    return out;
}

// Previews the current brush at the mouse as one-pixel white rectangles carrying the kernel's
// alpha. The state push and pop keep the colour changes from leaking into later drawing.
void EditorInterface::draw_brush(Lark::Graphics& g) {
    const larkui::IntPoint at = desktop_.mouse_position();
    g.push_state();
    for (const BrushElement& e : brush(slider("/brush_size")->value())) {
        g.set_color(Lark::Color(255, 255, 255, e.value));
        g.draw_rect(at.x + e.dx, at.y + e.dy, 1, 1);
    }
    g.pop_state();
}

// Paints the selected place's mask along the straight stroke from the last recorded cursor to the
// current mouse position. It only acts in editor mode 1 and the mask-editing mode, with a
// selection and a held button, and not over the panel.
void EditorInterface::paint_mask() {
    lg::Game& game = desktop_.game();
    if (game.editor_mode() != 1 || mode_ != mode_mask_edit || !has_selection()) return;
    if (!left_held_ && !right_held_) return;
    if (cursor_over_panel()) return;
    core::ObjsDataReader& reader = desktop_.session().objs_data_reader();
    // The mask is looked up by the selected place's object name, which choose_mask_source sets to
    // the mask's own name.
    const core::MaskPtr mask = reader.find_mask(selected_->fixed_obj_name);
    if (!mask) return;
    const lg::ObjsDataManager manager = reader.manager();
    const larkui::IntPoint now = desktop_.mouse_position();
    const Point2f last{float(last_cursor_x_), float(last_cursor_y_)};
    const Point2f d{float(now.x - last_cursor_x_), float(now.y - last_cursor_y_)};
    const float len = math::length(d);
    // With a zero-length stroke, u is the zero vector, and the loop below stamps once at the last
    // cursor position.
    const Point2f u = len > 0.0f ? Point2f{d.x / len, d.y / len} : Point2f{0.0f, 0.0f};
    const std::vector<BrushElement> kernel = brush(slider("/brush_size")->value());
    const lg::Plane* plane = game.plane(static_cast<int32_t>(current_plane_));
    // Stamps at every whole step along the stroke and once at its end, because min clamps the last
    // step to len. For example, len 2.5 gives t 0, 1, 2, 3 and stamps at distances 0, 1, 2 and
    // 2.5.
    for (int t = 0; float(t) < len + 1.0f; ++t) {
        const Point2f q0 = last + u * std::min(float(t), len);
        // The stamp centre is truncated to whole pixels, so the kernel offsets land on the pixel
        // grid before conversion.
        const int qx = static_cast<int>(q0.x), qy = static_cast<int>(q0.y);
        for (const BrushElement& e : kernel) {
            Point2f p{float(qx + e.dx), float(qy + e.dy)};
            // Each screen pixel goes into window 0's coordinates, then into the current plane's
            // coordinates, before it is painted.
            if (game.has_window(0)) p = game.window(0).to_window(p);
            if (plane) p = plane->to_plane(p);
            const auto x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y);
            // The left button paints the kernel value into channel 0, and the right button paints
            // its inverse (255 - value) into channel 1. Both are painted when both buttons are
            // held.
            if (left_held_) mask->paint(manager, x, y, static_cast<uint8_t>(e.value), 0);
            if (right_held_) mask->paint(manager, x, y, static_cast<uint8_t>(255 - e.value), 1);
        }
    }
}

// Makes the place nearest the cursor the picture source of a new mask for the selected place. It
// returns early when there is no such place, no object data, or no registered presentation for the
// source image.
void EditorInterface::choose_mask_source() {
    const PlaceIt src = nearest_place();
    if (src == places().end() || !has_selection()) return;
    const auto& catalogue = desktop_.game().objs_data_manager();
    const auto data = catalogue ? catalogue->find_obj_data(src->fixed_obj_name) : nullptr;
    if (!data) return;
    const std::string& source = object_data_image_name(*data);
    if (source.empty() || !catalogue->has_presentation(source)) return;
    core::ObjsDataReader& reader = desktop_.session().objs_data_reader();
    // Any mask already registered under the selected place's name is removed before the new one is
    // built.
    if (reader.find_mask(selected_->fixed_obj_name)) reader.remove_mask(selected_->fixed_obj_name);
    const lg::ObjPresentation* at = current_presentation(*selected_);
    const lg::ObjPresentation* from = current_presentation(*src);
    if (!at || !from) return;
    // The new mask gets a unique name derived from the source image's name. It holds the selected
    // place's position, the source image's name and the source place's position.
    auto mask = boost::make_shared<core::MaskData>(reader.unique_mask_name(source), at->position, source,
                                                   from->position);
    // A mask that fails to attach to the reader is dropped without being registered.
    if (!mask->attach(&reader)) return;
    mask->expand();
    reader.add_mask(mask);
    // Renaming the place to the mask's name is what lets paint_mask find this mask afterwards.
    selected_->fixed_obj_name = mask->name();
}

// ---------------------------------------------------------------------------
// Drawing order

namespace {

// The plane box of a presentation drawn with the picture of a presentation
// name; refits the presentation's image parameters to that picture. None
// when the name or its picture is missing.
std::optional<math::RectF> box_of(GameDesktop& desktop, const std::string& name, lg::ObjPresentation& p) {
    const auto& catalogue = desktop.game().objs_data_manager();
    const auto pd = catalogue ? catalogue->find_presentation(name) : nullptr;
    if (!pd) return std::nullopt;
    const auto image = desktop.image_cache().object_image(name);
    if (!image || image->get_width() <= 0 || image->get_height() <= 0) return std::nullopt;
    const float w = float(image->get_width()), h = float(image->get_height());
    // The junction point becomes the pivot as a fraction of the picture's size. For example, a
    // junction at (32, 64) in a 64 by 128 picture gives (0.5, 0.5).
    const Point2f pivot{pd->junction_point.x / w, pd->junction_point.y / h};
    lg::ObjDrawingParams& d = p.drawing_params;
    d.set_size_and_pivot({w, h}, pivot);
    // The box spans the extremes of the four quad corners, so a tilted or skewed quad still fits
    // inside it.
    float min_x = d.corner(0).x, max_x = min_x, min_y = d.corner(0).y, max_y = min_y;
    for (int i = 1; i < 4; ++i) {
        min_x = std::min(min_x, d.corner(i).x);
        max_x = std::max(max_x, d.corner(i).x);
        min_y = std::min(min_y, d.corner(i).y);
        max_y = std::max(max_y, d.corner(i).y);
    }
    // Subtracting the mapped pivot from the position gives the offset at which the quad corners
    // sit in the plane.
    const Point2f a = d.map_point(pivot, w, h);
    const float x = p.position.x - a.x, y = p.position.y - a.y;
    return math::RectF{x + min_x, y + min_y, x + max_x, y + max_y};
}

// The comparisons are strict, so boxes that only touch along an edge do not count as overlapping.
bool overlap(const math::RectF& a, const math::RectF& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

}  // namespace

void EditorInterface::raise_place() { move_in_order(true); }
void EditorInterface::lower_place() { move_in_order(false); }

// Moves the selected place one step past the nearest overlapping presentation in the chosen
// direction. Only presentations on the current plane count, from both dynamic-object states and
// other places. Everything at or beyond the new level is shifted one further in that direction to
// make room.
void EditorInterface::move_in_order(bool up) {
    // The undo state is recorded first, even when the checks below then return without a change.
    document_.save_state();
    if (!has_selection() || selected_->fixed_obj_name.empty()) return;
    lg::Game& game = desktop_.game();
    const auto& catalogue = game.objs_data_manager();
    const auto data = catalogue ? catalogue->find_obj_data(selected_->fixed_obj_name) : nullptr;
    lg::ObjPresentation* own = current_presentation(*selected_);
    if (!data || !own) return;
    const auto plane = static_cast<int32_t>(current_plane_);
    const int32_t level = own->level;
    // This sentinel stays in best when nothing overlaps, and the method then returns unchanged.
    const int32_t none = up ? 2000000000 : -2000000000;
    int32_t best = none;
    const std::vector<std::string> own_names = data->presentation_names();
    auto overlaps = [&](const std::vector<std::string>& names, lg::ObjPresentation& other) {
        for (const std::string& mine : own_names) {
            const auto a = box_of(desktop_, mine, *own);
            if (!a) continue;
            for (const std::string& theirs : names) {
                const auto b = box_of(desktop_, theirs, other);
                if (b && overlap(*a, *b)) return true;
            }
        }
        return false;
    };
    // When moving up, candidates lie from the own level up to, but not including, the current
    // best, so best ends as the lowest overlapping level at or above the own level. Moving down
    // mirrors this. Example: own level 5, with overlaps at 7 and 9, gives best 7 and c 8. Then 9
    // becomes 10, and the place takes 8.
    auto candidate = [&](int32_t l) { return up ? (l >= level && l < best) : (l > best && l <= level); };
    auto& records = game.level_marking().dyn_objs();
    for (auto& record : records)
        for (auto& st : record.states)
            if (st.presentation.plane_index == plane && candidate(st.presentation.level) &&
                overlaps({st.file_name}, st.presentation))
                best = st.presentation.level;
    for (auto it = places().begin(); it != places().end(); ++it) {
        if (it == selected_) continue;
        const auto other = catalogue->find_obj_data(it->fixed_obj_name);
        if (!other) continue;
        const std::vector<std::string> names = other->presentation_names();
        for (lg::ObjPresentation& p : it->presentations)
            if (p.plane_index == plane && candidate(p.level) && overlaps(names, p)) best = p.level;
    }
    if (best == none) return;
    const int32_t c = up ? best + 1 : best - 1;
    const int32_t shift = up ? 1 : -1;
    auto moves = [&](int32_t l) { return up ? l >= c : l <= c; };
    for (std::size_t n = 0; n < records.size(); ++n) {
        auto& states = records[n].states;
        // records and the game's dynamic objects are matched by index, so the live object's state
        // level follows each shifted record.
        const auto live = game.nth_dyn_obj(static_cast<int32_t>(n)).lock();
        for (std::size_t s = 0; s < states.size(); ++s) {
            lg::ObjPresentation& p = states[s].presentation;
            if (p.plane_index != plane || !moves(p.level)) continue;
            p.level += shift;
            if (live) live->set_state_level(static_cast<int32_t>(s), p.level);
        }
    }
    for (auto it = places().begin(); it != places().end(); ++it) {
        // Places with an empty object name are not shifted.
        if (it == selected_ || it->fixed_obj_name.empty()) continue;
        for (lg::ObjPresentation& p : it->presentations)
            if (p.plane_index == plane && moves(p.level)) p.level += shift;
    }
    own->level = c;
    // The level edit box is updated so it shows the new level.
    if (larkui::EditBox* box = edit_box("/level")) box->set_text(std::to_string(c));
}

}  // namespace tovre::varnok::gui
