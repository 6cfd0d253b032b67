/*
 * Memoises pictures by key in separate maps for skin, object and shadow images and for three
 * representation kinds, loading each miss once through the primary skin or the object data reader.
 * A failed load is held as an empty pointer, so it is not retried until clear() empties every map.
 * SkinImageProvider loads straight from the primary skin, under a lock.
 */
#include "gui/app/images_cache.h"

#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"
#include "logic/data/objs_data_reader.h"

namespace tovre::varnok::core {

namespace {

// One lookup: the held picture (empty for a failed load), else the loader's
// result, held whatever it is.
template <class Load>
ImagesCache::ImagePtr lookup(ImagesCache::Map& map, const std::string& key, Load&& load) {
    // A held empty pointer counts as found, so a failed load is returned without being loaded
    // again.
    if (const auto held = map.find(key); held != map.end()) return held->second;
    ImagesCache::ImagePtr image = load();
    map.emplace(key, image);
    return image;
}

}  // namespace

ImagesCache::ImagesCache() = default;
ImagesCache::~ImagesCache() = default;

ImagesCache::ImagePtr ImagesCache::skin_image(const std::string& path) {
    return lookup(skin_images_, path, [&] {
        larkui::Skin* skin = larkui::Skin::primary();
        // The skin's own cache is bypassed: what this cache drops is loaded
        // afresh on the next request.
        return skin ? skin->image_ptr(path, true) : ImagePtr();
    });
}

ImagesCache::ImagePtr ImagesCache::object_image(const std::string& name) {
    // With no reader, the miss is held as empty until the next clear().
    return lookup(object_images_, name, [&] { return reader_ ? reader_->load_object_image(name, true) : ImagePtr(); });
}

ImagesCache::ImagePtr ImagesCache::shadow_image(const std::string& name) {
    return lookup(shadow_images_, name, [&] { return reader_ ? reader_->load_shadow_image(name, true) : ImagePtr(); });
}

ImagesCache::Map& ImagesCache::representation_images(int kind) {
    // Kinds outside 0..2 fall back to map 0; for example, kind 5 or -1 shares kind 0's pictures.
    return representation_images_[static_cast<std::size_t>(kind < 0 || kind > 2 ? 0 : kind)];
}

void ImagesCache::clear() {
    skin_images_.clear();
    object_images_.clear();
    for (Map& m : representation_images_) m.clear();
    shadow_images_.clear();
}

boost::shared_ptr<Lark::MemoryImage> SkinImageProvider::image_ptr(const std::string& path, bool no_cache) {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return {};
    std::lock_guard<std::mutex> guard(lock_);
    return no_cache ? skin->load_image_file(path) : skin->image_ptr(path, false);
}

bool SkinImageProvider::has_image(const std::string& path) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin && skin->has_image_file(path);
}

}  // namespace tovre::varnok::core
