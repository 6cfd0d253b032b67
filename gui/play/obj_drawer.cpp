/*
 * Keeps one finished picture per object name in caches_ and draws it so that the presentation's
 * junction point lands on the given anchor. The picture is rebuilt through build_obj_picture only
 * when the drawing parameters differ from the cached ones or the presentation reports a painted
 * rectangle. draw records the cache it used and the top-left it drew at, and contains,
 * bounding_rect, visible_rect and image_to_screen answer from that record, so they are meaningful
 * only after a draw that had a built picture. The catalogue, reader and image cache come from the
 * desktop when one was given, else from the pointers passed in. The shadow has its own
 * single-entry cache keyed by name and parameters, and it is drawn through an animation spot.
 */
#include "gui/play/obj_drawer.h"

#include <algorithm>
#include <cmath>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/play/play_context.h"
#include "larkui/app.h"
#include "tovre/config/config_value.h"
#include "logic/data/mask_data.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/logic_config.h"
#include "logic/objs_data.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

namespace {

// Read at each draw; when on, a white frame is drawn round the opaque part of the picture.
larkui::ConfigValueReadOnly<bool> g_draw_visible_box("debug/@draw_image_visible_box", false);

// A screen coordinate as a whole pixel, truncated toward zero; positions
// far outside any screen are held at a bound instead of overflowing.
int32_t whole(float v) {
    // NaN fails every comparison, so this first test catches it and gives 0; for example -3.7
    // gives -3 and 2e10 gives 1000000000.
    if (!(v > -1.0e9f)) return v != v ? 0 : -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return int32_t(v);
}

// An alpha byte above 10 counts as a hit for contains and as a visible pixel for visible_rect, so
// faint fringes are ignored.
bool opaque(uint32_t argb) { return (argb >> 24) > 10; }

}  // namespace

ObjDrawer::ObjDrawer(PlayContext* desktop) : desktop_(desktop) {}

ObjDrawer::ObjDrawer(const lg::ObjsDataManager* catalogue, core::ObjsDataReader* reader, core::ImagesCache* images)
    : catalogue_(catalogue), reader_(reader), images_(images) {}

ObjDrawer::~ObjDrawer() = default;

// With a desktop, the game's catalogue is used and the directly given pointer is ignored; reader
// and images follow the same rule.
const lg::ObjsDataManager* ObjDrawer::catalogue() const {
    return desktop_ ? desktop_->game().objs_data_manager().get() : catalogue_;
}

core::ObjsDataReader* ObjDrawer::reader() const {
    return desktop_ ? &desktop_->objs_data_reader() : reader_;
}

core::ImagesCache* ObjDrawer::images() const { return desktop_ ? &desktop_->image_cache() : images_; }

ObjDrawer::CachePtr ObjDrawer::get_presentation_cache(const std::string& name, const ObjDrawingParams& params) {
    const lg::ObjsDataManager* manager = catalogue();
    if (!manager || !manager->has_presentation(name)) return {};
    const boost::shared_ptr<lg::PresentationData> data = manager->find_presentation(name);
    const InternedString key(name);
    // operator[] inserts an empty pointer for a new name, and that pointer is filled below, so
    // every name asked for that has presentation data keeps an entry.
    CachePtr& entry = caches_[key];
    if (entry) {
        const bool same = entry->parameters == params;
        // A painted rectangle (changed_rect not empty) forces a build even with the same
        // parameters; build_obj_picture then recolours only that rectangle and empties it.
        if (same && data->changed_rect.empty()) return entry;
        // Other parameters: the next colour pass covers the whole image.
        if (!same) entry->adjusted.reset();
    } else {
        entry.reset(new PresentationCache);
        entry->name = key;
    }
    core::ObjsDataReader* source = reader();
    const ImagePtr image = source ? source->load_object_image(name, true) : ImagePtr();
    if (!image) {
        // Nothing to draw for these parameters; other ones try again.
        entry->parameters = params;
        entry->adjusted.reset();
        entry->final_picture.reset();
        entry->contour.reset();
        return entry;
    }
    // changed_rect is passed by reference and emptied by the build, so the next call with the same
    // parameters returns the cache unchanged.
    build_obj_picture(*entry, *image, data->junction_point, data->changed_rect, params);
    return entry;
}

