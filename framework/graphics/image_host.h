// What images need of the application that owns them: the registry of live
// memory images, the 3D state, texture release and the shared-image cleanup
// request. The application installs itself with set_image_host; without one,
// images work alone (tests, tools).
#pragma once

#include <cstdint>

namespace Lark {

class MemoryImage;
struct NativeFormat;

class ImageHost {
public:
    virtual ~ImageHost() = default;
    virtual void add_memory_image(MemoryImage*) {}
    virtual void remove_memory_image(MemoryImage*) {}
    virtual bool is_3d_active() const { return false; }
    // Frees the 3D texture kept for this image (its texture data).
    virtual void remove_image_texture(MemoryImage*) {}
    // Reads the image's 3D texture back into width x height pixels.
    virtual bool read_texture_into_bits(MemoryImage*, uint32_t*) { return false; }
    // Asks for shared images without handles to be deleted at the next update.
    virtual void set_cleanup_wanted() {}
    // The display's pixel format, which purged images keep their pixels in;
    // null until a display exists (32-bit ARGB is then used).
    virtual const NativeFormat* display_format() const { return nullptr; }
};

ImageHost* get_image_host();
void set_image_host(ImageHost* host);

// The saturation table: entry i is i below 256 and 255 from 256 to 511.
extern const uint8_t saturation_table[512];

// The pixel format of the display that native data is converted into.
struct NativeFormat {
    uint32_t red_mask = 0x00FF0000;
    uint32_t green_mask = 0x0000FF00;
    uint32_t blue_mask = 0x000000FF;
    int32_t red_bits = 8;
    int32_t green_bits = 8;
    int32_t blue_bits = 8;
    int32_t red_shift = 16;
    int32_t green_shift = 8;
    int32_t blue_shift = 0;

    // Derives bit counts and shifts from three channel masks.
    static NativeFormat from_masks(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);
    bool operator==(const NativeFormat&) const = default;
};

} // namespace Lark
