/*
 * Lays out and draws text from the layers of a FontData. prepare_layers picks the layers whose
 * point-size range and tags match the font and builds an ActiveFontLayer for each one. An unscaled
 * layer shares its image; a scaled layer gets its glyphs stretched into one row of a new image.
 * Every measure and draw first calls ensure_prepared, so any setter only has to clear prepared_.
 * Codes go through the font data's character map. Widths take the widest advance among the layers.
 * draw_codes fills a process-wide, order-bucketed glyph queue under one lock, then draws the
 * buckets from lowest to highest.
 */
#include "framework/font/image_font.h"

#include <algorithm>
#include <mutex>
#include <type_traits>

#include "framework/graphics/graphics.h"
#include "framework/graphics/pixel_math.h"
#include "framework/display/dd_image.h"
#include "framework/imagefile/image_files.h"
#include "framework/resource/resource_host.h"
#include "tovre/text/text_utils.h"

namespace Lark {
namespace {

using pixel_math::trunc_i32;

// One queued glyph of a text draw.
struct FontRenderCommand {
    // image is the active layer's image and is not owned. x and y are the glyph's top-left in the
    // target, and src is its rectangle in image.
    Image* image = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    IntRect src;
    Color color{0, 0, 0, 255};
    // -1 keeps the caller's draw mode; any other value is set for this glyph only.
    int32_t draw_mode = -1;
    // Links the commands of one order bucket in the order they were queued.
    FontRenderCommand* next = nullptr;
};

// The glyph queue every text draw fills: a fixed pool and one list per
// order bucket. It is shared by all image fonts, so every draw holds the
// image-font drawing lock from clearing the buckets to the last glyph.
struct GlyphQueue {
    // Each draw reuses the pool from index 0 and stops queueing once all kGlyphPoolSize entries
    // are taken.
    std::array<FontRenderCommand, ImageFont::kGlyphPoolSize> pool;
    // Indexed by order bucket 0..255. draw_codes clears heads and tails at its start, so no link
    // from an earlier draw is followed.
    std::array<FontRenderCommand*, 256> heads{};
    std::array<FontRenderCommand*, 256> tails{};
};

// Serialises every draw_codes call, since they all fill the single GlyphQueue.
std::mutex& image_font_draw_lock() {
    static std::mutex lock;
    return lock;
}

GlyphQueue& glyph_queue() {
    static GlyphQueue queue;
    return queue;
}

// Returned by reference when a lookup fails, so callers get a default record or an empty
// rectangle, never null.
const CharData kNoChar{};
const IntRect kNoRect{};

// The record of c in the layer: its own block, else the same low byte in block 0.
const CharData& record_of(const FontLayer& layer, uint16_t c) {
    if (const CharData* r = layer.find_char(c)) return *r;
    // Example: code 0x0141 with no record in block 1 falls back to code 0x41 in block 0.
    if (const CharData* r = layer.find_char(uint16_t(c & 0xFF))) return *r;
    return kNoChar;
}

// Extra advance when record's character is followed by next; a pair that is not listed adds 0.
int32_t kerning(const CharData& record, uint16_t next) {
    const auto it = record.kerning.find(next);
    return it == record.kerning.end() ? 0 : it->second;
}

// Computes add + mult * value / 255 in 64-bit and clamps it to 0..255. Example: add 10, mult 255,
// value 128 gives 138; add 0, mult 128, value 255 gives 128.
int32_t channel(int32_t add, int32_t mult, int32_t value) {
    return int32_t(std::clamp<int64_t>(int64_t(add) + int64_t(mult) * value / 255, 0, 255));
}

// A text read through the character map without copying it: 8-bit codes
// and wide codes below 256 are mapped, other wide codes used as they are.
template <class Text>
struct MappedText {
    const Text& text;
    const std::array<uint8_t, 256>& map;
    size_t size() const { return text.size(); }
    uint16_t operator[](size_t i) const {
        // Casting to the unsigned type first makes a char byte such as 0xE9 index the map as 233,
        // not as a negative number.
        const auto c = static_cast<std::make_unsigned_t<typename Text::value_type>>(text[i]);
        return c < 256 ? map[c] : uint16_t(c);
    }
};

// True only for a non-empty rect lying wholly inside the image. The 64-bit sums keep x + width
// from overflowing.
bool inside(const IntRect& r, const Image* image) {
    return image && r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
           int64_t(r.x) + r.width <= image->get_width() && int64_t(r.y) + r.height <= image->get_height();
}

}  // namespace

// ---- ActiveFontLayer ----

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : layer(other.layer), owns_image(other.owns_image), ratio(other.ratio) {
    // An owned image was scaled for this font, so the copy gets its own image; a shared image is
    // the layer's own and is shared again.
    if (other.owns_image && other.image) {
        ResourceHost* application = layer && layer->owner ? layer->owner->application() : nullptr;
        if (application)
            image.reset(application->copy_image(other.image.get()));
        else
            image = std::make_shared<MemoryImage>(*other.image);  // no application: a plain copy
    } else {
        image = other.image;
    }
    // Each present block is copied in depth, so the two objects' glyph rects stay independent.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (other.blocks[i]) blocks[i] = std::make_unique<std::array<IntRect, 256>>(*other.blocks[i]);
}

// Example: c = 0x0141 reads slot 0x41 of block 1 if that block exists, else slot 0x41 of block 0.
// With neither block it returns an empty rect, which inside() rejects at draw time.
const IntRect& ActiveFontLayer::glyph_rect(uint16_t c) const {
    if (blocks[c >> 8]) return (*blocks[c >> 8])[c & 0xFF];
    if (blocks[0]) return (*blocks[0])[c & 0xFF];
    return kNoRect;
}

// ---- ImageFont ----

ImageFont::ImageFont(ResourceHost* application, const std::string& descriptor_path)
    : data_(std::make_shared<FontData>()) {
    // A failed load is not checked here: prepare_layers returns early on unloaded data and leaves
    // no active layers.
    data_->load(application, descriptor_path);
    point_size_ = data_->get_default_point_size();
    prepare_layers();
    prepared_ = true;
}

ImageFont::ImageFont(ResourceHost* application, std::shared_ptr<MemoryImage> image,
                     const std::string& metrics_path)
    : data_(std::make_shared<FontData>()) {
    data_->load_from_image(application, std::move(image), metrics_path);
    point_size_ = data_->get_default_point_size();
    prepare_layers();
    prepared_ = true;
}

// Only a prepared source has its layers copied. Otherwise active_ stays empty with prepared_
// false, and the copy prepares on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), data_(other.data_), point_size_(other.point_size_), tags_(other.tags_),
      prepared_(other.prepared_), scale_(other.scale_) {
    if (other.prepared_)
        for (const auto& a : other.active_) active_.push_back(std::make_unique<ActiveFontLayer>(*a));
}

ImageFont::~ImageFont() = default;

Font* ImageFont::duplicate() const { return new ImageFont(*this); }

// Runs at the start of each measure and draw, so the layers are rebuilt at most once after any
// number of setter calls.
void ImageFont::ensure_prepared() {
    if (prepared_) return;
    prepare_layers();
    prepared_ = true;
}

// Only marks the layers as stale; the next measure or draw rebuilds them.
void ImageFont::set_point_size(int32_t size) {
    point_size_ = size;
    prepared_ = false;
}

void ImageFont::set_scale(double scale) {
    scale_ = scale;
    prepared_ = false;
}

int32_t ImageFont::get_default_point_size() const { return data_->get_default_point_size(); }

// The query gets the same to_wide and to_upper_wide conversion that add_tag stores, so stored and
// queried forms compare alike.
bool ImageFont::has_tag(const std::string& tag) const {
    const std::u16string t = to_upper_wide(to_wide(tag));
    return std::find(tags_.begin(), tags_.end(), t) != tags_.end();
}

bool ImageFont::add_tag(const std::string& tag) {
    // A duplicate tag returns false and leaves the preparation as it is. A new tag can change
    // which layers apply, so those are rebuilt.
    if (has_tag(tag)) return false;
    tags_.push_back(to_upper_wide(to_wide(tag)));
    prepared_ = false;
    return true;
}

bool ImageFont::remove_tag(const std::string& tag) {
    const auto it = std::find(tags_.begin(), tags_.end(), to_upper_wide(to_wide(tag)));
    if (it == tags_.end()) return false;
    tags_.erase(it);
    prepared_ = false;
    return true;
}

std::u16string ImageFont::get_define_text(const std::string& name) {
    const DataElement* define = data_->find_define(to_wide(name));
    // Gives an empty string when the font data has no define of that name.
    return define ? DescParserW::data_to_text(*define) : std::u16string();
}

void ImageFont::prepare_layers() {
    // With unloaded data, active_ and the metrics are left as they were.
    if (!data_->is_loaded()) return;
    active_.clear();
    ascent = ascent_padding = height = line_spacing_offset = 0;
    bool first = true;
    for (const auto& owned : data_->layers()) {
        FontLayer& layer = *owned;
        // A layer applies when min_point_size <= size and size <= max_point_size, where a max of
        // -1 means no upper bound. Example: min 10, max -1 accepts 10 and 72 but not 9.
        if (!(layer.min_point_size <= point_size_ &&
              (point_size_ <= layer.max_point_size || layer.max_point_size == -1)))
            continue;
        const auto has = [&](const std::u16string& t) { return std::find(tags_.begin(), tags_.end(), t) != tags_.end(); };
        // Every required tag must be set and no excluded tag may be set; an empty required list
        // always passes.
        if (!std::all_of(layer.required_tags.begin(), layer.required_tags.end(), has)) continue;
        if (std::any_of(layer.excluded_tags.begin(), layer.excluded_tags.end(), has)) continue;

        auto active = std::make_unique<ActiveFontLayer>(&layer);
        // Unscaled and made for this size, or for any size (point_size 0): the layer's image is
        // shared and only its rects are copied.
        if (scale_ == 1.0 && (layer.point_size == 0 || layer.point_size == point_size_)) {
            active->image = layer.image;
            active->ratio = 1.0;
            for (size_t b = 0; b < layer.blocks.size(); ++b) {
                if (!layer.blocks[b]) continue;
                active->blocks[b] = std::make_unique<std::array<IntRect, 256>>();
                for (size_t i = 0; i < 256; ++i) (*active->blocks[b])[i] = (*layer.blocks[b])[i].image_rect;
            }
        } else {
            // Example: layer point_size 20, font size 30, scale 1.0 gives ratio 1.5. A layer with
            // point_size 0 scales by scale_ alone.
            const double ratio =
                layer.point_size != 0 ? double(point_size_) * scale_ / double(layer.point_size) : scale_;
            active->ratio = ratio;
            active->owns_image = true;
            // The glyphs side by side in one row of a new image of their size.
            int64_t x = 0, tallest = 0;
            for (size_t b = 0; b < layer.blocks.size(); ++b) {
                if (!layer.blocks[b]) continue;
                auto rects = std::make_unique<std::array<IntRect, 256>>();
                for (size_t i = 0; i < 256; ++i) {
                    const IntRect& src = (*layer.blocks[b])[i].image_rect;
                    // Sizes are truncated and never negative. Example: a 7x12 glyph at ratio 1.5
                    // becomes 10x18, placed at the next free x.
                    const int32_t w = std::max(0, trunc_i32(src.width * ratio));
                    const int32_t h = std::max(0, trunc_i32(src.height * ratio));
                    (*rects)[i] = IntRect(int32_t(std::min<int64_t>(x, INT32_MAX)), 0, w, h);
                    x += w;
                    tallest = std::max<int64_t>(tallest, h);
                }
                active->blocks[b] = std::move(rects);
            }
            active->image = std::make_shared<MemoryImage>();
            // No pixels are made when every glyph is empty or ImageLib::size_allowed rejects the
            // strip size.
            if (x > 0 && tallest > 0 && ImageLib::size_allowed(x, tallest)) {
                MemoryImage& made = *active->image;
                made.create(int32_t(x), int32_t(tallest));
                made.clear();
                if (layer.image) {
                    Graphics g(&made);
                    for (size_t b = 0; b < layer.blocks.size(); ++b) {
                        if (!layer.blocks[b]) continue;
                        for (size_t i = 0; i < 256; ++i) {
                            const IntRect& src = (*layer.blocks[b])[i].image_rect;
                            const IntRect& dest = (*active->blocks[b])[i];
                            // Glyphs whose source rect lies outside the layer image are not copied
                            // into the strip.
                            if (dest.width > 0 && dest.height > 0 && inside(src, layer.image.get()))
                                g.draw_image_stretched(layer.image.get(), dest, src);
                        }
                    }
                }
                made.palettize();
            }
        }
        // The font metrics merge all active layers: the largest ascent and height, the smallest
        // ascent padding and the largest line-spacing offset. The first layer seeds the padding
        // and the offset.
        const double r = active->ratio;
        ascent = std::max(ascent, trunc_i32(layer.ascent * r));
        height = std::max(height, trunc_i32(layer.default_height * r));
        const int32_t padding = trunc_i32(layer.ascent_padding * r);
        const int32_t spacing = trunc_i32(layer.line_spacing_offset * r);
        ascent_padding = first ? padding : std::min(ascent_padding, padding);
        line_spacing_offset = first ? spacing : std::max(line_spacing_offset, spacing);
        first = false;
        active_.push_back(std::move(active));
    }
}

// Advance of c after previous: the record's width plus, when previous is non-zero, the layer
// spacing and previous's kerning toward c, scaled by the ratio; the widest layer wins. Example:
// width 10, spacing 2, kerning -1, ratio 1.5 gives 15 + 1 = 16.
int32_t ImageFont::kerned_width(uint16_t c, uint16_t previous) {
    ensure_prepared();
    bool any = false;
    int32_t best = 0;
    for (const auto& active : active_) {
        const FontLayer& layer = *active->layer;
        const double r = active->ratio;
        int64_t advance = trunc_i32(record_of(layer, c).width * r);
        if (previous != 0)
            advance += trunc_i32((double(layer.spacing) + kerning(record_of(layer, previous), c)) * r);
        const int32_t w = int32_t(std::clamp<int64_t>(advance, INT32_MIN, INT32_MAX));
        best = any ? std::max(best, w) : w;
        any = true;
    }
    return best;
}

// 8-bit codes go through the character map; their kerning is looked up by
// the unsigned code, so pairs in the upper half of the code page apply too.
int32_t ImageFont::char_width_kerned(char c, char previous) {
    const auto& map = data_->char_map();
    // A previous of 0 means there is no predecessor and stays 0 instead of being mapped.
    const uint16_t p = previous == 0 ? 0 : map[static_cast<unsigned char>(previous)];
    return kerned_width(map[static_cast<unsigned char>(c)], p);
}

int32_t ImageFont::char_width(char c) { return char_width_kerned(c, 0); }

int32_t ImageFont::char_width_kerned_wide(char16_t c, char16_t previous) {
    const auto& map = data_->char_map();
    // Codes below 256 go through the map, as in MappedText; wider codes pass through unchanged.
    const auto mapped = [&](char16_t v) -> uint16_t { return v < 256 ? map[v] : uint16_t(v); };
    return kerned_width(mapped(c), previous == 0 ? 0 : mapped(previous));
}

int32_t ImageFont::char_width_wide(char16_t c) { return char_width_kerned_wide(c, 0); }

template <class Codes>
int32_t ImageFont::codes_width(const Codes& codes) {
    int64_t width = 0;
    // Each code is kerned against the one before it, and the first against none. The 64-bit sum is
    // clamped, so a long string cannot wrap the int32 result.
    for (size_t i = 0; i < codes.size(); ++i) width += kerned_width(codes[i], i == 0 ? 0 : codes[i - 1]);
    return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t ImageFont::string_width(const std::string& text) {
    return codes_width(MappedText<std::string>{text, data_->char_map()});
}

int32_t ImageFont::wide_string_width(const std::u16string& text) {
    return codes_width(MappedText<std::u16string>{text, data_->char_map()});
}

template <class Codes>
void ImageFont::draw_codes(Graphics& g, int32_t x, int32_t y, const Codes& codes, const Color& color,
                           std::vector<IntRect>* rects, int32_t* width) {
    // Held for the whole draw, because every image font shares the queue and its buckets.
    std::lock_guard<std::mutex> hold(image_font_draw_lock());
    GlyphQueue& queue = glyph_queue();
    // Cleared before any early return, so the queue never keeps links from an earlier draw.
    queue.heads.fill(nullptr);
    queue.tails.fill(nullptr);
    if (rects) rects->clear();
    // An unloaded font reports width 0 and draws nothing; rects was already cleared above.
    if (!data_->is_loaded()) {
        if (width) *width = 0;
        return;
    }
    ensure_prepared();
    // The tint flag, colour and draw mode are saved and restored at the end, since each glyph sets
    // its own colour and mode.
    const bool old_tint = g.tint_images;
    const Color old_color = g.get_color();
    const int32_t old_mode = g.get_draw_mode();
    g.set_tint_images(true);

    // pen is 64-bit so it cannot wrap; positions are clamped only when stored in a command.
    int64_t pen = x;
    int used = 0;
    bool full = false;
    for (size_t i = 0; i < codes.size() && !full; ++i) {
        const uint16_t c = codes[i];
        // n is 0 at the end of the text, so the last glyph gets no spacing or kerning.
        const uint16_t n = i + 1 < codes.size() ? codes[i + 1] : 0;
        int64_t next_pen = pen;
        for (const auto& active : active_) {
            // Once the pool is full the rest of the text is dropped, even partway through one
            // character's layers. The width counts only the glyphs queued.
            if (used == kGlyphPoolSize) {
                full = true;
                break;
            }
            const FontLayer& layer = *active->layer;
            const CharData& record = record_of(layer, c);
            // The same fractional size factor as measuring and preparing: a
            // size between a layer's sizes scales its glyphs, never zeroes them.
            const double r = active->ratio;
            // Example: pen 100, record offset_x 2, layer offset_x 1 and ratio 2 place the glyph at
            // x 106.
            const int64_t gx = pen + trunc_i32((double(record.offset_x) + layer.offset_x) * r);
            // y is the baseline, and the glyph's top sits ascent above it, moved down by the
            // record and layer y offsets. Example: ascent 20, offsets 3 and 0, ratio 1 and y 50
            // give a top of 33.
            const int64_t gy =
                int64_t(y) - trunc_i32((double(layer.ascent) - record.offset_y - layer.offset_y) * r);
            int64_t advance = trunc_i32(record.width * r);
            if (n != 0) advance += trunc_i32((double(layer.spacing) + kerning(record, n)) * r);

            FontRenderCommand& command = queue.pool[size_t(used++)];
            command.image = active->image.get();
            command.x = int32_t(std::clamp<int64_t>(gx, INT32_MIN, INT32_MAX));
            command.y = int32_t(std::clamp<int64_t>(gy, INT32_MIN, INT32_MAX));
            command.src = active->glyph_rect(c);
            // Each channel of the draw colour goes through the layer's add and mult. Example: mult
            // 255 and add 0 pass the colour through unchanged.
            command.color = Color(channel(layer.color_add.red, layer.color_mult.red, color.red),
                                  channel(layer.color_add.green, layer.color_mult.green, color.green),
                                  channel(layer.color_add.blue, layer.color_mult.blue, color.blue),
                                  channel(layer.color_add.alpha, layer.color_mult.alpha, color.alpha));
            command.draw_mode = layer.draw_mode;
            command.next = nullptr;
            // Bucket = record order + layer base order + 128, clamped to 0..255. Example: order -1
            // with base 0 goes to bucket 127 and draws before order 0 in bucket 128.
            const size_t bucket =
                size_t(std::clamp<int64_t>(int64_t(record.order) + layer.base_order + 128, 0, 255));
            // Appending at the tail keeps the glyphs of one bucket in text order.
            if (queue.tails[bucket]) queue.tails[bucket]->next = &command;
            else queue.heads[bucket] = &command;
            queue.tails[bucket] = &command;
            // rects get one entry per queued command, so one per layer of each character.
            if (rects) rects->push_back(IntRect(command.x, command.y, command.src.width, command.src.height));
            // The character's advance is the widest among its layers.
            next_pen = std::max(next_pen, pen + advance);
        }
        pen = next_pen;
    }
    if (width) *width = int32_t(std::clamp<int64_t>(pen - x, INT32_MIN, INT32_MAX));

    // Buckets are drawn lowest first, so higher order values paint over lower ones across the
    // whole string.
    for (FontRenderCommand* head : queue.heads) {
        for (FontRenderCommand* command = head; command; command = command->next) {
            // Empty or out-of-image rects, as for missing glyphs, still take room but draw
            // nothing.
            if (!inside(command->src, command->image)) continue;
            g.set_color(command->color);
            if (command->draw_mode != -1) g.set_draw_mode(command->draw_mode);
            g.draw_image_part(command->image, command->x, command->y, command->src);
            // Reset after each glyph, so a following glyph with draw_mode -1 gets the caller's
            // mode, not the previous glyph's.
            g.set_draw_mode(old_mode);
        }
    }
    g.set_color(old_color);
    g.set_tint_images(old_tint);
}

void ImageFont::draw_string_ex(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                               const IntRect&, std::vector<IntRect>* rects, int32_t* width) {
    draw_codes(g, x, y, MappedText<std::string>{text, data_->char_map()}, color, rects, width);
}

void ImageFont::draw_wide_string_ex(Graphics& g, int32_t x, int32_t y, const std::u16string& text,
                                    const Color& color, const IntRect&, std::vector<IntRect>* rects,
                                    int32_t* width) {
    draw_codes(g, x, y, MappedText<std::u16string>{text, data_->char_map()}, color, rects, width);
}

void ImageFont::draw_string(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                            const IntRect& clip) {
    draw_string_ex(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::draw_wide_string(Graphics& g, int32_t x, int32_t y, const std::u16string& text,
                                 const Color& color, const IntRect& clip) {
    draw_wide_string_ex(g, x, y, text, color, clip, nullptr, nullptr);
}

}  // namespace Lark