void ObjDrawer::draw(Lark::Graphics& g, const std::string& name, const Point2f& anchor,
                     const ObjDrawingParams& params, bool highlight) {
    const CachePtr cache = get_presentation_cache(name, params);
    // current_ follows even a failed lookup, so after drawing a name that has no picture the
    // queries answer nothing.
    current_ = cache.get();
    if (!current_ || !current_->final_picture) return;
    Lark::MemoryImage* picture = current_->final_picture.get();
    drawn_ = true;
    // offset is the junction point's place in the picture, so subtracting it puts the junction on
    // the anchor; e.g. anchor (300, 200) with offset (40, 90) draws at (260, 110).
    position_ = anchor - current_->offset;
    // Fractional positions only where the display draws in 3D (the 3D
    // setting alone may be on while the display draws in software).
    if (larkui::is_3d_active())
        g.draw_image_at_float(picture, position_.x, position_.y);
    else
        g.draw_image(picture, whole(position_.x), whole(position_.y));

    if (highlight) {
        // The cap at 65536 keeps the int32_t conversion and the float shifts below in range.
        const uint32_t width = std::min<uint32_t>(lg::config::contour_width(), 1u << 16);
        // The contour lives in the cache entry and each rebuild drops it, so it is made once per
        // build and then reused.
        if (!current_->contour)
            current_->contour = core::create_contour(*picture, params.alpha, parse_rgb(lg::config::contour_color()),
                                                     int32_t(width));
        if (current_->contour) {
            // The previous draw mode is put back afterwards, so draw mode 1 applies to the contour
            // alone.
            const int saved = g.get_draw_mode();
            g.set_draw_mode(1);
            g.draw_image_at_float(current_->contour.get(), position_.x - float(width), position_.y - float(width));
            g.set_draw_mode(saved);
        }
    }
    if (g_draw_visible_box.value()) {
        const math::RectF r = visible_rect();
        g.push_state();
        g.set_color(Lark::Color(255, 255, 255));
        g.draw_rect(whole(r.left), whole(r.top), whole(r.right - r.left), whole(r.bottom - r.top));
        g.pop_state();
    }
}

void ObjDrawer::draw_shadow(Lark::Graphics& g, const std::string& name, const Point2f& point,
                            const ObjDrawingParams& params) {
    // The shadow picture is remade only when the name or the parameters differ from the last call;
    // otherwise the colour-adjusted copy is reused.
    if (!(name == shadow_name_ && params == shadow_params_)) {
        shadow_spot_.set_image(nullptr);
        shadow_image_.reset();
        const lg::ObjsDataManager* manager = catalogue();
        // Without a shadow the remembered name is cleared, so the catalogue is asked again on the
        // next call; a shadow whose image fails to load keeps its name and parameters, so it is
        // not retried until one of them changes.
        if (manager && manager->has_shadow(name)) {
            const ImagePtr image = images() ? images()->shadow_image(name) : ImagePtr();
            shadow_name_ = name;
            shadow_params_ = params;
            if (image) {
                // shadow_image_ was just reset, so colour_pass makes a fresh copy and adjusts the
                // whole image; the empty rectangle changes nothing.
                colour_pass(shadow_image_, {}, *image, params);
                shadow_image_->commit_bits();
                shadow_spot_.set_image(shadow_image_.get());
                shadow_spot_.play();
            }
        } else {
            shadow_name_.clear();
            shadow_params_ = ObjDrawingParams();
            shadow_spot_.stop();
        }
    }
    // Points at 1e8 or beyond on either axis, and NaN coordinates, skip the draw.
    if (!shadow_image_ || !(std::fabs(point.x) < 1.0e8f && std::fabs(point.y) < 1.0e8f)) return;
    shadow_spot_.set_rotation(params.angle);
    shadow_spot_.set_scale(params.scale);
    shadow_spot_.set_float_position(point.x, point.y);
    shadow_spot_.draw(g);
}

ImagePtr ObjDrawer::final_image() const { return current_ ? current_->final_picture : ImagePtr(); }

bool ObjDrawer::is_ready() const { return current_ && current_->adjusted && current_->final_picture && drawn_; }

