// Object pictures cut out of other pictures (made in the level editor) and
// the outline pictures of object images.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "logic/geometry.h"
#include "logic/objs_data.h"
#include "tovre/io/object.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::core {

class ObjsDataReader;

class MaskData : public io::Object {
public:
    struct Crop {
        int32_t x = 0, y = 0;
        uint32_t width = 0, height = 0;
        bool operator==(const Crop&) const = default;
    };

    MaskData() = default;
    MaskData(std::string name, const math::Point2f& anchor, std::string source, const math::Point2f& source_position);
    MaskData(const MaskData&) = default;

    // Binds the mask to the reader: registers its static object data and
    // presentation, loads the source picture and trims. False (nothing
    // registered) when the source picture cannot be loaded or the stored
    // mask does not fit it any more (the picture changed since the mask was
    // made); such a mask must be dropped.
    bool attach(ObjsDataReader* reader);
    void trim();
    void expand();
    // mode 0 raises a byte to value, mode 1 lowers it; other modes nothing.
    void paint(const logic::ObjsDataManager& manager, int32_t x, int32_t y, uint8_t value, int32_t mode);

    // Trims first when attached (writing a mask stores its trimmed form).
    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    const std::string& name() const { return name_; }
    const boost::shared_ptr<Lark::MemoryImage>& image() const { return image_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const Crop& crop() const { return crop_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const math::Point2f& anchor() const { return anchor_; }
    const std::string& source() const { return source_; }
    const math::Point2f& source_position() const { return source_position_; }
    bool attached() const { return owner_ != nullptr; }

    // Test and editor access to the stored fields.
    void set_mask(int32_t width, int32_t height, const Crop& crop, std::vector<uint8_t> bytes);

private:
    // Whether bytes and crop agree with each other and with the size.
    bool consistent() const;
    void rebuild_image();
    void update_junction_point();

    ObjsDataReader* owner_ = nullptr;
    std::string name_;
    math::Point2f anchor_;
    std::string source_;
    math::Point2f source_position_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> bytes_;
    Crop crop_;
    boost::shared_ptr<Lark::MemoryImage> source_image_;
    boost::shared_ptr<Lark::MemoryImage> image_;
};

using MaskPtr = boost::shared_ptr<MaskData>;

// The outline of an image: the non-opaque pixels within `width` pixels of an
// opaque one (alpha at least min(255, (factor + 1) * 100)), in `colour`,
// fading to transparent at that distance. The result is 2 * width larger in
// both directions; its pixel (x + width, y + width) lies over source pixel
// (x, y). A width below 1 gives a copy-sized empty image.
boost::shared_ptr<Lark::MemoryImage> create_contour(Lark::MemoryImage& source, float factor,
                                                    const std::array<int32_t, 3>& colour, int32_t width);

}  // namespace tovre::varnok::core
