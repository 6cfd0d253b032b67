// The application's image services: the registry of every memory image
// alive, the bulk operations over it, loading an image file into a surface
// image, copying images, and the reference-counted shared images that the
// resource manager hands out by path and variant (letter case folded).
//
// The application owns one and installs it as the images' host
// (set_image_host), so that every memory image registers itself and the last
// shared-image handle to go asks for the clean-up.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "framework/graphics/color.h"
#include "framework/graphics/image.h"
#include "framework/graphics/image_host.h"

namespace Lark {

class DDImage;
class DDInterface;
class MemoryImage;

class ImageServices : public ImageHost {
public:
    // `display` may be null (no display yet, or headless tools and tests).
    explicit ImageServices(DDInterface* display = nullptr);
    // Deletes the shared images still in the map.
    ~ImageServices() override;
    ImageServices(const ImageServices&) = delete;
    ImageServices& operator=(const ImageServices&) = delete;

    void set_display(DDInterface* display) { display_ = display; }
    DDInterface* display() const { return display_; }

    // ---- the image set (ImageHost) ----
    void add_memory_image(MemoryImage* image) override;
    void remove_memory_image(MemoryImage* image) override;
    void remove_image_texture(MemoryImage* image) override;
    bool read_texture_into_bits(MemoryImage* image, uint32_t* pixels) override;
    bool is_3d_active() const override;
    void set_cleanup_wanted() override { cleanup_wanted_ = true; }
    const NativeFormat* display_format() const override;

    bool is_cleanup_wanted() const { return cleanup_wanted_; }
    size_t image_count() const;
    bool contains_image(MemoryImage* image) const;
    // Every live image, in the set's order.
    const std::set<MemoryImage*>& image_set() const { return images_; }

    void purge_all_images();
    void delete_all_native_alpha();
    void delete_all_native_data();

    // ---- images from files and copies ----
    // A new surface image holding the file's pixels (alpha companions
    // looked up); null when the file cannot be loaded.
    DDImage* load_image_file(const std::string& path, bool commit_bits);
    DDImage* copy_image(MemoryImage* image);
    DDImage* copy_image_rect(MemoryImage* image, const IntRect& rect);

    // ---- shared images ----
    SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                       bool& is_new);
    // Deletes the shared images no handle refers to any more, when asked for.
    void release_free_shared_images();
    // Deletes every shared image, in use or not (the application's end).
    void delete_shared_images();
    size_t shared_image_count() const { return shared_images_.size(); }

private:
    DDInterface* display_ = nullptr;
    // Guards the image set and the shared images while there is no display
    // (with one, its lock does).
    mutable std::recursive_mutex own_lock_;
    std::set<MemoryImage*> images_;
    std::map<std::pair<std::string, std::string>, SharedImage> shared_images_;
    bool cleanup_wanted_ = false;
    mutable NativeFormat native_format_;
};

}  // namespace Lark
