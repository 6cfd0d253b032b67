/*
 * Keeps the darkening layer drawn over a dark level: a copy of the level's darkening picture, or
 * in software mode of the skin's software darkening picture. Every burning light-source object and
 * every added light point cuts a light into it, and it is rebuilt when the lights, their positions
 * or the software setting change. At draw time a torch at the mouse is added while the game runs
 * and the inventory holds one. In software mode a light clears the layer's alpha where its pixel
 * is bright enough; otherwise the light is drawn onto the layer. Without a level darkening picture
 * from set_darkening_image, rebuilding and drawing do nothing.
 */
#include "gui/play/lighting.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/game_files.h"
#include "gui/play/level_info.h"
#include "gui/play/play_context.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "logic/game.h"
#include "logic/obj.h"
#include "logic/objs_data.h"
#include "logic/services.h"
#include "platform/fs.h"
#include "tovre/file.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

larkui::ConfigValueReadOnly<int> g_threshold("Lighting/@software_lighting_color_threshold", 30);
larkui::ConfigValueReadOnly<int> g_screen_lx("screen/@lx", 800);
larkui::ConfigValueReadOnly<int> g_screen_ly("screen/@ly", 600);

const char* const kSoftwareDarkening = "data//Gui//Images//darkening_software";
const char* const kLightSource = "gui//images//LightSource";

// Read from the user config on each call, so draw notices a change of the 3D acceleration setting
// while playing.
bool software_setting() { return !larkui::user_config().get_bool("screen/@acceleration_3d", false); }

boost::shared_ptr<Lark::MemoryImage> skin_image(const std::string& path) {
    larkui::Skin* skin = larkui::Skin::primary();
    // A missing skin or an empty path gives a null picture; for the level darkening this leaves
    // lighting off.
    if (!skin || path.empty()) return {};
    return skin->image_ptr(path, true);
}

// An independent copy with an alpha channel.
boost::shared_ptr<Lark::MemoryImage> copy_of(const Lark::MemoryImage& source) {
    auto copy = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage(source));
    copy->set_image_mode(true, true);
    return copy;
}

// Whether a software light's pixel opens the layer: its grey at least the threshold.
bool opens(uint32_t s, int threshold) {
    // Average of the three low bytes; e.g. 0x3C, 0x1E and 0x00 give (60 + 30 + 0) / 3 = 30, which
    // opens at the default threshold of 30.
    const int grey =
        (static_cast<int>((s >> 16) & 0xff) + static_cast<int>((s >> 8) & 0xff) + static_cast<int>(s & 0xff)) / 3;
    return grey >= threshold;
}

void copy_pixels(Lark::MemoryImage& target, Lark::MemoryImage& source) {
    // The source's size is taken too, so the layer follows the source picture rather than keeping
    // its own first size.
    target.set_bits(source.get_bits(), source.get_width(), source.get_height());
    target.set_image_mode(true, true);
}

}  // namespace

Lighting::Lighting(PlayContext& context) : context_(context), software_(software_setting()) {
    software_darkening_ = skin_image(kSoftwareDarkening);
}

Lighting::~Lighting() = default;

void Lighting::set_darkening_image(const std::string& path) {
    level_darkening_ = skin_image(path);
    // Everything tied to the previous level is dropped first; shown_ is cleared so it cannot point
    // into a released layer.
    layer_.reset();
    torch_layer_.reset();
    torch_light_.reset();
    torch_layer_stale_ = false;
    shown_ = nullptr;
    if (level_darkening_) {
        // Two independent copies: rebuild writes lights into layer_, and the torch is cut into
        // torch_layer_ each frame without touching layer_.
        layer_ = copy_of(*level_darkening_);
        torch_layer_ = copy_of(*level_darkening_);
    }
}

boost::shared_ptr<Lark::MemoryImage> Lighting::image(const std::string& relative) {
    try {
        // A picture that fails to load gives null instead of an exception, which callers treat as
        // no light.
        return images_.skin_image(data_path(relative));
    } catch (const std::exception&) {
        return {};
    }
}

const lg::PresentationData* Lighting::burning(const boost::shared_ptr<lg::MaterialObj>& obj) const {
    lg::Game& game = context_.game();
    if (!obj || !obj->light_on() || !game.objs_data_manager()) return nullptr;
    const std::string name = obj->presentation_name();
    if (!game.objs_data_manager()->has_presentation(name)) return nullptr;
    const auto data = game.objs_data_manager()->find_presentation(name);
    // Null unless the object is lit and its presentation data is a light source; rebuild and
    // lights_moved skip such objects.
    return data && data->light_source ? data.get() : nullptr;
}

