/*
 * Builds framed tooltips from one skin image. The constructor reads the border and padding from
 * the skin, copies the frame image and cuts it into nine pieces. draw pastes the four corners at
 * their own size and stretches the edges and the centre to fill the control. Flipping swaps the
 * opposite border and padding values, cuts the pieces again from a freshly mirrored copy and
 * refits any content inside the new padding. The content control is a child placed at the padding
 * offsets, and refit_content sizes the tooltip from it. TextTooltip uses a StaticText as that
 * content, with its width set to a third of the screen.
 */
#include "larkui/tooltip.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "larkui/skin.h"
#include "larkui/statics.h"

namespace tovre::larkui {

namespace {

constexpr int32_t ansi_char_set = 0;

// The part (x, y, w, h) of the image as a new image; sizes below 0 count as 0.
std::unique_ptr<Lark::MemoryImage> cut(Lark::MemoryImage& source, int x, int y, int w, int h) {
    auto piece = std::make_unique<Lark::MemoryImage>();
    w = std::max(w, 0);
    h = std::max(h, 0);
    piece->create(w, h);
    // A piece with no pixels is still created, so every slot of pieces holds an image; draw skips
    // the empty ones.
    if (w == 0 || h == 0) return piece;
    uint32_t* out = piece->get_bits();
    const uint32_t* in = source.get_bits();
    const int sw = source.get_width(), sh = source.get_height();
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int sx = x + col, sy = y + row;
            // Source pixels outside the image are written as 0, so a rectangle that reaches past
            // the source still gets a full piece without reading outside the buffer.
            out[size_t(row) * size_t(w) + size_t(col)] =
                sx >= 0 && sy >= 0 && sx < sw && sy < sh ? in[size_t(sy) * size_t(sw) + size_t(sx)] : 0;
        }
    }
    // The pixels were written straight through get_bits, so the image is told about the change.
    piece->bits_changed();
    piece->commit_bits();
    return piece;
}

}  // namespace

// Per-tooltip state: the border used to cut and draw, the padding that places the content, the
// nine cut pieces, the content child, the skin image id, and which mirrorings the current pieces
// carry.
struct Tooltip::Frame {
    Sides border;
    Sides padding;
    std::unique_ptr<Lark::MemoryImage> pieces[piece_count];
    boost::shared_ptr<Control> content;
    std::string image_id;
    bool flipped_h = false;
    bool flipped_v = false;
};

Tooltip::Tooltip(const std::string& node) : frame_(std::make_unique<Frame>()) {
    widget()->has_alpha = true;
    frame_->image_id = node;
    // The primary skin is used without a null check, so a skin must be installed before any
    // tooltip is built.
    Skin& skin = *Skin::primary();
    const std::string border = node + "/border";
    const std::string padding = node + "/padding";
    frame_->border = {skin.int_value(border, "left"), skin.int_value(border, "top"),
                      skin.int_value(border, "right"), skin.int_value(border, "bottom")};
    // Each padding side falls back to its own border side. For example, border left 6 with no
    // padding left gives padding left 6.
    auto pad = [&](const char* side, int fallback) {
        return skin.has_value(padding, side) ? skin.int_value(padding, side) : fallback;
    };
    frame_->padding = {pad("left", frame_->border.left), pad("top", frame_->border.top),
                       pad("right", frame_->border.right), pad("bottom", frame_->border.bottom)};
    // The unmirrored copy is cut once at the start. It is a temporary that is destroyed after
    // cutting, because the pieces are separate images.
    cut_frame(*frame_copy(false, false));
}

Tooltip::~Tooltip() {
    Lark::WidgetManager* manager = widget()->manager;
    // The popup is removed only when this tooltip is the one the manager shows, so another
    // tooltip's popup is left alone.
    if (manager && manager->popup_widget == widget()) manager->remove_popup_widget();
    // The content is taken out of this tooltip before the tooltip goes.
    if (frame_->content) frame_->content->remove_from_parent();
}

