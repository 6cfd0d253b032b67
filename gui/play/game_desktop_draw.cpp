// The desktop's frame: the renderers pruned, updated and drawn by layer and
// depth (scene, lighting, interface, overlays), the separate-window veil,
// the differences mode's mirrored cursor and the debug overlays.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "gui/app/screen_system.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/place_renderer.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "logic/play_params.h"
#include "tovre/math/float_to_int.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

larkui::ConfigValueReadOnly<int> g_draw_screen_lx("screen/@lx", 800);
larkui::ConfigValueReadOnly<int> g_draw_screen_ly("screen/@ly", 600);
larkui::ConfigValueReadOnly<int> g_veil_alpha("draw/@dyn_obj_in_separate_window__dark_alpha", 150);
larkui::ConfigValueReadOnly<bool> g_draw_stats("debug/@draw_stats", false);
larkui::ConfigValueReadOnly<bool> g_draw_level_name("debug/@draw_level_name", false);
larkui::ConfigValueReadOnly<bool> g_draw_shapes("debug/@draw_shapes", false);
larkui::ConfigValueReadOnly<bool> g_draw_shapes_rects("debug/@draw_shapes_rects", false);

struct Entry {
    int layer;
    int depth;
    BasicRenderer* renderer;
};

// Runs of equal (layer, depth): every shadow of the run, then every draw.
template <class Before>
void draw_runs(Lark::Graphics& g, std::vector<Entry>::const_iterator begin, std::vector<Entry>::const_iterator end,
               Before&& before_draw) {
    for (auto run = begin; run != end;) {
        auto next = run;
        while (next != end && next->layer == run->layer && next->depth == run->depth) ++next;
        for (auto it = run; it != next; ++it) it->renderer->draw_shadow(g);
        for (auto it = run; it != next; ++it) {
            before_draw(*it->renderer);
            it->renderer->draw(g);
        }
        run = next;
    }
}

// A whole-pixel bound of a shape's rectangle, held to 0 .. limit: the
// overlay never walks more than the screen's pixels.
int32_t clamp_to(float v, int32_t limit) {
    if (!(v > 0.0f)) return 0;
    return v < float(limit) ? int32_t(v) : limit;
}

// Truncated toward zero, held to a million pixels either way.
int32_t whole(float v) {
    if (!(v > -1.0e6f)) return -1000000;
    return v < 1.0e6f ? int32_t(v) : 1000000;
}

// The debug overlay of the shapes: every takeable object's (and, in the
// editor, every place's) pixels that its shape holds, and the shapes'
// rectangles, in black.
void draw_shapes(Lark::Graphics& g, const lg::Game& game, const RendererList& renderers, bool pixels, bool rects) {
    const auto& catalogue = game.objs_data_manager();
    const int32_t lx = g_draw_screen_lx.value(), ly = g_draw_screen_ly.value();
    g.push_state();
    g.set_color(Lark::Color(0, 0, 0));
    for (const auto& r : renderers) {
        std::function<bool(const math::Point2f&)> contains;
        math::RectF box;
        std::string name;
        if (const auto obj = r->object().lock(); obj && obj->shape()) {
            const boost::shared_ptr<lg::Shape> shape = obj->shape();
            shape->bounds(box);
            contains = [shape](const math::Point2f& p) { return shape->contains(p); };
            name = obj->presentation_name();
        } else if (auto* place = dynamic_cast<PlaceRenderer*>(r.get())) {
            box = place->drawer().bounding_rect();
            contains = [place](const math::Point2f& p) { return place->drawer().contains(p); };
            name = place->image_name();
        } else {
            continue;
        }
        if (pixels && catalogue) {
            const auto pd = catalogue->find_presentation(name);
            if (pd && pd->takeable) {
                const int32_t x0 = clamp_to(box.left, lx), x1 = clamp_to(box.right, lx);
                const int32_t y0 = clamp_to(box.top, ly), y1 = clamp_to(box.bottom, ly);
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x)
                        if (contains({float(x), float(y)})) g.draw_line(x, y, x, y);
            }
        }
        if (rects) {
            const int32_t left = whole(box.left), top = whole(box.top);
            g.draw_rect(left, top, whole(box.right) - left, whole(box.bottom) - top);
        }
    }
    g.pop_state();
}

}  // namespace