void Lighting::on_init_game_objs() {
    ProfileScope scope("Lighting::on_init_game_objs()");
    // Without a darkening picture the light list is left as it is.
    if (!level_darkening_) return;
    lights_.clear();
    lg::Game& game = context_.game();
    const auto manager = game.objs_data_manager();
    for (const auto& o : game.objects()) {
        const auto obj = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        if (!obj || !manager || !manager->has_presentation(obj->presentation_name())) continue;
        const auto data = manager->find_presentation(obj->presentation_name());
        // Every light-source object is kept whether lit or not; burning decides at each rebuild
        // whether it casts light, so lighting one later needs no new entry.
        if (data && data->light_source) lights_.push_back({obj, 0, 0});
    }
    rebuild();
}

void Lighting::on_light_source_change(const boost::weak_ptr<lg::MaterialObj>& obj) {
    if (!level_darkening_) return;
    const auto locked = obj.lock();
    // Compared by the object behind the weak pointer, so a known light is not added twice; an
    // expired pointer is never added but still triggers a rebuild.
    const bool known = std::any_of(lights_.begin(), lights_.end(), [&](const Light& l) {
        const auto o = l.obj.lock();
        return o && o == locked;
    });
    if (!known && locked) lights_.push_back({obj, 0, 0});
    rebuild();
}

void Lighting::add_light_point(math::Point2<int> p) {
    light_points_.push_back(p);
    rebuild();
}

void Lighting::remove_light_point(math::Point2<int> p) {
    const auto it = std::find_if(light_points_.begin(), light_points_.end(),
                                 [&](const math::Point2<int>& q) { return q.x == p.x && q.y == p.y; });
    if (it != light_points_.end()) light_points_.erase(it);
    // Only the first equal point is removed, so a point added twice needs two removals.
    rebuild();
}

bool Lighting::light_of(const lg::MaterialObj& obj, const lg::PresentationData& data,
                        boost::shared_ptr<Lark::MemoryImage>& light, math::Point2<int>& at) {
    const lg::ObjPresentation& p = obj.presentation();
    // Names from the object data go below the data folder: none may leave it.
    if (!p.image_name().empty()) {
        // The presentation's own light picture is placed at the screen origin, with no placement
        // from the fire point.
        if (!is_safe_path_name(p.image_name())) return false;
        light = image("gui//lightings//" + p.image_name());
        at = {0, 0};
        return light != nullptr;
    }
    const lg::PresentationData::LightSource& source = *data.light_source;
    if (!is_safe_path_name(source.lighting_image)) return false;
    const std::string path = "gui//" + source.lighting_image;
    light = image(path);
    if (!light) {
        static const LogChannel lighting_error_log("Varnok.Lighting", log_error);
        lighting_error_log.entry() << "Could not load light_source for presentation name: " << obj.presentation_name()
                                   << " image_fname = " << platform::fs::normalize_separators(data_path(path))
                                   << std::endl;
        at = {0, 0};
        return false;
    }
    // The flame point where the object's picture, as drawn (turned, warped,
    // scaled), puts it on screen; then the flame's lighting centre.
    const float k = p.drawing_params.scale;
    // Example: fire point on screen at (400, 300), scale 2, lighting centre (10, 5) and junction
    // point (4, 5) give c = (412, 300); a 200 by 100 light then lands at (312, 250).
    math::Point2f c = obj.shape() ? obj.shape()->image_to_screen(source.fire_point) : math::Point2f{};
    if (const auto manager = context_.game().objs_data_manager();
        manager && manager->has_presentation(source.fire_presentation)) {
        const auto flame = manager->find_presentation(source.fire_presentation);
        if (flame && flame->lighting_center) {
            c.x += k * (flame->lighting_center->x - flame->junction_point.x);
            c.y += k * (flame->lighting_center->y - flame->junction_point.y);
        }
    }
    const Lark::IntRect cel = light->get_cel_rect(0);
    at = {static_cast<int>(c.x) - cel.width / 2, static_cast<int>(c.y) - cel.height / 2};
    return true;
}