std::unique_ptr<Lark::MemoryImage> Tooltip::frame_copy(bool mirror_h, bool mirror_v) const {
    // The skin image is looked up again on each call, so every flip works from the unmirrored
    // original, never from pieces that were already mirrored.
    Lark::Image* image = Skin::primary()->image(frame_->image_id);
    auto copy = std::make_unique<Lark::MemoryImage>();
    const int w = image->get_width(), h = image->get_height();
    copy->create(w, h);
    copy->clear();
    // A memory image is copied directly at four bytes per pixel; any other kind of image is drawn
    // onto the cleared copy instead.
    if (auto* memory = dynamic_cast<Lark::MemoryImage*>(image)) {
        if (w > 0 && h > 0) std::memcpy(copy->get_bits(), memory->get_bits(), size_t(w) * size_t(h) * 4);
        copy->bits_changed();
    } else {
        Lark::Graphics g(copy.get());
        g.draw_image(image, 0, 0);
    }
    // Reversing the rows and reversing each row commute, so the order of these two calls does not
    // change the result.
    if (mirror_v) mirror_vertically(*copy);
    if (mirror_h) mirror_horizontally(*copy);
    return copy;
}

// The cut uses the border as it is when called. For example, a 40x30 image with border 5,4,6,3
// gives a left edge of 5x23 at (0,4), a top edge of 29x4 at (5,0), a right edge of 6x23 at (34,4)
// and a centre of 29x23 at (5,4).
void Tooltip::cut_frame(Lark::MemoryImage& image) {
    const int W = image.get_width(), H = image.get_height();
    const int l = frame_->border.left, t = frame_->border.top;
    const int r = frame_->border.right, b = frame_->border.bottom;
    auto& p = frame_->pieces;
    p[left_edge] = cut(image, 0, t, l, H - t - b);
    p[top_edge] = cut(image, l, 0, W - l - r, t);
    p[right_edge] = cut(image, W - r, t, r, H - t - b);
    p[bottom_edge] = cut(image, l, H - b, W - l - r, b);
    p[top_left] = cut(image, 0, 0, l, t);
    p[top_right] = cut(image, W - r, 0, r, t);
    p[bottom_left] = cut(image, 0, H - b, l, b);
    p[bottom_right] = cut(image, W - r, H - b, r, b);
    p[centre] = cut(image, l, t, W - l - r, H - t - b);
    request_redraw();
}

void Tooltip::mirror_horizontally(Lark::MemoryImage& image) {
    const int w = image.get_width(), h = image.get_height();
    if (w <= 0 || h <= 0) return;
    uint32_t* px = image.get_bits();
    // Reverses each row in place, which mirrors the image left to right.
    for (int row = 0; row < h; ++row) std::reverse(px + size_t(row) * size_t(w), px + size_t(row + 1) * size_t(w));
    image.bits_changed();
}

void Tooltip::mirror_vertically(Lark::MemoryImage& image) {
    const int w = image.get_width(), h = image.get_height();
    if (w <= 0 || h <= 0) return;
    uint32_t* px = image.get_bits();
    // Rows are swapped from both ends toward the middle; with an odd height the middle row stays
    // where it is.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px + size_t(top) * size_t(w), px + size_t(top + 1) * size_t(w),
                         px + size_t(bottom) * size_t(w));
    image.bits_changed();
}

// The corners are drawn at their own size at the four corners of the control. The edges are
// stretched along one axis between them, and the centre fills the rest.
void Tooltip::draw(Lark::Graphics& g) {
    const IntSize size = dimensions();
    const int w = size.width, h = size.height;
    const int l = frame_->border.left, t = frame_->border.top;
    const int r = frame_->border.right, b = frame_->border.bottom;
    auto& p = frame_->pieces;
    auto at = [&](Piece which, int x, int y) {
        Lark::MemoryImage* image = p[which].get();
        if (image->get_width() > 0 && image->get_height() > 0) g.draw_image(image, x, y);
    };
    auto stretch = [&](Piece which, int x, int y, int dw, int dh) {
        Lark::MemoryImage* image = p[which].get();
        // A stretch with a non-positive target size or an empty piece is skipped, so a control
        // smaller than its borders draws only its corners.
        if (dw <= 0 || dh <= 0 || image->get_width() <= 0 || image->get_height() <= 0) return;
        g.draw_image_stretched(image, Lark::IntRect(x, y, dw, dh),
                               Lark::IntRect(0, 0, image->get_width(), image->get_height()));
    };
    at(top_left, 0, 0);
    at(top_right, w - p[top_right]->get_width(), 0);
    at(bottom_left, 0, h - p[bottom_left]->get_height());
    at(bottom_right, w - p[top_right]->get_width(), h - p[bottom_left]->get_height());
    stretch(left_edge, 0, t, l, h - b - t);
    stretch(top_edge, l, 0, w - r - l, t);
    stretch(right_edge, w - r, t, r, h - b - t);
    stretch(bottom_edge, l, h - b, w - r - l, b);
    stretch(centre, l, t, w - r - l, h - b - t);
}

