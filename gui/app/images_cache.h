// A cache of shared pictures by name, loaded on the first request and held
// until the owner empties it: skin pictures by path (through the primary
// skin, which looks into the language folder first), object and shadow
// pictures by name (through the object data reader), and the three kinds of
// task-list representations, which their users fill and read. A picture
// that does not load is remembered as an empty pointer: later requests
// answer empty at once, without trying again, and callers check for it.
//
//   core::ImagesCache cache;
//   cache.set_reader(&session.objs_data_reader());
//   auto apple = cache.object_image("apple");            // empty: no such picture
//   auto water = cache.skin_image("data\\Gui\\Effects\\MainMenu\\water");
//   cache.clear();                                        // loaded again on the next call
//
// The game desktop owns one (its object image cache); the menu screens,
// the interface, the lighting, the ghost and the fairy keep their own.
// Main thread only: the picture builds on the level-loading worker load
// through the reader directly.
#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <map>
#include <mutex>
#include <string>

#include "logic/services.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::core {

class ObjsDataReader;

class ImagesCache {
public:
    using ImagePtr = boost::shared_ptr<Lark::MemoryImage>;
    using Map = std::map<std::string, ImagePtr>;

    ImagesCache();
    ~ImagesCache();
    ImagesCache(const ImagesCache&) = delete;
    ImagesCache& operator=(const ImagesCache&) = delete;

    // Where object and shadow pictures come from (not owned).
    void set_reader(ObjsDataReader* reader) { reader_ = reader; }
    ObjsDataReader* reader() const { return reader_; }

    // The picture of that skin path; empty when there is no primary skin or
    // no such picture.
    ImagePtr skin_image(const std::string& path);
    // The object picture of that name (a mask of that name first); empty
    // without a reader or picture.
    ImagePtr object_image(const std::string& name);
    // The shadow picture of that name; empty without a reader or picture.
    ImagePtr shadow_image(const std::string& name);
    // The representation pictures of one kind (0 contours, 1 icons, 2
    // parts), filled and read by the task list.
    Map& representation_images(int kind);

    // Drops every held picture, of every kind.
    void clear();
    // Skin pictures held (failed loads included).
    std::size_t size() const { return skin_images_.size(); }
    bool holds(const std::string& path) const { return skin_images_.count(path) != 0; }
    bool holds_object(const std::string& name) const { return object_images_.count(name) != 0; }

private:
    Map skin_images_;
    ObjsDataReader* reader_ = nullptr;
    Map object_images_;
    std::array<Map, 3> representation_images_;
    Map shadow_images_;
};

// The pictures of the session's object data reader, through the primary
// skin. Safe to call from the level-loading worker: loads are serialised
// by one lock, and a load that asks not to be kept (no_cache) does not
// touch the skin's own picture table, which the main thread uses.
class SkinImageProvider : public logic::ImageProvider {
public:
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool no_cache) override;
    // Looks for the file as the primary skin would load it (its language
    // folder copy first).
    bool has_image(const std::string& path) override;

private:
    std::mutex lock_;
};

}  // namespace tovre::varnok::core