void Lighting::apply_light(Lark::MemoryImage& target, Lark::MemoryImage& light, int x, int y, bool software) {
    const Lark::IntRect cel = light.get_cel_rect(0);
    const int left = std::max(x, 0), top = std::max(y, 0);
    // Clipped to the configured screen, not to the target; e.g. x = -10 with a 100-wide light
    // covers columns 0 to 90, read from the light starting at cel.x + 10.
    const int right = std::min(x + cel.width, g_screen_lx.value());
    const int bottom = std::min(y + cel.height, g_screen_ly.value());
    if (right <= left || bottom <= top) return;
    if (!software) {
        // Hardware path: the clipped part of the light's first cel is drawn onto the layer.
        target.draw_image(&light, left, top,
                          Lark::IntRect(cel.x + left - x, cel.y + top - y, right - left, bottom - top),
                          Lark::Color(255, 255, 255, 255), 1);
        return;
    }
    ProfileScope scope("apply_torch_to_alpha");
    uint32_t* to = target.get_bits();
    const uint32_t* from = light.get_bits();
    if (!to || !from) return;
    const int tw = target.get_width(), th = target.get_height(), lw = light.get_width();
    const int threshold = g_threshold.value();
    // The software path also clips to the target's own size, since it writes into its pixel buffer
    // directly.
    const int r = std::min(right, tw), b = std::min(bottom, th);
    for (int j = top; j < b; ++j) {
        // src is offset so that src[i], with i a screen column, is the light's pixel for that
        // column.
        const uint32_t* src = from + static_cast<std::ptrdiff_t>(cel.y + j - y) * lw + (cel.x - x);
        uint32_t* dst = to + static_cast<std::ptrdiff_t>(j) * tw;
        // An opened pixel keeps its colour and has its top byte, the alpha, zeroed, so the
        // darkening is see-through there.
        for (int i = left; i < r; ++i)
            if (opens(src[i], threshold)) dst[i] &= 0x00ffffffu;
    }
    target.bits_changed();
}

void Lighting::draw_with_software_light(Lark::Graphics& g, Lark::MemoryImage& layer, Lark::MemoryImage& light, int x,
                                        int y) {
    const int w = layer.get_width(), h = layer.get_height();
    const uint32_t* from = layer.get_bits();
    // The rectangle apply_light would change (the screen's and the layer's).
    const Lark::IntRect cel = light.get_cel_rect(0);
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min({x + cel.width, g_screen_lx.value(), w});
    const int bottom = std::min({y + cel.height, g_screen_ly.value(), h});
    const uint32_t* lp = light.get_bits();
    // With no pixels or nothing to open, the whole layer is drawn as it is.
    if (!from || !lp || right <= left || bottom <= top) {
        g.draw_image(&layer, 0, 0);
        return;
    }
    const int lw = light.get_width(), threshold = g_threshold.value();
    auto part = [&](int px, int py, int pw_, int ph_) {
        if (pw_ > 0 && ph_ > 0) g.draw_image_part(&layer, px, py, Lark::IntRect(px, py, pw_, ph_));
    };
    // Every pixel of the layer drawn once, but those the light opens: the
    // bands above and below the light's rectangle whole, its rows in the
    // runs between opened pixels (an opened pixel would leave the frame as
    // it is).
    part(0, 0, w, top);
    for (int j = top; j < bottom; ++j) {
        const uint32_t* src = lp + static_cast<std::ptrdiff_t>(cel.y + j - y) * lw + (cel.x - x);
        int start = 0;
        // Example: a light over columns 10 to 19 that opens 12 and 13 draws the row as columns 0
        // to 11, skips the empty run at 13, then draws 14 to the end.
        for (int i = left; i < right; ++i) {
            if (opens(src[i], threshold)) {
                part(start, j, i - start, 1);
                start = i + 1;
            }
        }
        part(start, j, w - start, 1);
    }
    part(0, bottom, w, h - bottom);
}

Lark::MemoryImage* Lighting::shown() {
    // When draw left the torch to draw_with_software_light, torch_layer_ is built only here, on
    // the first ask after that draw, so a caller still gets a layer with the torch cut in.
    if (torch_layer_stale_ && shown_ == torch_layer_.get() && torch_light_) {
        copy_pixels(*torch_layer_, *layer_);
        apply_light(*torch_layer_, *torch_light_, torch_at_.x, torch_at_.y, true);
    }
    // Cleared whether built or not, so later calls before the next draw reuse the built layer.
    torch_layer_stale_ = false;
    return shown_;
}

