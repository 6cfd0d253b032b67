// A small cache of shared images, loaded by file path through the primary
// skin (the skin looks into the language folder first) and held until the
// owner empties it. The menu screens keep one each for their scenery and
// their ornaments, so that the pictures are loaded once per visit and
// dropped when the screen goes out of view.
//
//   core::ImagesCache cache;
//   Lark::MemoryImage& water = *cache.skin_image("data\\Gui\\Effects\\MainMenu\\water");
//   cache.clear();                                  // loaded again on the next call
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <string>

#include "logic/services.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::core {

class ImagesCache {
public:
    ImagesCache();
    ~ImagesCache();
    ImagesCache(const ImagesCache&) = delete;
    ImagesCache& operator=(const ImagesCache&) = delete;

    // The image of that path: loaded once and then held. Raises
    // "Image not found: <path>" when there is no primary skin or no image.
    boost::shared_ptr<Lark::MemoryImage> skin_image(const std::string& path);
    // Drops every held image.
    void clear();
    std::size_t size() const { return images_.size(); }
    bool holds(const std::string& path) const { return images_.count(path) != 0; }

private:
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> images_;
};

// The object pictures of the session's object data reader: loaded through
// the primary skin (kept in the skin's own cache unless no_cache is asked
// for); a missing picture gives an empty pointer. Main thread only.
class SkinImageProvider : public logic::ImageProvider {
public:
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool no_cache) override;
};

}  // namespace tovre::varnok::core
