// The user interface's resource manager: the framework's resource manager
// with two changes. Before an image, font or sound is loaded, its copy in the
// language folder (PathManager::localised_path) is looked for and loaded
// instead when it exists; and a group can be loaded one resource at a time,
// so that a loading screen can show its progress:
//
//   unsigned total = resources.start_group("Common");
//   while (resources.load_next()) show(resources.loaded_count(), total);
#pragma once

#include "framework/resource/resource_manager.h"

namespace tovre::larkui {

class ResourceManager : public Lark::ResourceManager {
public:
    explicit ResourceManager(Lark::ResourceHost* host);
    ~ResourceManager() override;

    // Starts step-wise loading of the group; returns its resource count.
    unsigned start_group(const std::string& group);
    // Loads the next resource: true while one was loaded; false when the
    // group is finished (it then counts as loaded). A resource that fails
    // throws "Can't load resources".
    bool load_next();
    unsigned loaded_count() const { return loaded_count_; }
    unsigned group_size() const { return group_size_; }

    // The language folder's copy when one exists.
    std::string load_path(const BaseRes* res) const override;
    bool load_image_resource(ImageRes* res) override;
    bool load_font_resource(FontRes* res) override;
    bool load_sound_resource(SoundRes* res) override;

private:
    // Replaces the resource's path by its language folder copy when one exists.
    void localise(BaseRes* res) const;

    unsigned group_size_ = 0;
    unsigned loaded_count_ = 0;
};

// What a failed load tells the player: the file and what is wrong with it
// (from the manager's failed_file), or the manager's error text when the
// failure is no file's. For example:
//   The picture data/gui/logo/publisher (.tga, .jpg, .gif, .png, .j2k or
//   .jp2) is missing.
//   The game cannot run without it: please install the game again.
std::string describe_load_failure(const Lark::ResourceManager& resources);

}  // namespace tovre::larkui