void Lighting::rebuild() {
    if (!level_darkening_ || !layer_) return;
    // The software setting chooses which darkening picture the layer starts from; it is copied
    // anew on each rebuild.
    Lark::MemoryImage* source = software_ ? software_darkening_.get() : level_darkening_.get();
    // Without its source picture the layer stays as it is.
    if (!source || !source->get_bits()) return;
    copy_pixels(*layer_, *source);
    for (Light& l : lights_) {
        const auto obj = l.obj.lock();
        const lg::PresentationData* data = burning(obj);
        if (!data) continue;
        boost::shared_ptr<Lark::MemoryImage> light;
        math::Point2<int> at;
        const bool ok = light_of(*obj, *data, light, at);
        // Positions are stored even when the light fails, so lights_moved compares against the
        // last computed spot instead of rebuilding every frame.
        l.x = at.x;
        l.y = at.y;
        if (ok) apply_light(*layer_, *light, at.x, at.y, software_);
    }
    if (!light_points_.empty()) {
        // Light points share the torch's light picture, each centred on its point.
        const auto light = image(kLightSource);
        if (light) {
            const Lark::IntRect cel = light->get_cel_rect(0);
            for (const math::Point2<int>& p : light_points_)
                apply_light(*layer_, *light, p.x - cel.width / 2, p.y - cel.height / 2, software_);
        }
    }
}

bool Lighting::lights_moved() {
    for (const Light& l : lights_) {
        const auto obj = l.obj.lock();
        const lg::PresentationData* data = burning(obj);
        if (!data) continue;
        boost::shared_ptr<Lark::MemoryImage> light;
        math::Point2<int> at;
        light_of(*obj, *data, light, at);
        // Lights not burning are skipped, so only a moved burning light forces a rebuild.
        if (at.x != l.x || at.y != l.y) return true;
    }
    return false;
}

void Lighting::draw(Lark::Graphics& g) {
    ProfileScope scope("Lighting::draw");
    // shown_ stays null until this frame's layer is chosen, so shown() answers null when nothing
    // is drawn.
    shown_ = nullptr;
    if (!level_darkening_ || !layer_) return;
    const bool software = software_setting();
    // A changed setting rebuilds from the other darkening picture; otherwise only moved lights
    // cause a rebuild.
    if (software != software_) {
        software_ = software;
        rebuild();
    } else if (lights_moved()) {
        rebuild();
    }
    lg::Game& game = context_.game();
    Lark::MemoryImage* show = layer_.get();
    torch_layer_stale_ = false;
    torch_light_.reset();
    // In software at whole pixels the layer is drawn round the torch's
    // opening (draw_with_software_light); else the torch is cut into a copy.
    const bool torch_in_part = software_ && g.scale_x == 1.0f && g.scale_y == 1.0f;
    if (!game.is_paused() && game.inventory().has_item("torch")) {
        ProfileScope torch("apply torch");
        if (const auto light = image(kLightSource)) {
            const Lark::IntRect cel = light->get_cel_rect(0);
            const larkui::IntPoint m = context_.mouse_position();
            torch_at_ = {m.x - cel.width / 2, m.y - cel.height / 2};
            if (torch_in_part) {
                torch_light_ = light;
                torch_layer_stale_ = true;
            } else {
                // Otherwise the torch is cut into a fresh copy of the lit layer each frame, so
                // torches never pile up in layer_.
                copy_pixels(*torch_layer_, *layer_);
                apply_light(*torch_layer_, *light, torch_at_.x, torch_at_.y, software_);
            }
            show = torch_layer_.get();
        }
    }
    shown_ = show;
    ProfileScope drawing("draw lighting");
    // In software mode with the torch left for parting, the base layer is drawn around the torch's
    // opening instead of drawing the torch layer.
    if (software_) {
        if (torch_light_)
            draw_with_software_light(g, *layer_, *torch_light_, torch_at_.x, torch_at_.y);
        else
            g.draw_image(show, 0, 0);
    } else {
        const int32_t mode = g.get_draw_mode();
        // Draw mode 2 is set only for this draw; the previous mode is restored after it.
        g.set_draw_mode(2);
        g.draw_image(show, 0, 0);
        g.set_draw_mode(mode);
    }
}

}  // namespace tovre::varnok::gui