bool ObjDrawer::contains(const Point2f& p) const {
    if (!current_ || !current_->final_picture || !drawn_) return false;
    Lark::MemoryImage& picture = *current_->final_picture;
    const int32_t w = picture.get_width(), h = picture.get_height();
    const Point2f d = p - position_;
    // Truncated toward zero: a point up to one pixel left of or above the
    // picture still lands on its first column or row.
    if (!(d.x > -1.0f && d.x < float(w) && d.y > -1.0f && d.y < float(h))) return false;
    // Row-major index from the truncated offsets; e.g. d = (-0.5, 3.2) reads column 0 of row 3.
    const uint32_t* bits = picture.get_bits();
    return bits && opaque(bits[std::size_t(int32_t(d.y)) * std::size_t(w) + std::size_t(int32_t(d.x))]);
}

math::RectF ObjDrawer::bounding_rect() const {
    if (!current_ || !current_->final_picture || !drawn_) return {};
    // The size comes from the bounding box of the corners the picture was built with, not from the
    // picture's pixel size.
    const math::RectF b = quad_bounds(current_->parameters.corners);
    return {position_.x, position_.y, position_.x + (b.right - b.left), position_.y + (b.bottom - b.top)};
}

math::RectF ObjDrawer::visible_rect() const {
    const math::RectF bounding = bounding_rect();
    if (!current_ || !current_->final_picture || !drawn_) return bounding;
    Lark::MemoryImage& picture = *current_->final_picture;
    const int32_t w = picture.get_width(), h = picture.get_height();
    // The scan runs again only for another cache or for a new build of the same cache, because
    // build_obj_picture raises build_count on every build.
    if (visible_.picture != current_ || visible_.build_count != current_->build_count) {
        const uint32_t* bits = picture.get_bits();
        auto column_has = [&](int32_t x) {
            for (int32_t y = 0; y < h; ++y)
                if (opaque(bits[std::size_t(y) * std::size_t(w) + std::size_t(x)])) return true;
            return false;
        };
        auto row_has = [&](int32_t y) {
            for (int32_t x = 0; x < w; ++x)
                if (opaque(bits[std::size_t(y) * std::size_t(w) + std::size_t(x)])) return true;
            return false;
        };
        VisibleBox v;
        v.left = 0;
        while (bits && v.left < w && !column_has(v.left)) ++v.left;
        if (!bits) v.left = w;
        v.top = 0;
        while (bits && v.top < h && !row_has(v.top)) ++v.top;
        if (!bits) v.top = h;
        v.right = w;
        while (v.right > v.left && !column_has(v.right - 1)) --v.right;
        v.bottom = h;
        while (v.bottom > v.top && !row_has(v.bottom - 1)) --v.bottom;
        v.build_count = current_->build_count;
        v.picture = current_;
        visible_ = v;
    }
    // The opaque box is applied as insets on the bounding rect; e.g. w = 100 with opaque columns
    // 10 to 89 gives left 10 and right 90, which moves both sides in by 10.
    return {bounding.left + float(visible_.left), bounding.top + float(visible_.top),
            bounding.right - float(w - visible_.right), bounding.bottom - float(h - visible_.bottom)};
}

Point2f ObjDrawer::image_to_screen(const Point2f& p) const {
    if (!current_ || !current_->final_picture || !drawn_ || !current_->adjusted) return {};
    const PresentationCache& c = *current_;
    // width and height are the adjusted picture's size before any reduction, so image points are
    // normalised against the object image's own pixels.
    if (!(c.width > 0.0f && c.height > 0.0f)) return {};
    const Point2f mapped = c.parameters.map_point({p.x / c.width, p.y / c.height}, c.width, c.height);
    const math::RectF b = quad_bounds(c.parameters.corners);
    // map_point gives the point in the quad's coordinates; subtracting the quad's top-left and
    // adding the drawn position puts it on the screen.
    return mapped + position_ - Point2f{b.left, b.top};
}

void ObjDrawer::clear() {
    // The caches are freed here, so current_ is cleared so that it cannot point into them.
    caches_.clear();
    current_ = nullptr;
    shadow_spot_.set_image(nullptr);
    shadow_image_.reset();
    // The shadow is made again at its next draw.
    shadow_name_.clear();
    shadow_params_ = ObjDrawingParams();
}

}  // namespace tovre::varnok::gui