void GameDesktop::Impl_::draw(Lark::Graphics& g) {
    ProfileScope scope("GameDesktop::Impl_::draw()");
    if (game.editor_mode() == 1) {
        g.push_state();
        g.set_color(Lark::Color(200, 200, 200));
        g.fill_rect(0, 0, g_draw_screen_lx.value(), g_draw_screen_ly.value());
        g.pop_state();
    }
    const float d = game.elapsed_time() - last_draw_time;

    // Renderer pass: expired renderers leave the list, the rest are updated.
    std::vector<Entry> entries;
    entries.reserve(renderers.size());
    const bool paused = game.is_paused();
    // A renderer may add renderers while it is updated: walk by index and
    // keep the ones it adds for the next frame.
    for (std::size_t i = 0; i < renderers.size();) {
        const std::shared_ptr<BasicRenderer> r = renderers[i];
        if (r->is_expired()) {
            renderers.erase(renderers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        r->update(d);
        if (r->is_expired()) {
            renderers.erase(std::find(renderers.begin(), renderers.end(), r));
            continue;
        }
        ++i;
        if (paused && !r->predicate()) continue;
        // In editor mode the level editor shows the plane it works on and
        // the planes behind it (and every overlay: a negative layer is a
        // large unsigned one); without an editor nothing of the level.
        if (game.editor_mode() == 1 &&
            !(editor && static_cast<unsigned>(r->layer()) >= editor->current_plane()))
            continue;
        entries.push_back({r->layer(), r->depth(), r.get()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer > b.layer;
        return a.depth < b.depth;
    });
    // The renderers drawn this frame stay alive even if one drops another.
    RendererList alive = renderers;

    const auto separate = game.dyn_obj_in_separate_window().lock();
    bool veiled = false;
    const auto scene_end =
        std::find_if(entries.cbegin(), entries.cend(), [](const Entry& e) { return e.layer < 0; });
    draw_runs(g, entries.cbegin(), scene_end, [&](BasicRenderer& r) {
        if (!separate) return;
        const auto obj = r.object().lock();
        if (!obj || obj.get() != static_cast<lg::MaterialObj*>(separate.get())) return;
        lighting.draw(g);
        g.push_state();
        g.set_color(Lark::Color(0, 0, 0, g_veil_alpha.value()));
        g.fill_rect(0, 0, control.dimensions().width, control.dimensions().height);
        g.pop_state();
        veiled = true;
    });
    if (editor) editor->draw_overlay(g);
    last_draw_time = game.elapsed_time();
    if (!veiled) lighting.draw(g);
    interface.draw(g, d, static_cast<float>(system.frame_time_ms()) * 0.001f);
    draw_runs(g, scene_end, entries.cend(), [](BasicRenderer&) {});

    // The differences mode's second cursor in the other window.
    if (game.level_marking().play_params().play_mode() == lg::PlayMode::search_differences &&
        game.editor_mode() == 0 && normal_mode && control.is_on_top_screen()) {
        const math::Point2f cursor = control.cursor_position();
        if (mirror_cursor.in_window(cursor)) {
            const math::Point2f m = mirror_cursor.mirrored_point(cursor);
            CursorManager& cursors = system.cursor_manager();
            if (const auto data = cursors.cursor_data(); data && data->image) {
                const auto hot = cursors.hot_spot();
                g.draw_image(data->image.get(), tovre::math::saturating_int<int32_t>(std::trunc(double(m.x)) - hot.x),
                             tovre::math::saturating_int<int32_t>(std::trunc(double(m.y)) - hot.y));
            }
        }
    }

    larkui::Skin* skin = larkui::Skin::primary();
    Lark::Font* debug_font = skin ? skin->find_font("DebugFont") : nullptr;
    if (debug_font && g_draw_stats.value()) {
        g.push_state();
        g.set_font(debug_font);
        g.set_color(Lark::Color(255, 255, 255));
        g.draw_string("Lifes: " + std::to_string(game.lives()), 30, 100);
        g.draw_string("Points: " + std::to_string(game.counter()), 30, 120);
        g.pop_state();
    }
    if (g_draw_shapes.value() || g_draw_shapes_rects.value())
        draw_shapes(g, game, renderers, g_draw_shapes.value(), g_draw_shapes_rects.value());
    if (debug_font && g_draw_level_name.value()) {
        g.push_state();
        g.set_font(debug_font);
        g.set_color(Lark::Color(255, 255, 255));
        g.draw_string(level_info.name, 0, 20);
        g.pop_state();
    }
}

}  // namespace tovre::varnok::gui
