/*
 * Holds masks, which are object pictures cut from a source picture through a byte per pixel that
 * becomes the alpha channel, and builds outline pictures with create_contour. A mask keeps its
 * bytes only for the crop rectangle inside the source picture's cel size. attach loads the source
 * picture and registers the mask under its own name as a static object and a presentation. trim
 * and expand shrink the crop to the painted pixels or widen it to the whole picture. Each of
 * attach, trim and expand rebuilds the image and moves the junction point so that the drawn
 * position stays the same.
 */
#include "logic/data/mask_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "logic/data/objs_data_reader.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "tovre/factory.h"
#include "tovre/profiler.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::core::MaskData, "class tovre::varnok::core::MaskData");

namespace tovre::varnok::core {

using logic::ObjsDataManager;
using logic::PresentationData;
using logic::StaticObjData;
using math::Point2f;

MaskData::MaskData(std::string name, const Point2f& anchor, std::string source, const Point2f& source_position)
    : name_(std::move(name)), anchor_(anchor), source_(std::move(source)), source_position_(source_position) {}

// Stores the fields unchecked; attach, trim, paint and the other users call consistent() before
// they rely on them.
void MaskData::set_mask(int32_t width, int32_t height, const Crop& crop, std::vector<uint8_t> bytes) {
    width_ = width;
    height_ = height;
    crop_ = crop;
    bytes_ = std::move(bytes);
}

bool MaskData::consistent() const {
    if (width_ < 0 || height_ < 0 || crop_.x < 0 || crop_.y < 0) return false;
    // Each crop pixel needs exactly one byte, so a 4 x 3 crop needs 12 bytes. The 64-bit product
    // cannot overflow.
    if (uint64_t(crop_.width) * crop_.height != bytes_.size()) return false;
    // The crop has to lie inside width_ x height_. The sums are made in 64 bits, so a large crop.x
    // plus width cannot wrap round.
    return int64_t(crop_.x) + crop_.width <= width_ && int64_t(crop_.y) + crop_.height <= height_;
}

bool MaskData::attach(ObjsDataReader* reader) {
    if (!reader) return false;
    // The picture is loaded without the cache. If the source name belongs to an attached mask, the
    // reader returns that mask's image instead.
    const auto image = reader->load_object_image(source_, true);
    if (!image || image->get_width() <= 0 || image->get_height() <= 0) {
        logic::log_error("Core.MaskData", "mask \"" + name_ + "\": source picture \"" + source_ + "\" not found");
        return false;
    }
    // The old size is kept so that it can be put back when the mask is refused.
    const int32_t old_w = width_, old_h = height_;
    width_ = image->get_cel_width();
    height_ = image->get_cel_height();
    // A fresh mask (nothing painted yet) takes the picture's size; a stored
    // one must still fit the picture it was painted on.
    const bool fresh = bytes_.empty() && crop_.width == 0 && crop_.height == 0 && old_w == 0 && old_h == 0;
    if (!fresh && (old_w != width_ || old_h != height_ || !consistent())) {
        logic::log_error("Core.MaskData", "mask \"" + name_ + "\" does not fit its source picture \"" + source_ +
                                              "\" any more and is dropped");
        // Restores the stored size so a refused mask keeps its fields unchanged; nothing is
        // registered and owner_ stays unset.
        width_ = old_w;
        height_ = old_h;
        return false;
    }
    owner_ = reader;
    source_image_ = image;
    logic::ObjsDataManager::Data& data = *reader->data();
    boost::shared_ptr<StaticObjData> obj(new StaticObjData);
    obj->set_name(name_);
    obj->presentation = name_;
    // The presentation's file name is the mask's own name. Because load_object_image looks in the
    // masks first, drawing this object uses image_.
    data.objects[name_] = obj;
    boost::shared_ptr<PresentationData> presentation(new PresentationData);
    presentation->file_name = name_;
    data.presentations[name_] = presentation;
    // Trimming also builds image_ and the junction point, which only works now that owner_ and
    // source_image_ are set.
    trim();
    return true;
}

void MaskData::trim() {
    if (!consistent()) return;
    const int32_t cw = static_cast<int32_t>(crop_.width), ch = static_cast<int32_t>(crop_.height);
    auto at = [&](int32_t x, int32_t y) { return bytes_[static_cast<std::size_t>(y) * crop_.width + x]; };
    // left and top start at the far edge and right and bottom at 0, so any nonzero byte moves them
    // inward to a half-open box.
    int32_t left = cw, top = ch, right = 0, bottom = 0;
    for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x)
            if (at(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    // A mask with no nonzero byte leaves right <= left, which gives an empty crop with no bytes.
    // Example: a 4 x 3 crop whose only nonzero bytes are at (1,1) and (2,1) gives left 1, top 1,
    // right 3, bottom 2, so the crop moves by (1,1) and becomes 2 x 1.
    if (right <= left || bottom <= top) left = top = right = bottom = 0;
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) out.push_back(at(x, y));
    bytes_ = std::move(out);
    // The crop origin moves by the trimmed offset, so each remaining byte stays over the same
    // source pixel.
    crop_.x += left;
    crop_.y += top;
    crop_.width = static_cast<uint32_t>(right - left);
    crop_.height = static_cast<uint32_t>(bottom - top);
    rebuild_image();
    update_junction_point();
}

void MaskData::expand() {
    if (!consistent()) return;
    // Every pixel outside the old crop becomes 0, which is fully transparent.
    std::vector<uint8_t> out(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    for (uint32_t y = 0; y < crop_.height; ++y)
        for (uint32_t x = 0; x < crop_.width; ++x)
            out[(static_cast<std::size_t>(crop_.y) + y) * static_cast<std::size_t>(width_) + crop_.x + x] =
                bytes_[static_cast<std::size_t>(y) * crop_.width + x];
    bytes_ = std::move(out);
    crop_ = Crop{0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
    rebuild_image();
    update_junction_point();
}

void MaskData::rebuild_image() {
    if (!source_image_) return;
    // The image is the crop-sized part of the source picture, with the mask bytes as its alpha.
    boost::shared_ptr<Lark::MemoryImage> img(new Lark::MemoryImage);
    img->create(static_cast<int32_t>(crop_.width), static_cast<int32_t>(crop_.height));
    if (crop_.width && crop_.height) {
        img->clear();
        {
            Lark::Graphics g(img.get());
            // Copies the source pixels under the crop to (0,0) of the new image, so image bit i
            // lines up with bytes_[i].
            g.draw_image_part(source_image_.get(), 0, 0,
                              Lark::IntRect(crop_.x, crop_.y, static_cast<int32_t>(crop_.width),
                                            static_cast<int32_t>(crop_.height)));
        }
        img->set_image_mode(true, true);
        uint32_t* bits = img->get_bits();
        // Keeps the copied colour and replaces only the top byte, the alpha, with the mask byte.
        for (std::size_t i = 0; i < bytes_.size(); ++i) bits[i] = (bits[i] & 0x00FFFFFFu) | (uint32_t(bytes_[i]) << 24);
        img->bits_changed();
    }
    image_ = img;
}

void MaskData::update_junction_point() {
    if (!owner_) return;
    const auto presentation = ObjsDataManager(owner_->data()).find_presentation(name_);
    if (!presentation) return;
    // The junction point is measured from the crop's top-left corner. Example: anchor (50,40),
    // source position (10,10) and crop origin (5,5) give (35,25), so a trimmed mask is drawn where
    // the untrimmed one was.
    presentation->junction_point = anchor_ - (source_position_ + Point2f(static_cast<float>(crop_.x),
                                                                         static_cast<float>(crop_.y)));
}

void MaskData::paint(const ObjsDataManager& manager, int32_t x, int32_t y, uint8_t value, int32_t mode) {
    if (mode != 0 && mode != 1) return;
    if (!consistent()) return;
    // Positions come from files: anything that is no plain pixel position
    // paints nothing.
    if (!(std::fabs(source_position_.x) < 1e9f) || !(std::fabs(source_position_.y) < 1e9f)) return;
    // x and y are level positions. Subtracting the source position gives a pixel of the source
    // picture; for example, position (10,20) and click (15,27) give (5,7).
    const int64_t mx64 = int64_t(x) - static_cast<int64_t>(source_position_.x);
    const int64_t my64 = int64_t(y) - static_cast<int64_t>(source_position_.y);
    if (mx64 < 0 || my64 < 0 || mx64 >= width_ || my64 >= height_) return;
    const int32_t mx = static_cast<int32_t>(mx64), my = static_cast<int32_t>(my64);
    if (mx < 0 || my < 0 || mx >= width_ || my >= height_) return;
    // The picture pixel is moved into crop coordinates. Pixels outside the crop paint nothing,
    // because there is no byte for them; expand first lets the whole picture be painted.
    const int64_t cx = int64_t(mx) - crop_.x, cy = int64_t(my) - crop_.y;
    if (cx < 0 || cy < 0 || cx >= crop_.width || cy >= crop_.height) return;
    const std::size_t i = static_cast<std::size_t>(cy) * crop_.width + static_cast<std::size_t>(cx);
    uint8_t& b = bytes_[i];
    // Mode 0 only raises a byte and mode 1 only lowers it. When the byte is already past value,
    // the function returns before the image or the changed rectangle is touched.
    if (mode == 0 && b < value) b = value;
    else if (mode == 1 && b > value) b = value;
    else return;
    // Only the changed pixel of the existing image is patched, and only while the image still has
    // the crop's size.
    if (image_ && image_->get_width() == static_cast<int32_t>(crop_.width) &&
        image_->get_height() == static_cast<int32_t>(crop_.height)) {
        uint32_t* bits = image_->get_bits();
        bits[i] = (bits[i] & 0x00FFFFFFu) | (uint32_t(value) << 24);
        image_->bits_changed();
    }
    if (const auto p = manager.find_presentation(name_)) {
        PresentationData::ChangedRect& r = p->changed_rect;
        if (r.empty()) {
            // The changed rectangle grows to take in the painted pixel in source-picture
            // coordinates, not crop coordinates, and it is half-open.
            r = {mx, my, mx + 1, my + 1};
        } else {
            r.left = std::min(r.left, mx);
            r.top = std::min(r.top, my);
            r.right = std::max(r.right, mx + 1);
            r.bottom = std::max(r.bottom, my + 1);
        }
    }
}

void MaskData::write(io::OStream& s) const {
    // An attached mask is trimmed before it is written, so the file holds only the painted box.
    if (owner_) const_cast<MaskData*>(this)->trim();
    // Version byte. The order of the fields that follow must match read().
    io::write_byte(s, 0);
    io::write(s, name_);
    logic::write_point(s, anchor_);
    io::write(s, source_);
    logic::write_point(s, source_position_);
    io::write(s, width_);
    io::write(s, height_);
    io::write_count(s, bytes_.size());
    if (!bytes_.empty()) s.write_bytes(bytes_.data(), bytes_.size());
    io::write(s, crop_.x);
    io::write(s, crop_.y);
    io::write(s, crop_.width);
    io::write(s, crop_.height);
}

void MaskData::read(io::IStream& s) {
    // A mask that has been read is no longer attached, and attach has to be called again before it
    // is drawn or painted.
    owner_ = nullptr;
    logic::read_version(s);
    io::read(s, name_);
    logic::read_point(s, anchor_);
    io::read(s, source_);
    logic::read_point(s, source_position_);
    io::read(s, width_);
    io::read(s, height_);
    bytes_.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 1)) {
        bytes_.resize(static_cast<std::size_t>(count));
        if (count > 0) s.read_bytes(bytes_.data(), bytes_.size());
    }
    io::read(s, crop_.x);
    io::read(s, crop_.y);
    io::read(s, crop_.width);
    io::read(s, crop_.height);
    // Bytes that do not fit the crop put the stream into a failed state, so the caller's read
    // fails instead of keeping a broken mask.
    if (s.good() && !consistent()) {
        logic::log_error("Core.MaskData", "mask \"" + name_ + "\": stored bytes do not match its crop");
        s.set_state(io::Stream::failbit);
    }
}

boost::shared_ptr<Lark::MemoryImage> create_contour(Lark::MemoryImage& source, float factor,
                                                    const std::array<int32_t, 3>& colour, int32_t width) {
    tovre::ProfileScope scope("create_contour()");
    // Wider outlines than this make no sense on a screen and would only
    // multiply the work and the image size.
    constexpr int32_t kMaxWidth = 256;
    // A width of 0 or less gives an empty result, returned below.
    const int32_t b = std::clamp(width, 0, kMaxWidth);
    // The alpha threshold that counts as opaque. A factor of 0 gives 100, and a factor of 1.55 or
    // more is capped at 255.
    const float threshold_f = std::min(255.0f, (factor + 1.0f) * 100.0f);
    const int32_t sw = std::max(0, source.get_width()), sh = std::max(0, source.get_height());
    const int32_t W = sw + 2 * b, H = sh + 2 * b;
    boost::shared_ptr<Lark::MemoryImage> result(new Lark::MemoryImage);
    result->create(W, H);
    result->clear();
    result->set_image_mode(true, true);
    if (W == 0 || H == 0 || b == 0 || sw == 0 || sh == 0) return result;
    const uint32_t* src = source.get_bits();
    auto opaque = [&](int32_t x, int32_t y) {
        return static_cast<float>(src[static_cast<std::size_t>(y) * sw + x] >> 24) >= threshold_f;
    };
    // This sentinel is larger than any real squared distance, which is at most b*b, so it marks
    // pixels that no opaque pixel reaches.
    const uint32_t mark = uint32_t(W) * uint32_t(W) + uint32_t(H) * uint32_t(H);
    std::vector<uint32_t> table(static_cast<std::size_t>(W) * H, mark);
    const int32_t b2 = b * b;
    for (int32_t y = 0; y < sh; ++y) {
        for (int32_t x = 0; x < sw; ++x) {
            if (!opaque(x, y)) continue;
            for (int32_t y2 = y - b; y2 <= y + b; ++y2) {
                for (int32_t x2 = x - b; x2 <= x + b; ++x2) {
                    const bool inside = x2 >= 0 && y2 >= 0 && x2 < sw && y2 < sh;
                    // Only non-opaque pixels, including the border outside the source, can belong
                    // to the outline.
                    if (inside && opaque(x2, y2)) continue;
                    const int32_t d = (x2 - x) * (x2 - x) + (y2 - y) * (y2 - y);
                    if (d > b2) continue;
                    uint32_t& e = table[static_cast<std::size_t>(y2 + b) * W + (x2 + b)];
                    // Keeps the smallest squared distance from any opaque pixel within the circle
                    // of radius b.
                    e = std::min(e, uint32_t(d));
                }
            }
        }
    }
    uint32_t* out = result->get_bits();
    const uint32_t rgb = (uint32_t(colour[0] & 0xFF) << 16) | (uint32_t(colour[1] & 0xFF) << 8) | uint32_t(colour[2] & 0xFF);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == mark) continue;
        // The alpha falls linearly with distance. For b = 4, a squared distance of 4 gives (1 -
        // 2/4) * 255, which is 127, and a pixel at exactly b gets 0.
        const float a = (1.0f - std::sqrt(static_cast<float>(table[i])) / static_cast<float>(b)) * 255.0f;
        out[i] = (uint32_t(static_cast<int32_t>(a)) << 24) | rgb;
    }
    result->bits_changed();
    return result;
}

}  // namespace tovre::varnok::core
