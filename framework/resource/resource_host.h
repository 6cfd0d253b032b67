// What the resource manager and the fonts it makes need of the application
// that owns them: the 3D state (read while a manifest is parsed), the shared
// images it hands out (and image fonts' layer pictures), loading a single
// image file (image fonts), copying an image (image fonts' scaled glyph
// pictures), and the sound manager that sound resources are loaded into.
#pragma once

#include <string>

#include "framework/graphics/image.h"

namespace Lark {

class DDImage;
class MemoryImage;
class SoundManager;

class ResourceHost {
public:
    virtual ~ResourceHost() = default;

    virtual bool is_3d_active() const = 0;
    // The shared image of the path and variant (letter case folded); is_new
    // tells whether this request created it. The handle holds no image when
    // the file could not be loaded.
    virtual SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                               bool& is_new) = 0;
    // A new surface image from the file (the caller owns it); null on failure.
    virtual DDImage* load_image_file(const std::string& path, bool commit_bits) = 0;
    // A new surface image holding a copy of the whole image, drawn into it
    // (the caller owns it).
    virtual DDImage* copy_image(MemoryImage* image) = 0;
    // Null when the program has no sound.
    virtual SoundManager* get_sound_manager() = 0;
};

}  // namespace Lark
