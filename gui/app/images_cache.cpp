#include "gui/app/images_cache.h"

#include "framework/graphics/memory_image.h"
#include "tovre/exception.h"
#include "larkui/skin.h"

namespace tovre::varnok::core {

ImagesCache::ImagesCache() = default;
ImagesCache::~ImagesCache() = default;

boost::shared_ptr<Lark::MemoryImage> ImagesCache::skin_image(const std::string& path) {
    auto held = images_.find(path);
    if (held != images_.end()) return held->second;
    larkui::Skin* skin = larkui::Skin::primary();
    // The skin's own cache is bypassed: what this cache drops is loaded
    // afresh on the next request.
    boost::shared_ptr<Lark::MemoryImage> image = skin ? skin->image_ptr(path, true) : nullptr;
    if (!image) TOVRE_THROW_RUNTIME_ERROR("Image not found: " + path);
    images_[path] = image;
    return image;
}

void ImagesCache::clear() { images_.clear(); }

boost::shared_ptr<Lark::MemoryImage> SkinImageProvider::image_ptr(const std::string& path, bool no_cache) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin ? skin->image_ptr(path, no_cache) : nullptr;
}

}  // namespace tovre::varnok::core
