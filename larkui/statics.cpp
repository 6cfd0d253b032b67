/*
 * Implements the static controls. BasicStatic only forwards its constructors to Control.
 * StaticText draws through a TextSpot kept in a private Impl, and StaticImage draws through an
 * ImageSpot. StaticText keeps its typing state (step size, interval, carried time and visible
 * count) beside the spot: start_typing resets that state, and each advance_typing call moves it
 * forward and pushes the visible count and fade progress into the spot. Both controls read their
 * look from the primary skin when they are built with a node, and the setters that change what is
 * drawn request a redraw.
 */
#include "larkui/statics.h"

#include <exception>

#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"
#include "larkui/spots.h"

namespace tovre::larkui {

BasicStatic::BasicStatic() = default;
BasicStatic::BasicStatic(Control* parent, const std::string& node) : Control(parent, node) {}
BasicStatic::BasicStatic(const std::string& node) : Control(node) {}
BasicStatic::~BasicStatic() = default;

// ------------------------------------------------------------ StaticText

struct StaticText::Impl {
    TextSpot spot;
    bool typing = false;
    // Characters revealed each time a full interval passes; start_typing also gives this count to
    // the spot as the fade length.
    int per_step = 0;
    // Characters revealed so far; it only grows until start_typing sets it back to 0.
    int visible = 0;
    int fade = 0;
    // How much of the current interval has passed, as elapsed divided by interval; it is handed to
    // the spot as the fade progress.
    float fraction = 0.0f;
    // Time carried over from the last completed step; after advance_typing it is at most one
    // interval.
    float elapsed = 0.0f;
    float interval = 0.0f;
};

StaticText::StaticText() : impl_(std::make_unique<Impl>()) {}

StaticText::StaticText(Control* parent, const std::string& node)
    : BasicStatic(parent, node), impl_(std::make_unique<Impl>()) {
    // With an empty node the skin is not read, and the control keeps the Impl defaults.
    if (!node.empty()) read_skin(node);
}

StaticText::~StaticText() = default;

void StaticText::draw(Lark::Graphics& g) { impl_->spot.draw(g); }

void StaticText::on_resizing(IntSize& size) { impl_->spot.set_size(size); }

void StaticText::set_text(const std::string& text) {
    impl_->spot.set_text(text);
    // With typing on, new text starts hidden again and is revealed from its first character, using
    // the same step size and interval.
    if (impl_->typing) start_typing(impl_->per_step, impl_->interval);
    request_redraw();
}

const std::string& StaticText::text() const { return impl_->spot.text(); }

void StaticText::set_font(Lark::Font* font) {
    impl_->spot.set_font(font);
    request_redraw();
}

void StaticText::set_color(const Lark::Color& color) {
    impl_->spot.set_color(color);
    request_redraw();
}

void StaticText::fit_to_text() {
    // The spot first takes the control's current size, so its width bounds the layout; the control
    // then copies back the size the spot fitted.
    impl_->spot.set_size(dimensions());
    impl_->spot.fit_box_to_text();
    set_dimensions(impl_->spot.size());
}

void StaticText::start_typing(int characters_per_step, float interval) {
    // A zero interval only clears the flag and stores the values. The visible count and fade are
    // not touched, so the text on screen stays as it was.
    impl_->typing = interval != 0.0f;
    impl_->per_step = characters_per_step;
    impl_->interval = interval;
    if (!impl_->typing) return;
    impl_->elapsed = 0.0f;
    impl_->fraction = 0.0f;
    impl_->visible = 0;
    impl_->fade = characters_per_step;
    impl_->spot.set_fade(characters_per_step, 0.0f);
    impl_->spot.set_visible_characters(0);
    request_redraw();
}

void StaticText::advance_typing(float seconds) {
    Impl& t = *impl_;
    if (!t.typing) return;
    t.elapsed += seconds;
    // Each whole interval reveals per_step more characters. For example, with interval 0.1,
    // per_step 2 and elapsed 0.25 after adding, two passes leave elapsed at 0.05 and visible up by
    // 4, so fraction becomes 0.5.
    while (t.elapsed > t.interval) {
        t.elapsed -= t.interval;
        t.visible += t.per_step;
    }
    t.fraction = t.elapsed / t.interval;
    t.spot.set_visible_characters(t.visible);
    t.spot.set_fade(t.fade, t.fraction);
    request_redraw();
}

bool StaticText::is_typing() const { return impl_->typing; }

TextSpot& StaticText::text_spot() { return impl_->spot; }

void StaticText::read_skin(const std::string& node) {
    Skin* skin = Skin::primary();
    // Without a primary skin the control keeps its defaults and its size.
    if (!skin) return;
    const IntSize size = skin->dimensions(node);
    impl_->spot.set_size(size);
    set_dimensions(size);
    impl_->spot.set_text(skin->text(node));
    try {
        Lark::Font* font = skin->node_font(node + "/font");
        // When the node's own font lookup gives null, the resource search runs with the same id;
        // if both give null, the spot keeps its font.
        if (!font) font = skin->find_font(node + "/font");
        if (font) impl_->spot.set_font(font);
    } catch (const std::exception&) {
        // A font id that names no font leaves the text without a new font.
    }
    // The colour is read whether or not a font was found.
    impl_->spot.set_color(skin->color(node));
}

// ------------------------------------------------------------ StaticImage

struct StaticImage::Impl {
    std::string node;
    ImageSpot spot;
    boost::shared_ptr<Lark::MemoryImage> kept;  // a skin image held alive
};

StaticImage::StaticImage(const std::string& node) : BasicStatic(node), impl_(std::make_unique<Impl>()) {
    impl_->node = node;
    load_image();
}

StaticImage::StaticImage(Control* parent, const std::string& node)
    : BasicStatic(parent, node), impl_(std::make_unique<Impl>()) {
    impl_->node = node;
    load_image();
}

StaticImage::~StaticImage() = default;

void StaticImage::draw(Lark::Graphics& g) { impl_->spot.draw(g); }

// Keeps the spot's drawing area equal to the control after each resize.
void StaticImage::on_resized() { impl_->spot.set_size(dimensions()); }

void StaticImage::set_image(Lark::Image* image) {
    impl_->spot.set_image(image);
    // A null image clears the spot but leaves the control's size as it was.
    if (image) set_dimensions({image->get_width(), image->get_height()});
    request_redraw();
}

IntSize StaticImage::image_size() const { return impl_->spot.image_size(); }

Lark::Image* StaticImage::image() const { return impl_->spot.image(); }

void StaticImage::load_image() {
    // An empty node loads nothing; the screen's shade control is built this way and gets its image
    // through set_image instead.
    if (impl_->node.empty()) return;
    Skin* skin = Skin::primary();
    if (!skin) return;
    // The shared pointer is stored so that the skin image outlives this call. When it is empty,
    // find_image is tried, and that image is not held by this control.
    impl_->kept = skin->node_image_ptr(impl_->node);
    Lark::Image* image = impl_->kept.get();
    if (!image) image = skin->find_image(impl_->node);
    impl_->spot.set_image(image);
    // The spot takes the control's current size, not the image's size.
    impl_->spot.set_size(dimensions());
}

}  // namespace tovre::larkui