void Tooltip::refit_content() {
    Control& content = *frame_->content;
    // The content's current size is used as it is. For example, content of 100x20 with padding
    // 6,4,6,4 makes the tooltip 112x28.
    content.set_position({frame_->padding.left, frame_->padding.top});
    const IntSize inner = content.dimensions();
    set_dimensions({frame_->padding.left + frame_->padding.right + inner.width,
                    frame_->padding.top + frame_->padding.bottom + inner.height});
}

void Tooltip::set_content(const boost::shared_ptr<Control>& content) {
    // The old content is detached only when a different control replaces it. A null content clears
    // the slot and leaves the tooltip's size unchanged.
    if (frame_->content && frame_->content != content) frame_->content->remove_from_parent();
    frame_->content = content;
    if (!content) return;
    add_child(*content);
    refit_content();
}

const boost::shared_ptr<Control>& Tooltip::content() const { return frame_->content; }
int Tooltip::padding_left() const { return frame_->padding.left; }
int Tooltip::padding_top() const { return frame_->padding.top; }
int Tooltip::padding_right() const { return frame_->padding.right; }
int Tooltip::padding_bottom() const { return frame_->padding.bottom; }
const Tooltip::Sides& Tooltip::border() const { return frame_->border; }
const Tooltip::Sides& Tooltip::padding() const { return frame_->padding; }
bool Tooltip::is_flipped_horizontally() const { return frame_->flipped_h; }
bool Tooltip::is_flipped_vertically() const { return frame_->flipped_v; }
Lark::MemoryImage& Tooltip::piece(Piece which) const { return *frame_->pieces[which]; }

void Tooltip::flip_horizontally() {
    // The sides are swapped before cutting, so the cut rectangles and the draw offsets match the
    // mirrored image, and the content moves to the mirrored padding.
    std::swap(frame_->padding.left, frame_->padding.right);
    std::swap(frame_->border.left, frame_->border.right);
    // The image mirrored left to right (after top to bottom when the frame
    // already points up): the pieces of the new state.
    const bool mirrored = !frame_->flipped_h;
    // The pieces are cut from a fresh copy mirrored for the complete new state; the flag is stored
    // only after the cut.
    cut_frame(*frame_copy(mirrored, frame_->flipped_v));
    frame_->flipped_h = mirrored;
    if (frame_->content) refit_content();
}

void Tooltip::flip_vertically() {
    std::swap(frame_->padding.top, frame_->padding.bottom);
    std::swap(frame_->border.top, frame_->border.bottom);
    const bool mirrored = !frame_->flipped_v;
    // The same steps as flip_horizontally, for the top and bottom sides.
    cut_frame(*frame_copy(frame_->flipped_h, mirrored));
    frame_->flipped_v = mirrored;
    // Refitting moves the content to the swapped top padding; the total size stays the same
    // because only top and bottom were swapped.
    if (frame_->content) refit_content();
}

// ------------------------------------------------------------ text tooltips

TextTooltip::TextTooltip(const std::string& node, const std::string& text_key)
    : Tooltip(node), text_(boost::shared_ptr<StaticText>(new StaticText())) {
    // Places the text at the padding early; set_content sets the same offsets again through
    // refit_content.
    text_->set_position({padding_left(), padding_top()});
    Skin& skin = *Skin::primary();
    text_->set_text(skin.text(text_key.empty() ? node + "/text" : text_key));
    Lark::Font* font = nullptr;
    try {
        font = skin.font(node + "/font");
    } catch (const std::exception&) {
        // When the skin font lookup throws, a system font owned by this tooltip is used. It is
        // kept in fallback_font_, so it lives as long as the text that points at it.
        fallback_font_ = std::make_unique<Lark::SysFont>("SansSerif", 14, ansi_char_set, false, false, false);
        font = fallback_font_.get();
    }
    text_->set_font(font);
    text_->set_color(skin.color(node + "/text"));
    lay_out();
}

TextTooltip::~TextTooltip() = default;

const std::string& TextTooltip::static_text() const { return text_->text(); }

void TextTooltip::lay_out() {
    // The height starts at 0 and the width at a third of the screen width. fit_to_text then sets
    // the height from the text and narrows the width to the widest line; on a 1200-pixel-wide
    // screen, for example, lines break at 400.
    text_->set_dimensions({screen_size().width / 3, 0});
    text_->fit_to_text();
    // Adding the text as content sizes the tooltip to the fitted text plus its padding.
    set_content(text_);
}

}  // namespace tovre::larkui
