// The editor's tools: modes, the mouse (selecting, creating, dragging
// places, their texture corners and shadows), deleting, copying and pasting
// drawing parameters, undo and redo, and the markers of the overlay.
#include <cmath>
#include <limits>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/images_cache.h"
#include "gui/editor/editor_interface.h"
#include "gui/editor/moveable_point.h"
#include "gui/play/game_desktop.h"
#include "gui/play/place_renderer.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/objs_data.h"
#include "tovre/exception.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

namespace {

// Sets the half-size of the red place markers, with a default of 3.
larkui::ConfigValueReadOnly<float> g_place_radius("editor/@place_radius", 3.0f);

// Picking never uses a radius below 6, so the default of 3 still picks within 6 pixels.
float pick_radius() { return std::max(g_place_radius.value(), 6.0f); }

// The drawing parameters copied with C, shared by every editor.
boost::shared_ptr<lg::ObjDrawingParams>& params_clipboard() {
    // A function-local static is shared by every editor in the process. It stays empty until the
    // first copy, and paste checks for that.
    static boost::shared_ptr<lg::ObjDrawingParams> clipboard;
    return clipboard;
}

// Converts to int only after clamping to plus or minus one million. NaN fails the first comparison
// and gives -1000000; for example, 2.5e6 gives 1000000.
int whole(float v) {
    if (!(v > -1.0e6f)) return -1000000;
    return v < 1.0e6f ? static_cast<int>(v) : 1000000;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

void MoveablePoint::move_to(const Point2f& cursor) {
    // The target keeps the handle at its grab offset from the cursor, so the handle does not jump
    // to the cursor. delta is the travel since the previous call.
    const Point2f delta = cursor - last_cursor_;
    move(cursor - grab_offset_, delta);
    last_cursor_ = cursor;
}

// Converts the screen target into the presentation's window coordinates when that window exists,
// then into its plane's coordinates, and stores the result as the position. The travel delta is
// not used.
void MoveablePoint_Place::move(const Point2f& target, const Point2f&) {
    auto* p = const_cast<lg::ObjPresentation*>(place_.current_presentation(game_));
    if (!p) return;
    Point2f q = target;
    if (game_.has_window(p->window_index)) q = game_.window(p->window_index).to_window(q);
    if (const lg::Plane* plane = game_.plane(p->plane_index)) q = plane->to_plane(q);
    p->position = q;
}

void MoveablePoint_TextureCorner::move(const Point2f&, const Point2f& delta) {
    auto* p = const_cast<lg::ObjPresentation*>(place_.current_presentation(game_));
    if (!p) return;
    lg::ObjDrawingParams& d = p->drawing_params;
    // Handles 4 to 7 move the edge from corner a to the next corner. For example, index 6 moves
    // the edge from corner 2 to corner 3, by the mouse travel projected on that edge line's unit
    // direction.
    if (index_ >= 4) {
        const int a = static_cast<int>(index_) - 4;
        const int b = (a + 1) % 4;
        const int e = lg::ObjDrawingParams::edge_between(a, b);
        const Point2f u = math::normalized(d.edge_line(e).dir);
        d.shift_edge(e, math::dot(u, delta));
        return;
    }
    const int c = static_cast<int>(index_);
    if (locked_ < 0) {
        const int prev = (c + 3) % 4, next = (c + 1) % 4;
        const Point2f u1 = math::normalized(d.corner(c) - d.corner(prev));
        const Point2f u2 = math::normalized(d.corner(c) - d.corner(next));
        // v and w are the lengths of the travel projected on each neighbouring edge's direction.
        // The first move whose projection reaches about one pixel (a squared length of at least
        // 0.97) locks the neighbour with the larger projection. That move itself changes nothing.
        const float v = std::fabs(math::dot(u1, delta));
        const float w = std::fabs(math::dot(u2, delta));
        if (v * v >= 0.97f || w * w >= 0.97f) locked_ = v > w ? prev : next;
        return;
    }
    // Once locked, the edge between the corner and its locked neighbour is tilted by the travel
    // projected on the direction from that neighbour to the corner.
    const Point2f u = math::normalized(d.corner(c) - d.corner(locked_));
    d.tilt_edge(lg::ObjDrawingParams::edge_between(c, locked_), math::dot(u, delta));
}

void EditorInterface::release_handle() { grabbed_.reset(); }

// Choosing the current mode again is a no-op. A real mode change drops any held handle.
void EditorInterface::set_mode(int mode) {
    if (mode == mode_) return;
    release_handle();
    mode_ = mode;
}

// ---------------------------------------------------------------------------
// Picking

EditorInterface::PlaceIt EditorInterface::nearest_place() {
    // Only the cursor over window 0 can pick anything. The cursor is converted to a point on the
    // current plane, and the place on that plane whose position is closest within the pick radius
    // wins. The comparison is on squared distances, and ties keep the earlier place.
    lg::Game& game = desktop_.game();
    const Point2f cursor = desktop_.cursor_position();
    if (game.window_at(cursor) != 0) return places().end();
    const Point2f q = plane_point_of_screen(cursor, 0, static_cast<int>(current_plane_));
    const float r = pick_radius();
    float best = std::numeric_limits<float>::infinity();
    PlaceIt found = places().end();
    for (auto it = places().begin(); it != places().end(); ++it) {
        if (!on_current_plane(*it)) continue;
        const float d = math::length_sq(current_presentation(*it)->position - q);
        if (d <= r * r && d < best) {
            best = d;
            found = it;
        }
    }
    return found;
}

// Finds the highest-level place on the current plane whose rendered picture contains the cursor. A
// later place replaces an earlier find only with a strictly higher level, so among equal levels
// the earlier place wins. A place on the current plane without a live renderer causes a runtime
// error.
EditorInterface::PlaceIt EditorInterface::selected_place_by_image() {
    lg::Game& game = desktop_.game();
    const Point2f cursor = desktop_.cursor_position();
    if (game.window_at(cursor) != 0) return places().end();
    PlaceIt found = places().end();
    for (auto it = places().begin(); it != places().end(); ++it) {
        const lg::ObjPresentation* p = current_presentation(*it);
        if (!p) continue;
        if (found != places().end() && !(p->level > current_presentation(*found)->level)) continue;
        if (!on_current_plane(*it)) continue;
        const auto entry = renderers_.find(&*it);
        if (entry == renderers_.end())
            throw_runtime_error_at(SourceLocation{".\\gui\\EditorInterface", 250,
                                                  "tovre::varnok::gui::`anonymous-namespace'::selected_place_by_image"},
                                   "Could not find renderer for place");
        const auto r = entry->second.lock();
        if (!r)
            throw_runtime_error_at(SourceLocation{".\\gui\\EditorInterface", 253,
                                                  "tovre::varnok::gui::`anonymous-namespace'::selected_place_by_image"},
                                   "PlaceRenderer expired");
        if (r->drawer().contains(cursor)) found = it;
    }
    return found;
}

// ---------------------------------------------------------------------------
// Clicks and presses

void EditorInterface::on_playfield_click() {
    lg::Game& game = desktop_.game();
    const Point2f cursor = desktop_.cursor_position();
    if (game.window_at(cursor) == 0) {
        // Select mode tries place markers first, and falls back to pictures under the cursor when
        // no marker is near.
        if (mode_ == mode_select) {
            PlaceIt p = nearest_place();
            if (p == places().end()) p = selected_place_by_image();
            if (p != places().end()) select_place(p);
        } else if (mode_ == mode_default) {
            const PlaceIt p = nearest_place();
            if (p != places().end())
                select_place(p);
            else
                create_place(plane_point_of_screen(cursor, 0, static_cast<int>(current_plane_)));
        } else if (mode_ == mode_mask_source_choosing && has_selection()) {
            choose_mask_source();
        }
    }
    // The editor keys work after a click into the scene.
    if (Lark::WidgetManager* manager = widget()->manager) manager->set_focus(nullptr);
}

// The new presentation goes one level above the highest presentation on the current plane, or to 0
// when there is none. For example, a highest level of 7 gives 8.
void EditorInterface::create_place(const Point2f& plane_point) {
    document_.save_state();
    lg::Game& game = desktop_.game();
    int32_t level = 0;
    const auto plane = static_cast<int32_t>(current_plane_);
    for (const auto& record : game.level_marking().dyn_objs())
        for (const auto& st : record.states)
            if (st.presentation.plane_index == plane) level = std::max(level, st.presentation.level + 1);
    for (const lg::Place& place : places())
        for (const lg::ObjPresentation& p : place.presentations)
            if (p.plane_index == plane) level = std::max(level, p.level + 1);
    const lg::ObjPresentation presentation(0, plane, plane_point, level, true);
    boost::shared_ptr<lg::DynamicObj> bound;
    // The new place is bound to the first dynamic object among the game objects near the cursor.
    // When no such object exists, the place is unbound.
    for (const auto& weak : game.objects_near(desktop_.cursor_position())) {
        const auto obj = boost::dynamic_pointer_cast<lg::DynamicObj>(weak.lock());
        if (obj) {
            bound = obj;
            break;
        }
    }
    places().push_back(bound ? lg::Place(*bound, presentation) : lg::Place(presentation));
    // A renderer is added before selecting, because image picking expects every place to have a
    // renderer.
    const PlaceIt added = std::prev(places().end());
    add_renderer_for(*added);
    select_place(added);
}

// Records the held button and an undo state, then tries to grab a handle. In texture-corner mode,
// corners and edge middles within 5 pixels are tested in order 0 to 3, with each corner before its
// edge middle, and the first hit wins.
void EditorInterface::on_left_press() {
    left_held_ = true;
    document_.save_state();
    if (desktop_.game().editor_mode() != 1 || !has_selection()) return;
    lg::Game& game = desktop_.game();
    const Point2f cursor = desktop_.cursor_position();
    const Point2f place_at = screen_position(*selected_);
    if (mode_ == mode_texture_corners) {
        const lg::ObjPresentation* p = current_presentation(*selected_);
        if (p) {
            const Point2f origin = place_at - texture_anchor(*selected_);
            const lg::ObjDrawingParams& d = p->drawing_params;
            for (unsigned i = 0; i < 4 && !grabbed_; ++i) {
                const Point2f corner = origin + d.corner(int(i));
                // The middle of the edge from corner i to corner i + 1 becomes handle i + 4, as
                // the handle class expects.
                const Point2f middle = origin + (d.corner(int(i)) + d.corner(int((i + 1) % 4))) * 0.5f;
                if (math::length_sq(cursor - corner) < 25.0f)
                    grabbed_.reset(new MoveablePoint_TextureCorner(game, *selected_, cursor - corner, cursor, i));
                else if (math::length_sq(cursor - middle) < 25.0f)
                    grabbed_.reset(
                        new MoveablePoint_TextureCorner(game, *selected_, cursor - middle, cursor, i + 4));
            }
        }
    }
    // When no texture handle was grabbed, the place itself is grabbed. In select mode the click
    // can be anywhere; in default and texture modes it must fall within the pick radius of the
    // marker.
    if ((mode_ == mode_default || mode_ == mode_texture_corners || mode_ == mode_select) && !grabbed_) {
        const float d = math::length_sq(cursor - place_at);
        const float r = pick_radius();
        if (mode_ == mode_select || d <= r * r)
            grabbed_.reset(new MoveablePoint_Place(game, *selected_, cursor - place_at, cursor));
    }
}

void EditorInterface::on_left_release() {
    left_held_ = false;
    release_handle();
}

void EditorInterface::on_right_press() {
    right_held_ = true;
    document_.save_state();
    shadow_drag_ = false;
    if (desktop_.game().editor_mode() != 1 || !has_selection()) return;
    const auto& catalogue = desktop_.game().objs_data_manager();
    if (!catalogue || !catalogue->has_shadow(selected_->shadow_name)) return;
    const auto shadow = catalogue->find_shadow(selected_->shadow_name);
    const auto image = desktop_.image_cache().shadow_image(selected_->shadow_name);
    if (!shadow || !image) return;
    // A shadow drag starts only when the cursor lies inside the shadow picture's rectangle. That
    // rectangle's top-left corner is the place's screen position, less the shadow's junction
    // point, plus the place's shadow offset. The offset and the cursor at the grab are kept for
    // the drag.
    const Point2f top_left = screen_position(*selected_) - shadow->junction_point + selected_->shadow_offset;
    const Point2f cursor = desktop_.cursor_position();
    if (cursor.x >= top_left.x && cursor.x < top_left.x + float(image->get_width()) && cursor.y >= top_left.y &&
        cursor.y < top_left.y + float(image->get_height())) {
        shadow_drag_ = true;
        shadow_grab_offset_ = selected_->shadow_offset;
        shadow_grab_cursor_ = cursor;
    }
}

void EditorInterface::on_right_release() {
    right_held_ = false;
    shadow_drag_ = false;
}

// ---------------------------------------------------------------------------
// Editing

void EditorInterface::delete_place() {
    document_.save_state();
    if (!has_selection()) return;
    // The renderer is detached, and its map entry, keyed by the place's address, is removed before
    // the place is erased. The held handle is dropped as well, because it refers to the place.
    const auto entry = renderers_.find(&*selected_);
    if (entry != renderers_.end()) {
        if (const auto r = entry->second.lock()) r->detach();
        renderers_.erase(entry);
    }
    release_handle();
    places().erase(selected_);
    select_place(places().end());
}

void EditorInterface::copy_drawing_params() {
    if (!has_selection()) return;
    // Copying stores a copy of the parameters and records no undo state, since the document does
    // not change.
    if (const lg::ObjPresentation* p = current_presentation(*selected_))
        params_clipboard().reset(new lg::ObjDrawingParams(p->drawing_params));
}

void EditorInterface::paste_drawing_params() {
    document_.save_state();
    if (!has_selection() || !params_clipboard()) return;
    if (lg::ObjPresentation* p = current_presentation(*selected_)) {
        p->drawing_params = *params_clipboard();
        select_place(selected_);
    }
}

void EditorInterface::undo() { step_history(true); }
void EditorInterface::redo() { step_history(false); }

// Does nothing when there is no step in that direction. Handles refer to places and renderers are
// keyed by place addresses, so the handle, the selection and all renderers are dropped before the
// document swaps its state. The renderers are rebuilt afterwards.
void EditorInterface::step_history(bool back) {
    if (!(back ? document_.can_undo() : document_.can_redo())) return;
    release_handle();
    select_place(places().end());
    remove_place_renderers();
    if (back)
        document_.undo_state();
    else
        document_.redo_state();
    selected_ = places().end();
    create_place_renderers();
}

// ---------------------------------------------------------------------------
// Markers

Point2f EditorInterface::texture_anchor(const lg::Place& place) {
    // Returns the pivot's offset within the drawn quad, measured on a single cel: the picture
    // height divided by num_rows, or by 1 when num_rows is not positive. For example, a picture
    // 256 high with 4 rows gives cels 64 high. It returns a zero vector when there is no
    // presentation or image.
    const lg::ObjPresentation* p = current_presentation(place);
    const ImageInfo info = object_image_info(place.fixed_obj_name);
    if (!p || !info) return {0.0f, 0.0f};
    const float w = float(info.image->get_width());
    const float h = float(info.image->get_height());
    const auto& catalogue = desktop_.game().objs_data_manager();
    const auto data = catalogue->find_obj_data(place.fixed_obj_name);
    const auto pd = catalogue->find_presentation(object_data_image_name(*data));
    const float cel_h = h / float(pd->num_rows > 0 ? pd->num_rows : 1);
    return p->drawing_params.map_point(info.pivot, w, cel_h);
}

void EditorInterface::draw_markers(Lark::Graphics& g) {
    const float r = g_place_radius.value();
    g.push_state();
    if (has_selection() && on_current_plane(*selected_)) {
        const Point2f s = screen_position(*selected_);
        g.set_color(Lark::Color(0, 0, 0));
        // The selected place gets a black outline 2 pixels outside its red square. For example, r
        // 3 gives a 10-pixel square starting 5 pixels left of and above the place.
        const int size = whole(2.0f * r + 4.0f);
        g.draw_rect(whole(s.x - r - 2.0f), whole(s.y - r - 2.0f), size, size);
    }
    g.set_color(Lark::Color(255, 0, 0));
    for (const lg::Place& place : places()) {
        if (!on_current_plane(place)) continue;
        const Point2f s = screen_position(place);
        const int size = whole(2.0f * r);
        g.fill_rect(whole(s.x - r), whole(s.y - r), size, size);
    }
    if (mode_ == mode_texture_corners && has_selection() && on_current_plane(*selected_)) {
        const lg::ObjPresentation* p = current_presentation(*selected_);
        const Point2f origin = screen_position(*selected_) - texture_anchor(*selected_);
        const lg::ObjDrawingParams& d = p->drawing_params;
        larkui::Skin* skin = larkui::Skin::primary();
        // Corner numbers are drawn only when the primary skin has a debug font.
        Lark::Font* font = skin ? skin->find_font("DebugFont") : nullptr;
        const Lark::Color edge_colours[4] = {Lark::Color(255, 255, 255), Lark::Color(255, 0, 0),
                                             Lark::Color(0, 255, 0), Lark::Color(0, 0, 255)};
        auto handle = [&](const Point2f& at) {
            g.set_color(Lark::Color(0, 0, 0));
            g.fill_rect(whole(at.x - 3.0f), whole(at.y - 3.0f), 6, 6);
            g.set_color(Lark::Color(255, 255, 255));
            g.fill_rect(whole(at.x - 1.0f), whole(at.y - 1.0f), 2, 2);
        };
        for (int i = 0; i < 4; ++i) {
            const Point2f c = origin + d.corner(i);
            handle(c);
            if (font) {
                g.set_font(font);
                g.draw_string(std::to_string(i), whole(c.x), whole(c.y));
            }
            const Point2f n = origin + d.corner((i + 1) % 4);
            // Each edge from corner i to corner i + 1 gets its own colour: white, red, green and
            // then blue.
            g.set_color(edge_colours[i]);
            g.draw_line(whole(c.x), whole(c.y), whole(n.x), whole(n.y));
            // This handle marks the middle of the edge from corner i - 1 to corner i.
            handle(origin + (d.corner((i + 3) % 4) + d.corner(i)) * 0.5f);
        }
    }
    g.pop_state();
}

}  // namespace tovre::varnok::gui
