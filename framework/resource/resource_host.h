// What the resource manager needs of the application that owns it: the 3D
// state (read while a manifest is parsed), the shared images it hands out,
// loading a single image file (image fonts), and the sound manager that
// sound resources are loaded into.
#pragma once

#include <string>

#include "framework/graphics/image.h"

namespace Lark {

class DDImage;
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
    // Null when the program has no sound.
    virtual SoundManager* get_sound_manager() = 0;
};

}  // namespace Lark
